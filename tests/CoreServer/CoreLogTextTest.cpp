// The engine's lines that service staff search for, each checked in the trace log after the action
// that writes it.
#include "CoreFixture.h"
#include "TraceLogCapture.h"

#include <functional>

// Runs a table of engine actions and checks after each one that its expected lines stand in the
// trace log. The cases share one engine and one set of loaded tables, and they run in the order of
// the table, so a case can depend on what the one before it left behind. The calculation without
// tables, for example, follows a reload that fails and is itself followed by one that succeeds.
TEST_F(CoreEngineTest, EachActionWritesItsLine)
{
    CTraceLogCapture capture;
    ASSERT_TRUE(capture.IsOpen());
    struct Case
    {
        const char* action;
        std::function<void()> run;
        // Category and text of each expected line; some texts stop early, such as
        // "result.errorCode==", which leaves the number open.
        std::vector<LogLine> lines;
    };
    const Case cases[] = {
        {"loading the tables",
         [&] { ASSERT_EQ(m_core.UpdateDatabase(nullptr), S_OK); },
         {{"trace", "g_DB.m_DeviceData 8 Records"},
          {"trace", "Loading ARU-Table[0]: ARU_A"},
          {"trace", "Loading ARU-Table[1]: ARU_MISSING"},
          {"trace", "Loading TC-Table[0]: 2"},
          {"trace", "g_DB.m_ScaleLengthData 4 Records"}}},
        {"a device without range for its type",
         [&] {
             SetLiquid();
             Set("TypeDbId", int32_t(9));
             m_core.CalculateSingleDevice(1, false, nullptr);
         },
         {{"error", "ERROR GetPhysicalLimits: result.dbId==1 result.typeId==9"}}},
        {"a device number that is not in the tables",
         [&] { EXPECT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), E_FAIL); },
         {{"error", "result.deviceIdx<0"}, {"error", "result.IsValid==FALSE"}}},
        {"a flow outside the device's table",
         [&] {
             SetLiquid();
             Set("TypeDbId", int32_t(5));
             CVariant type("flow");
             EXPECT_EQ(m_core.CalculateSingleFlow(1, 1e6, &type), E_FAIL);
         },
         {{"error", "result.errorCode=="}}},
        {"a table with a misnamed column",
         [&] {
             // The columns jump from 001 to 003, so the load is refused. The engine then counts as
             // not initialized, which the next case needs.
             ASSERT_EQ(Reload({"CREATE TABLE ARU_X (Delta REAL, [001] REAL, [003] REAL)",
                               "INSERT INTO TQS_ARU_TABLES VALUES ('ARU_X', 'gap in the columns')"}),
                       static_cast<HRESULT>(0x800A0141));
         },
         {{"error", "ARU-Table ARU_X: the columns must be \"Delta\", \"001\", \"002\", ..."}}},
        {"a calculation before the tables are loaded",
         [&] { m_core.CalculateSingleDevice(1, false, nullptr); },
         {{"error", "g_IsDatabaseInitialized==0"}}},
        {"a statement on a table that is missing",
         [&] {
             // The reload itself succeeds, so the error line can only come from the statement that
             // the calculation runs later.
             ASSERT_EQ(Reload({}, {"TQS_DEVICE_VARIANTS"}), S_OK);
             SetLiquid();
             Set("TypeDbId", int32_t(5));
             m_core.CalculateSingleDevice(1, false, nullptr);
         },
         {{"error", "DB OpenSql=SELECT DISTINCT TQS_Type_TP_Range.FK_PipeSize"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        // Taken before the action, so that a line written by an earlier case cannot satisfy this
        // one.
        const qsizetype mark = capture.Mark();
        m_core.ClearResults(nullptr);
        c.run();
        ExpectLogLines(capture, mark, c.lines);
    }
}
