// The results page with the stand-in core: how one core result becomes a listed device (range,
// exact match, scale-length check, failed reads), how a run drives the core per family and mask,
// the correction of too long and too short scales, and what a failing core leaves behind.
#include "ResultsFixture.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "ResultListCtrl.h"
#include "TextToken.h"

#include "TqsData.h"

#include "WinAppEx.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace DastropeTest;

namespace
{
// Copies the calls up to and including the first one equal to last, so a test can pin the start of
// a run and ignore what follows. If last never occurs, the whole sequence comes back and the
// comparison in the test shows everything the core was asked.
std::vector<std::string> SequenceUpTo(const std::vector<std::string>& sequence, const std::string& last)
{
    std::vector<std::string> part;
    for (const std::string& call : sequence)
    {
        part.push_back(call);
        if (call == last)
            break;
    }
    return part;
}
} // namespace

TEST(DastropeToken, TokensEndAtAnyListedSeparator)
{
    struct Case
    {
        const char* text;
        int index;
        bool found;
        const char* token;
    };
    const Case cases[] = {
        {"VX72*;VX75*", 0, true, "VX72*"},
        {"VX72*;VX75*", 1, true, "VX75*"},
        {"VX72*;VX75*", 2, false, ""},
        {"A*/B*;C*", 2, true, "C*"},
        {"A*;;C*", 1, false, ""},
        {"A*;;C*", 2, true, "C*"},
        {"VX70", 0, true, "VX70"},
        {"VX70", 1, false, ""},
        {"", 0, false, ""},
        {"A;", 1, false, ""},
    };
    for (const Case& c : cases)
    {
        // The preset text shows that a failed lookup empties the output, since "old" would
        // otherwise survive in the cases that expect "".
        QString token = QStringLiteral("old");
        EXPECT_EQ(GetToken(QString::fromLatin1(c.text), token, c.index, QStringLiteral(";/")), c.found)
            << c.text << " " << c.index;
        EXPECT_EQ(token, QString::fromLatin1(c.token)) << c.text << " " << c.index;
    }
}

using DastropeResultReading = ResultsFixture;

