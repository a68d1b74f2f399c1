// The command holder of a page, on the TavorDX command tables without a port: which write commands
// carry a change, what they carry, fixed values and request indices, access levels, the date check,
// the document's values in and out, and the set-up of edits by field type.
#include "ExtensionTestSupport.h"

#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "Prompt.h"

using namespace ExtensionTest;
using F = TestField;

class HartCommandHolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.LoadDriverDataFromText(CHartSimulator::TableDocument(1545), QStringLiteral("en"), FALSE));
        ASSERT_TRUE(driver.LoadDriverDataFromText(CHartSimulator::TableDocument(1546), QStringLiteral("en"), TRUE));
        host.m_data.m_UserName = QStringLiteral("tester");
    }

    // A page of the given fields, created and loaded with the driver's commands.
    std::unique_ptr<CTestHartPage> MakePage(std::vector<TestField> fields)
    {
        auto page = std::make_unique<CTestHartPage>(nullptr, &host, 2000, 1017, std::move(fields));
        page->Create();
        page->LoadCommands(&driver);
        return page;
    }

    // The write commands the page adds to a module's list.
    static std::vector<CHartCommand*> Writes(CHartCommandHolder& holder, BOOL* valid = nullptr)
    {
        std::vector<CHartCommand*> list;
        const BOOL result = holder.UpdateBeforeWrite(list);
        if (valid)
            *valid = result;
        return list;
    }

    CHartDriver driver{nullptr, FALSE};
    CExtensionTestHost host;
};

namespace
{
QString FieldText(CHartCommand* command, const char* field)
{
    QString text;
    command->GetValueText(QString::fromLatin1(field), text);
    return text;
}
} // namespace

TEST_F(HartCommandHolder, OnlyACommandWithAChangedControlIsSentAndItCarriesAllItsFields)
{
    auto page = MakePage({{13, 18, QStringLiteral("Tag")}, {-1, 18, QStringLiteral("Descriptor")}, {172, 173, QStringLiteral("Serial Number")}});
    page->Control(0)->SetReadValue(QStringLiteral("FT101"));
    page->Control(1)->SetReadValue(QStringLiteral("FLOW"));
    page->Control(2)->SetReadValue(QStringLiteral("S-1"));
    EXPECT_TRUE(Writes(*page).empty());

    page->Control(1)->SetGuiValue(QStringLiteral("LEVEL"));
    const auto list = Writes(*page);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->number, 18);
    EXPECT_EQ(FieldText(list[0], "Tag"), QStringLiteral("FT101"));
    EXPECT_EQ(FieldText(list[0], "Descriptor"), QStringLiteral("LEVEL"));
    // After the write each control compares its next read with what was written.
    page->UpdateAfterWrite();
    EXPECT_EQ(page->Control(1)->GetWrittenValue(), QStringLiteral("LEVEL"));
}

TEST_F(HartCommandHolder, FixedValuesGoIntoTheCommandButNeverMakeAChange)
{
    auto page = MakePage({{184, 181, QStringLiteral("Switch Function"), F::Combo, 1557, QString(), 2, QStringLiteral("Limit Switch")}});
    // The read copies ask for limit switch 1 and 2.
    BYTE index = 0;
    ASSERT_TRUE(page->GetReadCommand(1)->GetInt8(QStringLiteral("Limit Switch"), &index));
    EXPECT_EQ(index, 2);
    page->Control(0, 0)->SetReadValue(QStringLiteral("1"));
    page->Control(0, 1)->SetReadValue(QStringLiteral("1"));
    EXPECT_TRUE(Writes(*page).empty());
    page->Control(0, 1)->SetGuiValue(QStringLiteral("2"));
    const auto list = Writes(*page);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], page->GetWriteCommand(1));
    EXPECT_EQ(FieldText(list[0], "Limit Switch"), QStringLiteral("2"));
    EXPECT_EQ(FieldText(list[0], "Switch Function"), QStringLiteral("2"));
}

