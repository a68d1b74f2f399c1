/*
 * Shows the program settings, the user-defined units, the external programs and the
 * production-database connection, and writes them back. OnInitDialog creates the grids and fills
 * the fixed lists; after that setData loads the files into the shared objects and then into the
 * controls, and getData goes the other way. Adding or removing a grid row changes only the grid,
 * since the unit and program lists are rebuilt from it in getData. The language, a new connection
 * and the creation of tables take effect at once through their own handlers.
 */
#include "PageConfig.h"

#include "ScaleOutputDevices.h"

#include "AutoUpdateSettingsDlg.h"
#include "DataLinkDlg.h"
#include "DisplayNumber.h"
#include "DoubleFormat.h"
#include "ExternalProgramList.h"
#include "FillText.h"
#include "GridCell.h"
#include "GridCellCombo.h"
#include "GridCtrl.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NewDbConnectionDlg.h"
#include "ProcessObjects.h"
#include "ProductionColumns.h"
#include "ProgramSettings.h"
#include "Resource.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "UserUnitList.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace Controls;

namespace
{
constexpr int IDS_CONFIG_REMOVE_PROGRAM = 78;
constexpr int IDS_CONFIG_REMOVE_UNIT = 79;
constexpr int IDS_CONFIG_COLUMN_COMMAND = 88;
constexpr int IDS_CONFIG_COLUMN_PROGRAM_FLAGS = 89;
constexpr int IDS_CONFIG_COLUMN_PROGRAM_NAME = 90;
constexpr int IDS_CONFIG_COLUMN_FOLDER = 91;
constexpr int IDS_CONFIG_CONNECTION_NOT_CREATED = 99;
constexpr int IDS_CONFIG_TABLES_FAILED = 100;
constexpr int IDS_CONFIG_CONNECTION_NOT_OPENED = 125;
constexpr int IDS_CONFIG_TABLES_EXIST = 129;
constexpr int IDS_CONFIG_LANGUAGE_NOTICE = 157;
constexpr int IDS_CONFIG_TABLES_CREATED = 243;
constexpr int IDS_CONFIG_COLUMN_FACTOR = 280;
constexpr int IDS_CONFIG_COLUMN_UNIT_FLAGS = 281;
constexpr int IDS_CONFIG_COLUMN_UNIT = 282;
constexpr int IDS_CONFIG_COLUMN_OFFSET = 283;
constexpr int IDS_CONFIG_COLUMN_QUANTITY = 284;
constexpr int IDS_CONFIG_MULTIPLY_DENSITY = 325;
constexpr int IDS_CONFIG_NO_FLAGS = 326;
constexpr int IDS_CONFIG_AUTO_LOGIN_OFF = 389;
constexpr int IDS_CONFIG_FILES_NOT_WRITTEN = 4571;
constexpr int IDS_CONFIG_UNIT_NAME_TOO_LONG = 4590;
// The quantity texts of the unit groups 1 to 6.
constexpr int kPageConfigQuantities[] = {279, 275, 277, 276, 274, 278};
// The automatic login levels: string, setting value, the level the user needs for it.
const struct
{
    int textId;
    int value;
    // A level of 0 means the entry is offered without asking the document for access rights. The
    // value is what is stored as AutoLogon.
    int requiredLevel;
} kPageConfigAutoLogins[] = {{IDS_CONFIG_AUTO_LOGIN_OFF, -1, 0}, {233, 0, 0}, {234, 1, 1}, {235, 2, 2}, {397, 3, 3}};

// Refuses an edit of a grid's cell when check answers false for it (check tells the operator why).
class CGridEditCheck : public QObject, public CGridOwner
{
public:
    // The grid is the Qt parent, so this object lives as long as the grid and needs no other
    // owner.
    CGridEditCheck(CGridCtrl* grid, std::function<bool(int row, int column)> check) : QObject(grid), m_check(std::move(check))
    {
        grid->SetOwner(this);
    }
    LRESULT OnGridNotify(CGridCtrl&, const GridNotification& n) override
    {
        // The check runs only for the end of an edit, because the code is compared first. The
        // answer -1 refuses the edit; other notifications get 0.
        return n.hdr.code == GVN_ENDLABELEDIT && !m_check(n.iRow, n.iColumn) ? -1 : 0;
    }

private:
    std::function<bool(int, int)> m_check;
};

constexpr uint32_t kPageConfigList = WinStyle::CBS_DROPDOWNLIST | WinStyle::WS_TABSTOP;
constexpr uint32_t kPageConfigLabel = WinStyle::WS_GROUP;
// clang-format off
const DialogItem kPageConfigTemplate[] = {
    {"STATIC", -1, "Sprache:", 7, 8, 86, 8, kPageConfigLabel},
    {"COMBOBOX", 369, nullptr, 95, 6, 110, 60, kPageConfigList},
    {"STATIC", -1, "Std. Skalenausgabe auf:", 7, 24, 86, 8, kPageConfigLabel},
    {"COMBOBOX", 370, nullptr, 95, 22, 110, 80, kPageConfigList},
    {"BUTTON", 552, "Skalenteilung in Ergebnissen automatisch auswählen", 7, 39, 205, 10, WinStyle::BS_AUTOCHECKBOX | WinStyle::WS_TABSTOP},
    {"BUTTON", 553, "in Einheiten keine hochgestellten Ziffern verwenden", 7, 52, 205, 10, WinStyle::BS_AUTOCHECKBOX | WinStyle::WS_TABSTOP},
    {"BUTTON", -1, "Datenbank Einstellungen", 7, 66, 205, 80, WinStyle::BS_GROUPBOX},
    {"STATIC", -1, "Gewählte Verbindung:", 14, 80, 79, 8, kPageConfigLabel},
    {"COMBOBOX", 336, nullptr, 94, 78, 111, 100, kPageConfigList},
    {"BUTTON", 331, "Diese Verbindung &konfigurieren", 14, 94, 191, 14, WinStyle::WS_TABSTOP},
    {"BUTTON", 391, "&Neue Verbindung erstellen", 14, 110, 191, 14, WinStyle::WS_TABSTOP},
    {"BUTTON", 334, "&Tabellen in dieser DB erstellen", 14, 126, 191, 14, WinStyle::WS_TABSTOP},
    {"BUTTON", 376, "AutoUpdate Einstellungen", 218, 4, 213, 142, WinStyle::BS_GROUPBOX},
    {"BUTTON", 377, "Benutzerdefinierte Einheiten", 7, 150, 424, 76, WinStyle::BS_GROUPBOX, TOP_LEFT, MIDDLE_RIGHT},
    {"BUTTON", 478, nullptr, 14, 162, 380, 58, WinStyle::BS_GROUPBOX, TOP_LEFT, MIDDLE_RIGHT},
    {"BUTTON", 303, "+", 400, 162, 24, 14, WinStyle::WS_TABSTOP, TOP_RIGHT},
    {"BUTTON", 340, "-", 400, 180, 24, 14, WinStyle::WS_TABSTOP, TOP_RIGHT},
    {"BUTTON", 372, "Externe Programme", 7, 230, 424, 74, WinStyle::BS_GROUPBOX, MIDDLE_LEFT, BOTTOM_RIGHT},
    {"BUTTON", 352, nullptr, 14, 242, 380, 56, WinStyle::BS_GROUPBOX, MIDDLE_LEFT, BOTTOM_RIGHT},
    {"BUTTON", 302, "+", 400, 242, 24, 14, WinStyle::WS_TABSTOP, MIDDLE_RIGHT},
    {"BUTTON", 338, "-", 400, 260, 24, 14, WinStyle::WS_TABSTOP, MIDDLE_RIGHT},
    {"STATIC", 534, "Auto-Login:", 7, 311, 50, 8, kPageConfigLabel, BOTTOM_LEFT},
    {"COMBOBOX", 535, nullptr, 60, 309, 110, 80, kPageConfigList, BOTTOM_LEFT},
};
// clang-format on
const QSize kPageConfigSize(438, 326);
// Column widths of the grids, in pixels of the template font (a dialog unit of 6 pixels across);
// they grow with a larger font.
constexpr int kPageConfigUnitWidths[] = {110, 110, 65, 65, 110};
constexpr int kPageConfigProgramWidths[] = {80, 150, 150, 40};
// These cover name, command and folder. The fourth column, the flags, has no entry, so loops over
// this table must stop at column 2.
constexpr int kPageConfigProgramLengths[] = {31, 1023, 1023};
} // namespace

