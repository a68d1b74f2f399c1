/*
 * Keeps the named inputs of one calculation object, prepares them for the calculation and answers
 * named questions about its results. ClearResults comes first, then SetInputVariable stores each
 * value after a type check, and InitCalculation brings the densities and the flow into the form on
 * which the flow comparisons and the unit conversion of the result list rely. GetResultVariable
 * reads that list by index, and works some answers out on the spot from the current inputs and the
 * tables. Status travels as an HRESULT, so callers have to look at it: a rejected value leaves its
 * input as it was.
 */
#include "Mirentol32CoreBase.h"

#include "CoreDatabase.h"
#include "CoreLog.h"
#include "CoreTables.h"
#include "EngineMath.h"
#include "Mirentol32_CoreVersion.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Readers of an input value. A flag is stored as a 16-bit value, sign-extended.
bool ReadFlag(const CVariant& var, int& field)
{
    // Reads into a local first, so a value that cannot be converted leaves the field untouched;
    // the readers below do the same.
    int32_t value = 0;
    if (!var.ToInt(value))
        return false;
    // The cast keeps the low 16 bits: -1 stays -1 and 65535 becomes -1, while 65536 becomes 0. A
    // set flag is therefore any nonzero value and not necessarily 1.
    field = static_cast<int16_t>(value);
    return true;
}

bool ReadInt(const CVariant& var, int& field)
{
    int32_t value = 0;
    if (!var.ToInt(value))
        return false;
    field = value;
    return true;
}

bool ReadDouble(const CVariant& var, double& field)
{
    double value = 0.0;
    if (!var.ToDouble(value))
        return false;
    field = value;
    return true;
}

bool ReadText(const CVariant& var, std::string& field)
{
    // Text is taken only from a string variant; a number is refused here and not turned into text.
    if (var.GetType() != CVariant::Type::String)
        return false;
    field = var.GetString();
    return true;
}
} // namespace

std::unique_ptr<IMirentol32_CoreBase> CreateMirentol32CoreBase() { return std::make_unique<CMirentol32CoreBase>(); }

CMirentol32CoreBase::CMirentol32CoreBase() : m_Logger(CoreLogger("Mirentol32_CoreBase")) {}

CMirentol32CoreBase::~CMirentol32CoreBase() = default;

HRESULT CMirentol32CoreBase::GetActiveCalculationsCount(CVariant* var)
{
    // A null var merely skips the answer; the call succeeds all the same.
    if (var)
        *var = CVariant(static_cast<int32_t>(g_ActiveCalculations));
    return S_OK;
}

HRESULT CMirentol32CoreBase::GetDatabaseStatus(CVariant* var)
{
    if (var)
        *var = CVariant(static_cast<int32_t>(g_IsDatabaseInitialized));
    return S_OK;
}

// The tables belong to the whole process, so a reload concerns every calculation object and not
// just this one. The argument is ignored and the loader's status is passed on.
HRESULT CMirentol32CoreBase::UpdateDatabase(CVariant*) { return LoadCoreTables(); }

// Resets the inputs as well as the result list. The values repeat the member initialisers in the
// header, so a new input needs its default in both places, or a second calculation on the same
// object would start from the previous one's value.
HRESULT CMirentol32CoreBase::ClearResults(CVariant*)
{
    IsLiquid = 1;
    IsVolumeFlow = 0;
    IsStandardVolumeFlow = 0;
    Qmax = 0.0;
    QmaxTransformed = 0.0;
    rhoStandard = 0.0;
    rho = 0.0;
    IsRhoStandard = 0;
    eta = 0.0;
    p = 0.0;
    T = 0.0;
    // kappa and QFactor are used as factors and divisors, hence the neutral 1.0 where other
    // numbers start at 0.0.
    kappa = 1.0;
    QFactor = 1.0;
    DeviceName.clear();
    FloatId = -1;
    FloatMaterialId = -1;
    ConeId = -1;
    IsStandardSubstance = 0;
    TypeDbId = -1;
    m_Results.clear();
    Language.clear();
    UseStandardFloat = 1;
    FloatMass = 0.0;
    FloatDensity = 0.0;
    FloatDiameter = 0.0;
    IsFloatHorizontal = 0;
    DoTemperatureCorrection = 0;
    UseStandardARU = 1;
    AlphaRuTable.clear();
    OverrideRuMin = 0;
    OverrideRuTableMin = 0;
    OverrideRuMax = 0;
    OverrideDeltaLimits = 0;
    OverrideScaleLengthLimits = 0;
    WantErrors = 0;
    MaxDeviation = -1.0;
    TC_FloatId = 0;
    TC_FloatMaterialId = 0;
    return S_OK;
}

