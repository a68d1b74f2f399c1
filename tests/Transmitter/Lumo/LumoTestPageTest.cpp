// The Lumo test page in the real plug-in against the simulated Lumo: the additional status in its
// error and warning boxes, the fixed current and the trims, the device functions and what follows
// them, and a page without a link.
#include "LumoTestSupport.h"

#include "ControlId.h"
#include "PageTest.h"
#include "Prompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace LumoTest
{
class LumoTestPage : public LumoFixture
{
protected:
    // The test page is the third page of the module (device, test, log so far: found by title).
    CDialogPage* TestPage() const
    {
        for (int i = 0; i < module->GetPageCount(); ++i)
            if (Page(i)->GetPageName(QString()) == QStringLiteral("Test"))
                return Page(i);
        return nullptr;
    }
    QString Box(int id) const { return Platform::FindControl<QPlainTextEdit>(TestPage(), id)->toPlainText(); }
    void Click(int id) { Platform::FindControl<QAbstractButton>(TestPage(), id)->click(); }
};

TEST_F(LumoTestPage, TheStatusBytesGoToTheErrorAndWarningBoxes)
{
    CreateModule(3);
    ASSERT_NE(TestPage(), nullptr);
    const QString ok = QStringLiteral("Alle Tests waren erfolgreich");
    const struct
    {
        BYTE bytes[4];
        QString errors;
        QString warnings;
    } cases[] = {
        {{0x03, 0, 0, 0}, QString(), QStringLiteral("no Zero calibration\nno FS calibration\n")},
        {{0, 0, 0, 0}, QString(), ok},
        {{0, 0, 0xF0, 0xF0}, QString(), ok},
        {{0x80, 0x81, 0, 0}, QStringLiteral("Restart of Device\nno Linearization Table valid\nlast y value not 100%\n"), QString()},
        {{0x04, 0, 0x02, 0x09},
         QStringLiteral("no Temperature Compensation\n"),
         QStringLiteral("B1 Flow >= limit\nB2 active\nB2 Counter > limit\n")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.bytes[0]) << "/" << int(c.bytes[1]) << "/" << int(c.bytes[2]) << "/"
                                        << int(c.bytes[3]));
        profile.SetStatusBytes(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
        Click(CPageTest::IDC_REFRESH);
        EXPECT_EQ(TakeRequests(), std::vector<int>{48});
        EXPECT_EQ(Box(CPageTest::IDC_ERRORS), c.errors);
        EXPECT_EQ(Box(CPageTest::IDC_WARNINGS), c.warnings);
    }
    // A status that could not be read heads the error box with the driver's text.
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    Click(CPageTest::IDC_REFRESH);
    EXPECT_FALSE(Box(CPageTest::IDC_ERRORS).isEmpty());
    // The Lumo has no info bits and no status mapping: neither is shown.
    EXPECT_FALSE(Platform::FindControl(TestPage(), CPageTest::IDC_INFOS)->isVisibleTo(TestPage()));
    EXPECT_FALSE(Platform::FindControl(TestPage(), CPageTest::IDC_STATUS_BITMAPPING)->isVisibleTo(TestPage()));
}

TEST_F(LumoTestPage, TheLoopCurrentIsFixedAndTrimmedAsTheOperatorSetsIt)
{
    CreateModule(3);
    auto* on = Platform::FindControl<QRadioButton>(TestPage(), CPageTest::IDC_TESTMODE_ON);
    auto* current = Platform::FindControl<QComboBox>(TestPage(), CPageTest::IDC_FIX_START);
    ASSERT_EQ(current->count(), 13);
    EXPECT_EQ(current->itemText(12), QStringLiteral("22.0"));
    // A choice while the test mode is off sends nothing.
    current->setCurrentIndex(6);
    emit current->activated(6);
    EXPECT_TRUE(TakeRequests().empty());
    on->click();
    EXPECT_EQ(TakeRequests(), std::vector<int>{40});
    EXPECT_FLOAT_EQ(profile.FixedCurrent(), 13.6f);
    current->setCurrentIndex(12);
    emit current->activated(12);
    EXPECT_FLOAT_EQ(profile.FixedCurrent(), 22.0f);
    Click(CPageTest::IDC_TESTMODE_OFF);
    ASSERT_EQ(profile.EventsOf(40).size(), 3u);
    EXPECT_EQ(profile.EventsOf(40)[2].request.at(QStringLiteral("Fixed PV Current Level")).left(3), QStringLiteral("0.0"));
    EXPECT_FLOAT_EQ(profile.FixedCurrent(), 0.0f);
    TakeRequests();
    // At the host's page size (the Lumo's is the smallest) a typed current shows whole: the
    // frame and the text margins take 8 pixels of the edit.
    ShowPage(TestPage());
    for (int id : {CPageTest::IDC_4MA_VALUE, CPageTest::IDC_20MA_VALUE})
    {
        auto* edit = Platform::FindControl<QLineEdit>(TestPage(), id);
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(QStringLiteral("19.998")) + 10) << id;
    }
    // The measured currents go to the trims as they were typed.
    Platform::FindControl<QLineEdit>(TestPage(), CPageTest::IDC_4MA_VALUE)->setText(QStringLiteral("4.012"));
    Click(CPageTest::IDC_4MA_GO);
    Platform::FindControl<QLineEdit>(TestPage(), CPageTest::IDC_20MA_VALUE)->setText(QStringLiteral("19.98"));
    Click(CPageTest::IDC_20MA_GO);
    EXPECT_EQ(TakeRequests(), (std::vector<int>{45, 46}));
    EXPECT_EQ(profile.EventsOf(45)[0].request.at(QStringLiteral("Current Level")).left(5), QStringLiteral("4.012"));
    EXPECT_EQ(profile.EventsOf(46)[0].request.at(QStringLiteral("Current Level")).left(5), QStringLiteral("19.98"));
}

