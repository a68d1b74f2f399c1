/*
 * Shows message boxes with extra button sets, own button texts, a "do not ask again" check box, a
 * countdown and a time during which the buttons are disabled. BuildXMessageBoxDialog first works
 * out a complete description, with texts, ids and pixel positions, without opening a window.
 * XMessageBox then passes it to Platform::Prompt together with a runner, which builds the window
 * from the description on the GUI thread. The window keeps just a reference, so the description
 * has to outlive it. Ticked answers are stored in the registry and returned the next time before
 * anything is built.
 */
#include "XMessageBox.h"

#include "ControlsLanguage.h"
#include "DialogTemplate.h"
#include "MessageBeep.h"
#include "OwnerWindow.h"
#include "ModuleResources.h"
#include "ProgramInfo.h"
#include "Registry.h"
#include "WinAppEx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace
{
// The button and check-box texts of one language.
struct ButtonTexts
{
    // The two tables below fill these fields by position. A field added or moved here has to be
    // added or moved in both of them, or buttons show each other's texts and the last pointers may
    // end up null.
    const char* ok;
    const char* cancel;
    const char* abort;
    const char* retry;
    const char* ignore;
    const char* ignoreAll;
    const char* yes;
    const char* yesToAll;
    const char* no;
    const char* noToAll;
    const char* tryAgain;
    const char* continueText;
    const char* skip;
    const char* skipAll;
    const char* help;
    const char* report;
    const char* doNotAsk;
    const char* doNotTell;
    const char* doNotShow;
};

// An ampersand marks the shortcut letter of a button. Within one set the letters differ:
// "&Ignorieren" takes I, so "Alle i&gnorieren" takes G.
const ButtonTexts kGerman = {"OK",
                             "Abbrechen",
                             "&Abbrechen",
                             "&Wiederholen",
                             "&Ignorieren",
                             "Alle i&gnorieren",
                             "&Ja",
                             "Ja f\u00FCr alle",
                             "&Nein",
                             "Nein f\u00FCr alle",
                             "Noch mal versuchen",
                             "&Fortsetzen",
                             "&\u00DCberspringen",
                             "Alle \u00FCberspringen",
                             "&Hilfe",
                             "Bericht",
                             "Nicht wieder fragen",
                             "Nicht wieder hinweisen",
                             "Nicht wieder anzeigen"};

const ButtonTexts kEnglish = {"OK",        "Cancel",     "&Abort",    "&Retry",     "&Ignore",
                              "I&gnore All", "&Yes",     "Y&es to All", "&No",      "N&o to All",
                              "&Try Again", "&Continue", "&Skip",     "S&kip All",  "&Help",
                              "Re&port",   "Don't ask me again", "Don't tell me again", "Don't show again"};

// The language is asked for on each call, so a box built after a change of language gets the new
// texts.
const ButtonTexts& Texts() { return Controls::IsGerman() ? kGerman : kEnglish; }

// The umlauts of the table take two bytes each in UTF-8; read as Latin-1 each would show as two
// characters.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// One button of a set: id and text.
struct SetButton
{
    int id;
    // Names a field rather than a text, so one button list serves both languages;
    // BuildXMessageBoxDialog applies it to the table in use.
    const char* ButtonTexts::*text;
};

// The order of the list is the order on screen, and the default button is counted along it. With
// MB_YESNOCANCEL the third button is Cancel, but with MB_YESTOALL added it is No.
QList<SetButton> ButtonsOfSet(uint32_t style)
{
    using T = ButtonTexts;
    QList<SetButton> buttons;
    // The "to all" bits have an effect in the two yes/no sets alone; each puts its button directly
    // behind the one it extends.
    auto yesNo = [&](bool cancel) {
        buttons.append({IDYES, &T::yes});
        if (style & MB_YESTOALL)
            buttons.append({IDYESTOALL, &T::yesToAll});
        buttons.append({IDNO, &T::no});
        if (style & MB_NOTOALL)
            buttons.append({IDNOTOALL, &T::noToAll});
        if (cancel)
            buttons.append({IDCANCEL, &T::cancel});
    };
    switch (style & MB_TYPEMASK)
    {
    case MB_OK:
        buttons = {{IDOK, &T::ok}};
        break;
    case MB_OKCANCEL:
        buttons = {{IDOK, &T::ok}, {IDCANCEL, &T::cancel}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{IDABORT, &T::abort}, {IDRETRY, &T::retry}, {IDIGNORE, &T::ignore}};
        break;
    case MB_YESNOCANCEL:
        yesNo(true);
        break;
    case MB_YESNO:
        yesNo(false);
        break;
    case MB_RETRYCANCEL:
        buttons = {{IDRETRY, &T::retry}, {IDCANCEL, &T::cancel}};
        break;
    case MB_CANCELTRYCONTINUE:
        buttons = {{IDCANCEL, &T::cancel}, {IDTRYAGAIN, &T::tryAgain}, {IDCONTINUE, &T::continueText}};
        break;
    case MB_CONTINUEABORT:
        buttons = {{IDCONTINUE, &T::continueText}, {IDABORT, &T::abort}};
        break;
    case MB_SKIPSKIPALLCANCEL:
        buttons = {{IDSKIP, &T::skip}, {IDSKIPALL, &T::skipAll}, {IDCANCEL, &T::cancel}};
        break;
    case MB_IGNOREIGNOREALLCANCEL:
        buttons = {{IDIGNORE, &T::ignore}, {IDIGNOREALL, &T::ignoreAll}, {IDCANCEL, &T::cancel}};
        break;
    default:
        // Sets 10 to 15: OK only, which Escape does not press.
        buttons = {{IDOK, &T::ok}};
        break;
    }
    return buttons;
}

// Result of Escape and Close for a set: 1 for set 0, 2 for the sets with Cancel, else none.
int EscapeResultOfSet(uint32_t style)
{
    switch (style & MB_TYPEMASK)
    {
    case MB_OK:
        return IDOK;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
    case MB_SKIPSKIPALLCANCEL:
    case MB_IGNOREIGNOREALLCANCEL:
        return IDCANCEL;
    // With 0 the window offers no Close command and ignores Escape, so one of the buttons has to
    // be pressed. This covers abort/retry/ignore, yes/no and continue/abort, among others.
    default:
        return 0;
    }
}

// Texts and pictures of a module: the named one, else the program's own (with its language
// library, through the application object when there is one).
QString LoadModuleString(const QString& instance, uint32_t id)
{
    QString text;
    bool found = false;
    if (instance.isEmpty() && GetAppEx())
        found = GetAppEx()->GetResources().LoadString(static_cast<int>(id), text);
    else
        found = Platform::CModuleResources(instance.isEmpty() ? Platform::ExecutableBaseName() : instance)
                    .LoadString(static_cast<int>(id), text);
    // When the string is not found the result is empty whatever the lookup left in text; callers
    // take empty as the sign to use their own text.
    return found ? text : QString();
}

QByteArray LoadModuleData(const QString& instance, uint32_t id)
{
    if (instance.isEmpty() && GetAppEx())
        return GetAppEx()->GetResources().LoadData(static_cast<int>(id));
    return Platform::CModuleResources(instance.isEmpty() ? Platform::ExecutableBaseName() : instance)
        .LoadData(static_cast<int>(id));
}

// Sources in order of rank: a picture resource by number, a picture file by name, then the style's
// standard icon.
QPixmap LoadIcon(uint32_t style, const XMessageBoxParams& params, const QStyle* widgetStyle)
{
    QPixmap icon;
    // A picture that was asked for but does not load gives an empty pixmap, with no step down to
    // the next source. The box is then laid out without an icon control.
    if (params.iconId != 0)
    {
        icon.loadFromData(LoadModuleData(params.iconInstance, params.iconId));
        return icon;
    }
    if (!params.iconName.isEmpty())
    {
        icon.load(params.iconName);
        return icon;
    }
    if (!(style & MB_ICONMASK) || !widgetStyle)
        return icon;
    // Also the answer for any icon value that the cases below do not name.
    QStyle::StandardPixmap standard = QStyle::SP_MessageBoxWarning;
    switch (style & MB_ICONMASK)
    {
    case MB_ICONHAND:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case MB_ICONQUESTION:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case MB_ICONASTERISK:
        standard = QStyle::SP_MessageBoxInformation;
        break;
    default:
        break;
    }
    const int size = widgetStyle->pixelMetric(QStyle::PM_MessageBoxIconSize);
    return widgetStyle->standardIcon(standard).pixmap(size, size);
}

// The box's window: the description's controls, countdown and disabled time.
class CXMessageBoxWindow : public QDialog
{
public:
    // Controls have to exist before the buttons are disabled, the focus is set or the countdown
    // starts, because these steps find them by id. Flags are set while the window is still hidden,
    // since changing them on a visible window hides it.
    explicit CXMessageBoxWindow(const XMessageBoxDialog& d) : QDialog(d.owner), m_d(d)
    {
        setWindowTitle(d.caption);
        setFont(d.font);
        setSizeGripEnabled(false);
        for (const XMessageBoxControl& c : d.controls)
            CreateControl(c);
        // Nothing is left to a Qt layout: the controls sit at the computed pixels, so the size is
        // fixed to match.
        setFixedSize(d.dialogPixels.size());
        Qt::WindowFlags flags = windowFlags() | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        flags &= ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint);
        if (d.style & MB_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        setWindowFlags(flags);
        if (d.style & MB_SYSTEMMODAL)
            setWindowModality(Qt::ApplicationModal);
        m_remaining = d.params.timeoutSeconds;
        m_disabledRemaining = d.params.disabledSeconds;
        if (m_disabledRemaining > 0)
            SetButtonsEnabled(false);
        UpdateCloseCommand();
        if (QWidget* button = Platform::FindControl(this, d.defaultId))
            button->setFocus(Qt::OtherFocusReason);
        // The position 0, 0 means "none given", while 0, 50 is used as it stands. A box with an
        // owner but no position is left to QDialog, which places it over its parent.
        if (d.params.x != 0 || d.params.y != 0)
            move(d.params.x, d.params.y);
        else if (!d.owner)
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        // The first text appears at once, not after the first second: a time of 10 starts as "OK =
        // 10".
        if (m_remaining > 0)
        {
            m_countdown.setInterval(1000);
            connect(&m_countdown, &QTimer::timeout, this, [this] { OnCountdown(); });
            m_countdown.start();
            ShowCountdown();
        }
        // m_disabledRemaining is not counted down; it stays above 0 as a flag until this timer
        // clears it. Having the window as context, the timer does nothing once the window is gone.
        if (m_disabledRemaining > 0)
            QTimer::singleShot(m_disabledRemaining * 1000, this, [this] {
                m_disabledRemaining = 0;
                SetButtonsEnabled(true);
                repaint();
            });
    }

    // The full 32-bit answer. The return value of exec() lacks the top bit, see Finish.
    uint32_t Result() const { return m_result; }

    int Run()
    {
        // A timer of 0 fires once exec() runs its loop, when the window is already visible;
        // raising it before that would have no effect.
        if (m_d.style & MB_SETFOREGROUND)
            QTimer::singleShot(0, this, [this] {
                raise();
                activateWindow();
            });
        return exec();
    }

    // QDialog calls this for the Escape key. Without the override the dialog would close by
    // itself, even for a set in which Escape has no result.
    void reject() override { OnCommand(IDCANCEL); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The event is refused in every case: the box ends through Finish alone, so that m_result
        // is set before the loop stops.
        event->ignore();
        if (m_d.escapeResult != 0 && m_disabledRemaining <= 0)
            OnCommand(IDCANCEL);
    }

    // A click on the free area of the box shows that somebody is there and halts the countdown.
    // Clicks on an enabled button are taken by the button and halt it through OnCommand.
    void mousePressEvent(QMouseEvent* event) override
    {
        StopCountdown();
        QDialog::mousePressEvent(event);
    }

private:
    void CreateControl(const XMessageBoxControl& c)
    {
        QWidget* widget = nullptr;
        // Tested before the plain text case because the icon also has button set to false and
        // would otherwise become an empty text label.
        if (c.id == IDICON)
        {
            auto* label = new QLabel(this);
            label->setPixmap(m_d.icon);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
        }
        else if (!c.button)
        {
            auto* label = new QLabel(c.text, this);
            // Plain text keeps characters such as "<" in a message from being read as markup.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
        }
        else if (c.id == IDCHECKBOX)
        {
            auto* box = new QCheckBox(c.text, this);
            box->setChecked(false);
            widget = box;
        }
        else
        {
            auto* button = new QPushButton(c.text, this);
            button->setDefault(c.id == m_d.defaultId);
            // The lambda stores the number, not the reference c, so it does not depend on the
            // description's list when the click comes.
            const int id = c.id;
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
            widget = button;
        }
        // FindControl relies on this id; without it the default button, the check box and the
        // disabling of buttons would find nothing.
        Platform::SetControlId(widget, c.id);
        widget->setProperty("winStyle", static_cast<qulonglong>(c.style));
        widget->setGeometry(c.pixels);
    }

    // The range 1 to 26 is the same one that ToRequest uses to choose the buttons of the request;
    // change both together.
    void SetButtonsEnabled(bool enabled)
    {
        for (const XMessageBoxControl& c : m_d.controls)
            if (c.button && c.id >= 1 && c.id <= 26)
                if (QWidget* w = Platform::FindControl(this, c.id))
                    w->setEnabled(enabled);
    }

    // Close is offered only when Escape has a result; while the buttons are disabled it does
    // nothing. (A window's flags can change only while it is hidden, which would end the loop.)
    void UpdateCloseCommand() { setWindowFlag(Qt::WindowCloseButtonHint, m_d.escapeResult != 0); }

    QAbstractButton* DefaultButton() const
    {
        return qobject_cast<QAbstractButton*>(Platform::FindControl(const_cast<CXMessageBoxWindow*>(this), m_d.defaultId));
    }

    void ShowCountdown()
    {
        QAbstractButton* button = DefaultButton();
        if (!button)
            return;
        // The caption is saved once. Saving it on each tick would take the changed text as the
        // original and produce "OK = 10 = 9".
        if (!m_bSavedText)
        {
            m_savedText = button->text().left(99);
            m_bSavedText = true;
        }
        button->setText(QStringLiteral("%1 = %2").arg(m_savedText).arg(m_remaining));
    }

    void StopCountdown()
    {
        // Does nothing without a running timer, so it can be called for any command. Otherwise the
        // button gets its own caption back.
        if (!m_countdown.isActive())
            return;
        m_countdown.stop();
        if (m_bSavedText)
            if (QAbstractButton* button = DefaultButton())
                button->setText(m_savedText);
    }

    // With a time of 3 the button shows 3, then 2 and 1 after the first two ticks, and the third
    // tick, three seconds after the start, presses it.
    void OnCountdown()
    {
        --m_remaining;
        if (m_remaining > 0)
        {
            ShowCountdown();
            return;
        }
        m_countdown.stop();
        // The mark travels in the command itself. OnCommand looks at the low 16 bits to find the
        // button and, for an ordinary button, returns the whole value, so the caller can tell a
        // timeout from a click.
        OnCommand(m_d.defaultId | static_cast<int>(MB_TIMEOUT));
    }

    // All commands meet here: clicks, Escape, Close and the timeout. Any of them ends the
    // countdown first, even help and report, which leave the box open.
    void OnCommand(int command)
    {
        StopCountdown();
        const int id = command & 0xFFFF;
        switch (id)
        {
        case IDREPORTBUTTON:
            // Called on the GUI thread while the box is still open; the box reacts again once the
            // callback has returned.
            if (m_d.params.reportCallback)
                m_d.params.reportCallback(m_d.text, m_d.params.reportUserData);
            return;
        case IDCHECKBOX:
            return;
        case IDHELPBUTTON:
        {
            // The program's help file as the application names it, else its path with ".html" in
            // place of the extension: a web page that the desktop's browser shows.
            QString path = GetAppEx() ? GetAppEx()->GetHelpFilePath() : QString();
            if (path.isEmpty())
            {
                path = Platform::ExecutablePath();
                const int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
                // The dot counts only when it comes after the last slash. In "/opt/my.app/tool" it
                // belongs to a folder, so the whole path is kept and becomes
                // "/opt/my.app/tool.html".
                const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
                path = (dot > slash ? path.left(dot) : path) + QStringLiteral(".html");
            }
            // Without such a file the button does nothing.
            if (QFileInfo::exists(path))
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            return;
        }
        // Serves the Cancel button, Escape and Close alike. The answer is escapeResult and not the
        // command, so an OK-only box returns IDOK. The check box is not looked at, so a cancelled
        // box adds no bit and its answer is not stored.
        case IDCANCEL:
            if (m_d.escapeResult != 0 && !(m_disabledRemaining > 0))
                Finish(static_cast<uint32_t>(m_d.escapeResult));
            return;
        case 8: // close command of the system menu
            return;
        default:
            break;
        }
        // A ticked box adds its bit to the button: Yes becomes IDYES | MB_DONOTASKAGAIN.
        // XMessageBox looks for this bit to decide whether to store the answer.
        uint32_t result = static_cast<uint32_t>(command);
        if (auto* box = qobject_cast<QCheckBox*>(Platform::FindControl(this, IDCHECKBOX)); box && box->isChecked())
            result |= m_d.checkBoxBit;
        Finish(result);
    }

    // The result is stored before done() ends the loop. The dialog code is a signed int, so it
    // gets the value without the top bit, while m_result keeps all 32.
    void Finish(uint32_t result)
    {
        m_result = result;
        done(static_cast<int>(result & 0x7FFFFFFF));
    }

    // A reference, not a copy: the description has to live until the window is destroyed.
    const XMessageBoxDialog& m_d;
    QTimer m_countdown;
    int m_remaining = 0;
    int m_disabledRemaining = 0;
    QString m_savedText;
    bool m_bSavedText = false;
    // What Result() gives when the loop ends without a pass through Finish.
    uint32_t m_result = IDCANCEL;
};

// Answers the prompt by showing the described box.
class CXMessageBoxRunner : public Platform::CPromptAnswerer
{
public:
    explicit CXMessageBoxRunner(const XMessageBoxDialog& dialog) : m_dialog(dialog) {}
    // The request is ignored because the description holds more than it does, such as the icon,
    // the positions and the report callback.
    uint32_t Answer(const Platform::PromptRequest&) override { return RunXMessageBoxDialog(m_dialog); }

private:
    const XMessageBoxDialog& m_dialog;
};

// False without an application object and for a console application, where creating a widget would
// end the program.
bool CanShowWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Runs a function on the GUI thread and waits for its result.
uint32_t OnGuiThread(const std::function<uint32_t()>& run)
{
    QCoreApplication* app = QCoreApplication::instance();
    // On the GUI thread the function is called directly, since a blocking queued call to one's own
    // thread would wait for ever.
    if (QThread::currentThread() == app->thread())
        return run();
    uint32_t result = 0;
    // The references to run and result stay valid because the calling thread stands still until
    // the lambda has finished.
    QMetaObject::invokeMethod(app, [&] { result = run(); }, Qt::BlockingQueuedConnection);
    return result;
}
} // namespace