// Names are matched with regard to case. An unknown name gives E_FAIL, a null or unreadable value
// E_INVALIDARG. The names ending in "DbId" take a number, whereas "DeviceId", "FloatId",
// "FloatMaterialId" and "ConeId" take a text, just like their "...Name" twins.
HRESULT CMirentol32CoreBase::SetInputVariable(const std::string& name, CVariant* var)
{
    if (!var)
        return E_INVALIDARG;
    const CVariant& v = *var;
    bool ok = true;
    std::string text;
    if (name == "IsLiquid")
        ok = ReadFlag(v, IsLiquid);
    else if (name == "IsVolumeFlow")
        ok = ReadFlag(v, IsVolumeFlow);
    else if (name == "IsStandardVolumeFlow")
        ok = ReadFlag(v, IsStandardVolumeFlow);
    else if (name == "Qmax")
        ok = ReadDouble(v, Qmax);
    else if (name == "QmaxTransformed")
        ok = ReadDouble(v, QmaxTransformed);
    else if (name == "rho")
        ok = ReadDouble(v, rho);
    else if (name == "IsRhoStandard")
        ok = ReadFlag(v, IsRhoStandard);
    else if (name == "eta")
        ok = ReadDouble(v, eta);
    else if (name == "p")
        ok = ReadDouble(v, p);
    else if (name == "T")
        ok = ReadDouble(v, T);
    else if (name == "kappa" || name == "QFactor")
    {
        // A zero is reported at once but still stored, and the later steps guard against it
        // themselves: InitCalculation refuses a kappa of 0 for a gas with a standard density, and
        // ConvertToCustom refuses a QFactor of 0.
        double& field = name == "kappa" ? kappa : QFactor;
        if (!ReadDouble(v, field))
            return E_INVALIDARG;
        return field == 0.0 ? E_FAIL : S_OK; // stored all the same
    }
    else if (name == "DeviceId" || name == "DeviceName")
        ok = ReadText(v, DeviceName);
    else if (name == "FloatId" || name == "FloatName")
    {
        // Here ok tells only whether a text was given. A name that the lookup does not find is not
        // reported to the caller, who still gets S_OK; the cone and material names behave alike.
        ok = ReadText(v, text);
        if (ok)
            FloatId = g_CoreDb.FindFloatIdByName(text);
    }
    else if (name == "FloatDbId")
        ok = ReadInt(v, FloatId);
    else if (name == "FloatMaterialId" || name == "FloatMaterialName")
    {
        ok = ReadText(v, text);
        if (ok)
        {
            std::string language;
            FloatMaterialId = g_CoreDb.FindFloatMaterialIdByName(text, language);
            language = LowerCase(language);
            // The language in which the material name was found becomes the output language only
            // while none of at least two characters is set. With Language empty, a match in "EN"
            // sets "en"; a Language of "de" given earlier stays. A later "Language" input
            // overwrites either, and is stored without lowering its case.
            if (FloatMaterialId != -1 && language != Language && Language.size() < 2)
                Language = language;
        }
    }
    else if (name == "FloatMaterialDbId")
        ok = ReadInt(v, FloatMaterialId);
    else if (name == "ConeId" || name == "ConeName")
    {
        ok = ReadText(v, text);
        if (ok)
            ConeId = g_CoreDb.FindConeIdByName(text);
    }
    else if (name == "ConeDbId")
        ok = ReadInt(v, ConeId);
    else if (name == "TypeDbId")
        ok = ReadInt(v, TypeDbId);
    else if (name == "IsStandardSubstance")
        ok = ReadFlag(v, IsStandardSubstance);
    else if (name == "UseStandardFloat")
        ok = ReadFlag(v, UseStandardFloat);
    else if (name == "UseStandardARU")
        ok = ReadFlag(v, UseStandardARU);
    else if (name == "AlphaRuTable")
        ok = ReadText(v, AlphaRuTable);
    else if (name == "IsFloatHorizontal")
    {
        ok = ReadFlag(v, IsFloatHorizontal);
        // The flag replaces density and mass with fixed values, also those the client gave before.
        // Clearing the flag later does not bring the old values back; they have to be set again.
        if (ok && IsFloatHorizontal != 0)
        {
            FloatDensity = 1000.0;
            FloatMass = 1000.0;
        }
    }
    else if (name == "DoTemperatureCorrection")
        ok = ReadFlag(v, DoTemperatureCorrection);
    else if (name == "FloatDensity" || name == "FloatMass")
    {
        double value = 0.0;
        ok = ReadDouble(v, value);
        // While the float is horizontal the value is checked but dropped, still with S_OK, so that
        // the fixed 1000.0 survives whatever order the client sends its inputs in.
        if (ok && IsFloatHorizontal == 0)
            (name == "FloatDensity" ? FloatDensity : FloatMass) = value;
    }
    else if (name == "FloatDiameter")
        ok = ReadDouble(v, FloatDiameter);
    else if (name == "WantErrors")
        ok = ReadFlag(v, WantErrors);
    else if (name == "OverrideRuMax")
        ok = ReadFlag(v, OverrideRuMax);
    else if (name == "OverrideRuMin")
        ok = ReadFlag(v, OverrideRuMin);
    else if (name == "OverrideRuTableMin")
        ok = ReadFlag(v, OverrideRuTableMin);
    else if (name == "OverrideDeltaLimits")
        ok = ReadFlag(v, OverrideDeltaLimits);
    else if (name == "OverrideScaleLengthLimits")
        ok = ReadFlag(v, OverrideScaleLengthLimits);
    else if (name == "Language")
        ok = ReadText(v, Language);
    else if (name == "MaxDeviation")
        ok = ReadDouble(v, MaxDeviation);
    else if (name == "TC_FloatId")
        ok = ReadInt(v, TC_FloatId);
    else if (name == "TC_FloatMaterialId")
        ok = ReadInt(v, TC_FloatMaterialId);
    else
        return E_FAIL;
    return ok ? S_OK : E_INVALIDARG;
}