CPageConfig::CPageConfig(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageConfig")), m_pData(g_data),
      m_pSettings(g_settings), m_pUserUnits(g_userUnits), m_pPrograms(g_externalPrograms), m_updateSettings(&m_logger)
{
    resize(CDialogUnits(font()).ToPixels(kPageConfigSize));
    // The controls must exist before the lists are looked up, and the lists before
    // DeclareMessageMap connects them. A list that is not found stays null, and the methods that
    // use it check for that.
    CreateControls(kPageConfigTemplate);
    m_pLanguageList = Platform::FindControl<QComboBox>(this, IDC_LANGUAGE);
    m_pScaleOutputList = Platform::FindControl<QComboBox>(this, IDC_SCALE_OUTPUT);
    m_pConnectionList = Platform::FindControl<QComboBox>(this, IDC_CONNECTION);
    m_pAutoLoginList = Platform::FindControl<QComboBox>(this, IDC_AUTO_LOGIN);
    DeclareMessageMap();
}

CPageConfig::~CPageConfig() = default;

// Replaces the program's shared objects that the constructor took. The page keeps plain pointers
// and does not delete them, so they must outlive it. Null is allowed: the part of the page that
// belongs to a missing object is skipped.
void CPageConfig::SetObjects(CTqsData* data, CProgramSettings* settings, CUserUnitList* units,
                             CExternalProgramList* programs)
{
    m_pData = data;
    m_pSettings = settings;
    m_pUserUnits = units;
    m_pPrograms = programs;
}

void CPageConfig::DeclareMessageMap()
{
    const struct
    {
        int id;
        void (CPageConfig::*handler)();
    } buttons[] = {{IDC_UNIT_ADD, &CPageConfig::OnAddUserUnit},
                   {IDC_UNIT_REMOVE, &CPageConfig::OnRemoveUserUnit},
                   {IDC_PROGRAM_ADD, &CPageConfig::OnAddExternalProgram},
                   {IDC_PROGRAM_REMOVE, &CPageConfig::OnRemoveExternalProgram},
                   {IDC_CONFIGURE, &CPageConfig::OnConfigureConnection},
                   {IDC_NEW_CONNECTION, &CPageConfig::OnNewConnection},
                   {IDC_CREATE_TABLES, &CPageConfig::OnCreateTables}};
    for (const auto& b : buttons)
        if (auto* button = Platform::FindControl<QAbstractButton>(this, b.id))
            connect(button, &QAbstractButton::clicked, this, b.handler);
    // The signal activated comes from a choice by the user, not from setCurrentIndex. Filling the
    // lists in setData therefore neither saves a language nor marks the scale output as chosen.
    if (m_pLanguageList)
        connect(m_pLanguageList, &QComboBox::activated, this, [this] { OnLanguageChanged(); });
    if (m_pScaleOutputList)
        connect(m_pScaleOutputList, &QComboBox::activated, this, [this] { m_bScaleOutputChosen = true; });
}

// The widths are meant for a base unit of 6 pixels: 110 stays 110 there and becomes 146 with a
// base unit of 8 (880 / 6, rounded down).
int CPageConfig::ScaledWidth(int pixels) const { return pixels * CDialogUnits(font()).BaseX() / 6; }

// The order carries meaning: the text at position i belongs to unit group i + 1. SetUnitRow and
// ReadUnitGrid both convert through this position, so the table may not be reordered.
QStringList CPageConfig::QuantityTexts() const
{
    QStringList texts;
    for (int id : kPageConfigQuantities)
        texts << GetAppString(id);
    return texts;
}

// Without the application object the box is shown directly, with this page as its parent and the
// program name as its title.
uint32_t CPageConfig::MessageBox(int textId, uint32_t style)
{
    if (CMirentol32App* app = GetMirentol32App())
        return app->AppMessageBox(textId, style);
    return XMessageBox(this, GetAppString(textId), GetAppString(IDS_PROGRAM_NAME), style);
}

bool CPageConfig::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);

    // The auto-update settings inside group 376, anchored at its top left corner.
    if (!m_updateSettings.Dialog())
    {
        // The group box serves as the place for the embedded dialog. The check above keeps a
        // second run of OnInitDialog from creating another one.
        const QWidget* group = Platform::FindControl(this, IDC_AUTO_UPDATE_GROUP);
        if (CAutoUpdateSettingsDlg* dialog = m_updateSettings.Create(GetAppLanguage(), this, group))
            AddAnchor(dialog, TOP_LEFT);
    }

    if (m_pLanguageList)
    {
        m_pLanguageList->clear();
        // The numbers 1 and 2 stand for "de" and "en"; setData and OnLanguageChanged translate
        // them, so a new language has to be added in all three places.
        m_pLanguageList->addItem(QStringLiteral("Deutsch"), 1);
        m_pLanguageList->addItem(QStringLiteral("English"), 2);
    }
    CreateGrids();
    FillConnectionList();
    // The button for creating tables is shown only to a user with access level 1; without a
    // document it is hidden.
    if (QWidget* create = Platform::FindControl(this, IDC_CREATE_TABLES))
        create->setVisible(m_pData && m_pData->HasAccessLevel(1));
    if (m_pScaleOutputList)
    {
        m_pScaleOutputList->clear();
        // The string id serves both as the text and as the item's data, and the same id is what
        // DefaultScalePrinter stores.
        for (int id : ScaleOutputDevices::Offered(m_pSettings))
            m_pScaleOutputList->addItem(GetAppString(id), id);
    }
    FillAutoLoginList();
    SetDialogKeys(this, EnterActsAsTab | SwallowEscape);
    return true;
}