// Each case replaces the core's flows in one fake result and calls FillResultList directly,
// without a whole calculation run. The expectations after the range columns are the same for each
// case, because those values pass through whatever the range turns out to be.
TEST_F(DastropeResultReading, OneResultBecomesTheRangeTheListShows)
{
    struct Case
    {
        const char* what;
        bool round;
        int familyId;
        double desired;
        // maxMin and maxMax are the limits between which the device's upper flow value may lie;
        // minFlow is the lower bound for Qmin.
        double maxMin, maxMax, minFlow;
        // A nonzero ruppel equal to the desired flow must not count as an exact match; one case
        // sets it to 120 for that.
        double coreQmax, coreQmin, ruppel;
        // expected
        int exact, rounded;
        double qmax, qmin;
        // Filled only where rounding is off and there is no exact match; then the list shows a
        // span of possible upper values, not one chosen range.
        const char* rangeText;
        // Whether the scale length is checked at all. The one case without a check is the one that
        // ends in a range text.
        bool checked;
    };
    // With rounding, Qmax is the desired flow brought into maxMin to maxMax and Qmin a tenth of
    // it. Desired 500 against 234.5 gives 230 and 23, rounded down to stay below the limit;
    // desired 20 against 51.3 gives 52 and 5.2, rounded up. For family 75 the divisor is 100, so
    // 100 gives 1. With a minimum flow of 13.4, the tenth of 120, 12, is too small and Qmin
    // becomes 14. An exact match keeps the core's own 199.7 and 21 unrounded.
    const Case cases[] = {
        {"desired flow inside the range", true, 2, 100, 50, 200, 4, 200, 20, 0, 0, 1, 100, 10, "", true},
        {"desired flow above: the upper limit rounded", true, 2, 500, 50, 234.5, 4, 234.5, 20, 0, 0, 1, 230,
         23, "", true},
        {"desired flow below: the lower limit rounded", true, 2, 20, 51.3, 234.5, 4, 234.5, 20, 0, 0, 1, 52,
         5.2, "", true},
        {"the core's maximum flow is the desired one", true, 2, 200, 50, 200, 4, 199.7, 21, 0, 1, 0, 199.7,
         21, "", true},
        {"the Ruppel number equal to the desired flow is no match", true, 2, 120, 50, 200, 4, 200, 20, 120, 0,
         1, 120, 12, "", true},
        {"rounding off", false, 2, 100, 50, 234.5, 4.567, 234.5, 20, 0, 0, 0, 234, 4.57, "50 ... 235", false},
        {"rounding off, exact match still taken", false, 2, 234.5, 50, 234.5, 4.567, 234.5, 20, 0, 1, 0,
         234.5, 20, "", true},
        {"family 75 spans 1:100", true, 75, 100, 50, 200, 0.5, 200, 20, 0, 0, 1, 100, 1, "", true},
        {"Qmin grows to the device's minimum flow", true, 2, 120, 50, 200, 13.4, 200, 20, 0, 0, 1, 120, 14,
         "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_settings->m_filter.Round = c.round;
        SetDesiredFlow(c.desired);
        // The overrides below have to be in place before Serve, because the braced list passed to
        // it takes a copy of the result.
        CFakeSelectionCore::Values result = FakeDeviceResult(104, "VX72-K10", c.maxMin, c.maxMax, c.minFlow);
        result["Qmax"] = CVariant(c.coreQmax);
        result["Qmin"] = CVariant(c.coreQmin);
        result["Ruppel"] = CVariant(c.ruppel);
        Serve("VX72*", {result});
        // Drops the calls recorded while the result was set up, so the count below covers this one
        // FillResultList alone.
        m_core->sequence.clear();
        const DeviceResult r = m_page->FillResultList(0, c.familyId, QStringLiteral("VX72"), 5);
        EXPECT_EQ(r.DeviceDbId, 104);
        EXPECT_EQ(r.ExactMatch, c.exact);
        EXPECT_EQ(r.Rounded, c.rounded);
        EXPECT_NEAR(r.Qmax, c.qmax, 1e-9);
        EXPECT_NEAR(r.Qmin, c.qmin, 1e-9);
        EXPECT_EQ(r.RangeText, QString::fromLatin1(c.rangeText));
        // Exactly one check counts; a second call for the same result would make this false as
        // well.
        const bool checked =
            std::count(m_core->sequence.begin(), m_core->sequence.end(), "CheckScaleLength") == 1;
        EXPECT_EQ(checked, c.checked);
        // Without a check nothing supplies a length, and the field stays 0.
        EXPECT_EQ(r.ScaleLength, c.checked ? 120.0 : 0.0);
        EXPECT_EQ(r.FamilyName, QStringLiteral("VX72"));
        EXPECT_EQ(r.FamilyId, c.familyId);
        EXPECT_EQ(r.TypeId, 5);
        EXPECT_EQ(r.DeviceName, QStringLiteral("VX72-K10"));
        EXPECT_EQ(r.ConeName, QStringLiteral("K104"));
        EXPECT_EQ(r.FloatMaterialDbId, 1);
        EXPECT_DOUBLE_EQ(r.PressureDrop, 12.5);
        EXPECT_DOUBLE_EQ(r.RhoOperation, 998.2);
        EXPECT_DOUBLE_EQ(r.MaxDeviceScaleLength, 250.0);
        EXPECT_EQ(r.Preferred, 1);
        EXPECT_TRUE(TakeBoxes().isEmpty());
    }
}

// The error number of the check decides the device's fate: 22 and 23 remove it, which shows as
// DeviceDbId -1, while 24 and 25 keep it with the number in ErrorCode. When the call itself fails,
// the device stays without an error and with length 0, the numbers that came with the failure are
// ignored, and a message box appears.
TEST_F(DastropeResultReading, TheScaleCheckDropsMarksOrWarns)
{
    struct Case
    {
        // In order: the call's HRESULT, the scale length, the error number and the warning bits.
        CFakeSelectionCore::ScaleCheck answer;
        int deviceDbId;
        int errorCode;
        double scaleLength;
        bool box;
    };
    const Case cases[] = {
        {{S_OK, 80.0, 0, 0x4}, 104, 0, 80.0, false}, {{S_OK, 80.0, 22, 0}, -1, 0, 80.0, false},
        {{S_OK, 80.0, 23, 0}, -1, 0, 80.0, false},   {{S_OK, 300.0, 24, 0}, 104, 24, 300.0, false},
        {{S_OK, 20.0, 25, 0}, 104, 25, 20.0, false}, {{E_FAIL, 80.0, 24, 0}, 104, 0, 0.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer.error);
        Serve("VX72*", {FakeDeviceResult(104, "VX72-K10", 50, 200, 4)});
        // The check must receive the range that will be listed, not the core's raw flows: a flow
        // of 100 lies within 50 to 200, so Qmax is 100 and Qmin 10.
        m_core->check = [&c](int index, double qmin, double qmax)
        {
            EXPECT_EQ(index, 0);
            EXPECT_DOUBLE_EQ(qmin, 10.0);
            EXPECT_DOUBLE_EQ(qmax, 100.0);
            return c.answer;
        };
        const DeviceResult r = m_page->FillResultList(0, 2, QStringLiteral("VX72"), 5);
        EXPECT_EQ(r.DeviceDbId, c.deviceDbId);
        // A removed device is recognised by its id alone, so its other fields are not compared.
        if (r.DeviceDbId < 0)
            continue;
        EXPECT_EQ(r.ErrorCode, c.errorCode);
        EXPECT_EQ(r.WarningCode, 0) << "the check's warnings are not the result's";
        EXPECT_DOUBLE_EQ(r.ScaleLength, c.scaleLength);
        if (c.box)
        {
            // The answerer's entries also hold the caption; TakeBoxes returns only the texts.
            ASSERT_EQ(m_answerer.asked.size(), 1);
            EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("DASTROPE: Achtung"));
            EXPECT_TRUE(m_answerer.asked[0].text.contains(QStringLiteral("'CheckScaleLength'")));
        }
        EXPECT_EQ(TakeBoxes().size(), c.box ? 1 : 0);
    }
}

