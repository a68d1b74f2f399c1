#include "HochtankAutomation.h"

#include "MainWindowAutomationHost.h"
#include "MessageVocabulary.h"

#include "BusyWork.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>

#include <chrono>
#include <climits>

namespace
{
constexpr int IDS_AUTOMATION_CAPTION = 343; // the dialog's title
constexpr int IDS_AUTOMATION_NEXT = 341;    // "&Weiter"
constexpr int IDS_AUTOMATION_CANCEL = 303;  // "Abbrechen"

QString AutomationText(int id, const char* fallback)
{
    const QString text = GetAppEx() ? GetAppEx()->GetString(id) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The text after "--name=" in any letter case, only for a word longer than the prefix.
bool AutomationOption(const QString& word, const QString& prefix, QString* value)
{
    if (word.size() <= prefix.size() || !word.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    *value = word.mid(prefix.size());
    return true;
}

// Double-quote characters off both ends.
QString AutomationUnquoted(QString text)
{
    while (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

// The number at the start of a text as the C library reads it: blanks, a sign, digits up to the
// first other character; 0 without digits, the limits of int beyond them.
int AutomationLeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        value = std::min(value * 10 + (text.at(i).unicode() - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min(value, static_cast<long long>(INT_MAX));
    return static_cast<int>(std::max(value, static_cast<long long>(INT_MIN)));
}

// A position number: digits only, 0 to 65535. A key cut to 16 bits would name another position.
bool AutomationPosition(const QString& text, uint16_t* position)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int value = text.toInt();
    if (value > 0xFFFF)
        return false;
    *position = static_cast<uint16_t>(value);
    return true;
}
} // namespace

AutomationBudgets& AutomationBudgets::Current()
{
    static AutomationBudgets budgets;
    return budgets;
}

CHochtankAutomation::CHochtankAutomation(QWidget* parent, CAutomationHost* host)
    : CThreadDialog(nullptr, false),
      m_logger(CTraceLog::GetInstance()->GetLogger("CHochtankAutomation", LOG_PARENT))
{
    // The dialog belongs to the desktop; the main window is the one the run works on.
    m_pParent = parent;
    m_strName = QStringLiteral("automation");
    if (!host)
    {
        m_pOwnHost = std::make_unique<CMainWindowAutomationHost>();
        host = m_pOwnHost.get();
    }
    m_pHost = host;
    DeclareAutomationMessageMap();
}

CHochtankAutomation::~CHochtankAutomation()
{
    StopStepTimer();
    StopMainWindowWait();
}

void CHochtankAutomation::DeclareAutomationMessageMap()
{
    const struct
    {
        MirentolMessage message;
        LRESULT (CHochtankAutomation::*handler)(WPARAM, LPARAM);
    } steps[] = {
        {MirentolMessage::StartHochtankAutomation, &CHochtankAutomation::OnStartAutomation},
        {MirentolMessage::UpdatedActiveDialog, &CHochtankAutomation::OnUpdatedActiveDialog},
        {MirentolMessage::LoadedTransmitter, &CHochtankAutomation::OnLoadedTransmitter},
        {MirentolMessage::ReadTransmitter, &CHochtankAutomation::OnReadTransmitter},
        {MirentolMessage::TransferredTransmitterData, &CHochtankAutomation::OnTransferredTransmitterData},
        {MirentolMessage::WrittenTransmitter, &CHochtankAutomation::OnWrittenTransmitter},
        {MirentolMessage::TransferredTransmitterDataToTqs, &CHochtankAutomation::OnTransferredTransmitterDataToTqs},
    };
    for (const auto& step : steps)
    {
        auto handler = step.handler;
        m_messageMap.On(MessageId(step.message), [this, handler](WPARAM w, LPARAM l) { return (this->*handler)(w, l); });
    }
}

// ---- Command line -----------------------------------------------------------------------------------

BOOL CHochtankAutomation::ParseCommandLine(const QStringList& words)
{
    bool automation = false;
    bool hasPosition = false;
    m_key.Clear();
    m_nDeviceIndex = 0;
    for (const QString& word : words)
    {
        QString value;
        if (word.compare(QLatin1String("--automation"), Qt::CaseInsensitive) == 0)
            automation = true;
        else if (AutomationOption(word, QStringLiteral("--panumber="), &value))
            m_key.BARC = AutomationUnquoted(value);
        else if (AutomationOption(word, QStringLiteral("--vknumber="), &value))
            m_key.KOMN = AutomationUnquoted(value);
        else if (AutomationOption(word, QStringLiteral("--pos="), &value))
        {
            hasPosition = AutomationPosition(value, &m_key.POSI);
            if (!hasPosition)
                m_logger.Warn("%s[%d] '%s' names no position from 0 to 65535", TRACE_FILE, __LINE__,
                              qUtf8Printable(word));
        }
        else if (AutomationOption(word, QStringLiteral("--device="), &value))
            m_nDeviceIndex = static_cast<int>(std::max<long long>(static_cast<long long>(AutomationLeadingInt(value)) - 1, INT_MIN));
    }
    m_key.Revision = 0;
    if (automation && !hasPosition)
        m_logger.Error("%s[%d] automation refused: the command line names no position", TRACE_FILE, __LINE__);
    return automation && hasPosition ? TRUE : FALSE;
}

bool CHochtankAutomation::AsksForRun(const QStringList& words)
{
    if (words.size() < 2 || (words.size() == 2 && words[1].compare(QLatin1String("DPX"), Qt::CaseInsensitive) == 0))
        return false;
    return std::any_of(words.begin(), words.end(), [](const QString& word) {
        return word.compare(QLatin1String("--automation"), Qt::CaseInsensitive) == 0;
    });
}

void CHochtankAutomation::Start()
{
    SetState(StateAppStart);
    LogStep(QStringLiteral("starting automation"));
    StartThread();
}

// ---- Dialog -----------------------------------------------------------------------------------------

bool CHochtankAutomation::CreateDialogWindow()
{
    Reset();
    FreeTemplate();
    m_dwStyle = WinStyle::WS_POPUP | WinStyle::WS_CAPTION | WinStyle::WS_SYSMENU | WinStyle::WS_VISIBLE |
                WinStyle::DS_MODALFRAME | WinStyle::DS_SETFONT;
    m_dwExStyle = 0x00000008; // WS_EX_TOPMOST
    m_cx = 200;
    m_cy = 80;
    m_strTypeface = QStringLiteral("MS Shell Dlg");
    m_wPointSize = 10;
    m_wWeight = 400;
    m_strTitle = AutomationText(IDS_AUTOMATION_CAPTION, "Umrechnungs Assistent");
    AddStatic(DialogRect(5, 5, 195, 20), IDC_STATE, StateName(m_nState));
    AddStatic(DialogRect(5, 20, 195, 55), IDC_STEP, m_strLastStep);
    AddButton(DialogRect(145, 60, 195, 75), IDC_NEXT, AutomationText(IDS_AUTOMATION_NEXT, "&Weiter"), WinStyle::WS_TABSTOP);
    AddButton(DialogRect(85, 60, 135, 75), IDCANCEL, AutomationText(IDS_AUTOMATION_CANCEL, "Abbrechen"), WinStyle::WS_TABSTOP);
    if (!BuildTemplate())
        return false;
    return InitModalIndirect(GetTemplate(), nullptr);
}

bool CHochtankAutomation::OnInitDialog()
{
    CThreadDialog::OnInitDialog();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + 50);
    }
    setWindowTitle(AutomationText(IDS_AUTOMATION_CAPTION, "Umrechnungs Assistent"));
    // The run's window answers (its Cancel, its step messages) while the transmitter's line is busy.
    Platform::BusyWork::AllowInput(this);
    ShowSecondText(true);
    ShowCancelButton(true);
    if (auto* step = Platform::FindControl(this, IDC_STEP))
        step->setProperty("wordWrap", true);
    m_logger.Debug("automation: initialized dialog");
    if (m_nState == StateAppStart)
    {
        m_logger.Debug("automation: fired start message");
        Platform::PostMessage(this, MessageId(MirentolMessage::StartHochtankAutomation), 0, 0);
    }
    else
    {
        // The box of Abort follows once the loop runs.
        const int state = m_nState;
        QMetaObject::invokeMethod(this, [this, state] { Abort(QStringLiteral("unknown starting state [%1]").arg(state)); },
                                  Qt::QueuedConnection);
    }
    return true;
}

void CHochtankAutomation::OnCommand(int id)
{
    // "&Weiter" has no action; Cancel ends the run without a box. During the save it waits for
    // the save, which then decides what the run was.
    if (id == IDCANCEL && !m_bEnded && m_bSaving)
    {
        if (!m_bCancelledDuringSave)
            m_logger.Debug("automation: cancelled while the record is saved: the run ends when the save has ended");
        m_bCancelledDuringSave = true;
        return;
    }
    if (id == IDCANCEL && !m_bEnded)
    {
        m_logger.Debug("automation: cancelled");
        m_bEnded = true;
        StopStepTimer();
        StopMainWindowWait();
        EndUnfinished(QString());
    }
}

void CHochtankAutomation::done(int result)
{
    // However the dialog ends, its timers end with it and no later message runs a step. A run that
    // did not finish leaves the device as the operator's link leaves it; when the program ends
    // (its dialogs are closed) while the line is busy, the module's unloading does that.
    m_bEnded = true;
    StopStepTimer();
    StopMainWindowWait();
    if (!m_bSucceeded && !m_bDeviceLeft && !Platform::BusyWork::IsBusy())
        LeaveDevice();
    CThreadDialog::done(result);
}

void CHochtankAutomation::EndUnfinished(const QString& abortText)
{
    if (!Platform::BusyWork::IsBusy())
    {
        EndUnfinishedNow(abortText);
        return;
    }
    // The command run in progress stops after its current command; the rest follows once the line
    // is free, with the dialog's input still taken meanwhile.
    m_logger.Debug("automation: waiting for the transmitter's line to be free");
    Platform::BusyWork::RequestCancel();
    QPointer<CHochtankAutomation> self(this);
    Platform::BusyWork::WhenFree(this, [self, abortText] {
        if (self)
            self->EndUnfinishedNow(abortText);
    });
}

void CHochtankAutomation::EndUnfinishedNow(const QString& abortText)
{
    if (!m_bDeviceLeft)
        LeaveDevice();
    // What the closing left the device's table as, and a device it could not protect again, are
    // named in the run's end, also when the operator ended the run.
    QStringList paragraphs;
    if (!abortText.isEmpty())
        paragraphs << abortText;
    if (!m_tableWords.isEmpty())
        paragraphs << m_tableWords;
    if (!m_unprotectedWords.isEmpty())
        paragraphs << m_unprotectedWords;
    if (!paragraphs.isEmpty())
        XMessageBox(this, paragraphs.join(QStringLiteral("\n\n")), QStringLiteral("Automation aborted"),
                    MB_OK | MB_ICONERROR);
    EndDialog(IDCANCEL);
}

void CHochtankAutomation::LeaveDevice()
{
    m_bDeviceLeft = true;
    // The run's log says what the device answered, not what was asked of it.
    switch (m_pHost->EndInterruptedRun())
    {
    case CAutomationHost::DeviceLeft::Closed:
        m_logger.Info("automation: the transmitter answered every command of its closing");
        break;
    case CAutomationHost::DeviceLeft::NotConfirmed:
        m_logger.Error("automation: the closing of the transmitter did not go through whole: it may be left open (the "
                       "module's log names the command and what the transmitter answered)");
        break;
    case CAutomationHost::DeviceLeft::NoModule:
        break;
    }
    // What the device's table is now: the one it had before the run, closed not valid, or still
    // under configuration; said as the device answered it.
    bool valid = true;
    m_tableWords = m_pHost->TableLeftText(&valid);
    if (const QString words = m_pHost->ClosingWords(); !words.isEmpty())
    {
        if (valid)
            m_logger.Info("automation: %s", qUtf8Printable(words));
        else
            m_logger.Error("automation: %s", qUtf8Printable(words));
    }
    m_unprotectedWords = m_pHost->ProtectionWarning();
    if (!m_unprotectedWords.isEmpty())
        m_logger.Error("automation: %s", qUtf8Printable(m_unprotectedWords));
}

QString CHochtankAutomation::StateName(int state)
{
    switch (state)
    {
    case StateAppStart:
        return QStringLiteral("waiting for app start");
    case StateMainWindow:
        return QStringLiteral("waiting for main window");
    case StateDatabase:
        return QStringLiteral("waiting for database connection");
    case StateLoading:
        return QStringLiteral("loading record from PDB");
    case StateSelectDevice:
        return QStringLiteral("selecting HART device");
    case StateReading:
        return QStringLiteral("reading transmitter");
    case StateUpdating:
        return QStringLiteral("updating transmitter");
    case StateWriting:
        return QStringLiteral("writing transmitter");
    case StateSaving:
        return QStringLiteral("saving record to PDB");
    default:
        return QStringLiteral("unknown state [%1]").arg(state);
    }
}

void CHochtankAutomation::SetState(int state)
{
    m_nState = state;
    const QString name = StateName(state);
    if (Platform::FindControl(this, IDC_STATE))
        Controls::SetDlgItemText(this, IDC_STATE, name);
    m_logger.Debug("automation: setting state to %s", qUtf8Printable(name));
}

void CHochtankAutomation::LogStep(const QString& text)
{
    m_logger.Debug("automation: %s", qUtf8Printable(text));
    m_strLastStep = text;
    if (Platform::FindControl(this, IDC_STEP))
        Controls::SetDlgItemText(this, IDC_STEP, text);
}

void CHochtankAutomation::Abort(const QString& text)
{
    if (m_bEnded)
        return;
    StopStepTimer();
    StopMainWindowWait();
    m_logger.Error("automation: %s", qUtf8Printable(text));
    // Nothing runs a step while the box waits.
    m_bEnded = true;
    EndUnfinished(text);
}

// ---- Step timer -------------------------------------------------------------------------------------

void CHochtankAutomation::StartStepTimer(AutomationBudgets::Step step)
{
    StopStepTimer();
    const AutomationBudgets& budgets = AutomationBudgets::Current();
    const int tick = std::max(1, budgets.tickMs);
    m_nTimer = startTimer(tick);
    m_stepDeadline = QDeadlineTimer(std::chrono::milliseconds(static_cast<qint64>(budgets.ticks[step]) * tick));
}

void CHochtankAutomation::StopStepTimer()
{
    if (m_nTimer)
        killTimer(m_nTimer);
    m_nTimer = 0;
}

int CHochtankAutomation::GetStepBudget() const
{
    if (!IsStepTimerRunning())
        return 0;
    const qint64 tick = std::max(1, AutomationBudgets::Current().tickMs);
    return static_cast<int>((m_stepDeadline.remainingTime() + tick - 1) / tick);
}

void CHochtankAutomation::timerEvent(QTimerEvent* event)
{
    if (m_nTimer && event->timerId() == m_nTimer)
        OnTimer();
    else if (m_nWaitTimer && event->timerId() == m_nWaitTimer)
    {
        if (m_pHost->IsMainWindowReady())
        {
            StopMainWindowWait();
            LogStep(QStringLiteral("found active app window"));
            ContinueAfterMainWindow();
        }
        else if (m_mainWindowWait.elapsed() >= AutomationBudgets::Current().mainWindowWaitMs)
        {
            StopMainWindowWait();
            Abort(QStringLiteral("an active window could not be found in the given time"));
        }
    }
    else
        CThreadDialog::timerEvent(event);
}

void CHochtankAutomation::OnTimer()
{
    // The time left is read from the clock: ticks the timer missed while the program was busy
    // are not added to the budget.
    const QString countdown = QStringLiteral("%1 %2s").arg(m_strLastStep).arg(GetStepBudget());
    if (Platform::FindControl(this, IDC_STEP))
        Controls::SetDlgItemText(this, IDC_STEP, countdown);
    if (m_stepDeadline.hasExpired())
    {
        StopStepTimer();
        Abort(QStringLiteral("waiting for next step timed out"));
    }
}

void CHochtankAutomation::StopMainWindowWait()
{
    if (m_nWaitTimer)
        killTimer(m_nWaitTimer);
    m_nWaitTimer = 0;
}

void CHochtankAutomation::PumpMessages(int milliseconds)
{
    if (milliseconds <= 0)
    {
        QCoreApplication::processEvents();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(milliseconds - clock.elapsed()));
}

bool CHochtankAutomation::Expects(int state, const char* message)
{
    if (!m_bEnded && m_nState == state && m_nTimer != 0)
    {
        // A step that ends after its budget has run out is too late, whether or not the tick
        // that says so has come yet: a busy program delivers its ticks late.
        if (!m_stepDeadline.hasExpired())
            return true;
        m_logger.Warn("automation: %s came after the step's budget had run out", message);
        StopStepTimer();
        Abort(QStringLiteral("waiting for next step timed out"));
        return false;
    }
    m_logger.Warn("automation: ignoring %s in state %s", message, qUtf8Printable(StateName(m_nState)));
    return false;
}

// ---- Steps ------------------------------------------------------------------------------------------

LRESULT CHochtankAutomation::OnStartAutomation(WPARAM, LPARAM)
{
    if (m_bStarted || m_bEnded || m_nState != StateAppStart)
    {
        m_logger.Warn("automation: ignoring MSG_START_HOCHTANK_AUTOMATION in state %s",
                      qUtf8Printable(StateName(m_nState)));
        return 0;
    }
    m_bStarted = true;
    m_pHost->NoteUnattendedRun();
    LogStep(QStringLiteral("received start message"));
    SetState(StateMainWindow);
    // The main window with a visible active page, looked for on a timer while the program runs on.
    m_mainWindowWait.start();
    if (m_pHost->IsMainWindowReady())
    {
        LogStep(QStringLiteral("found active app window"));
        ContinueAfterMainWindow();
        return 0;
    }
    m_nWaitTimer = startTimer(std::max(1, AutomationBudgets::Current().mainWindowPollMs));
    return 0;
}

void CHochtankAutomation::ContinueAfterMainWindow()
{
    SetState(StateDatabase);
    LogStep(QStringLiteral("checking DB connection"));
    if (!m_pHost->CanReadProductionDb())
    {
        Abort(QStringLiteral("no read access to the PDB"));
        return;
    }
    SetState(StateLoading);
    const QString keyText = m_key.Format();
    LogStep(QStringLiteral("loading: ") + keyText);
    if (!m_pHost->LoadRecord(m_key, 1))
    {
        Abort(QStringLiteral("failed loading database record ") + keyText);
        return;
    }
    PumpMessages();
    if (m_bEnded)
        return;
    const int device = m_nDeviceIndex;
    LogStep(QStringLiteral("checking device %1").arg(static_cast<long long>(device) + 1));
    if (device < 0 || device >= m_pHost->DeviceCount())
    {
        Abort(QStringLiteral("invalid device %1").arg(static_cast<long long>(device) + 1));
        return;
    }
    if (m_pHost->CurrentDevice() != device)
    {
        LogStep(QStringLiteral("selecting device %1").arg(device + 1));
        m_pHost->SelectDevice(device);
        PumpMessages();
        if (m_bEnded)
            return;
        if (m_pHost->CurrentDevice() != device)
        {
            Abort(QStringLiteral("failed to select device %1").arg(device + 1));
            return;
        }
    }
    LogStep(QStringLiteral("activating transmitter page"));
    // The budget runs before the switch: the switch reports itself by a posted message.
    StartStepTimer(AutomationBudgets::ActivePage);
    m_pHost->ActivateTransmitterPage();
}

LRESULT CHochtankAutomation::OnUpdatedActiveDialog(WPARAM, LPARAM)
{
    if (!Expects(StateLoading, "MSG_UPDATED_ACTIVE_DIALOG"))
        return 0;
    if (!m_pHost->IsTransmitterPageActive())
    {
        // Another page: the budget keeps running.
        LogStep(QStringLiteral("got unknown active dialog"));
        return 0;
    }
    StopStepTimer();
    SetState(StateSelectDevice);
    LogStep(QStringLiteral("auto-selecting transmitter"));
    StartStepTimer(AutomationBudgets::ModuleDetection);
    m_pHost->PostProtocolCommand(ID_AUTO_DETECT);
    return 0;
}

LRESULT CHochtankAutomation::OnLoadedTransmitter(WPARAM wParam, LPARAM lParam)
{
    if (!Expects(StateSelectDevice, "MSG_LOADED_TRANSMITTER"))
        return 0;
    StopStepTimer();
    // The page found no transmitter it could use: nothing more will come of this step.
    if (const int reason = LoadedTransmitterFailure::Reason(lParam))
    {
        const int address = LoadedTransmitterFailure::PollingAddress(lParam);
        Abort(reason == LoadedTransmitterFailure::NoDevice
                  ? QStringLiteral("no transmitter at address %1").arg(address)
                  : QStringLiteral("no module supports the transmitter at address %1").arg(address));
        return 0;
    }
    LogStep(QStringLiteral("loaded transmitter module"));
    // 0: the page has started the read itself.
    if (wParam != 0)
        m_pHost->PostTransmitterCommand(ID_READ);
    SetState(StateReading);
    LogStep(QStringLiteral("reading transmitter"));
    StartStepTimer(AutomationBudgets::Read);
    return 0;
}

LRESULT CHochtankAutomation::OnReadTransmitter(WPARAM wParam, LPARAM lParam)
{
    if (!Expects(StateReading, "MSG_READ_TRANSMITTER"))
        return 0;
    StopStepTimer();
    LogStep(QStringLiteral("read transmitter data"));
    if (wParam == 0)
    {
        Abort(QStringLiteral("failed reading transmitter"));
        return 0;
    }
    SetState(StateUpdating);
    LogStep(QStringLiteral("transferring MIRENTOL data to transmitter"));
    StartStepTimer(AutomationBudgets::Transfer);
    // 1: the page has started the transfer itself.
    if (lParam == 0)
        m_pHost->PostTransmitterCommand(ID_TO_TRANSMITTER);
    return 0;
}

LRESULT CHochtankAutomation::OnTransferredTransmitterData(WPARAM, LPARAM)
{
    if (!Expects(StateUpdating, "MSG_TRANSFERRED_TRANSMITTER_DATA"))
        return 0;
    StopStepTimer();
    LogStep(QStringLiteral("transferred MIRENTOL data to transmitter"));
    SetState(StateWriting);
    LogStep(QStringLiteral("starting linearization"));
    if (!m_pHost->HasLoadedModule())
    {
        Abort(QStringLiteral("could not find loaded transmitter module"));
        return 0;
    }
    if (!m_pHost->StartLinearization())
    {
        Abort(QStringLiteral("failed to start linearization"));
        return 0;
    }
    LogStep(QStringLiteral("starting write of transmitter"));
    StartStepTimer(AutomationBudgets::Write);
    m_pHost->PostTransmitterCommand(ID_WRITE);
    return 0;
}

LRESULT CHochtankAutomation::OnWrittenTransmitter(WPARAM wParam, LPARAM)
{
    if (!Expects(StateWriting, "MSG_WRITTEN_TRANSMITTER"))
        return 0;
    StopStepTimer();
    if (wParam == 0)
    {
        Abort(QStringLiteral("failed writing transmitter"));
        return 0;
    }
    LogStep(QStringLiteral("written transmitter data"));
    SetState(StateSaving);
    LogStep(QStringLiteral("sending transmitter data to MIRENTOL"));
    StartStepTimer(AutomationBudgets::TransferToDocument);
    m_pHost->PostTransmitterCommand(ID_TO_DOCUMENT);
    return 0;
}

LRESULT CHochtankAutomation::OnTransferredTransmitterDataToTqs(WPARAM, LPARAM)
{
    if (!Expects(StateSaving, "MSG_TRANSFERRED_TRANSMITTER_DATA_TO_TQS"))
        return 0;
    StopStepTimer();
    LogStep(QStringLiteral("transferred transmitter data to MIRENTOL"));
    LogStep(QStringLiteral("saving to database"));
    m_bSaving = true;
    const int saved = m_pHost->SaveRecord(0);
    m_bSaving = false;
    if (!saved && m_bCancelledDuringSave)
    {
        // The operator's cancel, once the save did not store the record: the run ends as cancelled.
        m_logger.Debug("automation: cancelled");
        m_bEnded = true;
        StopStepTimer();
        StopMainWindowWait();
        EndUnfinished(QString());
        return 0;
    }
    if (!saved)
    {
        Abort(QStringLiteral("failed saving database record"));
        return 0;
    }
    // A cancel that came during a save that stored the record is too late: the run is done.
    if (m_bCancelledDuringSave)
        m_logger.Debug("automation: the cancel came while the record was saved; the run has finished");
    LogStep(QStringLiteral("finishing automation"));
    m_bEnded = true;
    m_bSucceeded = true;
    m_pHost->NoteRunFinished();
    // The transmitter's link ends before the run does: a device that does not take its lock is
    // the run's to say, in its log and its exit code. The program ends all the same: nobody is
    // there to close a box, and the line's controller learns it from the exit code at once.
    if (const QString unprotected = m_pHost->EndTransmitterLink(); !unprotected.isEmpty())
        m_logger.Error("automation: the run has finished, but the transmitter did not take its protection at the end: %s",
                       qUtf8Printable(unprotected));
    EndDialog(IDOK);
    m_pHost->QuitProgram();
    return 0;
}
