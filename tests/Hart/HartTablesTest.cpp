// Command table documents: attribute rules, loading on top of a base table, and the shipped tables.
#include "HartDriver.h"
#include "HartSimulator.h"
#include "ModuleResources.h"

#include <gtest/gtest.h>

namespace
{
// Wraps XML fragments in the smallest complete document, so a test spells out only the commands
// and messages it is about. Messages come before commands, and leaving them out gives an empty
// messages element.
QByteArray Document(const char* commands, const char* messages = "")
{
    // The first operand has to be a QByteArray: it makes each + a concatenation, where two plain
    // char pointers could not be added.
    return QByteArray("<hartdriver><messages>") + messages + "</messages><commands>" + commands +
           "</commands></hartdriver>";
}

// GoogleTest builds a new fixture for each test, so each one starts with its own driver and no
// table carries over. Within a test the driver is shared state, and the order of the loads
// matters.
class HartTables : public ::testing::Test
{
protected:
    CHartDriver driver{nullptr, FALSE};
};
} // namespace

TEST_F(HartTables, CommandAttributes)
{
    // Command 53 covers fields, responses and defaults, while 54 and 55 cover the numeric, boolean
    // and byte string attributes with ordinary and odd values.
    ASSERT_TRUE(driver.LoadDriverDataFromText(
        Document("<command id='53' description='Units'><field name='PV.Value' type='ieee754'/>"
                 "<field name='X' type='FLOAT99' size='2'/><field name='P' type='IEEE754' floatprecision='5' "
                 "isinrequest='yes' isinresponse='no'/><field name='Q' type='IEEE754' floatprecision='x'/>"
                 "<response code='8' level='warning' text='Update Failure'/><response code='8' level='bad' text='Later'/>"
                 "<response code='0' level='success'/></command>"
                 "<command id='54' executionpriority='-1' insertbeforebytecount='E0fE1' executeifpreviousfailed='false'"
                 " sendaftersuccess='0' extratimeout='250' extrawait='40' minaccesslevel='258'/>"
                 "<command id='55' executionpriority='1000' insertbeforebytecount='zz12' sendaftersuccess=''/>"),
        QStringLiteral("de"), FALSE));
    CHartCommand c;
    ASSERT_TRUE(driver.GetCommand(53, c));
    // No priority is given for this command, so it comes from the id: 53 * 10 = 530. A given
    // priority is scaled by ten as well, as -1 becoming -10 and 1000 becoming 10000 show below.
    EXPECT_EQ(c.executionpriority, 530);
    EXPECT_EQ(c.description, QStringLiteral("Units"));
    // Has to be an ASSERT, because the lines below index up to element 3 and would read past the
    // end of a shorter list.
    ASSERT_EQ(c.GetFields().size(), 4u);
    // The dot is dropped from the field name, and the type matches although the document writes it
    // in lower case.
    EXPECT_EQ(c.GetFields()[0].name, QStringLiteral("PVValue"));
    EXPECT_EQ(c.GetFields()[0].type, HART_FIELD_IEEE754);
    EXPECT_EQ(c.GetFields()[0].size, 4);
    // 255 stands for no usable precision: the attribute is missing here, and for Q below it is not
    // a number.
    EXPECT_EQ(c.GetFields()[0].floatprecision, 255);
    EXPECT_EQ(c.GetFields()[1].type, HART_FIELD_UNKNOWN);
    // An unknown type does not fail the load. The field keeps its declared size of 2, so it still
    // counts in the lengths below.
    EXPECT_EQ(c.GetFields()[1].size, 2);
    EXPECT_TRUE(c.GetFields()[2].isinrequest);
    EXPECT_FALSE(c.GetFields()[2].isinresponse);
    EXPECT_EQ(c.GetFields()[2].floatprecision, 5);
    EXPECT_EQ(c.GetFields()[3].floatprecision, 255);
    // A level that is not recognised, here 'bad', is read as an error.
    EXPECT_EQ(c.GetResponses().at(8).level, HART_RESPONSE_ERROR) << "a later response of the same code replaces";
    EXPECT_EQ(c.GetResponses().at(8).text, QStringLiteral("Later"));
    EXPECT_EQ(c.GetResponses().at(0).level, HART_RESPONSE_SUCCESS);
    // Only P is marked for the request, so the length is its 4 bytes. The response takes the other
    // three fields: 4 for PVValue, 2 for X and 4 for Q, which makes 10. Without attributes a field
    // belongs to the response only.
    EXPECT_EQ(c.GetRequestLength(), 4);
    EXPECT_EQ(c.GetResponseLength(), 10);
    // -1 means that no follow-up is given. Command 55 shows that an empty attribute counts the
    // same, while an explicit 0 in command 54 is kept as 0.
    EXPECT_EQ(c.sendaftersuccess, -1);

    ASSERT_TRUE(driver.GetCommand(54, c));
    EXPECT_EQ(c.executionpriority, -10);
    // Digits are read in pairs and in either case: E0, then fE, and the single 1 left at the end
    // is ignored.
    EXPECT_EQ(c.GetInsertBytes(), QByteArray("\xE0\xFE", 2));
    EXPECT_FALSE(c.executeifpreviousfailed);
    EXPECT_EQ(c.sendaftersuccess, 0);
    EXPECT_EQ(c.extratimeout, 250);
    EXPECT_EQ(c.extrawait, 40);
    // 258 does not fit in a byte, and the low byte remains: 258 - 256 = 2.
    EXPECT_EQ(c.minaccesslevel, 2);
    ASSERT_TRUE(driver.GetCommand(55, c));
    EXPECT_EQ(c.executionpriority, 10000);
    // The length is passed explicitly because the expected bytes start with a zero, which would
    // otherwise end the string.
    EXPECT_EQ(c.GetInsertBytes(), QByteArray("\x00\x12", 2)) << "a pair that is not hexadecimal gives 0";
    EXPECT_EQ(c.sendaftersuccess, -1);
}