// A value that can't be read costs only its own field. The first device is read successfully
// beforehand so that its pressure drop of 12.5 would show up in the second result if it were
// carried over.
TEST_F(DastropeResultReading, AFailedReadIsNamedAndGivesNothing)
{
    CFakeSelectionCore::Values first = FakeDeviceResult(104, "VX72-K10", 50, 200, 4);
    CFakeSelectionCore::Values second = FakeDeviceResult(105, "VX72-K11", 50, 200, 4);
    Serve("VX72*", {first, second});
    EXPECT_DOUBLE_EQ(m_page->FillResultList(0, 2, QString(), 5).PressureDrop, 12.5);
    // An entry may name a call alone or, after a colon, the one variable for which that call
    // fails.
    m_core->failing = {"GetResultVariable:PressureDrop", "GetResultVariable:FloatName"};
    const DeviceResult r = m_page->FillResultList(1, 2, QString(), 5);
    EXPECT_EQ(r.DeviceDbId, 105) << "the reading goes on";
    EXPECT_EQ(r.PressureDrop, 0.0) << "no value of the result before";
    EXPECT_TRUE(r.FloatName.isEmpty());
    EXPECT_EQ(r.ConeName, QStringLiteral("K105"));
    // The boxes come in the order the values are read, FloatName before PressureDrop, and not in
    // the order of the failing entries.
    const QStringList boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("'FloatName'")));
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("'PressureDrop'")));
}

// Id and name are separate conditions and both must hold: 104 with "VX72-K99" gives nothing
// although the id fits. An id of 0 or an empty name switches that condition off.
TEST_F(DastropeResultReading, AStandardDeviceKeepsOnlyItsOwnResults)
{
    Serve("VX72*", {FakeDeviceResult(104, "VX72-K10", 50, 200, 4)});
    struct Case
    {
        int id;
        const char* name;
        int deviceDbId;
    };
    // The name is a model's mask without "*": the V-number begins with it.
    const Case cases[] = {{104, "", 104},      {105, "", -1},         {0, "VX72-K10", 104},
                          {0, "VX72-K99", -1}, {104, "VX72-K99", -1}, {104, "VX72", 104},
                          {0, "VX75", -1}};
    for (const Case& c : cases)
    {
        m_page->SetStandardDevice(c.id, QString::fromLatin1(c.name));
        EXPECT_EQ(m_page->FillResultList(0, 2, QString(), 5).DeviceDbId, c.deviceDbId)
            << c.id << " " << c.name;
    }
}