// Puts a grid in the place of each of the two marker group boxes from the template. A grid that
// exists already is kept, and a missing marker leaves its grid null, which the fill and read
// methods check for.
void CPageConfig::CreateGrids()
{
    const struct
    {
        int id;
        CGridCtrl** grid;
    } grids[] = {{IDC_UNIT_GRID, &m_pUnitGrid}, {IDC_PROGRAM_GRID, &m_pProgramGrid}};
    for (const auto& g : grids)
    {
        if (*g.grid)
            continue;
        QWidget* place = Platform::FindControl(this, g.id);
        if (!place)
            continue;
        const QRect r = place->geometry();
        // The grid takes the place and the id of the hidden group box.
        place->hide();
        // The box gives up its id so that a later search for this id finds the grid and not the
        // hidden box.
        Platform::SetControlId(place, -1);
        auto* grid = new CGridCtrl();
        // QRect's right and bottom name the last pixel inside, so one is added to get the far
        // edge: left 14 and width 380 give a right of 393 and an edge of 394.
        grid->Create(CGridRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), this, g.id);
        grid->setFrameShape(QFrame::StyledPanel);
        grid->setFocusPolicy(Qt::StrongFocus);
        grid->show();
        *g.grid = grid;
        // The hidden box leaves the layout and the grid takes over the same anchors that the
        // template gave the box, so the unit grid fills the upper half and the program grid the
        // lower one on resizing.
        m_layout.RemoveAnchor(place);
        AddAnchor(grid, g.id == IDC_UNIT_GRID ? TOP_LEFT : MIDDLE_LEFT, g.id == IDC_UNIT_GRID ? MIDDLE_RIGHT : BOTTOM_RIGHT);
    }
    // A unit's name that the database could not keep is refused where it is typed.
    if (m_pUnitGrid && !m_pUnitGrid->GetOwner())
        new CGridEditCheck(m_pUnitGrid, [this](int row, int column) {
            // Only the name column is checked; edits in the other columns pass.
            if (column != 0)
                return true;
            const QString typed = m_pUnitGrid->GetItemText(row, 0).trimmed();
            const CTqsProductionDb::TextWidth width = ProductionColumns::UserUnitNameWidth();
            // The length is measured on the trimmed and normalised name, in the measure that goes
            // with the database column, and a name exactly at the limit is accepted.
            if (CTqsProductionDb::TextLength(NormalizeUserUnitName(typed), width) <= width.limit)
                return true;
            XMessageBox(this, FillText(GetAppString(IDS_CONFIG_UNIT_NAME_TOO_LONG), {typed, QString::number(width.limit)}),
                        GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_ERROR), MB_OK | MB_ICONERROR);
            return false;
        });
}

