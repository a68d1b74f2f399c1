/*
 * Checks the message box at three levels: the dialog description that BuildXMessageBoxDialog
 * computes, the request that an installed answerer receives, and the real Qt dialog, pressed by
 * the tests themselves. The fixture installs a null answerer so that the real box appears; tests
 * about requests or remembered answers put a CFixedAnswerer scope on top of it. XMessageBox blocks
 * until the box is answered, so WhenShown has to be armed before the call, and its timer then runs
 * the action inside the modal loop. Answers remembered in one call reach the next through the
 * registry. The scrambling of remember keys is tested without the fixture.
 */
#include "ControlId.h"
#include "ControlsLanguage.h"
#include "MessageBeep.h"
#include "ProgramInfo.h"
#include "Registry.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QLabel>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using Platform::PromptRequest;

namespace
{
// Answers with a fixed result and keeps what it was asked.
class CFixedAnswerer : public Platform::CPromptAnswerer
{
public:
    explicit CFixedAnswerer(uint32_t answer) : m_answer(answer) {}
    uint32_t Answer(const PromptRequest& request) override
    {
        asked.append(request);
        return m_answer;
    }
    // One entry for each question that really got here, so an empty list proves that a remembered
    // answer was used instead.
    QList<PromptRequest> asked;

private:
    // May carry flag bits on top of the button id, such as IDNO | MB_DONOTASKAGAIN for a No with
    // the check box ticked.
    uint32_t m_answer;
};

// Acts on the message box as soon as it is shown.
void WhenShown(std::function<void(QDialog*)> act)
{
    // No dialog exists yet when this runs, so the timer has no parent and polls every 10 ms. It
    // frees itself in its handler once a visible modal dialog has turned up.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible())
        {
            // Stopped before act runs, because act may process events and a further tick would
            // then act on the same dialog twice. The timer is freed by deleteLater since this is
            // its own signal handler.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Gives null when the control found is not a push button. The callers dereference the result at
// once, so they must ask for an id that the box's style really creates.
QPushButton* Button(QDialog* dialog, int id) { return qobject_cast<QPushButton*>(Platform::FindControl(dialog, id)); }

// Keeps the order of d.controls, so a comparison checks the sequence of the buttons as well as the
// set. The id test leaves out the check box even where its button flag is set.
QList<int> ButtonIds(const XMessageBoxDialog& d)
{
    QList<int> ids;
    for (const XMessageBoxControl& c : d.controls)
        if (c.button && c.id != IDCHECKBOX)
            ids.append(c.id);
    return ids;
}

struct XMessageBoxFixture : ::testing::Test
{
    XMessageBoxFixture()
    {
        // The expected captions, such as "Don't ask me again" and "&No = 1", are the English ones,
        // so the language must not depend on the machine.
        Controls::SetLanguage("en");
        Controls::SetBeepHandler([this](uint32_t type) { beeps.append(type); });
    }
    ~XMessageBoxFixture() override
    {
        // The handler captures this, so it has to be gone before the beeps list is destroyed.
        Controls::SetBeepHandler(nullptr);
        Controls::SetLanguage(QString());
        Platform::CRegistry::DeleteKey(Platform::RegHive::CurrentUser, "Software");
    }
    // Sound types in the order they were requested, which shows both the sound chosen and that a
    // silent box asked for none.
    QList<uint32_t> beeps;
    // These tests show the real box (offscreen) and press its buttons themselves, also when the
    // test process answers every question by default.
    Platform::CPromptAnswererScope m_interactive{nullptr};
};
} // namespace

// Each row is checked on the description alone, without showing a box. The "to all" buttons come
// directly after their base button, and Help goes last without changing what Escape gives.
TEST_F(XMessageBoxFixture, ButtonSetsIdsAndEscape)
{
    struct Case
    {
        uint32_t style;
        QList<int> ids;
        // 0 means that Escape has no answer. Sets with a Cancel button give IDCANCEL, and MB_OK
        // gives its single button; the style 0xC also yields one OK button but leaves Escape
        // without an answer.
        int escape;
    };
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_YESNOCANCEL | MB_YESTOALL | MB_NOTOALL, {IDYES, IDYESTOALL, IDNO, IDNOTOALL, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_NOTOALL, {IDYES, IDNO, IDNOTOALL}, 0},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL},
        {MB_CONTINUEABORT, {IDCONTINUE, IDABORT}, 0},
        {MB_SKIPSKIPALLCANCEL, {IDSKIP, IDSKIPALL, IDCANCEL}, IDCANCEL},
        {MB_IGNOREIGNOREALLCANCEL | MB_HELP, {IDIGNORE, IDIGNOREALL, IDCANCEL, IDHELPBUTTON}, IDCANCEL},
        {0xC, {IDOK}, 0},
    };
    for (const Case& c : cases)
    {
        const XMessageBoxDialog d = BuildXMessageBoxDialog(nullptr, "Text", "Caption", c.style, {});
        EXPECT_EQ(ButtonIds(d), c.ids) << std::hex << c.style;
        EXPECT_EQ(d.escapeResult, c.escape) << std::hex << c.style;
    }
}

