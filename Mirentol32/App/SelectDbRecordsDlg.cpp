/*
 * Lets the operator find production records by their order numbers and returns the keys of those
 * chosen. GetSelectedId and GetSelectedIds set the mode; Run then opens the database, shows the
 * dialog modally and closes the database again. A change in the edits leads, at once or after a
 * pause, to Search, which sends a SELECT with bound values to the application's record searcher
 * and fills the found list. Events are still handled while an answer is awaited, so m_searching,
 * m_searchAgain and m_chooseWhenFound record what the operator does in that time.
 */
#include "SelectDbRecordsDlg.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "ProgramSettings.h"

#include "DialogTemplate.h"
#include "ImageButtonWithStyle.h"
#include "MainWindowIcons.h"
#include "NumericEdit.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include "WaitCursor.h"

#include "BusyWork.h"
#include "ProgramInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <memory>

using namespace Controls;
using namespace WinStyle;

namespace
{
// clang-format off
const DialogItem kSelectRecordsTemplate[] = {
    {"STATIC", CSelectDbRecordsDlg::IDC_INSTRUCTION,
     "Bitte geben Sie die PA Nummer oder die VK Nummer und Position ein, um den Datensatz zu $ACTION.",
     7, 7, 178, 24, 0},
    {"STATIC", -1, "PA Nummer:", 7, 37, 55, 8, 0},
    {"CNumericEdit", CSelectDbRecordsDlg::IDC_PA_NUMBER, nullptr, 65, 35, 70, 12, WS_TABSTOP | WS_BORDER},
    {"STATIC", -1, "VK Nummer:", 7, 53, 55, 8, 0},
    {"CNumericEdit", CSelectDbRecordsDlg::IDC_VK_NUMBER, nullptr, 65, 51, 70, 12, WS_TABSTOP | WS_BORDER},
    {"STATIC", -1, "Position:", 7, 69, 55, 8, 0},
    {"CNumericEdit", CSelectDbRecordsDlg::IDC_POSITION, nullptr, 65, 67, 35, 12, WS_TABSTOP | WS_BORDER},
    {"BUTTON", CSelectDbRecordsDlg::IDC_SEARCH_WHILE_TYPING, "während der Eingabe suchen", 7, 85, 178, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", CSelectDbRecordsDlg::IDC_CHOOSE, "$ACTION", 75, 234, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", IDCANCEL, "&Abbrechen", 133, 234, 52, 14, WS_TABSTOP},
    {"CImageButtonWithStyle", CSelectDbRecordsDlg::IDC_ADD, ">", 192, 140, 20, 14, CImageButtonWithStyle::BS_ICON | WS_TABSTOP},
    {"CImageButtonWithStyle", CSelectDbRecordsDlg::IDC_REMOVE, "<", 192, 158, 20, 14, CImageButtonWithStyle::BS_ICON | WS_TABSTOP},
    {"STATIC", -1, "Ausgewählte Datensätze:", 218, 87, 150, 8, 0},
    {"STATIC", CSelectDbRecordsDlg::IDC_SEARCH_STATE, "", 7, 213, 178, 18, 0},
};
// clang-format on
// Places of the two lists (dialog units) and the dialog's size.
const QRect kFoundListRect(7, 98, 178, 112);
const QRect kChosenListRect(218, 98, 162, 112);
// The full size, which the constructor sets; OnInitDialog adjusts the width to the mode.
constexpr int kSelectRecordsWidth = 388;
constexpr int kSelectRecordsHeight = 255;

// The columns of both lists: string id and width in pixels.
struct RecordColumn
{
    int textId;
    int width;
};
// The order here is the column order that NewLine writes and KeyOfLine reads back; the loops over
// the columns count four.
const RecordColumn kRecordColumns[] = {
    {IDS_COLUMN_PA_NUMBER, 80}, {IDS_COLUMN_VK_NUMBER, 80}, {IDS_COLUMN_POSITION, 60}, {IDS_COLUMN_REVISION, 40}};

// The escape character of the LIKE patterns.
constexpr QChar kLikeEscape = QLatin1Char('!');

// A LIKE pattern that matches the text as a prefix and nothing else: "%", "_" and the escape
// character stand for themselves.
QString PrefixPattern(const QString& prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 4);
    for (const QChar c : prefix)
    {
        // For example "1_2" becomes "1!_2%", which finds texts beginning with "1_2" but not those
        // beginning with "152".
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == kLikeEscape)
            pattern += kLikeEscape;
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

// The text filled with the character at its end up to the length.
QString FilledTo(QString text, int length, QChar fill)
{
    // "12" filled to 4 with '0' gives "1200"; a text that already has the length or more comes
    // back unchanged.
    while (text.size() < length)
        text += fill;
    return text;
}

// The template's font at 8 points, with the base font's family as the fallback. The dialog units
// are measured from it, so it decides the size of the whole dialog.
QFont DialogTemplateFont(const QFont& base)
{
    QFont font = base;
    font.setFamilies({QStringLiteral("MS Shell Dlg"), base.family()});
    font.setPointSize(8);
    return font;
}
} // namespace