// Takes a real row from the database as the expected answer and asks the page for the same
// combination of type, cone, float and float material.
TEST_F(DastropeResultReading, TheConeSizeComesFromTheDeviceVariants)
{
    // A variant of the default program database.
    int typeId = 0, coneId = 0, floatId = 0, material = 0, coneSize = 0;
    {
        // The inner block makes the database handle and the query go out of scope before
        // removeDatabase; Qt warns and leaves open queries unusable if a connection is removed
        // while in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("variants"));
        db.setDatabaseName(m_folder->File(QStringLiteral("TQS32DB.mdb")));
        ASSERT_TRUE(db.open());
        // Rows with cone size 0 are left out because 0 is also what a failed lookup leaves, and
        // the two could not be told apart.
        QSqlQuery query(
            QStringLiteral(
                "SELECT TypeId, ConeId, FloatId, FloatMaterialId, ConeSizeId FROM TQS_DEVICE_VARIANTS "
                "WHERE ConeSizeId<>0 LIMIT 1"),
            db);
        ASSERT_TRUE(query.next());
        typeId = query.value(0).toInt();
        coneId = query.value(1).toInt();
        floatId = query.value(2).toInt();
        material = query.value(3).toInt();
        coneSize = query.value(4).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("variants"));
    DeviceResult r;
    r.TypeId = typeId;
    r.ConeDbId = coneId;
    r.FloatDbId = floatId;
    r.FloatMaterialDbId = material;
    EXPECT_TRUE(m_page->GetConeSizeId(r));
    EXPECT_EQ(r.ConeSizeId, coneSize);
    // r still holds the size found before, so this also proves that a failed lookup resets
    // ConeSizeId to 0.
    r.FloatMaterialDbId = material + 1000;
    EXPECT_FALSE(m_page->GetConeSizeId(r));
    EXPECT_EQ(r.ConeSizeId, 0);
}

using DastropeResultRun = ResultsFixture;

