/*
 * Shows a settings record in a form and turns the controls back into a record. The record held by
 * the dialog is the link between the two: it can be set, like the allowed protocols and the
 * enabled states, before a window exists, and OnInitDialog then carries it all into the new
 * controls. CreateTemplate lays the controls out and has to come before any of them can be shown.
 * Afterwards ShowSettings writes record to controls and TakeSettings reads them back, both using
 * the schedule text "KIND|parameters" that the engine also reads.
 */
#include "AutoUpdateSettingsDlg.h"

#include "AutoUpdate.h"

#include "DialogTemplate.h"
#include "WinStyles.h"

#include "ControlId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace WinStyle;

namespace
{
// Weekday boxes 1010 (Monday) .. 1016 (Sunday); schedule marks run from Sunday to Saturday.
int SettingsDlgBoxOfMark(int mark) { return mark == 0 ? CAutoUpdateSettingsDlg::IDC_SUNDAY : CAutoUpdateSettingsDlg::IDC_MONDAY + mark - 1; }
} // namespace

CAutoUpdateSettingsDlg::CAutoUpdateSettingsDlg(const QString& language, QWidget* parent, BOOL child,
                                               BOOL showProtocol, BOOL showRemotePath)
    : CDynamicDialog(parent), m_language(language), m_child(child), m_showRemotePath(showRemotePath),
      m_showProtocol(showProtocol)
{
    // CreateTemplate hands this to setParent when the form is a child.
    m_pParent = parent;
}

CAutoUpdateSettingsDlg::~CAutoUpdateSettingsDlg() = default;

QString CAutoUpdateSettingsDlg::Text(const char* english, const char* german) const
{
    // Only the exact code "de" selects German; "DE" or "de-DE" gives English. The texts are
    // decoded as UTF-8 because some German ones hold umlauts.
    return QString::fromUtf8(m_language == QLatin1String("de") ? german : english);
}

BOOL CAutoUpdateSettingsDlg::CreateTemplate()
{
    Reset();
    const int margin = m_child ? 0 : 2;
    const int width = 130;
    // Must agree with the steps of y below. A child with both optional pairs is 140 high: three
    // pairs of 25, the time row of 15 and four weekday rows of 10 end at 130. The modal form gets
    // 15 more for its buttons, which start at 155 - 16 = 139, below the weekday boxes ending at
    // 132 with the margin. Each pair left out takes 25 off.
    int height = 140 + (m_child ? 0 : 15) - (m_showProtocol ? 0 : 25) - (m_showRemotePath ? 0 : 25);
    m_dwStyle = (m_child ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) |
                DS_SETFONT;
    m_x = 0;
    m_y = 0;
    m_cx = int16_t(width + 2 * margin);
    m_cy = int16_t(height);
    m_wPointSize = 8;
    m_wWeight = 400;
    m_strTypeface = QStringLiteral("MS Shell Dlg");
    m_strTitle = m_child ? QString() : Text("AutoUpdate Settings", "AutoUpdate Einstellungen");

    const uint32_t visible = WS_CHILD | WS_VISIBLE;
    const uint32_t tab = visible | WS_TABSTOP;
    const auto rect = [&](int x, int y, int cx, int cy) { return QRect(margin + x, margin + y, cx, cy); };
    int y = 0;
    // Hidden pairs are still created (and hidden later) but take no room.
    AddStatic(rect(0, y, width, 8), IDC_PROTOCOL_LABEL, QString(), visible);
    // The height of 60 counts the opened list too, as in Win32 dialog templates, so the next row
    // can follow only 25 lower.
    AddComboBox(rect(0, y + 10, width, 60), IDC_PROTOCOL, QString(), tab | CBS_DROPDOWNLIST);
    if (m_showProtocol)
        y += 25;
    AddStatic(rect(0, y, width, 8), IDC_REMOTE_PATH_LABEL, QString(), visible);
    AddEdit(rect(0, y + 10, width, 12), IDC_REMOTE_PATH, QString(), tab | WS_BORDER);
    if (m_showRemotePath)
        y += 25;
    AddStatic(rect(0, y, width, 8), IDC_SCHEDULE_LABEL, QString(), visible);
    AddComboBox(rect(0, y + 10, width, 80), IDC_SCHEDULE, QString(), tab | CBS_DROPDOWNLIST);
    y += 25;
    const int half = width / 2;
    AddStatic(rect(0, y + 2, half - 2, 8), IDC_TIME_LABEL, QString(), visible);
    AddEdit(rect(half, y, width - half, 12), IDC_TIME, QString(), tab | WS_BORDER);
    y += 15;
    AddStatic(rect(0, y + 2, half - 2, 8), IDC_NUMBER_LABEL, QString(), visible);
    // The number row and the weekday boxes below start at the same y on purpose.
    // UpdateScheduleControls shows the number for kinds 5 and 6 and the boxes for kind 4, so they
    // are not visible together.
    AddEdit(rect(half, y, width - half, 12), IDC_NUMBER, QString(), tab | WS_BORDER | ES_NUMBER);
    for (int i = 0; i < 7; ++i)
    {
        // Monday to Thursday fill the left column, Friday to Sunday the right one. Saturday is i =
        // 5, which gives column 1 and row 1, so x = 65 and y + 10.
        const int column = i < 4 ? 0 : 1;
        const int row = i < 4 ? i : i - 4;
        AddCheckBox(rect(column * half, y + row * 10, half - 2, 10), uint16_t(IDC_MONDAY + i), QString(),
                    tab | BS_AUTOCHECKBOX);
    }
    if (!m_child)
    {
        AddDefButton(QRect(margin, height - 16, 50, 14), IDC_SAVE, QString(), tab);
        // Id 2 is the Win32 IDCANCEL; OnCommand leaves it to the base class.
        AddButton(QRect(margin + width - 50, height - 16, 50, 14), 2, QString(), tab);
    }
    if (m_child)
    {
        // A child window inside its page, not a window of its own.
        setParent(m_pParent, Qt::Widget);
        return CreateFromTemplate(false) ? TRUE : FALSE;
    }
    return CreateFromTemplate(true) ? TRUE : FALSE;
}