// The entries for -1 and 0 are offered to everybody. The values 1, 2 and 3 appear only if the
// document grants the level of the same number, so without a document the list has two entries.
void CPageConfig::FillAutoLoginList()
{
    if (!m_pAutoLoginList)
        return;
    m_pAutoLoginList->clear();
    for (const auto& entry : kPageConfigAutoLogins)
        if (entry.requiredLevel == 0 || (m_pData && m_pData->HasAccessLevel(entry.requiredLevel)))
            m_pAutoLoginList->addItem(GetAppString(entry.textId), entry.value);
}

// Makes a typed name usable as a file name in the program's folder by replacing the path and
// wildcard characters with underscores: "a/b:c" becomes "a_b_c".
QString CPageConfig::ConnectionFileName(const QString& name)
{
    QString file = name;
    for (QChar c : {QLatin1Char('\\'), QLatin1Char('?'), QLatin1Char('*'), QLatin1Char(':'), QLatin1Char('/')})
        file.replace(c, QLatin1Char('_'));
    return file;
}

// Entry 0 is the text for no connection, and the names of the .udl files follow it.
// OnConfigureConnection relies on this position. The stored connection is selected when its file
// is found with the same spelling, otherwise entry 0 stays selected.
void CPageConfig::FillConnectionList()
{
    if (!m_pConnectionList)
        return;
    m_pConnectionList->clear();
    m_pConnectionList->addItem(GetAppString(IDS_NO_DB_CONNECTION));
    m_pConnectionList->setCurrentIndex(0);
    const QFileInfoList files = QDir(GetAppFolder()).entryInfoList({QStringLiteral("*.udl")}, QDir::Files, QDir::Name);
    // Only the last suffix is cut, so "a.b.udl" is listed as "a.b" and adding ".udl" again leads
    // back to the same file.
    for (const QFileInfo& file : files)
        m_pConnectionList->addItem(file.completeBaseName());
    if (m_pSettings)
    {
        const int index = m_pConnectionList->findText(m_pSettings->m_general.DbConnection, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_pConnectionList->setCurrentIndex(index);
    }
}

// For entry 0 this is the displayed text for no connection, not an empty string. Empty means that
// there is no list or nothing is selected.
QString CPageConfig::SelectedConnection() const
{
    return m_pConnectionList ? m_pConnectionList->currentText() : QString();
}

// ---- files to controls and back --------------------------------------------------------------------

int CPageConfig::setData()
{
    if (m_pUserUnits)
    {
        m_pUserUnits->Load(QString());
        ProductionColumns::TellUserUnitsTooLong(this, *m_pUserUnits);
    }
    if (m_pPrograms)
        m_pPrograms->Load(QString());
    // Settings that the file could not take (typed here or on an output page of "Skala") stay in
    // force: the settings object reads no older file over them.
    if (m_pSettings)
        m_pSettings->Load(CProgramSettings::DefaultPath());
    // The grids are filled after the loading above, since they copy what the two lists hold at
    // this moment.
    FillUnitGrid();
    FillProgramGrid();

    if (m_pLanguageList)
    {
        const QString language = GetAppLanguage();
        // A program language other than these two gives 0, which no entry carries; findData then
        // returns -1 and the list shows no selection.
        const int data = language == QLatin1String("de") ? 1 : language == QLatin1String("en") ? 2 : 0;
        m_pLanguageList->setCurrentIndex(m_pLanguageList->findData(data));
    }
    m_updateSettings.Load();

    if (m_pSettings)
    {
        if (m_pScaleOutputList)
        {
            const int index = m_pScaleOutputList->findData(m_pSettings->m_general.DefaultScalePrinter);
            // A stored output that is not offered shows as the first entry. Clearing the flag
            // below records that the operator did not pick that entry, so getData can keep the
            // stored value.
            m_pScaleOutputList->setCurrentIndex(index >= 0 ? index : 0);
            m_bScaleOutputChosen = false;
        }
        if (m_pAutoLoginList)
        {
            const int index = m_pAutoLoginList->findData(m_pSettings->m_general.AutoLogon);
            // A stored level that this user is not offered shows as the first entry, automatic
            // login off.
            m_pAutoLoginList->setCurrentIndex(index >= 0 ? index : 0);
        }
        if (auto* box = Platform::FindControl<QCheckBox>(this, IDC_AUTO_SELECT_SCALE))
            box->setChecked(m_pSettings->m_general.AutoSelectResultScale);
        if (auto* box = Platform::FindControl<QCheckBox>(this, IDC_CONVERT_UNIT_LABELS))
            box->setChecked(m_pSettings->m_general.ConvertUnitLabels);
    }
    return 1;
}

int CPageConfig::getData()
{
    // A grid's in-place editor ends when it loses the focus.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    // Open editors must be closed before the grids are read, or the text being typed would be
    // missing from the cells.
    for (CGridCtrl* grid : {m_pUnitGrid, m_pProgramGrid})
        if (grid)
            grid->EndEditing();
    // The grids go into the two lists first, because the saving below writes the lists and not the
    // grids.
    ReadUnitGrid();
    ReadProgramGrid();
    // Every file is written that can be; one that cannot keeps the operator on the page.
    QStringList unwritten;
    if (m_pUserUnits && !m_pUserUnits->Save(CUserUnitList::DefaultPath()))
        unwritten << CUserUnitList::DefaultPath();
    if (m_pPrograms && !m_pPrograms->Save(CExternalProgramList::DefaultPath()))
        unwritten << CExternalProgramList::DefaultPath();

    CMirentol32App* app = GetMirentol32App();
    if (m_pSettings)
    {
        const QString connection = SelectedConnection();
        // This test runs only when the choice differs from the stored name; the one near the end
        // of the method runs on each call.
        if (connection != m_pSettings->m_general.DbConnection)
        {
            m_pSettings->m_general.DbConnection = connection;
            m_logger.Info("production database connection '%s'", qUtf8Printable(connection));
            if (app)
                app->TestProductionDb(1);
        }
    }
    if (!m_updateSettings.Save())
        unwritten << CPageUpdateSettings::SettingsPath();
    if (m_pSettings)
    {
        // A stored output that the list does not show stays unless the operator picked another.
        if (m_pScaleOutputList && m_pScaleOutputList->currentIndex() >= 0 &&
            (m_bScaleOutputChosen || m_pScaleOutputList->findData(m_pSettings->m_general.DefaultScalePrinter) >= 0))
            m_pSettings->m_general.DefaultScalePrinter = m_pScaleOutputList->currentData().toInt();
        // An empty selection has no data, so the stored level is kept then instead of being
        // overwritten with 0.
        if (m_pAutoLoginList && m_pAutoLoginList->currentIndex() >= 0)
            m_pSettings->m_general.AutoLogon = m_pAutoLoginList->currentData().toInt();
        if (auto* box = Platform::FindControl<QCheckBox>(this, IDC_AUTO_SELECT_SCALE))
            m_pSettings->m_general.AutoSelectResultScale = box->isChecked();
        if (auto* box = Platform::FindControl<QCheckBox>(this, IDC_CONVERT_UNIT_LABELS))
            m_pSettings->m_general.ConvertUnitLabels = box->isChecked();
        if (!m_pSettings->Save(CProgramSettings::DefaultPath()))
            unwritten << CProgramSettings::DefaultPath();
    }
    if (app)
    {
        // The main window's menus are updated after this test, from the flags for reading and
        // writing data.
        app->TestProductionDb(0);
        if (app->m_pMainDlg)
            app->m_pMainDlg->UpdateMenuState(g_bCanReadData, g_bCanWriteData);
    }
    if (!unwritten.isEmpty())
    {
        // Nothing is rolled back: the files that could be written keep the new values, and so do
        // the objects in memory. The 0 tells the caller that the page is not finished.
        ReportUnwrittenFiles(unwritten);
        return 0;
    }
    return 1;
}

void CPageConfig::OnPageLeft()
{
    if (CAutoUpdateSettingsDlg* dialog = m_updateSettings.Dialog())
        dialog->hide();
}

void CPageConfig::ReportUnwrittenFiles(const QStringList& paths)
{
    // The log gets the paths in one line, separated by commas, while the message box lists one
    // path per line.
    m_logger.Error("%s[%d] not written: %s", TRACE_FILE, __LINE__, qUtf8Printable(paths.join(QStringLiteral(", "))));
    XMessageBox(this, FillText(GetAppString(IDS_CONFIG_FILES_NOT_WRITTEN), {paths.join(QLatin1Char('\n'))}),
                GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_ERROR), MB_OK | MB_ICONERROR);
}

