// The TavorBX process-conditions page in the real plug-in: the fluid data and identification
// only, references from bits of the linearisation condition, and the fluid rows of a level meter.
#include "TavorBXFixture.h"

#include "DialogLayoutCheck.h"
#include "TransmitterHartModule.h"

#include <QApplication>

using namespace TavorBXTest;

// Control ids of the page.
namespace ProcessId
{
// Unscoped with int underneath, so the ids go into int parameters and int lists without a cast,
// while the namespace keeps the short names apart.
enum : int
{
    Tag = 1380,
    Message = 1290,
    FluidName = 1286,
    Temperature = 1393,
    TemperatureUnit = 1395,
    Pressure = 1310,
    PressureReference = 1312,
    Density = 1144,
    DensityReference = 1146,
    Viscosity = 1435,
    Compressibility = 1113,
    FlowType = 1188,
    FlowReference = 1186,
    Aggregate = 1287,
    AggregateReference = 1347,
    PdTag = 1153,
    LongTag = 1292,
    ConversionFactor = 1147,
};
} // namespace ProcessId

TEST_F(TavorBXPlugin, ProcessPageReadsItsFiveCommandsAtEveryLevelAndForwardsNothing)
{
    for (int userLevel : {0, 3})
    {
        // A fresh module for each user level, as the pages it offers depend on that level; the
        // page's position is therefore searched for and not fixed.
        CreateModule(userLevel);
        int index = 0;
        // The search ends only at the page itself, so the page must exist at both levels.
        while (module->GetPage(index) != Page(ProcessConditionsPage))
            ++index;
        // Collected in the page's own order: the vector comparison below checks sequence and
        // repeats as well as the numbers.
        std::vector<int> reads;
        for (const CHartCommand* command : module->GetPageInfo(index)->GetReadCommands())
            reads.push_back(command->number);
        // No long tag, PD tag or conversion factor; identity and factory data are the factory page's.
        EXPECT_EQ(reads, (std::vector<int>{12, 13, 144, 151, 156})) << userLevel;
        // Emptied just before the read, so the check below sees only what this read hands over.
        host->m_received.clear();
        ASSERT_TRUE(module->ReadAll(Page(ProcessConditionsPage))) << userLevel;
        // Without a factory page nobody hands factory values to the host.
        if (userLevel == 0)
        {
            for (const auto& value : host->m_received)
                EXPECT_FALSE(value.name.contains(QStringLiteral(".Factory."))) << value.name.toStdString();
        }
        for (int id : {ProcessId::PdTag, ProcessId::LongTag, ProcessId::ConversionFactor})
            EXPECT_FALSE(Shown(ProcessConditionsPage, id)) << id;
    }
}

TEST_F(TavorBXPlugin, ProcessPageTakesItsReferencesFromSingleBitsOfTheCondition)
{
    // flags of 144 -> pressure reference, density reference, flow reference, aggregate, reference aggregate
    const struct
    {
        // 0x04 alone selects the pressure reference. 0x08 alone selects nothing, and 0x0C (0x04 +
        // 0x08) gives the same as 0x04. 0x33 is 0x01 + 0x02 + 0x10 + 0x20: it lacks 0x04, so the
        // pressure reference stays 0 while the other four selections become 1.
        int flags;
        int pressure;
        int density;
        int flow;
        int aggregate;
        int aggregateReference;
    } cases[] = {{0x00, 0, 0, 0, 0, 0}, {0x04, 1, 0, 0, 0, 0}, {0x08, 0, 0, 0, 0, 0},
                 {0x0C, 1, 0, 0, 0, 0}, {0x33, 0, 1, 1, 1, 1}};
    CreateModule(3);
    // One module serves all cases, so each read must also take back the selections of the case
    // before: 0x08 follows 0x04 and expects the pressure reference at 0 again.
    for (const auto& c : cases)
    {
        // The simulator takes the flags as decimal text: 0x33 is set as "51".
        simulator.SetValueText(144, QStringLiteral("Flags"), QString::number(c.flags));
        ASSERT_TRUE(module->ReadAll(Page(ProcessConditionsPage)));
        EXPECT_EQ(Selected(ProcessConditionsPage, ProcessId::PressureReference), c.pressure) << c.flags;
        EXPECT_EQ(Selected(ProcessConditionsPage, ProcessId::DensityReference), c.density) << c.flags;
        EXPECT_EQ(Selected(ProcessConditionsPage, ProcessId::FlowReference), c.flow) << c.flags;
        EXPECT_EQ(Selected(ProcessConditionsPage, ProcessId::Aggregate), c.aggregate) << c.flags;
        EXPECT_EQ(Selected(ProcessConditionsPage, ProcessId::AggregateReference), c.aggregateReference) << c.flags;
    }
    // Read once, with the flags of the last case (0x33) still set.
    EXPECT_EQ(Selected(ProcessConditionsPage, ProcessId::FlowType), 1);
}

TEST_F(TavorBXPlugin, ProcessPageHidesTheFluidRowsOfALevelMeter)
{
    for (const char* unitSystem : {"1", "3"})
    {
        // Set before the read that decides which rows are visible; "3" is the level meter, "1" the
        // meter with all rows.
        simulator.SetValueText(144, QStringLiteral("Unit System"), QLatin1String(unitSystem));
        CreateModule(3);
        ShowPage(ProcessConditionsPage);
        ASSERT_TRUE(module->ReadAll(Page(ProcessConditionsPage)));
        // Lets pending Qt events run before visibility is checked and the screenshot is taken.
        QApplication::processEvents();
        const bool level = QLatin1String(unitSystem) == QLatin1String("3");
        // One expectation covers both directions: these rows must be visible for "1" and hidden
        // for "3".
        for (int id : {ProcessId::Temperature, ProcessId::TemperatureUnit, ProcessId::Pressure, ProcessId::PressureReference, ProcessId::Density, ProcessId::DensityReference, ProcessId::Viscosity,
                       ProcessId::Compressibility, ProcessId::FlowReference, ProcessId::Aggregate, ProcessId::AggregateReference})
            EXPECT_EQ(Shown(ProcessConditionsPage, id), !level) << unitSystem << " " << id;
        // These rows stay visible in both unit systems.
        for (int id : {ProcessId::Tag, ProcessId::Message, ProcessId::FluidName, ProcessId::FlowType})
            EXPECT_TRUE(Shown(ProcessConditionsPage, id)) << unitSystem << " " << id;
        // Two names, so the second round doesn't overwrite the picture of the first.
        EXPECT_TRUE(TestSupport::SaveScreenshot(Page(ProcessConditionsPage),
                                                level ? QStringLiteral("TavorBXProcessConditionsLevel")
                                                      : QStringLiteral("TavorBXProcessConditions")));
    }
}