// Returns the first match, or null. The pointer leads into the controls list and holds only as
// long as that list is unchanged.
const XMessageBoxControl* XMessageBoxDialog::Control(int id) const
{
    for (const XMessageBoxControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Carries what an answerer needs to choose an answer without the window. Icon, message and check
// box are controls too, but just push buttons with ids 1 to 26 are listed.
Platform::PromptRequest XMessageBoxDialog::ToRequest() const
{
    Platform::PromptRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = caption;
    request.style = style;
    for (const XMessageBoxControl& c : controls)
        if (c.button && c.id >= 1 && c.id <= 26)
            request.buttons.append({c.id, c.text});
    request.defaultId = defaultId;
    request.escapeResult = escapeResult;
    request.checkBoxBit = checkBoxBit;
    request.checkBoxText = checkBoxText;
    request.timeoutSeconds = params.timeoutSeconds;
    request.disabledSeconds = params.disabledSeconds;
    return request;
}

// Works in place and keeps the length. Stored answers are found under the resulting name, so
// another table or step would lose all those already in the registry.
void ScrambleKey(QByteArray& key)
{
    // 64 entries of letters and digits in an order of their own; each position adds a multiple.
    static const char kTable[] = "Q7mZk2Xw9PfL4bRt0YcN8hVs1GdJ6uKe3ToA5iMx0WqE7nHy2ClF9rBg4SjUa8Dv";
    static_assert(sizeof(kTable) - 1 == 64);
    constexpr int kStep = 7;
    for (qsizetype i = 0; i < key.size(); ++i)
    {
        // For "A", 65, position 0 gives index 1 and position 1 gives (65 + 7) % 64 = 8. The byte
        // 0xFC is -4 as a signed value; the remainder -4 plus 64 gives 60, where a single
        // remainder would reach before the table.
        const int c = static_cast<signed char>(key[i]);
        // Characters above 127 are negative as signed bytes: the index wraps into the table.
        const int index = ((c + kStep * static_cast<int>(i % 64)) % 64 + 64) % 64;
        key[i] = kTable[index];
    }
}

// An empty key gives an empty name, which the read and write functions take as "do not remember".
// The number is added unscrambled, so several boxes can share one key.
QString RememberedValueName(const QString& rememberKey, int number)
{
    if (rememberKey.isEmpty())
        return QString();
    QByteArray key = rememberKey.toUtf8();
    ScrambleKey(key);
    return QString::fromLatin1(key) + QString::number(number);
}

// For the subkey "Tools" the path is Software\Tools\, the program's file name and \XMessageBox.
// Without a subkey that level is left out rather than left empty.
QString RememberedAnswerKey(const QString& softwareSubkey)
{
    QString key = QStringLiteral("Software\\");
    if (!softwareSubkey.isEmpty())
        key += softwareSubkey + QLatin1Char('\\');
    return key + Platform::ExecutableFileName() + QStringLiteral("\\XMessageBox");
}

// An empty name, a missing value and a failed read all give 0. It carries no check-box bit, so the
// caller goes on to ask.
uint32_t ReadRememberedAnswer(const QString& softwareSubkey, const QString& valueName)
{
    if (valueName.isEmpty())
        return 0;
    uint32_t value = 0;
    if (!Platform::CRegistry::ReadDword(Platform::RegHive::CurrentUser, RememberedAnswerKey(softwareSubkey),
                                        valueName, value))
        return 0;
    return value;
}

void WriteRememberedAnswer(const QString& softwareSubkey, const QString& valueName, uint32_t value)
{
    if (valueName.isEmpty())
        return;
    Platform::CRegistry::WriteDword(Platform::RegHive::CurrentUser, RememberedAnswerKey(softwareSubkey), valueName,
                                    value);
}

// Computes the whole box from top to bottom: texts, icon, message, button row, check box, outer
// size. Each step uses the edges left by the one before, so the order matters.
XMessageBoxDialog BuildXMessageBoxDialog(QWidget* owner, const QString& text, const QString& caption, uint32_t style,
                                         const XMessageBoxParams& params)
{
    XMessageBoxDialog d;
    d.owner = owner;
    d.text = text;
    d.caption = caption;
    d.style = style;
    d.params = params;
    const ButtonTexts& texts = Texts();

    // Texts: custom buttons and report caption from the string table or the parameters.
    QString custom = params.customButtonsId ? LoadModuleString(params.stringsInstance, params.customButtonsId) : QString();
    // The string table comes first; the text in the parameters steps in when no number is given or
    // nothing is found under it.
    if (custom.isEmpty())
        custom = params.customButtons;
    QString report = params.reportButtonId ? LoadModuleString(params.stringsInstance, params.reportButtonId) : QString();
    if (report.isEmpty())
        report = params.reportButton;
    report = report.isEmpty() ? Text(texts.report) : report.left(99);
    // Own button texts are separated by line breaks. Empty parts are skipped and the list stops at
    // four: "Save\n\nDiscard" gives two buttons.
    QStringList customTexts;
    for (const QString& buttonText : custom.split(QLatin1Char('\n')))
        if (!buttonText.isEmpty() && customTexts.size() < 4)
            customTexts.append(buttonText);

    d.font = QApplication::font("QMessageBox");
    const QFontMetrics metrics(d.font);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    const QStyle* widgetStyle = CanShowWidgets() ? QApplication::style() : nullptr;
    d.icon = LoadIcon(style, params, widgetStyle);
    // Without a picture 32 is assumed, so the width available for the text is still defined when
    // the style asks for an icon.
    const int iconWidth = d.icon.isNull() ? 32 : d.icon.width();
    const int iconHeight = d.icon.isNull() ? 32 : d.icon.height();

    // The message's rectangle.
    int wrapWidth = screenWidth / 2 + 100;
    // A screen 1920 wide allows lines of 960 + 100 = 1060 pixels; with an icon of 32 that shrinks
    // by 48 to 1012.
    if (style & MB_ICONMASK)
        wrapWidth -= iconWidth + 16;
    // The height of 100000 leaves long messages unclipped, so the result is the size the wrapped
    // text really needs.
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    QRect textRect = DialogRect(16, 16, measured.width() + 28, measured.height() + 21);
    int dialogRight = measured.width() + 28;
    int dialogBottom = measured.height() + 21;

    // Of the bits named in WinStyles.h these are popup, visible, caption, system menu, centred and
    // modal frame; 0x0002 adds DS_SYSMODAL.
    d.dialogStyle = 0x90C80880 | ((style & MB_SYSTEMMODAL) ? 0x0002 : 0);
    int iconBottom = 0;
    if (!d.icon.isNull())
    {
        XMessageBoxControl icon;
        icon.style = 0x50000000;
        icon.id = IDICON;
        icon.button = false;
        icon.pixels = DialogRect(8, 8, iconWidth + 10, iconHeight + 10);
        d.controls.append(icon);
        iconBottom = iconHeight + 10;
        // Moves the message to the right of the icon, after which the right edge has to be taken
        // anew from the moved rectangle.
        textRect.translate(iconWidth + 8, 0);
        dialogRight = textRect.left() + textRect.width() + 8;
    }
    XMessageBoxControl message;
    message.style = 0x50000000;
    message.id = IDMESSAGE;
    message.button = false;
    message.text = text;
    message.pixels = textRect;
    d.controls.append(message);

    // The buttons.
    struct Button
    {
        int id;
        QString text;
    };
    QList<Button> buttons;
    // Own texts replace the style's set completely. They include no known Cancel, so Escape and
    // Close have no result.
    if (!customTexts.isEmpty())
    {
        for (int i = 0; i < customTexts.size(); ++i)
            buttons.append({IDCUSTOM1 + i, customTexts[i]});
        d.escapeResult = 0;
    }
    else
    {
        for (const SetButton& b : ButtonsOfSet(style))
            buttons.append({b.id, Text(texts.*(b.text))});
        d.escapeResult = EscapeResultOfSet(style);
    }
    // Help and report come last in the row and do not shift the numbers of the other buttons, yet
    // they can be the default button themselves.
    if (style & MB_HELP)
        buttons.append({IDHELPBUTTON, Text(texts.help)});
    if (params.reportCallback)
        buttons.append({IDREPORTBUTTON, report});
    d.buttonCount = static_cast<int>(buttons.size());

    // If several of the three bits are set, the first one tested here wins; the box has one check
    // box at most.
    if (style & MB_DONOTASKAGAIN)
        d.checkBoxBit = MB_DONOTASKAGAIN, d.checkBoxText = Text(texts.doNotAsk);
    else if (style & MB_DONOTTELLAGAIN)
        d.checkBoxBit = MB_DONOTTELLAGAIN, d.checkBoxText = Text(texts.doNotTell);
    else if (style & MB_DONOTSHOWAGAIN)
        d.checkBoxBit = MB_DONOTSHOWAGAIN, d.checkBoxText = Text(texts.doNotShow);

    // With a countdown the buttons are 10 pixels wider, as the default one also has to show text
    // like " = 10".
    const int buttonWidth = params.timeoutSeconds > 0 ? 100 : 90;
    constexpr int gap = 6;
    constexpr int buttonHeight = 26;
    // The row starts 10 pixels below whichever reaches lower, icon or message.
    const int rowTop = std::max(iconBottom, textRect.top() + textRect.height()) + 10;
    const int n = d.buttonCount;
    // Three buttons of 90 with two gaps of 6 take 282 pixels, so the box becomes at least 314
    // wide.
    const int rowWidth = n * buttonWidth + (n - 1) * gap;
    dialogBottom = rowTop + buttonHeight + 12;
    dialogRight = std::max(dialogRight, rowWidth + 32);

    // The style counts from 0 and defaultNumber from 1: bits of 2 mean the third button. Values
    // above 5, and numbers beyond the last button, fall back to the first.
    const uint32_t defaultBits = (style & MB_DEFMASK) >> 8;
    d.defaultNumber = defaultBits <= 5 ? static_cast<int>(defaultBits) + 1 : 1;
    if (d.defaultNumber > n)
        d.defaultNumber = 1;
    // Right-justified, the row ends 12 pixels before the edge: in a box 400 wide, two buttons of
    // 90 start at 400 - 6 - 192 = 202 and end at 388. Centred, they start at 107.
    int left = (params.options & VistaStyle_RightJustifyButtons) ? dialogRight - 6 - n * (buttonWidth + gap)
                                                                   : (dialogRight - rowWidth) / 2;
    d.defaultId = IDOK;
    for (int i = 0; i < n; ++i)
    {
        XMessageBoxControl c;
        c.id = buttons[i].id;
        c.text = buttons[i].text;
        // Child, visible and tab stop in the terms of WinStyles.h; the bit added below for the
        // default button is BS_DEFPUSHBUTTON.
        c.style = 0x50010000;
        if (i + 1 == d.defaultNumber)
        {
            c.style |= 0x00000001;
            d.defaultId = c.id;
        }
        c.pixels = QRect(left, rowTop, buttonWidth, buttonHeight);
        d.controls.append(c);
        left += buttonWidth + gap;
    }

    if (d.checkBoxBit)
    {
        // A third is added to the measured text width to make room for the box itself: 150 pixels
        // become 200. It sits 12 pixels below the buttons, and the dialog grows downwards, and if
        // need be to the right, to hold it.
        const int a = metrics.boundingRect(QRect(0, 0, screenWidth / 3, 100), Qt::TextSingleLine, d.checkBoxText).width();
        XMessageBoxControl box;
        box.id = IDCHECKBOX;
        box.style = 0x50010003;
        box.text = d.checkBoxText;
        box.pixels = QRect(17, rowTop + 38, a + a / 3, 16);
        d.controls.append(box);
        dialogBottom = box.pixels.top() + 24;
        dialogRight = std::max(dialogRight, 17 + a + a / 3);
    }
    d.dialogPixels = QRect(0, 0, dialogRight, dialogBottom);

    // Dialog units of the system's dialog font.
    const Controls::CDialogUnits units(CanShowWidgets() ? QApplication::font() : d.font);
    // Comes last because the units are derived from the finished pixel rectangles.
    d.dialogUnits = units.FromPixels(d.dialogPixels);
    for (XMessageBoxControl& c : d.controls)
        c.units = units.FromPixels(c.pixels);
    return d;
}

uint32_t RunXMessageBoxDialog(const XMessageBoxDialog& dialog)
{
    // Without widgets nobody can be asked, so the default button is the answer, without a timeout
    // mark.
    if (!CanShowWidgets())
        return static_cast<uint32_t>(dialog.defaultId);
    // The window is created, run and destroyed inside the lambda, because widgets may live on the
    // GUI thread only.
    return OnGuiThread([&dialog] {
        CXMessageBoxWindow window(dialog);
        window.Run();
        return window.Result();
    });
}

uint32_t XMessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t style,
                     const XMessageBoxParams* callerParams)
{
    if (!owner && CanShowWidgets())
        owner = Controls::OwnerWindow();
    // Comes before everything else, so such a box has neither a remembered answer nor a check box,
    // and an empty caption is passed on unchanged.
    if ((style & MB_ICONHAND) && (style & MB_SYSTEMMODAL))
        return PlatformMessageBox(owner, text, caption, style);
    const QString title = caption.isEmpty() ? QStringLiteral("Error") : caption;
    // A copy, because the times are corrected below and the caller's parameters must stay as they
    // are.
    XMessageBoxParams params;
    if (callerParams)
        params = *callerParams;

    const bool checkBox = style & MB_CHECKBOXMASK;
    const QString valueName = RememberedValueName(params.rememberKey, params.rememberKeyNumber);
    if (checkBox && !valueName.isEmpty())
    {
        const uint32_t remembered = ReadRememberedAnswer(params.softwareSubkey, valueName);
        // A stored answer still contains its check-box bit and is returned with it, just as on the
        // day it was given. No box is built and no sound is played.
        if (remembered & MB_CHECKBOXMASK)
            return remembered;
    }
    // 999 seconds are accepted, 1000 and more become 10. A value of 0 or less starts no countdown
    // at all.
    if (params.timeoutSeconds >= 1000)
        params.timeoutSeconds = 10;
    if (params.disabledSeconds >= 1000)
        params.disabledSeconds = 10;

    const XMessageBoxDialog dialog = BuildXMessageBoxDialog(owner, text, title, style, params);
    // Before the prompt, which returns only when the answer is there.
    if (!(style & MB_NOSOUND))
        Controls::MessageBeep(style & MB_ICONMASK);
    CXMessageBoxRunner runner(dialog);
    const uint32_t result = Platform::Prompt(dialog.ToRequest(), &runner);
    // Without a check box checkBoxBit is 0 and nothing is stored. The whole result is written, bit
    // included, since the next call recognises it by that bit.
    if (result & dialog.checkBoxBit)
        WriteRememberedAnswer(params.softwareSubkey, valueName, result);
    return result;
}

uint32_t XMessageBox(QWidget* owner, uint32_t textId, uint32_t captionId, uint32_t style,
                     const XMessageBoxParams* params)
{
    // One module supplies the message, the caption and any button texts; without parameters it is
    // the program itself.
    const QString module = params ? params->stringsInstance : QString();
    return XMessageBox(owner, LoadModuleString(module, textId), LoadModuleString(module, captionId), style, params);
}

namespace
{
// Shows the platform's plain box.
class CPlainMessageBoxRunner : public Platform::CPromptAnswerer
{
public:
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        if (!CanShowWidgets())
            return static_cast<uint32_t>(request.defaultId);
        return OnGuiThread([&request] {
            QMessageBox box(qobject_cast<QWidget*>(request.owner));
            box.setWindowTitle(request.caption);
            box.setText(request.text);
            box.setIcon(QMessageBox::Critical);
            // All buttons have the same role and exec() does not return their ids, so this list
            // leads from the clicked button back to its id.
            QList<QPair<QAbstractButton*, int>> ids;
            for (const Platform::PromptButton& b : request.buttons)
            {
                QPushButton* button = box.addButton(b.text, QMessageBox::AcceptRole);
                ids.append({button, b.id});
                if (b.id == request.defaultId)
                    box.setDefaultButton(button);
            }
            box.exec();
            for (const auto& [button, id] : ids)
                if (box.clickedButton() == button)
                    return static_cast<uint32_t>(id);
            // Reached when the box was closed without a button: the set's Escape result counts, or
            // the default button where there is none.
            return static_cast<uint32_t>(request.escapeResult ? request.escapeResult : request.defaultId);
        });
    }
};
} // namespace

uint32_t PlatformMessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t style)
{
    // The platform's sets 0 to 6 with its own default-button rule; no check boxes, no countdown.
    const XMessageBoxDialog d =
        BuildXMessageBoxDialog(owner, text, caption, style & ~(MB_CHECKBOXMASK | MB_YESTOALL | MB_NOTOALL | MB_HELP),
                               XMessageBoxParams());
    // The description is used for its button list, default and Escape result; its computed layout
    // plays no part, as QMessageBox arranges itself.
    Platform::PromptRequest request = d.ToRequest();
    CPlainMessageBoxRunner runner;
    return Platform::Prompt(request, &runner);
}

// Builds the box anew from text, caption, style and the two times of the request, so buttons and
// check box follow from the style bits. The list of buttons in the request is not consulted.
uint32_t CMessageBoxPromptAnswerer::Answer(const Platform::PromptRequest& request)
{
    XMessageBoxParams params;
    params.timeoutSeconds = request.timeoutSeconds;
    params.disabledSeconds = request.disabledSeconds;
    const XMessageBoxDialog dialog = BuildXMessageBoxDialog(qobject_cast<QWidget*>(request.owner), request.text,
                                                            request.caption, request.style, params);
    return RunXMessageBoxDialog(dialog);
}