TEST_F(LumoTestPage, DeviceFunctionsAndWhatIsReadAfterThem)
{
    CreateModule(3);
    const std::vector<int> fullRead = {138, 0, 190, 163, 158, 156, 151, 149, 148, 144, 15, 13, 12, 48};
    const struct
    {
        int button;
        BYTE refusal; // response code of the device for the function (0: done)
        std::vector<int> requests;
        bool errorBox;
    } cases[] = {
        {CPageTest::IDC_RESTART, 0, {42}, false},
        {CPageTest::IDC_SELFTEST, 0, {41, 48}, false},
        // A failed self test still refreshes the status.
        {CPageTest::IDC_SELFTEST, 16, {41, 41, 41, 48}, true},
        {CPageTest::IDC_CLEAR_ERRORS, 0, {167, 48}, false},
        {CPageTest::IDC_SET_DEFAULTS, 0, {}, false},
        // Default values the device refused: no read follows.
        {CPageTest::IDC_SET_DEFAULTS, 7, {138, 138, 138}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.button << " refused " << int(c.refusal));
        const int command = c.button == CPageTest::IDC_RESTART    ? 42
                            : c.button == CPageTest::IDC_SELFTEST ? 41
                            : c.button == CPageTest::IDC_CLEAR_ERRORS ? 167
                                                                      : 138;
        simulator.SetResponseCode(command, c.refusal);
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        TakeRequests();
        Click(c.button);
        const std::vector<int> requests = TakeRequests();
        if (command == 138 && !c.refusal)
        {
            // Default values are followed by a read of the whole device, its status last.
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.front(), 138);
            EXPECT_TRUE(InOrder(requests, fullRead));
            EXPECT_EQ(requests.back(), 48);
        }
        else
            EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(answers.asked.size(), c.errorBox ? 1 : 0);
        if (c.errorBox && !answers.asked.isEmpty())
        {
            EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Der Befehl hat folgenden Fehler")));
        }
        simulator.SetResponseCode(command, 0);
    }
}

TEST_F(LumoTestPage, WithoutALinkEveryButtonSaysSoAndSendsNothing)
{
    CreateModule(3, false);
    for (int id : {CPageTest::IDC_RESTART, CPageTest::IDC_SELFTEST, CPageTest::IDC_SET_DEFAULTS,
                   CPageTest::IDC_CLEAR_ERRORS, CPageTest::IDC_TESTMODE_ON, CPageTest::IDC_4MA_GO, CPageTest::IDC_REFRESH})
    {
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        Click(id);
        ASSERT_EQ(answers.asked.size(), 1) << id;
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("Das HART\u00AE-Modul ist nicht initialisiert.")) << id;
    }
    EXPECT_TRUE(TakeRequests().empty());
}
} // namespace LumoTest