bool CAutoUpdateSettingsDlg::OnInitDialog()
{
    // Both labels have to be set before ShowSettings runs, because UpdateScheduleControls puts one
    // of them in front of the number field.
    m_dayLabel = Text("Day:", "Tag:");
    m_intervalLabel = Text("Interval:", "Intervall:");
    if (!m_child)
    {
        setWindowTitle(Text("AutoUpdate Settings", "AutoUpdate Einstellungen"));
        Controls::SetDlgItemText(this, IDC_SAVE, Text("&Save", "&Sichern"));
        Controls::SetDlgItemText(this, 2, Text("&Cancel", "&Abbrechen"));
    }
    Controls::SetDlgItemText(this, IDC_PROTOCOL_LABEL, Text("Transfer protocol:", "Transfer Protokoll:"));
    Controls::SetDlgItemText(this, IDC_REMOTE_PATH_LABEL, Text("Remote path:", "Serverpfad:"));
    Controls::SetDlgItemText(this, IDC_SCHEDULE_LABEL, Text("Schedule:", "Update-Plan:"));
    Controls::SetDlgItemText(this, IDC_TIME_LABEL, Text("Time:", "Uhrzeit:"));
    // The two lists are looked up before anything fills them: FillProtocolList returns at once
    // without its combo box, and ShowSettings uses both pointers unchecked.
    m_pProtocolCombo = Controls::GetDlgItem<QComboBox>(this, IDC_PROTOCOL);
    m_pScheduleCombo = Controls::GetDlgItem<QComboBox>(this, IDC_SCHEDULE);
    if (!m_pProtocolCombo || !m_pScheduleCombo)
        return false;
    FillProtocolList();
    const QPair<const char*, const char*> schedules[] = {{"manually", "manuell"},   {"every start", "jeden Programmstart"},
                                                          {"daily", "täglich"},     {"weekly", "wöchentlich"},
                                                          {"monthly", "monatlich"}, {"every X days", "alle X Tage"}};
    m_pScheduleCombo->clear();
    // The item data 1 to 6 is the schedule kind that ShowSettings, TakeSettings and
    // UpdateScheduleControls work with. The order here therefore has to match their numbers,
    // whereas the visible text depends on the language.
    for (int i = 0; i < 6; ++i)
        m_pScheduleCombo->addItem(Text(schedules[i].first, schedules[i].second), i + 1);
    const QPair<const char*, const char*> days[] = {{"Monday", "Montag"},     {"Tuesday", "Dienstag"},
                                                     {"Wednesday", "Mittwoch"}, {"Thursday", "Donnerstag"},
                                                     {"Friday", "Freitag"},     {"Saturday", "Samstag"},
                                                     {"Sunday", "Sonntag"}};
    for (int i = 0; i < 7; ++i)
        Controls::SetDlgItemText(this, IDC_MONDAY + i, Text(days[i].first, days[i].second));
    ShowSettings();
    // Connected only now, so that filling the list above does not trigger it; ShowSettings has
    // already brought the fields in line once. From here on a pick by the user shows and hides
    // them.
    connect(m_pScheduleCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateScheduleControls(); });
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    // Hidden controls stay filled and are still read by TakeSettings, so a protocol or path the
    // user cannot see passes through the dialog.
    if (!m_showProtocol)
    {
        Platform::FindControl(this, IDC_PROTOCOL_LABEL)->hide();
        m_pProtocolCombo->hide();
    }
    if (!m_showRemotePath)
    {
        Platform::FindControl(this, IDC_REMOTE_PATH_LABEL)->hide();
        Platform::FindControl(this, IDC_REMOTE_PATH)->hide();
    }
    // Carries over what EnableDialog and EnableRemotePath were told before the window existed.
    setEnabled(m_enabled);
    Platform::FindControl(this, IDC_REMOTE_PATH)->setEnabled(m_remotePathEnabled);
    return true;
}