TEST_F(XMessageBoxFixture, DefaultButtonCustomButtonsAndLayout)
{
    // The 4th of three buttons falls back to the first; with Help it is Help.
    EXPECT_EQ(BuildXMessageBoxDialog(nullptr, "t", "c", MB_YESNOCANCEL | MB_DEFBUTTON4, {}).defaultId, IDYES);
    EXPECT_EQ(BuildXMessageBoxDialog(nullptr, "t", "c", MB_YESNOCANCEL | MB_DEFBUTTON4 | MB_HELP, {}).defaultId,
              IDHELPBUTTON);
    // MB_DEFBUTTON2 is 0x100, so 0xA00 in the next check asks for the eleventh button of a set of
    // two and falls back to the first, IDYES.
    EXPECT_EQ(BuildXMessageBoxDialog(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2, {}).defaultId, IDNO);
    EXPECT_EQ(BuildXMessageBoxDialog(nullptr, "t", "c", MB_YESNO | 0xA00, {}).defaultId, IDYES);

    XMessageBoxParams params;
    // The empty entry between the two line breaks takes no id, so TavorD becomes IDCUSTOM2
    // although it is the third entry. The fifth name is dropped, as the ids end at IDCUSTOM4.
    params.customButtons = "TavorDX\n\nTavorD\nTavorB\nLumo\nFifth";
    const XMessageBoxDialog custom = BuildXMessageBoxDialog(nullptr, "Modul?", "c", MB_OKCANCEL, params);
    EXPECT_EQ(ButtonIds(custom), QList<int>({IDCUSTOM1, IDCUSTOM2, IDCUSTOM3, IDCUSTOM4}));
    EXPECT_EQ(custom.Control(IDCUSTOM2)->text, "TavorD");
    // The custom buttons replace the OK and Cancel of the style, so Escape has no Cancel left to
    // stand for.
    EXPECT_EQ(custom.escapeResult, 0);

    const XMessageBoxDialog plain = BuildXMessageBoxDialog(nullptr, "t", "c", MB_OK, {});
    EXPECT_EQ(plain.Control(IDOK)->pixels.width(), 90);
    // Clears the custom buttons, which would otherwise take the place of OK.
    params = {};
    params.timeoutSeconds = 5;
    const XMessageBoxDialog countdown = BuildXMessageBoxDialog(nullptr, "t", "c", MB_OK, params);
    // While counting, the caption has the remaining seconds appended, as in "&Yes = 3", and the
    // button is 100 pixels wide instead of 90.
    EXPECT_EQ(countdown.Control(IDOK)->pixels.width(), 100);

    // Controls inside the dialog, buttons in one row, check box below them.
    const XMessageBoxDialog full = BuildXMessageBoxDialog(nullptr, "Eine längere Nachricht\nmit zwei Zeilen", "c",
                                                          MB_YESNOCANCEL | MB_ICONQUESTION | MB_DONOTASKAGAIN, {});
    for (const XMessageBoxControl& c : full.controls)
        EXPECT_TRUE(full.dialogPixels.contains(c.pixels)) << c.id;
    EXPECT_EQ(full.Control(IDYES)->pixels.top(), full.Control(IDCANCEL)->pixels.top());
    EXPECT_GT(full.Control(IDCHECKBOX)->pixels.top(), full.Control(IDYES)->pixels.bottom());
    EXPECT_EQ(full.Control(IDCHECKBOX)->text, "Don't ask me again");
    // The description carries the style's own bit. It is the same bit that is added to the answer
    // when the box is ticked.
    EXPECT_EQ(full.checkBoxBit, MB_DONOTASKAGAIN);

    // Captions are looked up when the description is built, so the change affects what is built
    // from here on. The fixture's destructor resets the language.
    Controls::SetLanguage("de");
    const XMessageBoxDialog german = BuildXMessageBoxDialog(nullptr, "t", "c", MB_YESNO | MB_DONOTSHOWAGAIN, {});
    EXPECT_EQ(german.Control(IDYES)->text, "&Ja");
    EXPECT_EQ(german.checkBoxText, "Nicht wieder anzeigen");
}

