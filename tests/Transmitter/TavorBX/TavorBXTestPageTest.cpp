// The TavorBX test page in the real plug-in: the additional status decoded into warnings and
// errors, and the acknowledgement by command 167 alone with a fresh status read.
#include "TavorBXFixture.h"

#include "DialogLayoutCheck.h"
#include "TestSupport.h"
#include "TransmitterHartModule.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace TavorBXTest;

namespace TestPageId
{
enum : int
{
    Warnings = 1440,
    Errors = 1157,
    Infos = 1442,
    ClearErrors = 1110,
    StatusMapping = 1354,
};
} // namespace TestPageId

TEST_F(TavorBXPlugin, TestPageDecodesTheAdditionalStatus)
{
    // fields set -> warnings, errors
    const struct
    {
        std::vector<std::pair<const char*, const char*>> fields;
        const char* warnings;
        const char* errors;
    } cases[] = {
        {{}, "Alle Tests waren erfolgreich", ""},
        {{{"StatusByte 0", "3"}}, "no Zero calibration\nno FS calibration\n", ""},
        {{{"StatusByte 1", "4"}}, "", "Linearization Table under configuration\n"},
        {{{"Reserved 1", "65"}}, "Device is in Multidrop Mode\nNo prelinearization\n", ""},
        {{{"Reserved 1", "128"}, {"StatusByte 2", "240"}, {"Reserved 0", "255"}}, "Alle Tests waren erfolgreich", ""},
        {{{"StatusByte 2", "9"}, {"StatusByte 3", "6"}, {"StatusByte 0", "132"}},
         "B1 active\nB1 Counter > limit\nB2 Flow >= limit\nB2 Flow < limit\n",
         "no Temperature Compensation\nRestart of Device\n"},
    };
    CreateModule(1);
    ShowPage(TestPage);
    for (const auto& c : cases)
    {
        for (const char* field : {"StatusByte 0", "StatusByte 1", "StatusByte 2", "StatusByte 3", "Reserved 0", "Reserved 1"})
            simulator.SetValueText(48, QLatin1String(field), QStringLiteral("0"));
        for (const auto& [field, value] : c.fields)
            simulator.SetValueText(48, QLatin1String(field), QLatin1String(value));
        ASSERT_TRUE(module->ReadAll(Page(TestPage)));
        EXPECT_EQ(Control<QPlainTextEdit>(TestPage, TestPageId::Warnings)->toPlainText(), QLatin1String(c.warnings))
            << c.warnings;
        EXPECT_EQ(Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText(), QLatin1String(c.errors)) << c.errors;
    }
    // A warning response heads the errors box even without a status bit.
    simulator.SetResponseCode(48, 8);
    ASSERT_TRUE(module->ReadAll(Page(TestPage)));
    EXPECT_TRUE(Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText().startsWith(QStringLiteral("Update In Progress\n\n")))
        << Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText().toStdString();
    simulator.SetResponseCode(48, 0);
    // No infos box and no status mapping on this transmitter.
    EXPECT_FALSE(Shown(TestPage, TestPageId::Infos));
    EXPECT_FALSE(Shown(TestPage, TestPageId::StatusMapping));
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(TestPage), QStringLiteral("TavorBXTestPage")));
}

TEST_F(TavorBXPlugin, TestPageAcknowledgesWithTheResetAloneAndReadsTheStatusAgain)
{
    CreateModule(1);
    ShowPage(TestPage);
    auto* button = Control<QPushButton>(TestPage, TestPageId::ClearErrors);
    ASSERT_NE(button, nullptr);
    simulator.SetValueText(48, QStringLiteral("StatusByte 0"), QStringLiteral("128"));
    for (const BYTE code : {BYTE(0), BYTE(7)})
    {
        simulator.SetResponseCode(167, code);
        answerer.asked.clear();
        TakeRequests();
        button->click();
        // The reset (a refused one with the driver's tries), then the status alone.
        const std::vector<int> sent = TakeRequests();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent.back(), 48);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 167), static_cast<long>(sent.size() - 1)) << int(code);
        // A refused reset is shown, and the boxes are refreshed all the same.
        EXPECT_EQ(answerer.asked.size(), code ? 1 : 0);
        if (code)
        {
            EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("In Write Protect Mode")));
        }
        EXPECT_EQ(Control<QPlainTextEdit>(TestPage, TestPageId::Errors)->toPlainText(), QStringLiteral("Restart of Device\n"));
    }
}