// ---- the user-unit grid ---------------------------------------------------------------------------

void CPageConfig::SetUnitRow(int row, const QString& name, int group, const QString& factor, const QString& offset,
                             int flags)
{
    // The grid is not checked here, so callers have to make sure that it exists.
    CGridCtrl* grid = m_pUnitGrid;
    grid->SetItemText(row, 0, name);
    // A longer name of the file (typed under an older limit) opens whole, to be shortened.
    if (auto* cell = dynamic_cast<CGridCell*>(grid->GetCell(row, 0)))
        ProductionColumns::LimitTyping(cell, ProductionColumns::UnitName);
    // The type is set before the cell is fetched, since the cast below succeeds only on a cell
    // that is already a combo cell.
    grid->SetCellType(row, 1, RUNTIME_GRIDCELL_CLASS(CGridCellCombo));
    const QStringList quantities = QuantityTexts();
    if (auto* cell = dynamic_cast<CGridCellCombo*>(grid->GetCell(row, 1)))
    {
        cell->SetOptions(quantities);
        // The list style allows no free text, so that ReadUnitGrid can find the quantity again by
        // comparing texts.
        cell->SetStyle(CBS_DROPDOWNLIST);
    }
    // Groups count from 1 and the texts from 0: group 2 shows quantities[1]. A group outside the
    // range leaves the cell empty, and ReadUnitGrid skips such a row.
    grid->SetItemText(row, 1, group >= 1 && group <= quantities.size() ? quantities[group - 1] : QString());
    for (int col : {2, 3})
        if (auto* cell = dynamic_cast<CGridCell*>(grid->GetCell(row, col)))
        {
            cell->SetNumericMode(TRUE);
            cell->SetDecimalMode(TRUE);
        }
    grid->SetItemText(row, 2, factor);
    grid->SetItemText(row, 3, offset);
    grid->SetCellType(row, 4, RUNTIME_GRIDCELL_CLASS(CGridCellCombo));
    const QStringList flagTexts{GetAppString(IDS_CONFIG_NO_FLAGS), GetAppString(IDS_CONFIG_MULTIPLY_DENSITY)};
    if (auto* cell = dynamic_cast<CGridCellCombo*>(grid->GetCell(row, 4)))
    {
        cell->SetOptions(flagTexts);
        // Unlike the quantity, this field can be typed in, because flags other than 0 and 1 have
        // no text of their own.
        cell->SetStyle(CBS_DROPDOWN);
    }
    // The values 0 and 1 are shown as words and others as a number, for example 4 as "4";
    // ReadUnitGrid reverses exactly this.
    grid->SetItemText(row, 4, flags == 0 || flags == 1 ? flagTexts[flags] : QString::number(flags));
}