TEST_F(HartTables, OutOfRangeIdStopsTheLoad)
{
    // Commands are stored as they are read, so 7 is already in the table when 1024 is refused, and
    // 8 is never reached. The load reports failure but does not undo what came before.
    EXPECT_FALSE(driver.LoadDriverDataFromText(Document("<command id='7'/><command id='1024'/><command id='8'/>"),
                                               QStringLiteral("en"), FALSE));
    CHartCommand c;
    EXPECT_TRUE(driver.GetCommand(7, c));
    EXPECT_FALSE(driver.GetCommand(8, c));
    EXPECT_FALSE(driver.LoadDriverDataFromText("<hartdriver><commands>", QStringLiteral("en"), FALSE));
    EXPECT_TRUE(driver.GetCommand(7, c)) << "a document that does not parse changes nothing";
    // A value that no lookup would leave here, so the check below proves that a failed GetCommand
    // clears its output.
    c.number = 99;
    EXPECT_FALSE(driver.GetCommand(1500, c));
    EXPECT_EQ(c.number, 0) << "reset";
    EXPECT_FALSE(driver.LoadDriverDataFromText(Document("<command id='-1'/>"), QStringLiteral("en"), FALSE));
}

TEST_F(HartTables, KeepExistingAndMessages)
{
    ASSERT_TRUE(driver.LoadDriverDataFromText(
        Document("<command id='3'><field name='A' type='INT8'/></command><command id='4'/><command id='3'/>",
                 "<message key='Cold_Start' de='Kaltstart' en='Cold start'/><message key='Only' en='english'/>"),
        QStringLiteral("de"), FALSE));
    CHartCommand c;
    ASSERT_TRUE(driver.GetCommand(3, c));
    // The second definition of 3 has no fields, so a count of 1 shows that it was ignored. This
    // holds within one document; a later document loaded with TRUE does replace the command.
    EXPECT_EQ(c.GetFields().size(), 1u) << "the first definition of an id stays";
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("Cold_Start")), QStringLiteral("Kaltstart"));
    // There is no German text for this key, so the key itself comes back and not the English text.
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("Only")), QStringLiteral("Only"));
    ASSERT_TRUE(driver.LoadDriverDataFromText(
        Document("<command id='3'><field name='B' type='INT16'/><field name='C' type='INT16'/></command>",
                 "<message key='Cold_Start'/>"),
        QStringLiteral("de"), TRUE));
    ASSERT_TRUE(driver.GetCommand(3, c));
    EXPECT_EQ(c.GetFields().size(), 2u) << "replaced entirely";
    EXPECT_TRUE(driver.GetCommand(4, c)) << "base commands stay";
    // The second document repeats the key without any text, which leaves the earlier translation
    // in place.
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("Cold_Start")), QStringLiteral("Kaltstart"));
    // Unlike text that does not parse, a missing root returns failure after the tables have been
    // emptied.
    EXPECT_FALSE(driver.ParseDriverData(nullptr, QStringLiteral("de"), FALSE));
    EXPECT_FALSE(driver.GetCommand(3, c)) << "cleared when the root element is missing";
}