// The first call asks and stores, the second is answered from the registry, and the later ones
// show what makes a stored answer not apply.
TEST_F(XMessageBoxFixture, RememberedAnswersAnswerTheNextCallWithoutAsking)
{
    XMessageBoxParams params;
    params.rememberKey = "ReplaceData";
    params.rememberKeyNumber = 3;
    const uint32_t style = MB_YESNO | MB_ICONQUESTION | MB_DONOTASKAGAIN;
    {
        CFixedAnswerer answerer(IDNO | MB_DONOTASKAGAIN);
        Platform::CPromptAnswererScope scope(&answerer);
        // The check box bit stays in the result, so a caller that compares with a plain button id
        // has to mask it out first.
        EXPECT_EQ(XMessageBox(nullptr, "Daten ersetzen?", "Frage", style, &params), IDNO | MB_DONOTASKAGAIN);
        ASSERT_EQ(answerer.asked.size(), 1);
        EXPECT_EQ(answerer.asked[0].checkBoxBit, MB_DONOTASKAGAIN);
        EXPECT_EQ(answerer.asked[0].defaultId, IDYES);
    }
    // Without a software subkey, the answers lie in a key named after the program's file directly
    // under Software.
    const QString key = "Software\\" + Platform::ExecutableFileName() + "\\XMessageBox";
    const QString valueName = RememberedValueName("ReplaceData", 3);
    uint32_t stored = 0;
    ASSERT_TRUE(Platform::CRegistry::ReadDword(Platform::RegHive::CurrentUser, key, valueName, stored));
    EXPECT_EQ(stored, IDNO | MB_DONOTASKAGAIN);
    // The value name is the scrambled key followed by the plain number, so the same key can hold a
    // separate answer for each number.
    EXPECT_TRUE(valueName.endsWith("3"));
    EXPECT_FALSE(valueName.contains("ReplaceData"));

    // This one would say Yes, so the No expected below can come from the registry alone.
    CFixedAnswerer second(IDYES);
    Platform::CPromptAnswererScope scope(&second);
    EXPECT_EQ(XMessageBox(nullptr, "Daten ersetzen?", "Frage", style, &params), IDNO | MB_DONOTASKAGAIN);
    EXPECT_TRUE(second.asked.isEmpty());
    // Without a check box in the call, or with another number, the question is asked.
    EXPECT_EQ(XMessageBox(nullptr, "Daten ersetzen?", "Frage", MB_YESNO, &params), IDYES);
    params.rememberKeyNumber = 4;
    EXPECT_EQ(XMessageBox(nullptr, "Daten ersetzen?", "Frage", style, &params), IDYES);
    // An answer without the check box's bit is not remembered.
    EXPECT_EQ(ReadRememberedAnswer(QString(), RememberedValueName("ReplaceData", 4)), 0u);
    // The two questions are the call without a check box and the call with number 4; the
    // remembered call added none.
    EXPECT_EQ(second.asked.size(), 2);
    // The platform's box (error icon and system modal) never looks at remembered answers.
    params.rememberKeyNumber = 3;
    XMessageBox(nullptr, "Fehler", "Frage", style | MB_ICONHAND | MB_SYSTEMMODAL, &params);
    EXPECT_EQ(second.asked.size(), 3);
}