void CAutoUpdateSettingsDlg::OnCommand(int id)
{
    if (id == IDC_SAVE)
        OnSave();
    else
        CDynamicDialog::OnCommand(id);
}

void CAutoUpdateSettingsDlg::OnSave()
{
    TakeSettings();
    EndDialog(1);
}

void CAutoUpdateSettingsDlg::FillProtocolList()
{
    // The setters for the allowed protocols may run before the window exists; they then only leave
    // their flags, and OnInitDialog builds the list from them.
    if (!m_pProtocolCombo || !IsWindowCreated())
        return;
    m_pProtocolCombo->blockSignals(true);
    m_pProtocolCombo->clear();
    m_pProtocolCombo->addItem(Text("none", "keines"), int(AUTOUPDATE_PROTOCOL_NONE));
    if (m_fileAllowed)
        m_pProtocolCombo->addItem(Text("Filesystem", "Dateisystem"), int(AUTOUPDATE_PROTOCOL_FILE));
    if (m_httpAllowed)
        m_pProtocolCombo->addItem(QStringLiteral("HTTP"), int(AUTOUPDATE_PROTOCOL_HTTP));
    if (m_ftpAllowed)
        m_pProtocolCombo->addItem(QStringLiteral("FTP"), int(AUTOUPDATE_PROTOCOL_FTP));
    // Looked up by item data because the position is no protocol number: with all protocols
    // allowed, FILE has number 3 but stands at index 1. A protocol that is not allowed gives -1
    // and no selection.
    m_pProtocolCombo->setCurrentIndex(m_pProtocolCombo->findData(m_settings.protocol));
    m_pProtocolCombo->blockSignals(false);
}