TEST_F(HartCommandHolder, AccessLevelsDecideWhichControlsStayEditable)
{
    // 150 needs level 1; 48 is only read; the last binding keeps a read-only control editable.
    auto page = MakePage({{149, 150, QStringLiteral("Production Order")}, {48, -1, QStringLiteral("StatusByte 0")},
                          {172, -1, QStringLiteral("Serial Number")}});
    page->GetReadBindings(2)->front().keepEditable = 1;
    const struct
    {
        int level;
        BOOL order;
    } cases[] = {{0, FALSE}, {1, TRUE}, {2, TRUE}};
    for (const auto& c : cases)
    {
        page->Control(2)->SetEditable(TRUE);
        page->UpdateControlState(c.level);
        EXPECT_EQ(page->Control(0)->IsEditable(), c.order) << c.level;
        EXPECT_FALSE(page->Control(1)->IsEditable());
        EXPECT_TRUE(page->Control(2)->IsEditable());
    }
    // A write-protected document makes the whole page read-only.
    host.m_data.m_AccessLevel = 3;
    host.m_data.m_Commission.WriteProtected = 1;
    page->ApplyAccessLevel(&host.m_data, page.get());
    EXPECT_FALSE(page->Control(0)->IsEditable());
    host.m_data.m_Commission.WriteProtected = 0;
    page->ApplyAccessLevel(&host.m_data, page.get());
    EXPECT_TRUE(page->Control(0)->IsEditable());
}

TEST_F(HartCommandHolder, DatesMustBeRealCalendarDays)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"14.03.2019", true}, {"29.02.2000", true}, {"31.12.2100", true}, {"01.01.1900", true},
        {"31.02.2010", false}, {"29.02.1900", false}, {"1.2.2010", false},  {"01.13.2000", false},
        {"00.01.2000", false}, {"01.01.1899", false}, {"01.01.2101", false}, {"01/01/2000", false},
        {"ab.cd.efgh", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHartCommandHolder::IsValidDate(QString::fromLatin1(c.text)), c.valid) << c.text;

    // A bad date in a changed write refuses the write, names the field, and the values are kept.
    auto page = MakePage({{13, 18, QStringLiteral("Date"), F::Edit, 0, QStringLiteral("TavorDX.Factory.Date")}});
    page->UpdateControlState(2);
    page->Control(0)->SetReadValue(QStringLiteral("14.03.2019"));
    page->Control(0)->SetGuiValue(QStringLiteral("31.02.2010"));
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    BOOL valid = TRUE;
    Writes(*page, &valid);
    EXPECT_FALSE(valid);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Invalid date format.")));
    EXPECT_TRUE(answers.asked[0].text.endsWith(QStringLiteral("'Write Tag, Descriptor, Date': Date")));
    EXPECT_EQ(host.m_data.m_Devices[0].Transmitter.GetText(QStringLiteral("TavorDX.Factory.Date")), QStringLiteral("31.02.2010"));
}

TEST_F(HartCommandHolder, DocumentValuesMoveByKey)
{
    auto page = MakePage({{149, 150, QStringLiteral("Production Order"), F::Edit, 0, QStringLiteral("TavorDX.Device.ProductionOrder")},
                          {183, 182, QStringLiteral("View Direction"), F::Combo, 1561, QStringLiteral("TavorDX.OutputValues.View")}});
    auto* combo = dynamic_cast<CHartComboBox*>(page->Control(1));
    combo->SetItemTqsId(2, 902);
    CTqsTransmitterData& values = host.m_data.m_Devices[0].Transmitter;
    values.SetString(QStringLiteral("TavorDX.Device.ProductionOrder"), QStringLiteral("PA-7"));
    values.SetString(QStringLiteral("TavorDX.OutputValues.View"), QStringLiteral("2"));
    page->Control(0)->SetReadValue(QStringLiteral("PA-6"));
    page->LoadToGui(&host.m_data);
    // A document value that differs from the device shows as changed, ready to be written.
    EXPECT_EQ(page->Control(0)->GetGuiValue(), QStringLiteral("PA-7"));
    EXPECT_EQ(page->Control(0)->GetState(), CHartControlTexts::StateChanged);
    EXPECT_EQ(combo->currentText(), QStringLiteral("180 \u00B0"));
    // A control in error keeps what it shows when the document holds the value written.
    page->Control(0)->SetGuiValue(QStringLiteral("PA-8"));
    page->Control(0)->SetState(CHartControlTexts::StateError, QStringLiteral("failed"));
    page->Control(0)->SetWrittenValue(QStringLiteral("PA-7"));
    page->LoadToGui(&host.m_data);
    EXPECT_EQ(page->Control(0)->GetGuiValue(), QStringLiteral("PA-8"));
    // Saving sends one text record per keyed control to the host window.
    host.m_valuesReceived = 0;
    page->SaveToData(&host.m_data);
    EXPECT_EQ(host.m_valuesReceived, 2);
    EXPECT_EQ(host.m_lastValue.name, QStringLiteral("TavorDX.OutputValues.View"));
    EXPECT_EQ(host.m_lastValue.value, QStringLiteral("2"));
    EXPECT_EQ(host.m_lastValue.tqsid, 902);
    EXPECT_EQ(host.m_lastValue.type, TRANSMITTER_TYPE_STRING);
    int id = 0;
    ASSERT_TRUE(values.GetTqsId(QStringLiteral("TavorDX.OutputValues.View"), id));
    EXPECT_EQ(id, 902);
    // Without a current device nothing moves.
    host.m_data.m_CurrentDevice = 5;
    page->Control(0)->SetGuiValue(QStringLiteral("other"));
    page->LoadToGui(&host.m_data);
    EXPECT_EQ(page->Control(0)->GetGuiValue(), QStringLiteral("other"));
    page->LoadToGui(nullptr);
    // Clearing the status empties the texts without showing anything new.
    page->ClearControlStatus();
    EXPECT_EQ(page->Control(0)->GetState(), CHartControlTexts::StateNormal);
    EXPECT_TRUE(page->Control(0)->GetReadValue().isEmpty());
    EXPECT_EQ(combo->GetReadValue(), QStringLiteral("-1"));
    EXPECT_EQ(page->Control(0)->GetGuiValue(), QStringLiteral("other"));
}

