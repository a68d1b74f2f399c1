// Filters of the result list, the conversion into the client's unit and the rounding of the
// proposed ranges.
#include "Mirentol32CoreBase.h"

#include "DoubleFormat.h"
#include "EngineMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// A zero in one of the three limits means that the result has no usable flow range to compare
// with.
bool HasFlows(const CoreResult& r) { return r.MaxMaxFlow != 0.0 && r.MaxMinFlow != 0.0 && r.MinFlow != 0.0; }

// Weight of the third significant digit of a positive value (a tenth of it for an exact power of
// ten above 100), and half of it.
double RoundingStep(double v)
{
    // For 50 the step falls from 1 to 0.1 and stops, as 100 * 0.1 is not above 50. For 250 it
    // rises to 10 and is set back to 1. Zero, negative and non-finite values, and 100 itself, keep
    // 1; without the test for v > 0.0 a negative value would never leave the first loop.
    double step = 1.0;
    if (std::isfinite(v) && v > 0.0 && v < 100.0)
    {
        while (100.0 * step > v)
            step /= 10.0;
    }
    else if (std::isfinite(v) && v > 100.0)
    {
        while (100.0 * step < v)
            step *= 10.0;
        step /= 10.0;
    }
    return step;
}

double Half(double v) { return RoundingStep(v) / 2.0; }
} // namespace

// Places are matched by position: token "AB12" and name "X?3?" give "XB32". The name keeps its
// length, and a '?' beyond the end of the token stays.
std::string CMirentol32CoreBase::FillWildcards(const std::string& token, const std::string& deviceName)
{
    std::string name = deviceName;
    for (size_t i = 0; i < name.size() && i < token.size(); ++i)
    {
        if (name[i] == '?')
            name[i] = token[i];
    }
    return name;
}

void CMirentol32CoreBase::ComputeFlowRange(double& qmax, double& qmin, double minFlow, double maxMinFlow,
                                           double maxMaxFlow, double ratio)
{
    // Expects a ratio above 0, which FilterCheckRatio ensures. With qmax 50 and ratio 10, qmin is
    // 5.
    qmin = qmax / ratio;
    if (qmin < minFlow)
    {
        qmin = minFlow;
        // The minimum cannot go below minFlow, so the maximum is raised to keep the ratio,
        // provided that it stays within the device's limits. In the example a minFlow of 6 gives
        // qmin 6 and qmax 60 if 60 lies between maxMinFlow and maxMaxFlow; otherwise qmax stays 50
        // and the range is narrower than asked.
        const double top = ratio * minFlow;
        if (top >= maxMinFlow && top <= maxMaxFlow)
            qmax = top;
    }
}

double CMirentol32CoreBase::RequestedFlow(const CoreResult& result) const
{
    // Standard devices are left out of ConvertToCustom, so for a volume flow the request is
    // divided by the density here to compare with their figures. A zero density leaves Qmax
    // undivided.
    if (result.IsStandardDevice != 0 && IsVolumeFlow != 0)
    {
        const double density = IsStandardVolumeFlow != 0 ? rhoStandard : rho;
        return density != 0.0 ? Qmax / density : Qmax;
    }
    return Qmax;
}

HRESULT CMirentol32CoreBase::FilterResults(const std::string& szFilterType, CVariant* var)
{
    // Filter types are compared without regard to case. Only the ratio, the deviation and the
    // output families read var; an unknown type gives E_INVALIDARG and leaves the list alone.
    const std::string type = LowerCase(szFilterType);
    if (type == "nearestvalues")
        return FilterNearestValues();
    if (type == "removeinvalid")
        return FilterRemoveInvalid();
    if (type == "temperaturecorrection")
        return FilterTemperatureCorrection();
    if (type == "checkratio" || type == "maxdeviation")
    {
        double value = 0.0;
        if (!var || !var->ToDouble(value))
            return E_INVALIDARG;
        return type == "checkratio" ? FilterCheckRatio(value) : FilterMaxDeviation(value);
    }
    if (type == "expandoutputfamilies")
    {
        if (!var || (var->GetType() != CVariant::Type::String && !var->IsEmpty()))
            return E_INVALIDARG;
        return FilterExpandOutputFamilies(var->GetString());
    }
    return E_INVALIDARG;
}