void CAutoUpdateSettingsDlg::UpdateScheduleControls()
{
    if (!m_pScheduleCombo)
        return;
    // The kinds are 1 manually, 2 every start, 3 daily, 4 weekly, 5 monthly and 6 every X days. No
    // selection counts as 0, which hides the time, the number and the weekdays alike.
    const int kind = m_pScheduleCombo->currentIndex() < 0 ? 0 : m_pScheduleCombo->currentData().toInt();
    const bool time = kind >= 3;
    const bool number = kind == 5 || kind == 6;
    const bool weekdays = kind == 4;
    Platform::FindControl(this, IDC_TIME_LABEL)->setVisible(time);
    Platform::FindControl(this, IDC_TIME)->setVisible(time);
    // One edit field serves two kinds: the day of the month for 5 and the number of days between
    // updates for 6. Only its label tells them apart.
    Controls::SetDlgItemText(this, IDC_NUMBER_LABEL, kind == 6 ? m_intervalLabel : m_dayLabel);
    Platform::FindControl(this, IDC_NUMBER_LABEL)->setVisible(number);
    Platform::FindControl(this, IDC_NUMBER)->setVisible(number);
    for (int id = IDC_MONDAY; id <= IDC_SUNDAY; ++id)
        Platform::FindControl(this, id)->setVisible(weekdays);
}

void CAutoUpdateSettingsDlg::ShowSettings()
{
    // Lower case for the compares below, since TakeSettings writes the kinds in capitals.
    const QString text = m_settings.schedule.toLower();
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    const QString kind = bar < 0 ? text : text.left(bar);
    const QString parameters = bar < 0 ? text : text.mid(bar + 1);
    int item = 0;
    QString time;
    QString number;
    bool marks[7] = {false, false, false, false, false, false, false};
    if (kind == QLatin1String("manually"))
        item = 1;
    else if (kind == QLatin1String("everystart"))
        item = 2;
    else if (kind == QLatin1String("daily"))
    {
        item = 3;
        if (parameters.size() == 5)
            time = parameters;
    }
    else if (kind == QLatin1String("weekly"))
    {
        item = 4;
        // Thirteen characters are seven marks, a bar and the time. "0100010|08:30" ticks Monday
        // (mark 1) and Friday (mark 5) and shows 08:30. Any mark other than "0" counts as set; at
        // another length the boxes and the time stay empty.
        if (parameters.size() == 13)
        {
            for (int mark = 0; mark < 7; ++mark)
                marks[mark] = parameters[mark] != QLatin1Char('0');
            time = parameters.right(5);
        }
    }
    else if (kind == QLatin1String("monthly") || kind == QLatin1String("interval"))
    {
        item = kind == QLatin1String("monthly") ? 5 : 6;
        // From "monthly|15|08:30" the parameters are "15|08:30": the bar at 2 gives the number
        // "15" and the rest "08:30". Without a second bar everything is taken as the number and
        // the time stays empty.
        const qsizetype next = parameters.indexOf(QLatin1Char('|'));
        number = next < 0 ? parameters : parameters.left(next);
        const QString rest = next < 0 ? QString() : parameters.mid(next + 1);
        if (rest.size() == 5)
            time = rest;
    }
    Controls::SetDlgItemText(this, IDC_TIME, time);
    Controls::SetDlgItemText(this, IDC_NUMBER, number);
    for (int mark = 0; mark < 7; ++mark)
        if (auto* box = Controls::GetDlgItem<QCheckBox>(this, SettingsDlgBoxOfMark(mark)))
            box->setChecked(marks[mark]);
    Controls::SetDlgItemText(this, IDC_REMOTE_PATH, m_settings.baseDir);
    // Blocked because the handler would run in the middle of the update. The call at the end is
    // needed in any case: it also covers an index that did not change and the first run, before
    // the signal is connected.
    m_pScheduleCombo->blockSignals(true);
    // An unknown kind leaves item at 0, which no entry carries, so nothing is selected.
    m_pScheduleCombo->setCurrentIndex(m_pScheduleCombo->findData(item));
    m_pScheduleCombo->blockSignals(false);
    // A protocol the list does not offer selects nothing and is kept unless another is picked.
    m_pProtocolCombo->setCurrentIndex(m_pProtocolCombo->findData(m_settings.protocol));
    UpdateScheduleControls();
}