// Clears the grid and sets up its columns, so that filling it again does not add to the old ones.
// Both arrays must hold as many entries as columns says. The one fixed row holds the headings,
// which is why the readers start at GetFixedRowCount().
void CPageConfig::PrepareGrid(CGridCtrl* grid, const int* headings, const int* widths, int columns)
{
    grid->DeleteAllItems();
    grid->SetListMode(TRUE);
    for (int col = 0; col < columns; ++col)
    {
        grid->InsertColumn(GetAppString(headings[col]));
        grid->SetColumnWidth(col, ScaledWidth(widths[col]));
    }
    grid->SetFixedRowCount(1);
}

void CPageConfig::FillUnitGrid()
{
    CGridCtrl* grid = m_pUnitGrid;
    if (!grid)
        return;
    const int headings[] = {IDS_CONFIG_COLUMN_UNIT, IDS_CONFIG_COLUMN_QUANTITY, IDS_CONFIG_COLUMN_FACTOR,
                            IDS_CONFIG_COLUMN_OFFSET, IDS_CONFIG_COLUMN_UNIT_FLAGS};
    PrepareGrid(grid, headings, kPageConfigUnitWidths, 5);
    // Without a unit list the grid keeps its headings and has no rows.
    if (!m_pUserUnits)
        return;
    for (int i = 0; i < m_pUserUnits->GetCount(); ++i)
    {
        const UserUnit unit = m_pUserUnits->GetUnit(i);
        const int row = grid->InsertRow(unit.UnitName);
        SetUnitRow(row, unit.UnitName, unit.group, FormatSignificant(unit.ConversionFactor, 0, true),
                   FormatSignificant(unit.ConversionOffset, 0, true), unit.ConversionFlags);
    }
    grid->Refresh();
}

// Rebuilds the unit list from the grid. Rows without a known quantity, or with both factor and
// offset 0, are left out, so after this an index in the list need not match a row of the grid.
void CPageConfig::ReadUnitGrid()
{
    if (!m_pUnitGrid || !m_pUserUnits)
        return;
    m_pUserUnits->RemoveAll();
    const QStringList quantities = QuantityTexts();
    const QString noFlags = GetAppString(IDS_CONFIG_NO_FLAGS);
    const QString multiply = GetAppString(IDS_CONFIG_MULTIPLY_DENSITY);
    for (int row = m_pUnitGrid->GetFixedRowCount(); row < m_pUnitGrid->GetRowCount(); ++row)
    {
        UserUnit unit;
        unit.UnitName = m_pUnitGrid->GetItemText(row, 0);
        // A text that is not found gives -1 + 1 = 0 and the row is skipped. The third quantity has
        // index 2 and becomes group 3.
        unit.group = static_cast<int>(quantities.indexOf(m_pUnitGrid->GetItemText(row, 1))) + 1;
        if (unit.group < 1)
            continue;
        // The numbers are shown with the language's decimal separator and read back with either.
        unit.ConversionFactor = ParseDisplayNumber(m_pUnitGrid->GetItemText(row, 2));
        unit.ConversionOffset = ParseDisplayNumber(m_pUnitGrid->GetItemText(row, 3));
        const QString flags = m_pUnitGrid->GetItemText(row, 4);
        // The two known texts become 0 and 1; whatever else stands in the cell is read as a
        // number. Both texts come from the current language, the same source SetUnitRow used to
        // write them.
        unit.ConversionFlags = flags == noFlags ? 0 : flags == multiply ? 1 : static_cast<int>(ParseDisplayNumber(flags));
        if (unit.ConversionFactor == 0.0 && unit.ConversionOffset == 0.0)
            continue;
        m_pUserUnits->Add(unit);
    }
}

// Adds a row to the grid alone, set to the first quantity with factor and offset empty. The unit
// reaches the list when getData reads the grid.
void CPageConfig::OnAddUserUnit()
{
    if (!m_pUnitGrid)
        return;
    const int row = m_pUnitGrid->InsertRow(QStringLiteral(" "));
    SetUnitRow(row, QStringLiteral(" "), 1, QString(), QString(), 0);
    if (auto* cell = dynamic_cast<CGridCell*>(m_pUnitGrid->GetCell(row, 4)))
        cell->SetNumericMode(TRUE);
    // SetUnitRow wrote the text for no flags into this cell; it is cleared so that the new row
    // starts empty.
    m_pUnitGrid->SetItemText(row, 4, QString());
    m_pUnitGrid->Refresh();
}

void CPageConfig::OnRemoveUserUnit() { RemoveSelectedRow(m_pUnitGrid, IDS_CONFIG_REMOVE_UNIT); }

// ---- the external-programs grid -------------------------------------------------------------------