// Marks results and removes none; FilterRemoveInvalid does that afterwards. One pass marks those
// whose range holds the flow and remembers the nearest smaller and the nearest larger device in
// case there are none.
HRESULT CMirentol32CoreBase::FilterNearestValues()
{
    int smaller = -1;
    int larger = -1;
    int inRange = 0;
    for (size_t k = 0; k < m_Results.size(); ++k)
    {
        CoreResult& r = m_Results[k];
        if (r.IsValid == 0)
            continue;
        // Cleared first and set again only if the result earns it below.
        r.IsValid = 0;
        if (!HasFlows(r))
            continue;
        const double q = RequestedFlow(r);
        if (r.MaxMinFlow <= q && q <= r.MaxMaxFlow)
        {
            r.IsValid = 1;
            r.IsInRange = 1;
            ++inRange;
        }
        else if (q < r.MaxMinFlow && (larger < 0 || r.MaxMinFlow < m_Results[larger].MaxMinFlow))
        {
            // A nearer candidate takes the place of the former one, whose mark has to go. On a tie
            // the first one found stays.
            if (larger >= 0)
                m_Results[larger].IsValid = 0;
            r.IsValid = 1;
            larger = static_cast<int>(k);
        }
        else if (q > r.MaxMaxFlow && (smaller < 0 || r.MaxMaxFlow > m_Results[smaller].MaxMaxFlow))
        {
            if (smaller >= 0)
                m_Results[smaller].IsValid = 0;
            r.IsValid = 1;
            smaller = static_cast<int>(k);
        }
    }
    // With a device that holds the flow, the two neighbours are no longer wanted.
    if (inRange >= 1)
    {
        if (smaller >= 0)
            m_Results[smaller].IsValid = 0;
        if (larger >= 0)
            m_Results[larger].IsValid = 0;
        return S_OK;
    }
    // No device holds the flow: keep the variants of the two nearest sizes.
    auto near = [](double value, int index, const std::vector<CoreResult>& results) {
        if (index < 0)
            return false;
        // Within 1 percent of the neighbour's MaxMaxFlow counts as the same size: for 200, that is
        // 198 to 202.
        const double reference = results[index].MaxMaxFlow;
        return value >= 0.99 * reference && value <= 1.01 * reference;
    };
    for (CoreResult& r : m_Results)
    {
        if (HasFlows(r) && (near(r.MaxMaxFlow, smaller, m_Results) || near(r.MaxMaxFlow, larger, m_Results)))
            r.IsValid = 1;
    }
    return S_OK;
}

HRESULT CMirentol32CoreBase::FilterRemoveInvalid()
{
    // Failed results survive only if the client asked for them with WantErrors.
    std::erase_if(m_Results, [this](const CoreResult& r) {
        return !(r.IsValid != 0 || (WantErrors != 0 && r.errorCode != 0));
    });
    return S_OK;
}

HRESULT CMirentol32CoreBase::FilterCheckRatio(double ratio)
{
    // Written as a negated comparison so that a ratio that is not a number is refused too.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return E_INVALIDARG; // a turndown ratio divides the maximum flow
    for (CoreResult& r : m_Results)
    {
        if (r.IsStandardDevice != 0)
            continue;
        // The starting maximum is the requested flow limited to the device's range: for 40 to 100,
        // a request of 30 starts at 40, one of 70 at 70 and one of 120 at 100.
        double q = r.MaxMinFlow;
        if (r.MaxMinFlow <= Qmax && Qmax <= r.MaxMaxFlow)
            q = Qmax;
        else if (Qmax > r.MaxMaxFlow)
            q = r.MaxMaxFlow;
        double qmin = 0.0;
        ComputeFlowRange(q, qmin, r.MinFlow, r.MaxMinFlow, r.MaxMaxFlow, ratio);
        r.Qmax = q;
        r.Qmin = qmin;
    }
    return S_OK;
}

// Replaces the list by one copy of each result per token, the copies of a result standing
// together. Two results and two tokens give four entries; if no token is found, the list ends up
// empty.
HRESULT CMirentol32CoreBase::FilterExpandOutputFamilies(const std::string& outputs)
{
    std::vector<CoreResult> expanded;
    expanded.reserve(m_Results.size());
    std::string token;
    for (const CoreResult& r : m_Results)
    {
        for (int n = 0; ExtractToken(outputs, token, n, ";/"); ++n)
        {
            expanded.push_back(r);
            expanded.back().DeviceName = FillWildcards(token, r.DeviceName);
        }
    }
    m_Results = std::move(expanded);
    return S_OK;
}