// Runs two families with several masks each and checks the order of core calls, the inputs of the
// last run and the rows collected from all runs.
TEST_F(DastropeResultRun, EachMaskOfAFamilyIsOneCoreRunWithTheTask)
{
    g_data->m_DeviceData.FloatMaterialId = 3;
    m_core->results["VX72*"] = {FakeDeviceResult(1, "VX72-A", 50, 200, 4),
                                FakeDeviceResult(2, "VX72-B", 50, 200, 4)};
    m_core->results["VX75*"] = {FakeDeviceResult(3, "VX75-A", 50, 200, 4)};
    // The three global lists belong together by position: an entry in one needs its partner at the
    // same index in the others.
    g_selectedFamilies.append({QStringLiteral("Einzeln"), 3});
    // QR9* runs and finds nothing, QR8* gives one device, and the empty piece ends the list before
    // QR7*. QR7* has a result waiting below, so running it by mistake would give a fifth row.
    g_selectedVNumberMasks.append(QStringLiteral("QR9*/QR8*;;QR7*"));
    g_selectedTypeIds.append(QStringLiteral("9"));
    m_core->results["QR8*"] = {FakeDeviceResult(4, "QR8-A", 50, 200, 4)};
    m_core->results["QR7*"] = {FakeDeviceResult(5, "QR7-A", 50, 200, 4)};
    m_page->CalculateResults();

    // Entries with "=" are inputs being set, the others are calls. Old results are cleared first,
    // all inputs come before InitCalculation, and conversion and rounding follow the raw
    // calculation.
    const std::vector<std::string> first = {"ClearResults",
                                            "=DeviceId",
                                            "=IsLiquid",
                                            "=p",
                                            "=T",
                                            "=IsVolumeFlow",
                                            "=QFactor",
                                            "=FloatMaterialDbId",
                                            "=IsStandardVolumeFlow",
                                            "=rho",
                                            "=IsRhoStandard",
                                            "=eta",
                                            "=kappa",
                                            "=WantErrors",
                                            "=Language",
                                            "=QmaxTransformed",
                                            "=MaxDeviation",
                                            "=OverrideRuTableMin",
                                            "InitCalculation",
                                            "CalculateRaw",
                                            "ConvertToCustom",
                                            "RoundResults"};
    EXPECT_EQ(SequenceUpTo(m_core->sequence, "RoundResults"), first);
    EXPECT_EQ(std::count(m_core->sequence.begin(), m_core->sequence.end(), "ClearResults"), 4)
        << "two masks of the first family, two of the second: the empty token ends its list";
    // The map keeps the last value set for each input, so this is the last mask that was run.
    EXPECT_EQ(m_core->inputs["DeviceId"].GetString(), "QR8*");
    EXPECT_EQ(m_core->inputs["MaxDeviation"].GetDouble(), 25.0);
    EXPECT_EQ(m_core->inputs["QmaxTransformed"].GetDouble(), 100.0);
    EXPECT_EQ(m_core->inputs["FloatMaterialDbId"].GetInt(), 3);
    EXPECT_EQ(m_core->inputs["IsLiquid"].GetBool(), true);
    EXPECT_EQ(m_core->inputs["Language"].GetString(), "de");

    const QList<DeviceResult>& results = m_page->Results();
    ASSERT_EQ(results.size(), 4);
    // The type list of the second family holds only "9", which belongs to its first mask QR9*; the
    // row from QR8*, the second mask, therefore has type 0.
    const struct
    {
        const char* device;
        const char* family;
        int type;
    } expected[] = {{"VX72-A", "VX72", 5}, {"VX72-B", "VX72", 5}, {"VX75-A", "VX75", 6}, {"QR8-A", "", 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(results[i].DeviceName, QString::fromLatin1(expected[i].device));
        EXPECT_EQ(results[i].FamilyName, QString::fromLatin1(expected[i].family))
            << "the rows of a later mask have no name";
        EXPECT_EQ(results[i].TypeId, expected[i].type);
        // CoreIndex counts within the run of one mask and starts again at 0 for the next, so it is
        // no index into the page's list: the four rows have 0, 1, 0 and 0.
        EXPECT_EQ(results[i].CoreIndex, i < 2 ? i : 0);
    }
    EXPECT_EQ(m_page->ResultList()->RowCount(), 4);
    EXPECT_EQ(m_page->ResultList()->ColumnTitle(CResultListCtrl::COL_QMAX), QStringLiteral("Q-Max [l/h]"));
    EXPECT_EQ(m_page->ResultCountText(),
              QStringLiteral("Insgesamt 4 Ergebnisse (0 Sondergeräte sind ausgeblendet)"));
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

// With a standard device set, the run sets IsStandardSubstance in place of inputs such as density,
// viscosity and float material, and goes from the raw calculation to the scale check without
// ConvertToCustom or RoundResults. Of the two devices found, only the one with id 2 is kept.
TEST_F(DastropeResultRun, AStandardDeviceRunLeavesTheCustomerInputsOut)
{
    m_core->results["VX72*"] = {FakeDeviceResult(1, "VX72-A", 50, 200, 4),
                                FakeDeviceResult(2, "VX72-B", 50, 200, 4)};
    m_page->SetStandardDevice(2, QString());
    m_page->CalculateResults();
    // Reading result values leaves no entry in the sequence, which is why CheckScaleLength
    // directly follows CalculateRaw here.
    const std::vector<std::string> first = {"ClearResults",
                                            "=DeviceId",
                                            "=IsLiquid",
                                            "=p",
                                            "=T",
                                            "=IsVolumeFlow",
                                            "=QFactor",
                                            "=IsStandardSubstance",
                                            "=WantErrors",
                                            "=Language",
                                            "InitCalculation",
                                            "CalculateRaw",
                                            "CheckScaleLength"};
    EXPECT_EQ(SequenceUpTo(m_core->sequence, "CheckScaleLength"), first);
    ASSERT_EQ(m_page->Results().size(), 1);
    EXPECT_EQ(m_page->Results()[0].DeviceDbId, 2);
    m_page->OnLeavePage(0);
    EXPECT_EQ(m_page->StandardDeviceId(), 0) << "leaving the page ends the standard device";
}

// Preferred decides twice: -1 keeps a device out of Results altogether, while 0 marks it as
// special but keeps it. Special devices would normally be hidden, yet hiding the only row would
// leave an empty list, so it is shown and the hidden count stays 0.
TEST_F(DastropeResultRun, NegativePreferredIsNeverListedAndSpecialOnlyIsShown)
{
    CFakeSelectionCore::Values refused = FakeDeviceResult(1, "VX72-A", 50, 200, 4);
    // The cast fixes the integer type that the CVariant is built from.
    refused["Preferred"] = CVariant(int32_t(-1));
    CFakeSelectionCore::Values special = FakeDeviceResult(2, "VX72-B", 50, 200, 4);
    special["Preferred"] = CVariant(int32_t(0));
    m_core->results["VX72*"] = {refused, special};
    m_page->CalculateResults();
    ASSERT_EQ(m_page->Results().size(), 1);
    EXPECT_EQ(m_page->Results()[0].DeviceDbId, 2);
    EXPECT_EQ(m_page->ResultList()->RowCount(), 1) << "every result special: they are shown after all";
    EXPECT_TRUE(m_page->ResultList()->RowIsSpecial(0));
    EXPECT_EQ(m_page->HiddenRows(), 0);
    EXPECT_EQ(m_page->ResultCountText(),
              QStringLiteral("Insgesamt 1 Ergebnis (0 Sondergeräte sind ausgeblendet)"));
}

// Each of the two numbers chooses its own word form. Only 1 takes the singular, 0 takes the
// plural, and with 1 result and 1 hidden device both parts are singular.
TEST_F(DastropeResultRun, TheCountLineSaysOneResultAndOneHiddenDeviceInTheSingular)
{
    const struct
    {
        int results, hidden;
        const char* de;
        const char* en;
    } cases[] = {
        {0, 0, "Insgesamt 0 Ergebnisse (0 Sondergeräte sind ausgeblendet)",
         "0 results in all (0 special devices are hidden)"},
        {1, 0, "Insgesamt 1 Ergebnis (0 Sondergeräte sind ausgeblendet)",
         "1 result in all (0 special devices are hidden)"},
        {1, 1, "Insgesamt 1 Ergebnis (1 Sondergerät ist ausgeblendet)",
         "1 result in all (1 special device is hidden)"},
        {3, 1, "Insgesamt 3 Ergebnisse (1 Sondergerät ist ausgeblendet)",
         "3 results in all (1 special device is hidden)"},
        {12, 2, "Insgesamt 12 Ergebnisse (2 Sondergeräte sind ausgeblendet)",
         "12 results in all (2 special devices are hidden)"},
    };
    for (const auto& c : cases)
    {
        // This overload gets the counts and the language as arguments, so both languages can be
        // checked without a run or a change of settings.
        EXPECT_EQ(CPageResults::ResultCountText(c.results, c.hidden, QStringLiteral("de")),
                  QString::fromUtf8(c.de));
        EXPECT_EQ(CPageResults::ResultCountText(c.results, c.hidden, QStringLiteral("en")),
                  QString::fromUtf8(c.en));
    }
}

// Failures fall into two groups. Without InitCalculation or CalculateRaw there is nothing to list,
// and the run ends at once with no rows. After a failure in clearing, converting, rounding or
// setting an input, the run reports it and still lists the three devices of both masks.
TEST_F(DastropeResultRun, WhatAFailingCoreOrTaskLeavesBehind)
{
    struct Case
    {
        const char* failing;
        int textId;
        int results;
    };
    const Case cases[] = {
        {"InitCalculation", 57614, 0}, {"CalculateRaw", 57358, 0}, {"ClearResults", 57363, 3},
        {"ConvertToCustom", 57360, 3}, {"RoundResults", 57361, 3}, {"SetInputVariable:eta", 57357, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing);
        m_core->results["VX72*"] = {FakeDeviceResult(1, "VX72-A", 50, 200, 4),
                                    FakeDeviceResult(2, "VX72-B", 50, 200, 4)};
        m_core->results["VX75*"] = {FakeDeviceResult(3, "VX75-A", 50, 200, 4)};
        m_core->failing = {c.failing};
        m_page->CalculateResults();
        EXPECT_EQ(m_page->Results().size(), c.results);
        EXPECT_EQ(m_page->ResultList()->RowCount(), c.results);
        // Where the run goes on, the same failure can be reported again for the next mask, so only
        // the first box is compared in full.
        const QStringList boxes = TakeBoxes();
        ASSERT_FALSE(boxes.isEmpty());
        QString expected = GetAppString(c.textId);
        // Puts in the name of the refused input variable; texts without the placeholder stay as
        // they are.
        expected.replace(QStringLiteral("%s"), QStringLiteral("eta"));
        EXPECT_EQ(boxes[0], expected);
        if (c.results == 0)
        {
            EXPECT_EQ(boxes.size(), 1) << "one box, and the run ends with an empty list";
        }
        // Qt returns null only when no override cursor is left on its stack, so each one set was
        // also restored, on the early exits too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is off";
    }
}

// Two ways to end without rows: a task with a missing value never reaches the core, not even for
// ClearResults, while a complete task that finds nothing runs through and reports that at the end.
TEST_F(DastropeResultRun, AnIncompleteTaskStopsBeforeTheCoreAndNoResultSaysSo)
{
    m_core->results["VX72*"] = {FakeDeviceResult(1, "VX72-A", 50, 200, 4)};
    g_data->m_Calculations[0].Substance[0].Temperature.NormValue = 0.0;
    m_page->CalculateResults();
    EXPECT_TRUE(m_core->sequence.empty());
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(200)});
    EXPECT_TRUE(m_page->Results().isEmpty());

    g_data->m_Calculations[0].Substance[0].Temperature.NormValue = 293.15;
    // With no results left, each mask finds nothing, yet the message comes once for the whole run
    // and not once per mask.
    m_core->results.clear();
    m_page->CalculateResults();
    EXPECT_EQ(TakeBoxes(), QStringList{QStringLiteral("Kein Gerät gefunden")})
        << "CalculateRaw with 0 results is no error";
}