void CPageConfig::SetProgramRow(int row, int nameLength)
{
    // Covers name, command and folder, and leaves the flags column without a limit. The cells must
    // exist, so callers insert the row first.
    for (int col = 0; col < 3; ++col)
        if (auto* cell = dynamic_cast<CGridCell*>(m_pProgramGrid->GetCell(row, col)))
            cell->SetMaxLength(col == 0 ? nameLength : kPageConfigProgramLengths[col]);
}

void CPageConfig::FillProgramGrid()
{
    CGridCtrl* grid = m_pProgramGrid;
    if (!grid)
        return;
    const int headings[] = {IDS_CONFIG_COLUMN_PROGRAM_NAME, IDS_CONFIG_COLUMN_COMMAND, IDS_CONFIG_COLUMN_FOLDER,
                            IDS_CONFIG_COLUMN_PROGRAM_FLAGS};
    PrepareGrid(grid, headings, kPageConfigProgramWidths, 4);
    if (!m_pPrograms)
        return;
    for (int i = 0; i < m_pPrograms->GetCount(); ++i)
    {
        const ExternalProgramEntry entry = m_pPrograms->GetAt(i);
        const int row = grid->InsertRow(entry.Name);
        grid->SetItemText(row, 1, entry.Command);
        grid->SetItemText(row, 2, entry.Path);
        // The flags are shown as a plain decimal number, which ReadProgramGrid parses back.
        grid->SetItemText(row, 3, QString::number(entry.Flags));
        SetProgramRow(row, kPageConfigProgramLengths[0]);
    }
    grid->Refresh();
}

// Rebuilds the program list from the grid. In contrast to ReadUnitGrid no row is filtered out:
// each one is handed on, in the order of the grid.
void CPageConfig::ReadProgramGrid()
{
    if (!m_pProgramGrid || !m_pPrograms)
        return;
    m_pPrograms->RemoveAll();
    for (int row = m_pProgramGrid->GetFixedRowCount(); row < m_pProgramGrid->GetRowCount(); ++row)
    {
        ExternalProgramEntry entry;
        // The cut repeats the limit of the cell, so that text which did not come from typing also
        // keeps to it: a name of 40 characters is stored with its first 31.
        entry.Name = m_pProgramGrid->GetItemText(row, 0).left(kPageConfigProgramLengths[0]);
        entry.Command = m_pProgramGrid->GetItemText(row, 1).left(kPageConfigProgramLengths[1]);
        entry.Path = m_pProgramGrid->GetItemText(row, 2).left(kPageConfigProgramLengths[2]);
        entry.Flags = static_cast<int32_t>(ParseDisplayNumber(m_pProgramGrid->GetItemText(row, 3)));
        m_pPrograms->Add(entry);
    }
}

// The row exists only in the grid until getData reads it.
void CPageConfig::OnAddExternalProgram()
{
    if (!m_pProgramGrid)
        return;
    const int row = m_pProgramGrid->InsertRow(QStringLiteral(" "));
    SetProgramRow(row, kPageConfigProgramLengths[0]);
    m_pProgramGrid->Refresh();
}

void CPageConfig::OnRemoveExternalProgram() { RemoveSelectedRow(m_pProgramGrid, IDS_CONFIG_REMOVE_PROGRAM); }

// Asks and then removes one row from the grid that is passed in; the list behind it follows in
// getData. If several rows are selected, the topmost one is removed.
void CPageConfig::RemoveSelectedRow(CGridCtrl* grid, int questionId)
{
    if (!grid)
        return;
    const int row = grid->GetSelectedCellRange().GetMinRow();
    // The range is tested before the question, so with no selection or with the heading row
    // selected the operator is not asked. Only the low 16 bits of the answer name the button.
    if (row >= grid->GetFixedRowCount() && row < grid->GetRowCount() &&
        (MessageBox(questionId, MB_YESNO | MB_ICONQUESTION) & 0xFFFF) == IDYES)
        grid->DeleteRow(row);
    grid->Refresh();
}

// ---- language ---------------------------------------------------------------------------------------

void CPageConfig::OnLanguageChanged()
{
    if (!m_pLanguageList || !m_pSettings)
        return;
    const int data = m_pLanguageList->currentData().toInt();
    // Unknown data gives an empty code, which the next check drops together with the language
    // already in use.
    const QString code = data == 1 ? QStringLiteral("de") : data == 2 ? QStringLiteral("en") : QString();
    if (code.isEmpty() || code == GetAppLanguage())
        return;
    // Unlike the other settings of the page, the language is saved at once. The settings object is
    // written as it stands, without first reading the page's other controls into it.
    m_pSettings->m_general.Language = code;
    if (!m_pSettings->Save(CProgramSettings::DefaultPath()))
    {
        // Nothing will change at the next start: no notice that it would.
        ReportUnwrittenFiles({CProgramSettings::DefaultPath()});
        return;
    }
    XMessageBox(this, GetAppString(IDS_CONFIG_LANGUAGE_NOTICE),
                GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_INFORMATION),
                MB_OK | MB_ICONINFORMATION);
}

// ---- the database connection ----------------------------------------------------------------------