HRESULT CMirentol32CoreBase::FilterMaxDeviation(double percent)
{
    // A negative percentage switches the filter off. Otherwise 10 percent of a Qmax of 200
    // tolerates 20, and a result asked for 200 stays if its own Qmax lies from 180 to 220.
    if (percent < 0.0)
        return S_OK;
    const double tolerance = percent / 100.0 * Qmax;
    std::erase_if(m_Results, [&](const CoreResult& r) {
        const double q = RequestedFlow(r);
        return q + tolerance < r.Qmax || q - tolerance > r.Qmax;
    });
    return S_OK;
}

HRESULT CMirentol32CoreBase::ApplyMaxDeviation(CVariant* var)
{
    const HRESULT hr = FilterResults("MaxDeviation", var);
    // The count of remaining results travels in the HRESULT; being zero or positive it reads as
    // success, so callers test with FAILED and not against S_OK.
    return FAILED(hr) ? hr : static_cast<HRESULT>(m_Results.size());
}

// Divides the flows in place, so a second call would divide them again. The inputs are not
// converted, so the filters that compare with Qmax belong before this step.
HRESULT CMirentol32CoreBase::ConvertToCustom(CVariant*)
{
    const double density = IsStandardVolumeFlow != 0 ? rhoStandard : rho;
    // Checked before the loop, so a refusal leaves no list converted by half.
    if (QFactor == 0.0 || (IsVolumeFlow != 0 && density == 0.0))
    {
        m_Logger.Error("%s[%d] ConvertToCustom: QFactor=%f density=%f, nothing converted", TRACE_FILE, __LINE__,
                       QFactor, density);
        return E_FAIL;
    }
    for (CoreResult& r : m_Results)
    {
        if (r.IsStandardDevice != 0)
            continue;
        // For a volume flow, 300 with density 1.5 and QFactor 2 becomes 200 and then 100.
        for (double* value : {&r.MaxMaxFlow, &r.MaxMinFlow, &r.MinFlow, &r.Qmin, &r.Qmax})
        {
            if (IsVolumeFlow != 0)
                *value /= density;
            *value /= QFactor;
        }
    }
    return static_cast<HRESULT>(m_Results.size());
}

// Rounds each proposed range to three digits without letting the rounding push it noticeably past
// the device's limits; 0.01 percent is tolerated.
HRESULT CMirentol32CoreBase::RoundResults(CVariant*)
{
    for (CoreResult& r : m_Results)
    {
        int direction = 0;
        double q = r.Qmax;
        if (r.Qmax > 0.0)
        {
            q = ::RoundSignificant(r.Qmax, 3);
            if (q - r.MaxMaxFlow > 0.0001 * r.MaxMaxFlow)
            {
                // Rounding up went past the upper limit, so half a step is taken off first: for a
                // Qmax and limit of 123.6, 124 is too much, and 123.6 - 0.5 rounds to 123.
                direction = -1;
                q = ::RoundSignificant(r.Qmax - Half(r.Qmax), 3);
            }
            // The lower limit is tested last, on the value already corrected, and so has the final
            // word.
            if (r.MaxMinFlow - q > 0.0001 * r.MaxMinFlow)
            {
                direction = 1;
                q = ::RoundSignificant(r.Qmax + Half(r.Qmax), 3);
            }
        }
        double qmin = r.Qmin;
        // The minimum is shifted the same way as the maximum, which keeps their ratio close: with
        // direction -1, 12.36 becomes 12.3 and not 12.4.
        if (r.Qmin > 0.0)
            qmin = ::RoundSignificant(r.Qmin + direction * Half(r.Qmin), 3);
        if (r.MinFlow - qmin > 0.0001 * r.MinFlow)
        {
            // That shift may have taken it below MinFlow, so plain rounding is tried next, then
            // rounding up. A Qmin of 0 gets no half step, as Half(0) would add 0.5.
            qmin = ::RoundSignificant(r.Qmin, 3);
            if (r.MinFlow - qmin > 0.0001 * r.MinFlow)
                qmin = ::RoundSignificant(r.Qmin + (r.Qmin > 0.0 ? Half(r.Qmin) : 0.0), 3);
        }
        r.Qmax = q;
        r.Qmin = qmin;
    }
    return static_cast<HRESULT>(m_Results.size());
}