void CAutoUpdateSettingsDlg::TakeSettings()
{
    if (m_pProtocolCombo->currentIndex() >= 0)
        m_settings.protocol = m_pProtocolCombo->currentData().toInt();
    // The protocol has to be taken before this, as it decides whether the path is brought into
    // shape. With FILE, "updates\new" becomes "updates/new/"; with NONE the text stays as typed.
    QString base = Controls::GetDlgItemText(this, IDC_REMOTE_PATH);
    // URLs and this system's folders alike are written with "/" and end with one.
    if (!base.isEmpty() && m_settings.protocol != AUTOUPDATE_PROTOCOL_NONE)
    {
        base.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
    }
    m_settings.baseDir = base;
    // Both texts go into the schedule as typed. GetNextUpdateTime judges them later: "DAILY|8:30"
    // has a time of only four characters and gets the far future time.
    const QString time = Controls::GetDlgItemText(this, IDC_TIME);
    const QString number = Controls::GetDlgItemText(this, IDC_NUMBER);
    switch (m_pScheduleCombo->currentIndex() < 0 ? 0 : m_pScheduleCombo->currentData().toInt())
    {
    case 1:
        m_settings.schedule = QStringLiteral("MANUALLY");
        break;
    case 2:
        m_settings.schedule = QStringLiteral("EVERYSTART");
        break;
    case 3:
        m_settings.schedule = QStringLiteral("DAILY|") + time;
        break;
    case 4:
    {
        // The marks start with Sunday while the boxes start with Monday, so SettingsDlgBoxOfMark
        // maps mark 0 to box 1016 and mark 1 to box 1010. Monday and Friday ticked give "0100010".
        // ShowSettings and GetNextUpdateTime rely on this order.
        QString marks;
        for (int mark = 0; mark < 7; ++mark)
        {
            auto* box = Controls::GetDlgItem<QCheckBox>(this, SettingsDlgBoxOfMark(mark));
            marks += box && box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        }
        m_settings.schedule = QStringLiteral("WEEKLY|") + marks + QLatin1Char('|') + time;
        break;
    }
    case 5:
        m_settings.schedule = QStringLiteral("MONTHLY|") + number + QLatin1Char('|') + time;
        break;
    case 6:
        m_settings.schedule = QStringLiteral("INTERVAL|") + number + QLatin1Char('|') + time;
        break;
    default:
        // Nothing selected gives an empty schedule, which GetNextUpdateTime answers with the far
        // future time.
        m_settings.schedule.clear();
        break;
    }
}

void CAutoUpdateSettingsDlg::SetSettings(AutoUpdateSettings settings)
{
    // Without a window the record just waits here until OnInitDialog shows it.
    m_settings = settings;
    if (IsWindowCreated())
        ShowSettings();
}

AutoUpdateSettings CAutoUpdateSettingsDlg::GetSettings()
{
    if (IsWindowCreated())
    {
        // Copied first because TakeSettings overwrites the schedule. If the text comes back the
        // same, nextAutoUpdate is left alone, so an update already due stays due.
        const QString before = m_settings.schedule;
        TakeSettings();
        if (m_settings.schedule != before)
            m_settings.nextAutoUpdate = CAutoUpdate::GetNextUpdateTime(m_settings.schedule);
    }
    return m_settings;
}

void CAutoUpdateSettingsDlg::SetFileProtocolAllowed(BOOL allowed)
{
    // The flag is kept even when no list exists yet. Forbidding the protocol in use only removes
    // its entry; the record keeps the number.
    m_fileAllowed = allowed;
    FillProtocolList();
}

void CAutoUpdateSettingsDlg::SetHttpProtocolAllowed(BOOL allowed)
{
    m_httpAllowed = allowed;
    FillProtocolList();
}

void CAutoUpdateSettingsDlg::SetFtpAllowed(BOOL allowed)
{
    m_ftpAllowed = allowed;
    FillProtocolList();
}

void CAutoUpdateSettingsDlg::EnableDialog(BOOL enable)
{
    m_enabled = enable;
    if (IsWindowCreated())
        setEnabled(enable);
}

void CAutoUpdateSettingsDlg::EnableRemotePath(BOOL enable)
{
    // Kept apart from the state of the whole dialog: Qt leaves a child of a disabled parent
    // disabled, so the path field takes input only when both are enabled.
    m_remotePathEnabled = enable;
    if (IsWindowCreated())
        Platform::FindControl(this, IDC_REMOTE_PATH)->setEnabled(enable);
}