TEST_F(HartCommandHolder, EditsOfWriteFieldsFollowTheFieldType)
{
    auto page = MakePage({{13, 18, QStringLiteral("Tag")}, {13, 18, QStringLiteral("Date")}, {183, 182, QStringLiteral("View Direction")},
                          {134, 135, QStringLiteral("LFC On Percent")}, {149, 150, QStringLiteral("Production Order")},
                          {48, -1, QStringLiteral("StatusByte 1")}});
    auto edit = [&](int i) { return dynamic_cast<CHartEdit*>(page->Control(i)); };
    EXPECT_EQ(edit(0)->maxLength(), 8);
    EXPECT_EQ(edit(0)->AllowedChars(), CHartEdit::PackedAsciiCharacters());
    EXPECT_EQ(edit(1)->maxLength(), 10);
    EXPECT_EQ(edit(1)->AllowedChars(), QStringLiteral("0123456789."));
    EXPECT_TRUE(edit(2)->IsNumeric());
    EXPECT_TRUE(edit(3)->IsNumeric());
    EXPECT_FALSE(edit(3)->Separators().isEmpty());
    EXPECT_EQ(edit(4)->maxLength(), 24);
    // A control bound only for reading keeps its default set-up.
    EXPECT_FALSE(edit(5)->IsNumeric());
}

TEST_F(HartCommandHolder, CommandsTheTablesLackKeepAnEmptyCopy)
{
    auto page = MakePage({{999, -1, QStringLiteral("Nothing")}, {149, -1, QStringLiteral("Production Order")}});
    ASSERT_EQ(page->GetReadCount(), 2);
    EXPECT_EQ(page->GetReadCommand(0)->number, 0);
    EXPECT_EQ(page->GetReadCommand(0)->description, QStringLiteral("ERROR: Command not loaded"));
    EXPECT_EQ(page->FindCommand(149, TRUE), page->GetReadCommand(1));
    EXPECT_EQ(page->FindCommand(0x10000 + 149, TRUE), page->GetReadCommand(1));
    EXPECT_EQ(page->FindCommand(149, FALSE), nullptr);
    EXPECT_TRUE(page->ListsMatch());
    // Without cyclic command there is nothing to start.
    EXPECT_FALSE(page->StartTimerCommand(page.get(), &driver, __LINE__, __FILE__));
    page->SetTimerCommands(3);
    EXPECT_FALSE(page->StartTimerCommand(page.get(), nullptr, __LINE__, __FILE__));
    page->SetTimerCommands(3, 998);
    EXPECT_FALSE(page->StartTimerCommand(page.get(), &driver, __LINE__, __FILE__));
}