TEST_F(XMessageBoxFixture, HandWrittenValueWithoutCheckBoxBitIsIgnoredAndSubkeyIsUsed)
{
    XMessageBoxParams params;
    params.rememberKey = "Key";
    params.softwareSubkey = "Sorvanta";
    const QString valueName = RememberedValueName("Key", 0);
    // Stores a bare IDNO. If it were honoured, the call below would return IDNO and the answerer
    // would not be asked.
    WriteRememberedAnswer("Sorvanta", valueName, IDNO);
    EXPECT_TRUE(Platform::CRegistry::ValueExists(Platform::RegHive::CurrentUser,
                                                 "Software\\Sorvanta\\" + Platform::ExecutableFileName() + "\\XMessageBox",
                                                 valueName));
    CFixedAnswerer answerer(IDYES);
    Platform::CPromptAnswererScope scope(&answerer);
    EXPECT_EQ(XMessageBox(nullptr, "t", "c", MB_YESNO | MB_DONOTSHOWAGAIN, &params), IDYES);
    EXPECT_EQ(answerer.asked.size(), 1);
    // An empty value name and a subkey that holds nothing both read as 0, the same as no answer.
    EXPECT_EQ(ReadRememberedAnswer("Sorvanta", ""), 0u);
    EXPECT_EQ(ReadRememberedAnswer("Other", valueName), 0u);
}

TEST_F(XMessageBoxFixture, TextsFromTheStringTableOfAModule)
{
    // The third caption of string 202 is "Lumo", so this is the answer of a user who picks that
    // module.
    CFixedAnswerer answerer(IDCUSTOM3);
    Platform::CPromptAnswererScope scope(&answerer);
    XMessageBoxParams params;
    params.stringsInstance = "ControlsTestModule";
    params.customButtonsId = 202;
    // Text, caption and button captions all come in as string ids here, and params.stringsInstance
    // names the module whose table resolves them.
    EXPECT_EQ(XMessageBox(nullptr, 200u, 201u, MB_ICONQUESTION, &params), static_cast<uint32_t>(IDCUSTOM3));
    ASSERT_EQ(answerer.asked.size(), 1);
    const PromptRequest& asked = answerer.asked[0];
    EXPECT_EQ(asked.text, "Welches Modul ist angeschlossen?");
    EXPECT_EQ(asked.caption, "Transmitter");
    EXPECT_EQ(asked.ButtonId("Lumo"), IDCUSTOM3);
    EXPECT_EQ(asked.buttons.size(), 3);
    EXPECT_EQ(asked.escapeResult, 0);

    // Without a module named, the program's own string table serves.
    {
        CWinAppEx app("ControlsTestModule");
        // Text and caption ids are swapped against the call above, so "Transmitter" as the text
        // shows that 201 was really looked up as the text.
        XMessageBox(nullptr, 201u, 200u, MB_OK, nullptr);
        ASSERT_EQ(answerer.asked.size(), 2);
        EXPECT_EQ(answerer.asked[1].text, "Transmitter");
    }

    // A report caption by id; a missing string gives an empty text and the built-in caption.
    params.customButtonsId = 0;
    params.reportButtonId = 203;
    // An empty callback is enough, because the boxes below are described and not shown.
    params.reportCallback = [](const QString&, intptr_t) {};
    const XMessageBoxDialog report = BuildXMessageBoxDialog(nullptr, "t", "c", MB_OK, params);
    EXPECT_EQ(report.Control(IDREPORTBUTTON)->text, "Senden");
    params.reportButtonId = 999;
    EXPECT_EQ(BuildXMessageBoxDialog(nullptr, "t", "c", MB_OK, params).Control(IDREPORTBUTTON)->text, "Re&port");
}

TEST_F(XMessageBoxFixture, CallDetailsReachTheAnswerer)
{
    CFixedAnswerer answerer(IDOK);
    Platform::CPromptAnswererScope scope(&answerer);
    XMessageBoxParams params;
    // Both times reach the request as 10 seconds, so an answerer does not necessarily see the
    // numbers the caller set.
    params.timeoutSeconds = 2000;
    params.disabledSeconds = 1000;
    XMessageBox(nullptr, "Text", QString(), MB_OKCANCEL | MB_ICONINFORMATION, &params);
    XMessageBox(nullptr, "Still", "Leise", MB_OK | MB_NOSOUND, nullptr);
    ASSERT_EQ(answerer.asked.size(), 2);
    // The first call passed a null caption, which is replaced by the built-in one.
    EXPECT_EQ(answerer.asked[0].caption, "Error");
    EXPECT_EQ(answerer.asked[0].timeoutSeconds, 10);
    EXPECT_EQ(answerer.asked[0].disabledSeconds, 10);
    EXPECT_EQ(answerer.asked[0].escapeResult, IDCANCEL);
    EXPECT_EQ(answerer.asked[0].ButtonId("Cancel"), IDCANCEL);
    // MB_NOSOUND silences the second call. The first one asks for its sound even though an
    // answerer replies and no dialog appears.
    EXPECT_EQ(beeps, QList<uint32_t>({MB_ICONINFORMATION}));
}

