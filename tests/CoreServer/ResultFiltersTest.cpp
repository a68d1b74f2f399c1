/*
 * Checks the steps that work on a finished result list: the named filters, the deviation limit,
 * the conversion to the client's unit and the rounding. Most tests write hand-made results
 * straight into the engine's list, so no database values enter the expected numbers. A filter gets
 * its name in upper or lower case and an optional argument; a missing or unusable argument gives
 * E_INVALIDARG. The last test covers the static helpers for output lists, wildcards and masks.
 */
#include "CoreFixture.h"

namespace
{
// A result reduced to the fields the filters look at; by default it is valid and has a minimum
// flow of 1.
CoreResult Range(double maxMin, double maxMax, double minFlow = 1.0, int valid = 1)
{
    CoreResult r;
    r.MaxMinFlow = maxMin;
    r.MaxMaxFlow = maxMax;
    r.MinFlow = minFlow;
    r.IsValid = valid;
    return r;
}

std::vector<int> Valid(const std::vector<CoreResult>& results)
{
    std::vector<int> flags;
    for (const CoreResult& r : results)
        flags.push_back(r.IsValid);
    return flags;
}
} // namespace

TEST_F(CoreEngineTest, NearestValuesKeepsTheDevicesAroundTheFlow)
{
    struct Case
    {
        double qmax;
        std::vector<CoreResult> results;
        std::vector<int> valid;
    };
    // A flow of 450 lies in 50..500 and in 400..4000, so both devices stay and 10..100 is marked.
    // With 5000 the nearest is 4000, and 3980 stays because it is not below 3960. With 150 the
    // neighbours end at 100 and begin at 200; the device from 300 is further away than needed.
    const Case cases[] = {
        {450, {Range(10, 100), Range(50, 500), Range(400, 4000)}, {0, 1, 1}},
        // None holds 5000: the largest too-small device, and every device within 1 % of it.
        {5000, {Range(10, 100), Range(50, 500), Range(400, 4000), Range(300, 3980)}, {0, 0, 1, 1}},
        // Two equal too-large devices: the first is the nearest, the second within 1 % of it.
        {5, {Range(10, 100), Range(10, 100)}, {1, 1}},
        // Between two devices: both neighbours stay.
        {150, {Range(10, 100), Range(200, 2000), Range(300, 3000)}, {1, 1, 0}},
        // Invalid results and results without flows stay out.
        {50, {Range(10, 100, 1.0, 0), Range(10, 100, 0.0), Range(20, 200)}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        m_core.ClearResults(nullptr);
        Set("Qmax", c.qmax);
        Results() = c.results;
        EXPECT_EQ(m_core.FilterResults("NearestValues", nullptr), S_OK);
        EXPECT_EQ(Valid(Results()), c.valid) << c.qmax;
        EXPECT_EQ(Results().size(), c.results.size()); // nothing removed
    }
}

TEST_F(CoreEngineTest, RemoveInvalidKeepsErrorsOnRequest)
{
    for (bool wantErrors : {false, true})
    {
        Set("WantErrors", wantErrors);
        // One valid result and two invalid ones, of which only the second in the list gets an
        // error code; the third has to go in both passes.
        Results() = {Range(1, 2), Range(1, 2, 1, 0), Range(1, 2, 1, 0)};
        Results()[1].errorCode = 5;
        EXPECT_EQ(m_core.FilterResults("removeinvalid", nullptr), S_OK);
        ASSERT_EQ(Results().size(), wantErrors ? 2u : 1u);
        EXPECT_EQ(Results().back().errorCode, wantErrors ? 5 : 0);
    }
}

TEST_F(CoreEngineTest, CheckRatioSetsTheProposedRange)
{
    struct Case
    {
        double qmax, maxMin, maxMax, minFlow, ratio;
        double expectQmax, expectQmin;
    };
    // Qmin is Qmax divided by the ratio: 80 / 10 = 8, which is above the minimum flow of 5. With
    // minimum flow 10, Qmin rises to 10 and Qmax to 10 * 10 = 100, just within the range. With 20
    // the product would be 200, beyond 100, so Qmax stays at 80 and the ratio is not reached.
    const Case cases[] = {
        {80, 50, 100, 5, 10, 80, 8},
        {80, 50, 100, 10, 10, 100, 10},  // held by the minimum flow, which lifts the maximum
        {80, 50, 100, 20, 10, 80, 20},   // 10 times the minimum is beyond the range
        {300, 50, 100, 5, 10, 100, 10},  // above the range: the device's maximum
        {20, 50, 100, 2, 10, 50, 5},     // below the range: the lower maximum
    };
    for (const Case& c : cases)
    {
        Set("Qmax", c.qmax);
        Results() = {Range(c.maxMin, c.maxMax, c.minFlow)};
        CVariant ratio(c.ratio);
        EXPECT_EQ(m_core.FilterResults("CheckRatio", &ratio), S_OK);
        EXPECT_DOUBLE_EQ(Results()[0].Qmax, c.expectQmax);
        EXPECT_DOUBLE_EQ(Results()[0].Qmin, c.expectQmin);
    }
    Results()[0].IsStandardDevice = 1;
    Results()[0].Qmax = 7.0;
    CVariant ratio(10.0);
    m_core.FilterResults("checkratio", &ratio);
    EXPECT_EQ(Results()[0].Qmax, 7.0); // standard devices keep their range
    EXPECT_EQ(m_core.FilterResults("checkratio", nullptr), E_INVALIDARG);
    // A ratio of 0 would be a division by zero; it is refused before any result is changed.
    CVariant zero(0.0);
    EXPECT_EQ(m_core.FilterResults("checkratio", &zero), E_INVALIDARG);
    EXPECT_EQ(Results()[0].Qmax, 7.0);
}

TEST_F(CoreEngineTest, ExpandOutputFamiliesAndMaxDeviation)
{
    CoreResult named = Range(1, 2);
    named.DeviceName = "12?4";
    Results() = {named};
    CVariant list("ABC;XYZ");
    EXPECT_EQ(m_core.FilterResults("ExpandOutputFamilies", &list), S_OK);
    ASSERT_EQ(Results().size(), 2u);
    // A '?' takes the character at the same position of the list entry: it is third in "12?4", so
    // "ABC" gives C and "XYZ" gives Z.
    EXPECT_EQ(Results()[0].DeviceName, "12C4");
    EXPECT_EQ(Results()[1].DeviceName, "12Z4");
    // An empty list is no error, unlike a missing one, and leaves the results as they are.
    CVariant empty("");
    EXPECT_EQ(m_core.FilterResults("expandoutputfamilies", &empty), S_OK);
    EXPECT_EQ(Results().size(), 2u);
    EXPECT_EQ(m_core.FilterResults("expandoutputfamilies", nullptr), E_INVALIDARG);
    CVariant stop("A;;B"); // an empty token ends the list
    EXPECT_EQ(m_core.FilterResults("expandoutputfamilies", &stop), S_OK);
    EXPECT_EQ(Results().size(), 2u);

    struct Case
    {
        double percent;
        size_t kept;
    };
    // The limit is relative to the wanted flow of 100 and includes its end: 10 % keeps 100, 105
    // and 110 but not 111. A negative percentage switches the limit off, while 0 keeps only the
    // exact match.
    for (const Case& c : {Case{-1, 4}, Case{0, 1}, Case{10, 3}, Case{11, 4}})
    {
        Set("Qmax", 100.0);
        Results() = {Range(1, 2), Range(1, 2), Range(1, 2), Range(1, 2)};
        const double qmax[] = {100, 105, 110, 111};
        for (int i = 0; i < 4; ++i)
            Results()[i].Qmax = qmax[i];
        CVariant percent(c.percent);
        EXPECT_EQ(m_core.ApplyMaxDeviation(&percent), static_cast<HRESULT>(c.kept)) << c.percent;
    }
    EXPECT_EQ(m_core.ApplyMaxDeviation(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_core.FilterResults("nosuchfilter", nullptr), E_INVALIDARG);
}

TEST_F(CoreEngineTest, ConvertToCustomDividesIntoTheClientsUnit)
{
    Set("IsVolumeFlow", true);
    Set("rho", 0.5);
    Set("QFactor", 2.0);
    CoreResult standard = Range(10, 10, 10);
    // Has the same flows as the ordinary result, so that any difference after the conversion comes
    // from this flag alone.
    standard.IsStandardDevice = 1;
    Results() = {Range(10, 10, 10), standard};
    Results()[0].Qmax = 10;
    EXPECT_EQ(m_core.ConvertToCustom(nullptr), 2);
    EXPECT_EQ(Results()[0].MaxMaxFlow, 10.0); // / 0.5 / 2
    EXPECT_EQ(Results()[0].Qmax, 10.0);
    EXPECT_EQ(m_core.ConvertToCustom(nullptr), 2); // not idempotent: divides again
    EXPECT_EQ(Results()[0].MinFlow, 10.0);
    Set("QFactor", 1.0);
    m_core.ConvertToCustom(nullptr);
    // The factor is now 1, so only the density divides: 10 / 0.5 = 20.
    EXPECT_EQ(Results()[0].MinFlow, 20.0);
    EXPECT_EQ(Results()[1].MinFlow, 10.0); // standard devices stay

    // A zero factor or density is refused, nothing changes (never infinite flows).
    Set("QFactor", 0.0);
    EXPECT_EQ(m_core.ConvertToCustom(nullptr), E_FAIL);
    Set("QFactor", 1.0);
    Set("rho", 0.0);
    EXPECT_EQ(m_core.ConvertToCustom(nullptr), E_FAIL);
    EXPECT_EQ(Results()[0].MinFlow, 20.0);
}

TEST_F(CoreEngineTest, RoundResultsStaysInsideTheRange)
{
    struct Case
    {
        double qmax, qmin, maxMin, maxMax, minFlow;
        double expectQmax, expectQmin;
    };
    // Values are rounded to three significant digits. Qmin follows the direction of Qmax: 123.7
    // alone would become 124, but it becomes 123 when Qmax goes down to 1230, which keeps the
    // ratio of 10. Zero stays zero.
    const Case cases[] = {
        {1234.5, 0, 1000, 1240, 0, 1230, 0},
        {1237, 123.7, 1000, 1237, 100, 1230, 123}, // 1240 would leave the range: one half step down
        {1234, 123.4, 1234, 2000, 100, 1240, 124}, // 1230 would leave the range: one half step up
        {0.012345, 0.0012345, 0.001, 1, 0.001, 0.0123, 0.00123},
        {5000, 499.6, 100, 10000, 499.6, 5000, 500},
        {0, 0, 1, 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        CoreResult r = Range(c.maxMin, c.maxMax, c.minFlow);
        r.Qmax = c.qmax;
        r.Qmin = c.qmin;
        Results() = {r};
        EXPECT_EQ(m_core.RoundResults(nullptr), 1);
        EXPECT_NEAR(Results()[0].Qmax, c.expectQmax, 1e-12) << c.qmax;
        EXPECT_NEAR(Results()[0].Qmin, c.expectQmin, 1e-12) << c.qmin;
    }
}

TEST(CoreTokens, OutputListsWildcardsAndMasks)
{
    // Kept across the cases on purpose: after "C" was found, the request for entry 3 has to empty
    // it and not leave the old text.
    std::string token;
    // Entries count from 0. An empty text still has an empty entry 0, but an empty entry between
    // two separators counts as the end of the list.
    const struct
    {
        const char* text;
        int n;
        bool ok;
        const char* token;
    } tokens[] = {{"A;B/C", 0, true, "A"}, {"A;B/C", 2, true, "C"}, {"A;B/C", 3, false, ""},
                  {"", 0, true, ""},       {"", 1, false, ""},      {"A;;B", 1, false, ""}};
    for (const auto& t : tokens)
    {
        EXPECT_EQ(CMirentol32CoreBase::ExtractToken(t.text, token, t.n, ";/"), t.ok) << t.text << t.n;
        EXPECT_EQ(token, t.token);
    }
    // The last '?' stays because "AB" has no fourth character, and the fixed C is not touched.
    EXPECT_EQ(CMirentol32CoreBase::FillWildcards("AB", "??C?"), "ABC?");

    const struct
    {
        const char* mask;
        const char* name;
        bool matches;
    } masks[] = {{"AB?D", "ABXD", true},  {"AB?D", "ABXDEF", true}, {"AB?D", "ABXE", false},
                 {"AB?D", "AB", false},   {"AB??", "AB", true},     {"AB*", "ABC", true},
                 {"AB*", "A", false},     {"ab?d", "ABXD", false},  {"", "ANY", true}};
    for (const auto& m : masks)
        EXPECT_EQ(CMirentol32CoreBase::MatchVNumberMask(m.mask, m.name), m.matches) << m.mask << " " << m.name;
}