// Answers in three stages: names that need no result, then the check of the name, then the check
// of the index. An unknown name therefore gives E_FAIL even when the index is bad too, and
// "Version" or "DbVersion" can be asked with any index and an empty list.
HRESULT CMirentol32CoreBase::GetResultVariable(int iIdx, const std::string& name, CVariant* var)
{
    if (!var)
        return E_INVALIDARG;
    // The names that need no result.
    if (name == "QmaxTransformed")
    {
        *var = CVariant(QmaxTransformed);
        return S_OK;
    }
    if (name == "Version")
    {
        char text[64];
        // Four ints of at most 11 characters and 14 fixed characters make 58, which fits the
        // buffer with its closing zero.
        std::snprintf(text, sizeof(text), "TQS(exe) %d.%d.%d.%d; ", MIRENTOL32_CORE_VERSION_MAJOR,
                      MIRENTOL32_CORE_VERSION_MINOR, MIRENTOL32_CORE_VERSION_BUILD, MIRENTOL32_CORE_VERSION_REVISION);
        *var = CVariant(text);
        return S_OK;
    }
    if (name == "DbVersion")
    {
        *var = CVariant(g_CoreDb.GetRevision());
        return S_OK;
    }

    // This list has to agree with the comparisons below. A name missing here is refused before its
    // branch is reached, and a name listed without a branch would fall through to the last line
    // and answer with TcFactor.
    static const char* const kResultNames[] = {
        "Qmin", "Qmax", "DeviceId", "DeviceName", "DeviceDbId", "FloatId", "FloatName", "FloatDbId",
        "FloatMaterialId", "FloatMaterialName", "FloatMaterialDbId", "ConeSizeDbId", "ConeId", "ConeName",
        "ConeDbId", "MaxMaxFlow", "MaxMinFlow", "MinFlow", "MaxMaxAlpha", "MaxMinAlpha", "MinAlpha",
        "MaxMaxDelta", "MaxMinDelta", "MinDelta", "MinScaleLengthLength", "MaxScaleLengthLength",
        "MinDeviceScaleLength", "MaxDeviceScaleLength", "Ruppel", "PressureDrop", "rhoOperation", "AlphaM",
        "AlphaMRaw", "ErrorCode", "IsStandardDevice", "WarningCode", "Preferred", "StandardVolumeFlowUnit",
        "WasTemperatureCorrectionApplied", "TcFactor"};
    bool known = false;
    for (const char* known_name : kResultNames)
        known = known || name == known_name;
    if (!known)
        return E_FAIL;
    // The index is checked before the list is touched; an empty list refuses every index.
    if (iIdx < 0 || iIdx >= static_cast<int>(m_Results.size()))
        return E_INVALIDARG;

    const CoreResult& r = m_Results[iIdx];
    const DeviceDataRecord* device = Device(r.deviceIdx);
    // Stores the answer and supplies the S_OK, so each branch is a single return. The type of the
    // argument decides the type of the variant, which is why ids are cast to int32_t and flags
    // compared with 0.
    auto set = [var](CVariant value) {
        *var = std::move(value);
        return S_OK;
    };
    if (name == "Qmin")
        return set(r.Qmin);
    if (name == "Qmax")
        return set(r.Qmax);
    if (name == "DeviceId" || name == "DeviceName")
        return set(r.DeviceName);
    if (name == "DeviceDbId")
        return set(static_cast<int32_t>(r.dbId));
    // Names are looked up at the time of the question, in the Language set now; changing Language
    // between two calls changes the answer without a new calculation.
    if (name == "FloatId" || name == "FloatName")
        return set(g_CoreDb.GetFloatName(r.FloatDbId, Language));
    if (name == "FloatDbId")
        return set(static_cast<int32_t>(r.FloatDbId));
    if (name == "FloatMaterialId" || name == "FloatMaterialName")
        return set(g_CoreDb.GetFloatMaterialName(r.FloatMaterialDbId, Language));
    if (name == "FloatMaterialDbId")
        return set(static_cast<int32_t>(r.FloatMaterialDbId));
    // Derived from the result's float and not from its cone id.
    if (name == "ConeSizeDbId")
        return set(static_cast<int32_t>(g_CoreDb.GetFloatPipeSize(r.FloatDbId)));
    if (name == "ConeId" || name == "ConeName")
        return set(g_CoreDb.GetConeName(r.ConeDbId, Language));
    if (name == "ConeDbId")
        return set(static_cast<int32_t>(r.ConeDbId));
    if (name == "MaxMaxFlow")
        return set(r.MaxMaxFlow);
    if (name == "MaxMinFlow")
        return set(r.MaxMinFlow);
    if (name == "MinFlow")
        return set(r.MinFlow);
    if (name == "MaxMaxAlpha")
        return set(r.MaxMaxAlpha);
    if (name == "MaxMinAlpha")
        return set(r.MaxMinAlpha);
    if (name == "MinAlpha")
        return set(r.MinAlpha);
    if (name == "MaxMaxDelta")
        return set(r.MaxMaxDelta);
    if (name == "MaxMinDelta")
        return set(r.MaxMinDelta);
    if (name == "MinDelta")
        return set(r.MinDelta);
    if (name == "MinScaleLengthLength")
        return set(r.MinScaleLengthLength);
    if (name == "MaxScaleLengthLength")
        return set(r.MaxScaleLengthLength);
    // A result without a device record answers 0 for the values of the record.
    if (name == "MinDeviceScaleLength")
        return set(device ? device->BrisaGL_min : 0.0);
    if (name == "MaxDeviceScaleLength")
        return set(device ? device->BrisaGL_max : 0.0);
    if (name == "Ruppel")
        return set(r.Ruppel);
    if (name == "PressureDrop")
        return set(r.PressureDrop);
    if (name == "rhoOperation")
        return set(r.rhoOperation);
    if (name == "AlphaM")
    {
        // Takes the diameter from the device record for a standard float, and from the
        // FloatDiameter input otherwise or when there is no record. With a diameter of 10 and an
        // AlphaMRaw of 0.5 the answer is 0.0887 / 5 = 0.01774; a zero product answers 0.0 instead
        // of dividing.
        const double diameter = UseStandardFloat != 0 && device ? device->FloatDiameter : FloatDiameter;
        const double denominator = diameter * r.AlphaMRaw;
        return set(denominator != 0.0 ? 0.0887 / denominator : 0.0);
    }
    if (name == "AlphaMRaw")
        return set(r.AlphaMRaw);
    if (name == "ErrorCode")
        return set(static_cast<int32_t>(r.errorCode));
    if (name == "IsStandardDevice")
        return set(r.IsStandardDevice != 0);
    if (name == "WarningCode")
        return set(static_cast<int32_t>(r.WarningCode));
    if (name == "Preferred")
        return set(static_cast<int32_t>(device ? device->Prefer : 0));
    if (name == "StandardVolumeFlowUnit")
        return set(static_cast<int32_t>(device ? device->FlowUnit : 0));
    if (name == "WasTemperatureCorrectionApplied")
        return set(r.WasTemperatureCorrectionApplied != 0);
    return set(r.TcFactor); // "TcFactor"
}