TEST_F(XMessageBoxFixture, CheckedBoxInTheDialogIsRememberedAcrossCalls)
{
    XMessageBoxParams params;
    params.rememberKey = "DeleteDevice";
    const uint32_t style = MB_YESNO | MB_ICONQUESTION | MB_DONOTASKAGAIN;
    bool shown = false;
    // Capturing locals by reference works because the action runs inside the XMessageBox call
    // below, while they are still alive.
    WhenShown([&](QDialog* dialog) {
        shown = true;
        auto* box = qobject_cast<QCheckBox*>(Platform::FindControl(dialog, IDCHECKBOX));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Don't ask me again");
        box->setChecked(true);
        // The click ends the dialog, so the box has to be ticked before it.
        Button(dialog, IDNO)->click();
    });
    EXPECT_EQ(XMessageBox(nullptr, "Gerät löschen?", "Frage", style, &params), IDNO | MB_DONOTASKAGAIN);
    EXPECT_TRUE(shown);

    // The next dialog with the same key is not shown at all.
    CFixedAnswerer mustNotAsk(IDYES);
    Platform::CPromptAnswererScope scope(&mustNotAsk);
    EXPECT_EQ(XMessageBox(nullptr, "Gerät löschen?", "Frage", style, &params), IDNO | MB_DONOTASKAGAIN);
    EXPECT_TRUE(mustNotAsk.asked.isEmpty());
}

TEST_F(XMessageBoxFixture, CountdownPressesTheDefaultButtonByItself)
{
    XMessageBoxParams params;
    params.timeoutSeconds = 1;
    QString shownText;
    // Reads the caption and presses nothing, so the box can end by its countdown alone. The action
    // runs within milliseconds of showing, while the full count is still displayed.
    WhenShown([&](QDialog* dialog) { shownText = Button(dialog, IDNO)->text(); });
    // MB_DEFBUTTON2 makes No the default button, and MB_TIMEOUT tells the caller that the
    // countdown pressed it.
    EXPECT_EQ(XMessageBox(nullptr, "Weiter?", "Frage", MB_YESNO | MB_DEFBUTTON2, &params), IDNO | MB_TIMEOUT);
    EXPECT_EQ(shownText, "&No = 1");
}