TEST_F(HartTables, ShippedUniversalTable)
{
    ASSERT_TRUE(driver.LoadDriverDataFromText(CHartSimulator::TableDocument(597), QStringLiteral("en"), FALSE));
    // The whole list is compared, so an added, lost or reordered command fails here. The numbers
    // are expected in ascending order.
    const std::vector<int> expected{0, 1, 2, 3, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 33, 34, 38, 40, 41, 42, 44, 45, 46, 48, 49, 53, 59};
    EXPECT_EQ(driver.GetCommandNumbers(), expected);
    CHartCommand c;
    ASSERT_TRUE(driver.GetCommand(0, c));
    EXPECT_EQ(c.GetResponseLength(), 12);
    EXPECT_EQ(c.executionpriority, 10000);
    HartCommandField f;
    EXPECT_TRUE(c.GetFieldInfo(QStringLiteral("Device Type"), f, HART_FIELD_INT8));
    ASSERT_TRUE(driver.GetCommand(3, c));
    EXPECT_TRUE(c.GetFieldInfo(QStringLiteral("PV Value"), f, HART_FIELD_IEEE754));
    EXPECT_TRUE(c.GetFieldInfo(QStringLiteral("PV Current"), f, HART_FIELD_IEEE754));
    EXPECT_EQ(c.GetResponses().at(8).level, HART_RESPONSE_WARNING);
    ASSERT_TRUE(driver.GetCommand(6, c));
    EXPECT_EQ(c.updatepollingaddressfield, QStringLiteral("PollingAddress"));
    EXPECT_EQ(c.minaccesslevel, 1);
    ASSERT_TRUE(driver.GetCommand(11, c));
    EXPECT_EQ(c.GetRequestLength(), 6);
    EXPECT_EQ(c.GetResponseLength(), 12);
    ASSERT_TRUE(driver.GetCommand(48, c));
    EXPECT_EQ(c.executionpriority, -10);
    EXPECT_EQ(c.GetResponses().at(8).text, QStringLiteral("Update In Progress"));
    ASSERT_TRUE(driver.GetCommand(53, c));
    EXPECT_EQ(c.GetResponses().at(11).text, QStringLiteral("Invalid Transmitter Variable Code"));
    ASSERT_TRUE(driver.GetCommand(59, c));
    EXPECT_TRUE(c.GetFieldInfo(QStringLiteral("NumPreambles"), f));
    EXPECT_EQ(c.minaccesslevel, 2);
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("Progress Title Read")), QStringLiteral("Reading data from HART® device..."));
    // The language is chosen while loading, so the same table has to be loaded again to get German
    // texts.
    driver.LoadDriverDataFromText(CHartSimulator::TableDocument(597), QStringLiteral("de"), FALSE);
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("More_Status_Available")), QStringLiteral("Weitere Statusdaten vorhanden"));
}