// Each case starts from the desired flow of 120, so Qmax 120 and Qmin 12, and lets the first check
// report an error. The page then tries other flows with the second check: error 24 moves Qmax
// down, here to 110, and error 25 moves it up, here to 140, with Qmin following as a tenth. If no
// flow passes, the starting range and the error stay.
TEST_F(DastropeResultRun, TooLongAndTooShortScalesAreCorrected)
{
    struct Case
    {
        const char* what;
        int error;
        bool correctLarge, correctSmall;
        // The span of Qmax values that the second check accepts. The last case accepts nothing
        // above 80, a third below 120, which is further than the correction may go.
        double passesFrom, passesTo;
        int errorAfter;
        double qmax, qmin;
    };
    const Case cases[] = {
        {"too long: downwards", 24, true, true, 0, 110.5, 0, 110, 11},
        {"too short: upwards", 25, true, true, 135, 1000, 0, 140, 14},
        {"too long, correction off", 24, false, true, 0, 110.5, 24, 120, 12},
        {"nothing fits within the deviation", 24, true, true, 0, 80, 24, 120, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_settings->m_filter.AutoCorrectLarge = c.correctLarge;
        g_settings->m_filter.AutoCorrectSmall = c.correctSmall;
        // Hiding is off so that a device whose error remains can still be looked up as row 0.
        g_settings->m_filter.HideLarge = g_settings->m_filter.HideSmall = false;
        SetDesiredFlow(120.0);
        CFakeSelectionCore::Values result = FakeDeviceResult(7, "VX72-A", 50, 200, 4);
        // This warning bit belongs to the result itself and must still be there after a
        // correction.
        result["WarningCode"] = CVariant(int32_t(0x2));
        m_core->results["VX72*"] = {result};
        m_core->check = [&c](int, double, double) {
            return CFakeSelectionCore::ScaleCheck{S_OK, 180.0, c.error, 0};
        };
        // The first check names a result by its index in the run; this one takes the device's
        // database id, here 7, and can be repeated with any range.
        m_core->check2 = [&c](int deviceDataId, double qmin, double qmax)
        {
            EXPECT_EQ(deviceDataId, 7);
            EXPECT_NEAR(qmin, qmax / 10, 1e-9);
            const bool fits = qmax >= c.passesFrom && qmax <= c.passesTo;
            return CFakeSelectionCore::ScaleCheck{S_OK, 150.0, fits ? 0 : c.error, fits ? 0x40 : 0};
        };
        // The counter is reset for each case, because the case with the correction switched off
        // expects exactly 0 further checks.
        m_core->checks2 = 0;
        m_page->CalculateResults();
        ASSERT_EQ(m_page->Results().size(), 1);
        const DeviceResult& r = m_page->Results()[0];
        EXPECT_EQ(r.ErrorCode, c.errorAfter);
        EXPECT_NEAR(r.Qmax, c.qmax, 1e-9);
        EXPECT_NEAR(r.Qmin, c.qmin, 1e-9);
        // A corrected device is rated 10, one whose error remains 20.
        EXPECT_EQ(m_page->ResultList()->GetRating(0), c.errorAfter == 0 ? 10 : 20)
            << "corrected: no longer red";
        if (c.errorAfter == 0)
        {
            // The result's 0x2 and the 0x40 from the accepted second check are combined to 0x42,
            // so a correction adds warnings and replaces none.
            EXPECT_EQ(r.WarningCode, 0x42) << "the warnings of both checks";
        }
        if (!c.correctLarge)
        {
            EXPECT_EQ(m_core->checks2, 0);
        }
        // Empties the collected boxes; their texts don't matter to this test.
        TakeBoxes();
    }
}