// Creates the controls and connects them once. What depends on the mode, such as the "$ACTION"
// texts, the width and the visibility of the chosen list, waits for OnInitDialog, because the
// action is not known yet.
CSelectDbRecordsDlg::CSelectDbRecordsDlg(QWidget* parent)
    : QDialog(parent), m_logger(CTraceLog::GetInstance()->GetLogger("CSelectDbRecordsDlg", LOG_PARENT))
{
    setFont(DialogTemplateFont(font()));
    setWindowTitle(QStringLiteral("Datensatz $ACTION"));
    // Must follow setFont: the units convert the template's measures with the font passed here.
    const CDialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(kSelectRecordsWidth, kSelectRecordsHeight)));
    CreateDialogControls(this, kSelectRecordsTemplate);
    for (int id : {static_cast<int>(IDC_INSTRUCTION), static_cast<int>(IDC_SEARCH_STATE)})
        if (auto* text = GetDlgItem<QLabel>(this, id))
            text->setWordWrap(true);

    // The loop runs over the addresses of the two members, so that each new list is stored in its
    // member and the address tells which of the two is being set up.
    for (QTreeWidget** list : {&m_found, &m_chosen})
    {
        *list = new QTreeWidget(this);
        QTreeWidget* view = *list;
        Platform::SetControlId(view, list == &m_found ? IDC_FOUND : IDC_CHOSEN);
        view->setGeometry(units.ToPixels(list == &m_found ? kFoundListRect : kChosenListRect));
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setAllColumnsShowFocus(true);
        view->setColumnCount(4);
    }
    // Tab order: the found list after the check box, the chosen list after the arrows.
    setTabOrder(Platform::FindControl(this, IDC_SEARCH_WHILE_TYPING), m_found);
    setTabOrder(Platform::FindControl(this, IDC_REMOVE), m_chosen);

    auto* pa = GetDlgItem<CNumericEdit>(this, IDC_PA_NUMBER);
    auto* vk = GetDlgItem<CNumericEdit>(this, IDC_VK_NUMBER);
    auto* position = GetDlgItem<CNumericEdit>(this, IDC_POSITION);
    for (CNumericEdit* edit : {pa, vk, position})
        connect(edit, &QLineEdit::textChanged, this, [this] { OnKeyChanged(); });
    connect(GetDlgItem<QCheckBox>(this, IDC_SEARCH_WHILE_TYPING), &QCheckBox::clicked, this,
            [this] { OnSearchWhileTypingClicked(); });
    connect(GetDlgItem<QPushButton>(this, IDC_CHOOSE), &QPushButton::clicked, this, [this] { OnChoose(); });
    connect(GetDlgItem<QPushButton>(this, IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
    connect(GetDlgItem<QPushButton>(this, IDC_ADD), &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(GetDlgItem<QPushButton>(this, IDC_REMOVE), &QPushButton::clicked, this, [this] { OnRemove(); });
    // In the mode for one record this double click also accepts the dialog, through AddRecord.
    connect(m_found, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { AddRecord(m_found->indexOfTopLevelItem(item)); });
    // Deleting a tree item also takes it out of its tree.
    connect(m_chosen, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) { delete item; });

    // Each change in the edits restarts this timer, so a run of quick key presses leads to one
    // search after the last of them.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(SEARCH_DELAY_MS);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { Search(); });
    // Started by Search when the server gave no answer. A retry that fails in the same way starts
    // it again, so the asking goes on while the dialog is visible.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(SEARCH_RETRY_MS);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!isVisible())
            return;
        // Search reads the flag once at its start, so it needs to hold only around this call.
        m_retrying = true;
        Search();
        m_retrying = false;
    });
}

// The timers are stopped before the connection is given up. After a normal Run the connection is
// already closed and CloseDatabase does nothing.
CSelectDbRecordsDlg::~CSelectDbRecordsDlg()
{
    m_searchTimer.stop();
    m_retryTimer.stop();
    CloseDatabase();
}

QString CSelectDbRecordsDlg::Text(int stringId) const
{
    const CMirentol32App* app = GetMirentol32App();
    return app ? app->GetString(stringId) : QString();
}