TEST_F(HartTables, ShippedTavorDXTables)
{
    Platform::CModuleResources resources(QStringLiteral("HartSimulator"));
    ASSERT_TRUE(driver.LoadDriverDataFromResource(resources, 1545, QStringLiteral("en"), FALSE));
    // TRUE puts this table on top of the first one; with FALSE the commands of 1545 would be gone.
    // The order of the two loads decides which definition wins for an id found in both.
    ASSERT_TRUE(driver.LoadDriverDataFromResource(resources, 1546, QStringLiteral("en"), TRUE));
    // A resource that cannot be loaded gives failure and leaves the loaded commands alone, as the
    // count below confirms.
    EXPECT_FALSE(driver.LoadDriverDataFromResource(resources, 4711, QStringLiteral("en"), TRUE));
    // Two ids occur in both tables and are counted once: 30 + 80 - 2 = 108.
    EXPECT_EQ(driver.GetCommandNumbers().size(), 30u + 80u - 2u);
    CHartCommand c;
    ASSERT_TRUE(driver.GetCommand(3, c));
    EXPECT_EQ(c.GetFields().size(), 7u);
    ASSERT_TRUE(driver.GetCommand(48, c));
    EXPECT_EQ(c.GetFields().size(), 19u);
    ASSERT_TRUE(driver.GetCommand(0, c));
    EXPECT_EQ(c.GetResponseLength(), 22);
    EXPECT_TRUE(c.GetResponses().empty());
    EXPECT_FALSE(driver.GetCommand(21, c));
    ASSERT_TRUE(driver.GetCommand(523, c));
    EXPECT_TRUE(c.HasDynamicField());
    EXPECT_EQ(c.GetRequestLength(), 4);
    EXPECT_EQ(c.GetResponses().at(8).text, QStringLiteral("Set to Nearest Possible Value"));
    ASSERT_TRUE(driver.GetCommand(155, c));
    EXPECT_EQ(c.updateidfield, QStringLiteral("Electronic Module Serial"));
    HartCommandField f;
    // The temperature coefficient is given no precision: it is shown with all the digits of its
    // float (what the device sent goes back as its own bytes).
    for (const int number : {155, 190})
    {
        ASSERT_TRUE(driver.GetCommand(number, c));
        ASSERT_TRUE(c.GetFieldInfo(QStringLiteral("Temperature Compensation Coefficient Alpha"), f));
        EXPECT_EQ(f.floatprecision, 255) << number;
    }
    ASSERT_TRUE(driver.GetCommand(141, c));
    ASSERT_TRUE(c.GetFieldInfo(QStringLiteral("Pulses per Unit"), f));
    EXPECT_EQ(f.floatprecision, 5);
    ASSERT_TRUE(driver.GetCommand(145, c));
    EXPECT_EQ(c.executionpriority, 10000);
    ASSERT_TRUE(driver.GetCommand(6, c));
    EXPECT_EQ(c.GetResponses().at(6).text, QStringLiteral("Device Specific Command Error"));
    ASSERT_TRUE(driver.GetCommand(211, c));
    EXPECT_EQ(c.GetResponses().at(10).text, QStringLiteral("Data points are not strictly monotonic increasing"));
    ASSERT_TRUE(driver.GetCommand(524, c));
    EXPECT_EQ(c.GetResponses().at(32).text, QStringLiteral("Busy (A DR Could Not Be Started)"));
    ASSERT_TRUE(driver.GetCommand(207, c));
    EXPECT_EQ(c.GetResponseLength(), 10);
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("Progress Text Write")), QStringLiteral("Sending data"));
}