// Runs once after the inputs are set and before the results are worked out, because it overwrites
// rho, rhoStandard, Qmax and QmaxTransformed in place. A second call for a gas given with its
// standard density would take the converted rho for the standard one and convert it again.
HRESULT CMirentol32CoreBase::InitCalculation(CVariant*)
{
    // A gas's densities are converted with p, T and kappa, and a volume flow with the densities:
    // a zero among them would divide by zero, so such a calculation is refused unchanged.
    if (IsLiquid == 0 && (IsRhoStandard != 0 ? (T == 0.0 || kappa == 0.0) : p == 0.0))
    {
        m_Logger.Error("%s[%d] InitCalculation: p, T or kappa is 0", TRACE_FILE, __LINE__);
        return E_FAIL;
    }
    // A liquid has the same density in both states; for a gas one of the two is replaced below.
    rhoStandard = rho;
    if (IsLiquid == 0)
    {
        // The given density is kept and the other derived from it; the two formulas are inverses.
        // At p = 1.013, T = 273 and kappa = 1 both densities are equal. With p = 2.026 instead, a
        // standard density of 1.2 gives an operating rho of 2.4.
        if (IsRhoStandard != 0)
            rho = rho * (p / 1.013) * (273.0 / T) * (1.0 / kappa);
        else
            rhoStandard = rho * (1.013 / p) * (T / 273.0) * kappa;
    }
    HRESULT hr = S_OK;
    // A transformed flow set by the client, or left by an earlier call, is taken as it stands,
    // which keeps the flow from being converted twice.
    if (QmaxTransformed != 0.0)
        Qmax = QmaxTransformed;
    else if (IsLiquid == 0 && IsVolumeFlow != 0)
    {
        double q = Qmax;
        // A conversion is needed only when density and flow are given for different states. It
        // divides out the given density and multiplies by the one that fits the flow: Qmax 120
        // with rhoStandard 1.2 and rho 2.4 becomes 240 for an operating flow. RequestedFlow and
        // ConvertToCustom later divide by that same density.
        const bool toOperating = IsRhoStandard != 0 && IsStandardVolumeFlow == 0;
        const bool toStandard = IsRhoStandard == 0 && IsStandardVolumeFlow != 0;
        const double divisor = toOperating ? rhoStandard : rho;
        if ((toOperating || toStandard) && divisor == 0.0)
        {
            // The flow stays as given, but the densities are already converted by now, and the
            // check for the standard substance still runs before E_FAIL is returned.
            m_Logger.Error("%s[%d] InitCalculation: density 0, the flow is not converted", TRACE_FILE, __LINE__);
            hr = E_FAIL;
        }
        else
        {
            if (toOperating)
                q = q / rhoStandard * rho;
            else if (toStandard)
                q = q / rho * rhoStandard;
            QmaxTransformed = q;
            Qmax = q;
        }
    }
    // Needs rhoStandard, so it has to follow the density conversion. The gas values are compared
    // within narrow bounds because a converted density carries rounding errors, while a liquid's
    // density is the unconverted input and can be compared exactly. The flag is only ever raised
    // here: a 1 set by the client stays even if the values do not match.
    if (T >= 292.999 && T <= 293.001 && QFactor == 1.0)
    {
        const bool liquid = IsLiquid == 1 && rhoStandard == 1.0 && eta == 1.0;
        const bool gas = IsLiquid == 0 && p >= 1.1999 && p <= 1.2001 && rhoStandard >= 0.001292999 &&
                         rhoStandard <= 0.001293001;
        if (liquid || gas)
            IsStandardSubstance = 1;
    }
    return hr;
}