// Chooses exactly one record. The key is written only when TRUE is returned and may be null; a
// cancelled dialog or a database that could not be opened gives FALSE.
int CSelectDbRecordsDlg::GetSelectedId(TqsOrderKey* key, const QString& action, const QString& buttonAction)
{
    SetMode(action, buttonAction, false);
    if (!Run())
        return FALSE;
    if (m_selectedIds.size() != 1)
    {
        m_logger.Error("%s[%d] selectedIds has %d items, not 1", TRACE_FILE, __LINE__, static_cast<int>(m_selectedIds.size()));
        return FALSE;
    }
    if (key)
        *key = m_selectedIds.first();
    return TRUE;
}

// Chooses one or more records. On TRUE the caller's list is replaced, not extended; on FALSE it is
// left as it was.
int CSelectDbRecordsDlg::GetSelectedIds(QList<TqsOrderKey>& keys, const QString& action, const QString& buttonAction)
{
    SetMode(action, buttonAction, true);
    if (!Run())
        return FALSE;
    if (m_selectedIds.isEmpty())
    {
        m_logger.Error("%s[%d] selectedIds has %d items", TRACE_FILE, __LINE__, 0);
        return FALSE;
    }
    keys = m_selectedIds;
    return TRUE;
}

// Opens the database before the dialog appears, so a failure is reported without showing an empty
// dialog. Each return after a successful open closes the database first.
int CSelectDbRecordsDlg::Run()
{
    CMirentol32App* app = GetMirentol32App();
    if (!app)
        return FALSE;
    QString why;
    if (!OpenDatabase(&why))
    {
        // A database that is configured and cannot be reached is said once, here; none configured
        // keeps its records in XML files without a word.
        if (!why.isEmpty())
            app->AppMessageBox(why, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    // The session ended while the connection was opened: nothing is shown any more.
    if (g_bSystemShutdown)
    {
        CloseDatabase();
        return FALSE;
    }
    // The dialog takes the operator's typing while its search waits for the server.
    Platform::BusyWork::AllowInput(this);
    const int result = exec();
    Platform::BusyWork::DisallowInput(this);
    // A pause still running from the last typing would otherwise start a search on the closed
    // connection. The retry timer's handler tests the visibility itself.
    m_searchTimer.stop();
    CloseDatabase();
    return result == QDialog::Accepted ? TRUE : FALSE;
}

// Returns true once the connection is open and its tables have been checked. On false, an empty
// "why" means that there is nothing to tell the operator: no database is configured, or the
// waiting was abandoned.
bool CSelectDbRecordsDlg::OpenDatabase(QString* why)
{
    if (why)
        why->clear();
    CMirentol32App* app = GetMirentol32App();
    const QString link = app ? app->ProductionDbLinkFile() : QString();
    if (link.isEmpty())
        return false;
    CloseDatabase();
    const CRecordSearcher::Answer answer = WaitForAnswer(app->RecordSearcher().Open(link));
    if (answer.kind == CRecordSearcher::Answer::Done)
    {
        m_dbOpen = true;
        app->NoteProductionDbOpen(link, QString(), answer.readOnly, true);
        return true;
    }
    // The database's own words go to the trace log; the box gives the operator's.
    QString cause;
    // Pending after the wait means that it was abandoned, so "why" stays empty and no box appears.
    if (answer.kind == CRecordSearcher::Answer::Pending)
    {
        m_logger.Error("%s[%d] production database %s: the dialog ended before its connection was open", TRACE_FILE,
                       __LINE__, qUtf8Printable(link));
        return false;
    }
    // The tables do not fit if some are missing or if the failure names a table, a column or its
    // type. Tested before the case of no answer, because the cause is then in the database and not
    // in the connection.
    if (!answer.missingTables.isEmpty() || answer.failure.kind == ProductionDbFailure::TableMissing ||
        answer.failure.kind == ProductionDbFailure::ColumnMissing || answer.failure.kind == ProductionDbFailure::ColumnType)
    {
        m_logger.Error("%s[%d] production database %s does not have the expected tables: %s", TRACE_FILE, __LINE__,
                       qUtf8Printable(link), qUtf8Printable(answer.error));
        cause = app->SchemaMismatchText(answer.missingTables, answer.failure);
        // The error text is left empty here, unlike in the last branch: the connection worked and
        // only the tables did not fit.
        app->NoteProductionDbOpen(link, QString(), answer.readOnly, false);
    }
    else if (answer.kind == CRecordSearcher::Answer::NoAnswer && answer.failure.kind != ProductionDbFailure::ServerUnreachable)
    {
        // The server took the connection but did not answer (it is stopped or overloaded): nothing
        // is given up, the next command asks it again; the box says that the check was not done.
        m_logger.Warn("%s[%d] production database %s does not answer: %s; the connection stays in use", TRACE_FILE, __LINE__,
                      qUtf8Printable(link), qUtf8Printable(answer.error.isEmpty() ? QStringLiteral("(no answer)") : answer.error));
        if (why)
            *why = app->ServerNotAnsweringText(IDS_DB_NOT_CHECKED, answer.failure);
        // Leaves without NoteProductionDbOpen, so what the application has noted about the
        // database stays as it was.
        return false;
    }
    else
    {
        // The remaining cases: a server that cannot be reached, or an open that failed for a
        // reason other than the tables, such as a data-link file that could not be read.
        cause = app->ProductionDbFailureText(answer.failure);
        app->NoteProductionDbOpen(link, answer.error.isEmpty() ? QStringLiteral("(no answer)") : answer.error, false, false);
    }
    if (why)
        *why = app->ProductionDbOpenFailedText(cause);
    return false;
}

// Closes at most once for each successful open, because the flag is cleared first. The close is
// only queued behind the searcher's current question; nothing here waits for it.
void CSelectDbRecordsDlg::CloseDatabase()
{
    if (!m_dbOpen)
        return;
    m_dbOpen = false;
    if (CMirentol32App* app = GetMirentol32App())
        app->RecordSearcher().Close();
}

// Waits for the answer inside BusyWork::Run, so the caller must be ready for events, new typing
// among them, to be handled before this returns. The result is Pending if the dialog ended before
// the answer came.
CRecordSearcher::Answer CSelectDbRecordsDlg::WaitForAnswer(int question, bool noted)
{
    CMirentol32App* app = GetMirentol32App();
    if (!app)
        return CRecordSearcher::Answer();
    CRecordSearcher& searcher = app->RecordSearcher();
    // The dialog's end (cancel, the session's end) stops the waiting; the answer then goes to
    // nobody.
    std::atomic<bool> abandon{false};
    // While the database is being opened the dialog is not visible yet, and no note is scheduled.
    const bool shownAtStart = isVisible();
    const QMetaObject::Connection ended = connect(this, &QDialog::finished, this, [&] {
        // Set before Wake, so that the waiter finds it when it wakes and tests again.
        abandon = true;
        searcher.Wake();
    });
    QTimer slow;
    slow.setSingleShot(true);
    connect(&slow, &QTimer::timeout, this, [this] { ShowSearchState(IDS_RECORD_SEARCHING); });
    // The note appears only after the delay; a quicker answer stops the timer before it fires.
    if (shownAtStart && noted)
        slow.start(SEARCH_NOTE_DELAY_MS);
    Platform::BusyWork::Run([&] { searcher.WaitFor(question, abandon); });
    slow.stop();
    // The handler refers to local variables of this call, so it must be disconnected before they
    // go out of scope.
    disconnect(ended);
    return searcher.TakeAnswer(question);
}

// Shows the text of the string id in the line under the found list; 0 clears it.
void CSelectDbRecordsDlg::ShowSearchState(int stringId)
{
    if (auto* state = GetDlgItem<QLabel>(this, IDC_SEARCH_STATE))
        state->setText(stringId ? Text(stringId) : QString());
}

// Clearing m_initialised makes the next show run OnInitDialog, which lays the dialog out for this
// mode.
void CSelectDbRecordsDlg::SetMode(const QString& action, const QString& buttonAction, bool multiSelect)
{
    m_action = action;
    m_buttonAction = buttonAction;
    m_multiSelect = multiSelect;
    m_initialised = false;
}

// A window can receive several show events; the flag keeps the set-up to the first one after
// SetMode.
void CSelectDbRecordsDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSelectDbRecordsDlg::OnInitDialog()
{
    m_initialised = true;
    // Translation comes before the replacements below, which look for "$ACTION" in whatever texts
    // the controls then hold.
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    // Without a caption of its own the button takes the action's text.
    if (m_buttonAction.isEmpty())
        m_buttonAction = m_action;
    if (auto* choose = GetDlgItem<QPushButton>(this, IDC_CHOOSE))
        choose->setText(choose->text().replace(QLatin1String("$ACTION"), m_buttonAction));
    // The "&" marks a button's shortcut key. The window title and the sentence take the word
    // without it: "&Laden" becomes "Laden".
    const QString action = QString(m_action).remove(QLatin1Char('&'));
    setWindowTitle(windowTitle().replace(QLatin1String("$ACTION"), action));
    if (auto* instruction = GetDlgItem<QLabel>(this, IDC_INSTRUCTION))
        instruction->setText(instruction->text().replace(QLatin1String("$ACTION"), action));

    // One record: the window ends at the arrows; several: just right of the chosen list.
    const CDialogUnits units(font());
    // QRect::right() is one less than left plus width, so the 1 leads to the list's outer edge and
    // 16 pixels are added as a margin. For one record the width ends at 192 units, where the arrow
    // buttons begin.
    const int width = m_multiSelect ? units.ToPixels(kChosenListRect).right() + 1 + 16
                                    : units.XToPixels(192);
    setFixedSize(width, height());
    for (int id : {static_cast<int>(IDC_ADD), static_cast<int>(IDC_REMOVE), static_cast<int>(IDC_CHOSEN)})
        Platform::FindControl(this, id)->setVisible(m_multiSelect);
    // The move buttons show their arrows (their captions are the arrows' names).
    const struct
    {
        int id;
        int icon;
    } arrows[] = {{IDC_ADD, MainWindowIcons::IDI_RECORD_ADD}, {IDC_REMOVE, MainWindowIcons::IDI_RECORD_REMOVE}};
    for (const auto& arrow : arrows)
        if (auto* button = GetDlgItem<CImageButtonWithStyle>(this, arrow.id))
            button->setIcon(MainWindowIcons::Icon(arrow.icon));
    // The heading above the chosen list has no id of its own (-1 in the template), so it is found
    // by its place: a label that starts at or right of the chosen list's left edge belongs to it.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->geometry().left() >= units.XToPixels(kChosenListRect.left()))
            label->setVisible(m_multiSelect);
    // Without a parent the main window serves as the owner. A hidden owner is not used for the
    // placing; the dialog is then centred on the primary screen.
    const QWidget* owner = parentWidget() ? parentWidget()
                                          : (GetMirentol32App() ? static_cast<QWidget*>(GetMirentol32App()->m_pMainDlg) : nullptr);
    if (owner && owner->isVisible())
        move(owner->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Edits: 9 characters for the numbers, 4 digits for the position.
    for (int id : {static_cast<int>(IDC_PA_NUMBER), static_cast<int>(IDC_VK_NUMBER)})
        GetDlgItem<CNumericEdit>(this, id)->SetMaxLength(9);
    auto* position = GetDlgItem<CNumericEdit>(this, IDC_POSITION);
    position->SetAllowedChars(QStringLiteral("0123456789"));
    position->SetMaxLength(POSITION_NUMBER_WIDTH);

    QStringList headers;
    for (const RecordColumn& column : kRecordColumns)
        headers << Text(column.textId);
    for (QTreeWidget* list : {m_found, m_chosen})
    {
        list->setHeaderLabels(headers);
        for (int i = 0; i < 4; ++i)
        {
            list->setColumnWidth(i, kRecordColumns[i].width);
            list->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    if (auto* check = GetDlgItem<QCheckBox>(this, IDC_SEARCH_WHILE_TYPING))
        check->setChecked(g_settings && g_settings->m_general.AutoCompleteDbLoading);
}

// A short position is filled with zeros at its end, not at its front: "1" gives 1000, "12" gives
// 1200, while "0012" gives 12. An empty text, one that is not a number and "0" give 0, which
// stands for no position.
uint16_t CSelectDbRecordsDlg::TypedPosition(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const int value = FilledTo(digits, POSITION_NUMBER_WIDTH, QLatin1Char('0')).left(POSITION_NUMBER_WIDTH).toInt(&ok);
    return ok && value > 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}

// Builds the parts joined by AND, with a "?" for each value. Parts and values are appended
// together, so their order matches. With BARC "123", no KOMN, POSI 10 taken exactly and a
// minLength of 5, the result is "($TABLE.BARC LIKE ? ESCAPE '!' AND $TABLE.POSI=?)" with the
// values "12300%" and 10. The caller replaces "$TABLE".
SqlPiece CSelectDbRecordsDlg::BuildCondition(const TqsOrderKey& key, bool exactBarc, bool exactKomn, bool exactPosi,
                                             bool withRevision, bool includeEmpty, int minLength)
{
    SqlPiece condition;
    QStringList parts;
    const auto text = [&](const char* column, const QString& value, bool exact) {
        // An empty field puts no limit on the search, unless includeEmpty asks for records whose
        // field is empty.
        if (value.isEmpty() && !includeEmpty)
            return;
        if (exact)
        {
            parts << QStringLiteral("$TABLE.%1=?").arg(QLatin1String(column));
            condition.params << CTqsProductionDb::BindText(value);
        }
        else
        {
            parts << QStringLiteral("$TABLE.%1 LIKE ? ESCAPE '%2'").arg(QLatin1String(column)).arg(kLikeEscape);
            condition.params << PrefixPattern(FilledTo(value, minLength, QLatin1Char('0')));
        }
    };
    text("BARC", key.BARC, exactBarc);
    text("KOMN", key.KOMN, exactKomn);
    if (key.POSI != 0 || includeEmpty)
    {
        if (exactPosi)
        {
            parts << QStringLiteral("$TABLE.POSI=?");
            condition.params << static_cast<int>(key.POSI);
        }
        else
        {
            // The digits are taken as the beginning of a four-digit position: 12 covers 1200 to
            // 1299, and 1234 covers only itself.
            const QString digits = QString::number(key.POSI);
            parts << QStringLiteral("$TABLE.POSI>=? AND $TABLE.POSI<=?");
            condition.params << FilledTo(digits, POSITION_NUMBER_WIDTH, QLatin1Char('0')).toInt()
                             << FilledTo(digits, POSITION_NUMBER_WIDTH, QLatin1Char('9')).toInt();
        }
    }
    if (withRevision)
    {
        parts << QStringLiteral("$TABLE.Revision=?");
        condition.params << key.Revision;
    }
    // Without any part the condition stays empty, and Search then leaves out its WHERE.
    if (!parts.isEmpty())
        condition.sql = QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
    return condition;
}

// The condition for one record by its full key, with each field compared exactly. No pattern is
// built, so the minimum length of 0 plays no part.
SqlPiece CSelectDbRecordsDlg::BuildRecordCondition(const TqsOrderKey& key, int includeEmpty)
{
    return BuildCondition(key, true, true, true, true, includeEmpty != 0, 0);
}

// Puts the values in place of the "?" for the trace log: "POSI=?" with 1200 reads "POSI=1200".
// Texts are set in quotes as they are, so the result is for reading and not for running.
QString CSelectDbRecordsDlg::DescribeCondition(const SqlPiece& condition)
{
    QString text;
    int next = 0;
    for (const QChar c : condition.sql)
    {
        if (c == QLatin1Char('?') && next < condition.params.size())
        {
            const QVariant& value = condition.params[next++];
            text += value.typeId() == QMetaType::QString ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'')
                                                        : value.toString();
        }
        else
        {
            text += c;
        }
    }
    return text;
}

// Searches for what the edits hold and fills the found list. It handles events while it waits, so
// it can be called again from within itself; such a call only leaves a mark, and the running
// search goes round once more.
void CSelectDbRecordsDlg::Search()
{
    if (m_searching)
    {
        // What is typed now is searched once the search under way has answered.
        m_searchAgain = true;
        return;
    }
    m_searching = true;
    // This search takes what is typed now: a search still waiting for the typing's pause is owed
    // nothing more (else a row chosen from this answer is lost to that search's list).
    m_searchTimer.stop();
    m_retryTimer.stop();
    // A search asked again by itself waits without the wait cursor and keeps what the dialog shows
    // until the server answers.
    std::unique_ptr<CWaitCursor> wait(m_retrying ? nullptr : new CWaitCursor);
    // A local copy, because a further round for newly typed text must be able to end the quiet
    // mode.
    bool quiet = m_retrying;
    // In a do-while loop "continue" goes to the test at the end, so each early way out below still
    // looks whether another round was asked for.
    do
    {
        // Cleared before the edits are read, so that a change from here on asks for another round.
        m_searchAgain = false;
        if (!quiet)
        {
            m_found->clear();
            ShowSearchState(0);
        }

        // Read in each round, because the check box may be changed while an answer is awaited.
        const bool autoComplete = g_settings && g_settings->m_general.AutoCompleteDbLoading;
        const int minLength = MinimumKeyLength(autoComplete);
        TqsOrderKey key;
        key.BARC = GetDlgItemText(this, IDC_PA_NUMBER).trimmed();
        key.KOMN = GetDlgItemText(this, IDC_VK_NUMBER).trimmed();
        key.POSI = TypedPosition(GetDlgItemText(this, IDC_POSITION));
        // One number of sufficient length is enough; the other may be shorter and is then filled
        // with zeros. With a minimum of 3, PA "123" and VK "7" search for "123%" and "700%".
        if (key.BARC.size() < minLength && key.KOMN.size() < minLength)
            continue;
        // The position is compared exactly, since TypedPosition has already filled it to four
        // digits: a typed "12" finds position 1200 and not 1201.
        const SqlPiece where = BuildCondition(key, false, false, true, false, false, minLength);
        QString sql = QStringLiteral("SELECT BARC, KOMN, POSI, Revision FROM $TABLE ");
        if (!where.sql.isEmpty())
            sql += QStringLiteral("WHERE ") + where.sql + QLatin1Char(' ');
        // The highest revision comes first within a position, so it is the one made current below
        // when the first position found has several.
        sql += QStringLiteral("ORDER BY BARC, KOMN, POSI, Revision DESC");
        // Replaced in the finished statement, so that the condition's columns are covered too.
        // Typed texts are not touched, because they are bound as values.
        sql.replace(QLatin1String("$TABLE"), QLatin1String("tqs_orders"));
        m_logger.Trace("%s", qUtf8Printable(DescribeCondition({sql, where.params})));
        CMirentol32App* app = GetMirentol32App();
        if (!m_dbOpen || !app)
        {
            m_logger.Error("%s[%d] open failed: %s", TRACE_FILE, __LINE__, qUtf8Printable(DescribeCondition({sql, where.params})));
            ShowSearchState(IDS_RECORD_SEARCH_FAILED);
            continue;
        }
        const CRecordSearcher::Answer answer = WaitForAnswer(app->RecordSearcher().Search(sql, where.params), !quiet);
        // A newer search follows (or the dialog has ended): this answer is no longer wanted.
        if (m_searchAgain || answer.kind == CRecordSearcher::Answer::Pending)
        {
            // The next round belongs to newly typed text and runs like an ordinary search, with
            // the list cleared and the note allowed. If the dialog has ended and nothing new was
            // typed, the loop stops here.
            quiet = false;
            continue;
        }
        if (answer.kind == CRecordSearcher::Answer::NoAnswer)
        {
            // Only the first failure is logged; the retries that follow it stay silent, so a
            // server that is away for long does not fill the log.
            if (!quiet)
                m_logger.Error("%s[%d] open failed: %s: %s", TRACE_FILE, __LINE__,
                               qUtf8Printable(DescribeCondition({sql, where.params})), qUtf8Printable(answer.error));
            // A quiet retry has kept the old list until now, so it must be emptied here as well.
            m_found->clear();
            ShowSearchState(IDS_RECORD_SEARCH_NO_ANSWER);
            if (isVisible())
                m_retryTimer.start();
            continue;
        }
        // The server has answered, so the old lines and the note about the missing answer go,
        // whatever the answer was.
        m_found->clear();
        ShowSearchState(0);
        if (answer.kind != CRecordSearcher::Answer::Done)
        {
            m_logger.Error("%s[%d] open failed: %s: %s", TRACE_FILE, __LINE__,
                           qUtf8Printable(DescribeCondition({sql, where.params})), qUtf8Printable(answer.error));
            ShowSearchState(IDS_RECORD_SEARCH_FAILED);
            continue;
        }
        QList<QTreeWidgetItem*> lines;
        for (const TqsOrderKey& found : answer.records)
            lines << NewLine(found);
        m_found->addTopLevelItems(lines);
        // Making the first line current gives OnChoose a record to take without a click in the
        // list.
        if (!lines.isEmpty())
            m_found->setCurrentItem(lines.first());
    } while (m_searchAgain && !m_searchTimer.isActive());
    // The loop does not go round again while m_searchTimer runs, because that timer starts the
    // search for the newest text. The flag must be cleared before OnChoose is called below, which
    // would otherwise only put off the choice again.
    m_searching = false;
    // "Laden" came while the search was under way: it takes the answer now.
    if (m_chooseWhenFound)
    {
        // Cleared first, because OnChoose may itself start a search, whose end would then choose a
        // second time.
        m_chooseWhenFound = false;
        // The dialog may have been cancelled while the search waited; then nothing is chosen any
        // more.
        if (isVisible())
            OnChoose();
    }
}

// With AutoCompleteDbLoading on, the search waits for a pause in the typing; with it off, each
// change calls Search at once, and the minimum length decides there whether the database is asked.
// A pending retry is dropped, as it would ask for the old text.
void CSelectDbRecordsDlg::OnKeyChanged()
{
    m_searchTimer.stop();
    m_retryTimer.stop();
    if (g_settings && g_settings->m_general.AutoCompleteDbLoading)
        m_searchTimer.start();
    else
        Search();
}

// Stores the choice in the settings file straight away. If the file cannot be written this is only
// logged, and the setting still holds in memory.
void CSelectDbRecordsDlg::OnSearchWhileTypingClicked()
{
    if (!g_settings)
        return;
    g_settings->m_general.AutoCompleteDbLoading = GetDlgItem<QCheckBox>(this, IDC_SEARCH_WHILE_TYPING)->isChecked();
    if (!g_settings->Save(QString()))
        m_logger.Error("%s[%d] the settings file could not be written", TRACE_FILE, __LINE__);
    m_searchTimer.stop();
    // Searched at once, since the minimum length is worked out from this setting and may now be
    // another.
    Search();
}

// Reads a key back from the texts of a line, as NewLine wrote them: "0012" becomes position 12
// again. A row that does not exist gives an empty key.
TqsOrderKey CSelectDbRecordsDlg::KeyOfLine(const QTreeWidget* list, int row)
{
    TqsOrderKey key;
    const QTreeWidgetItem* line = list->topLevelItem(row);
    if (!line)
        return key;
    key.BARC = line->text(0);
    key.KOMN = line->text(1);
    key.POSI = static_cast<uint16_t>(line->text(2).toInt());
    key.Revision = line->text(3).toInt();
    return key;
}

// The position is shown with leading zeros, 12 as "0012". The new item has no tree yet, so the
// caller must add it to one, which then owns it.
QTreeWidgetItem* CSelectDbRecordsDlg::NewLine(const TqsOrderKey& key)
{
    auto* line = new QTreeWidgetItem;
    line->setText(0, key.BARC);
    line->setText(1, key.KOMN);
    line->setText(2, QStringLiteral("%1").arg(key.POSI, POSITION_NUMBER_WIDTH, 10, QLatin1Char('0')));
    line->setText(3, QString::number(key.Revision));
    for (int i = 0; i < 4; ++i)
        line->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    return line;
}

void CSelectDbRecordsDlg::AppendLine(QTreeWidget* list, const TqsOrderKey& key) { list->addTopLevelItem(NewLine(key)); }

// Takes a line of the found list: as the result when one record is wanted, which ends the dialog,
// or into the chosen list. Returns false if nothing was taken, because the row is out of range (-1
// stands for no line) or the record is already in the chosen list.
bool CSelectDbRecordsDlg::AddRecord(int row)
{
    if (row < 0 || row >= m_found->topLevelItemCount())
        return false;
    const TqsOrderKey key = KeyOfLine(m_found, row);
    if (!m_multiSelect)
    {
        // Must be filled before accept, because GetSelectedId reads it once exec has returned.
        m_selectedIds = {key};
        accept();
        return true;
    }
    for (int i = 0; i < m_chosen->topLevelItemCount(); ++i)
        if (KeyOfLine(m_chosen, i) == key)
            return false;
    AppendLine(m_chosen, key);
    return true;
}

// AddRecord does not change the found list when several records are wanted, so the row numbers
// stay valid; records already chosen are passed over.
void CSelectDbRecordsDlg::OnAdd()
{
    for (int row = 0; row < m_found->topLevelItemCount(); ++row)
        if (m_found->topLevelItem(row)->isSelected())
            AddRecord(row);
}

void CSelectDbRecordsDlg::OnRemove()
{
    // Runs from the last row to the first, because taking a line out moves those below it up.
    // takeTopLevelItem hands the item to the caller, so it is deleted here.
    for (int row = m_chosen->topLevelItemCount() - 1; row >= 0; --row)
        if (m_chosen->topLevelItem(row)->isSelected())
            delete m_chosen->takeTopLevelItem(row);
}

void CSelectDbRecordsDlg::OnChoose()
{
    // One record is chosen from what is typed: "Laden" right after the typing (before the pause
    // that starts the search) searches now and takes what it finds, and during a search under way
    // it waits for the search's answer.
    if (!m_multiSelect)
    {
        if (m_searching)
        {
            // Search calls OnChoose again when its answer has come.
            m_chooseWhenFound = true;
            return;
        }
        if (m_searchTimer.isActive())
        {
            m_searchTimer.stop();
            Search();
            // The search took the choice with it, or the dialog ended meanwhile.
            if (!isVisible() || result() == QDialog::Accepted)
                return;
        }
    }
    bool chosen = false;
    if (!m_multiSelect)
    {
        // Without a current line the index is -1, AddRecord returns false and the message below
        // appears.
        chosen = AddRecord(m_found->indexOfTopLevelItem(m_found->currentItem()));
    }
    else if (m_chosen->topLevelItemCount() > 0)
    {
        // The whole chosen list is taken, whether its lines are selected or not, in the order
        // shown.
        m_selectedIds.clear();
        for (int i = 0; i < m_chosen->topLevelItemCount(); ++i)
            m_selectedIds << KeyOfLine(m_chosen, i);
        accept();
        chosen = true;
    }
    // Nothing could be taken: the operator is asked to select a record first, and the dialog stays
    // open.
    if (!chosen)
    {
        const CMirentol32App* app = GetMirentol32App();
        const QString caption = app ? app->GetString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + app->GetString(IDS_INFORMATION)
                                    : QString();
        XMessageBox(this, Text(IDS_SELECT_RECORD_FIRST), caption, MB_OK | MB_ICONINFORMATION);
    }
}