void CPageConfig::OnConfigureConnection()
{
    // Entry 0 stands for no connection and -1 for no selection; neither has a file to configure.
    if (!m_pConnectionList || m_pConnectionList->currentIndex() < 1)
        return;
    CDataLinkDlg dialog(this);
    // The parts are joined without a separator, so this relies on GetAppFolder() ending in one, as
    // OnNewConnection and OnCreateTables do.
    if (!dialog.LoadFile(GetAppFolder() + SelectedConnection() + QStringLiteral(".udl")))
    {
        m_logger.Warn("%s[%d] data link %s not found", TRACE_FILE, __LINE__, qUtf8Printable(SelectedConnection()));
        return;
    }
    dialog.DoModal();
    // The test runs whether the dialog was confirmed or cancelled, since its result is not looked
    // at.
    if (CMirentol32App* app = GetMirentol32App())
        app->TestProductionDb(1);
}

// Creates an empty data-link file under the typed name, selects it and opens its configuration
// straight away. Cancelling the name dialog changes nothing.
void CPageConfig::OnNewConnection()
{
    CNewDbConnectionDlg dialog(this);
    if (dialog.DoModal() != 1)
        return;
    const QString name = ConnectionFileName(dialog.m_name);
    const QString path = GetAppFolder() + name + QStringLiteral(".udl");
    // A connection of that name exists already: its file stays as it is.
    const int fd = name.trimmed().isEmpty()
                       ? -1
                       : ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Three cases end here with the same message: a blank name, a file that exists, and a file
    // that could not be created. O_EXCL makes the check for an existing file and the creation one
    // step, so no other program can slip a file in between.
    if (fd < 0)
    {
        m_logger.Error("%s[%d] data link %s not created", TRACE_FILE, __LINE__, qUtf8Printable(path));
        MessageBox(IDS_CONFIG_CONNECTION_NOT_CREATED, MB_OK | MB_ICONERROR);
        return;
    }
    ::close(fd);
    // The name must be stored before the list is refilled, because FillConnectionList selects the
    // stored connection and OnConfigureConnection works on the selected one. It is only set in
    // memory here; the settings file is not written.
    if (m_pSettings)
        m_pSettings->m_general.DbConnection = name;
    FillConnectionList();
    OnConfigureConnection();
}

// Creates the program's tables in the selected database and reports the outcome. The database work
// is a lambda that fills local variables, and the message boxes come after it has returned.
void CPageConfig::OnCreateTables()
{
    CMirentol32App* app = GetMirentol32App();
    if (!app)
        return;
    const QString connection = SelectedConnection();
    // The stored connection is opened through the application's own production database. Another
    // selected connection has not been taken over yet, so it is opened directly from its .udl
    // file.
    const bool configured = m_pSettings && connection == m_pSettings->m_general.DbConnection;
    // Opened, checked and created on the worker; the boxes follow here.
    enum class Outcome
    {
        Existed,
        Created,
        Failed
    } outcome = Outcome::Failed;
    // The lambda writes these by reference and they are read right after the call, so the work has
    // to be finished when OpenProductionDb or RunDatabaseWork returns.
    ProductionDbFailure failed;
    bool readOnly = false;
    QString error;
    const auto create = [&](CTqsProductionDb& db) {
        // Tables that exist are kept as they are: only the check afterwards tells whether the
        // database now has every table and column that the program needs.
        if (db.CheckTables())
            outcome = Outcome::Existed;
        else if (db.CreateTables() && db.CheckTables())
            outcome = Outcome::Created;
        else
        {
            // The cause is copied out while the database object is at hand; the code after the
            // call has no access to it.
            error = db.GetErrorText();
            failed = db.GetFailure();
            readOnly = db.GetSession().IsReadOnly();
        }
    };
    const auto note = CMirentol32App::ReadNote(IDS_DB_CREATING_TABLES, QStringLiteral("the creation of the tables of ") + connection);
    // The tables are written: the session's end waits for it as for other writes.
    const CMirentol32App::DatabaseWorkNote writes{note.doing, note.waits, note.waitsFor, note.what};
    if (configured)
    {
        // When this call fails the method ends without a message of its own, in contrast to the
        // other branch, which logs the reason and shows a box.
        if (!app->OpenProductionDb(writes, 0, 0, 1, create))
            return;
    }
    else
    {
        ProductionDbFailure failure;
        QString why;
        if (!app->RunDatabaseWork(GetAppFolder() + connection + QStringLiteral(".udl"), writes, create, failure, why))
        {
            m_logger.Error("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(why));
            MessageBox(IDS_CONFIG_CONNECTION_NOT_OPENED, MB_OK | MB_ICONERROR);
            return;
        }
        // The server stopped answering while the tables were created.
        if (failure.kind == ProductionDbFailure::ConnectionLost)
        {
            // A lost connection overrides what the lambda recorded, so that the operator is told
            // of the failure and its real cause.
            outcome = Outcome::Failed;
            failed = failure;
        }
    }
    if (outcome == Outcome::Existed)
        MessageBox(IDS_CONFIG_TABLES_EXIST, MB_OK | MB_ICONWARNING);
    else if (outcome == Outcome::Created)
        MessageBox(IDS_CONFIG_TABLES_CREATED, MB_OK | MB_ICONINFORMATION);
    else
    {
        // The operator's words for the cause; the database's own text goes to the trace log.
        m_logger.Error("%s[%d] tables not created: %s", TRACE_FILE, __LINE__, qUtf8Printable(error));
        app->AppMessageBox(GetAppString(IDS_CONFIG_TABLES_FAILED) + QStringLiteral("\n\n") +
                               app->ProductionDbWriteCause(readOnly, failed),
                           MB_OK | MB_ICONERROR);
    }
    // The connection is tested again after success and failure alike, since the tables may have
    // changed in both cases.
    app->TestProductionDb(0);
}