TEST_F(XMessageBoxFixture, ClickStopsTheCountdownAndEscapeFollowsTheSet)
{
    XMessageBoxParams params;
    params.timeoutSeconds = 3;
    WhenShown([&](QDialog* dialog) {
        QPushButton* yes = Button(dialog, IDYES);
        EXPECT_EQ(yes->text(), "&Yes = 3");
        // The point lies in the dialog's corner, outside the buttons. Any such click ends the
        // countdown and takes the number off the caption.
        QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        EXPECT_EQ(yes->text(), "&Yes");
        // Set 4 has no Cancel: Escape and Close do nothing.
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        // Waits past one second so that a countdown still running would have had time to tick. Yes
        // is the default here, so the plain IDNO expected below also shows that no timeout
        // answered. The dialog as context drops the call if the dialog is gone first.
        QTimer::singleShot(1200, dialog, [dialog] { Button(dialog, IDNO)->click(); });
    });
    EXPECT_EQ(XMessageBox(nullptr, "Weiter?", "Frage", MB_YESNO, &params), IDNO);

    WhenShown([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(XMessageBox(nullptr, "Abbrechen?", "Frage", MB_YESNOCANCEL, nullptr), IDCANCEL);
}

TEST_F(XMessageBoxFixture, ButtonsStayDisabledForAWhile)
{
    XMessageBoxParams params;
    params.disabledSeconds = 1;
    bool enabledLater = false;
    WhenShown([&](QDialog* dialog) {
        QPushButton* ok = Button(dialog, IDOK);
        EXPECT_FALSE(ok->isEnabled());
        // This set has a Cancel, so Escape would normally answer IDCANCEL. While the buttons are
        // locked, neither Escape nor Close may end the box.
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
        // Fires 0.3 seconds after the one-second lock should end. A click on a disabled button has
        // no effect in Qt, so OK must be enabled again for the box to close.
        QTimer::singleShot(1300, dialog, [&enabledLater, ok] {
            enabledLater = ok->isEnabled();
            ok->click();
        });
    });
    EXPECT_EQ(XMessageBox(nullptr, "Bitte lesen", "Hinweis", MB_OKCANCEL, &params), IDOK);
    EXPECT_TRUE(enabledLater);
}

TEST_F(XMessageBoxFixture, PositionAndCustomIcon)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    TestSupport::TempDir dir;
    const QString iconPath = dir.File("icon.png");
    ASSERT_TRUE(image.save(iconPath));
    XMessageBoxParams params;
    params.x = 40;
    params.y = 30;
    params.iconName = iconPath;
    WhenShown([](QDialog* dialog) {
        EXPECT_EQ(dialog->pos(), QPoint(40, 30));
        auto* icon = qobject_cast<QLabel*>(Platform::FindControl(dialog, IDICON));
        ASSERT_NE(icon, nullptr);
        // The picture keeps its own 24 by 24 pixels and is not scaled to a standard icon size.
        EXPECT_EQ(icon->pixmap().size(), QSize(24, 24));
        Button(dialog, IDOK)->click();
    });
    EXPECT_EQ(XMessageBox(nullptr, "Mit Bild", "c", MB_OK, &params), IDOK);
    // A missing icon gives none.
    params.iconName = dir.File("missing.png");
    EXPECT_EQ(BuildXMessageBoxDialog(nullptr, "t", "c", MB_OK, params).Control(IDICON), nullptr);
}

TEST_F(XMessageBoxFixture, ReportButtonCallsBackAndKeepsTheDialog)
{
    // Static, because the callback lambda captures nothing and could not reach ordinary locals.
    static QString reported;
    static intptr_t reportedData = 0;
    XMessageBoxParams params;
    params.reportButton = "Melden";
    params.reportUserData = 77;
    params.reportCallback = [](const QString& message, intptr_t data) {
        reported = message;
        reportedData = data;
    };
    WhenShown([](QDialog* dialog) {
        // Unlike the other buttons, Report leaves the box open, so OK is still needed to end the
        // call. The callback receives the box's text and the user data unchanged.
        Button(dialog, IDREPORTBUTTON)->click();
        EXPECT_TRUE(dialog->isVisible());
        Button(dialog, IDOK)->click();
    });
    EXPECT_EQ(XMessageBox(nullptr, "Fehlerbericht", "c", MB_OK, &params), IDOK);
    EXPECT_EQ(reported, "Fehlerbericht");
    EXPECT_EQ(reportedData, 77);
}

TEST(XMessageBoxScramble, EveryByteMapsIntoTheTableAlsoAbove127)
{
    const QByteArray table = "Q7mZk2Xw9PfL4bRt0YcN8hVs1GdJ6uKe3ToA5iMx0WqE7nHy2ClF9rBg4SjUa8Dv";
    QByteArray all;
    // Zero is left out. Byte c stands at position c - 1, so the bytes from 128 on begin at
    // position 127.
    for (int c = 1; c < 256; ++c)
        all.append(static_cast<char>(c));
    QByteArray scrambled = all;
    ScrambleKey(scrambled);
    ASSERT_EQ(scrambled.size(), all.size());
    for (int i = 0; i < scrambled.size(); ++i)
    {
        const int c = static_cast<signed char>(all[i]);
        // Bytes count as signed and each position adds 7. Byte 128 at position 127 is -128 + 889 =
        // 761, which leaves 57. The added 64 and the second modulo keep a negative sum in range:
        // byte 195 at position 0 is -61, and its remainder -61 becomes 3.
        const int expected = ((c + 7 * i) % 64 + 64) % 64;
        EXPECT_EQ(scrambled[i], table[expected]) << i;
    }
    // Umlauts in a key give a value name of table characters and the number only.
    const QString umlauts = RememberedValueName("Größe", 1);
    // In UTF-8 the ö and the ß take two bytes each, so the name has 7 scrambled characters plus
    // the digit.
    EXPECT_EQ(umlauts.size(), QByteArray("Größe").size() + 1);
    for (QChar ch : umlauts.chopped(1))
        EXPECT_TRUE(table.contains(ch.toLatin1())) << umlauts.toStdString();
    EXPECT_TRUE(umlauts.endsWith('1'));
    EXPECT_NE(RememberedValueName("Größe", 1), RememberedValueName("Grösse", 1));
    // An empty key gives no name at all, not the number by itself.
    EXPECT_TRUE(RememberedValueName("", 1).isEmpty());
}
