/*
 * Lets the operator pick a medium from the substance database and works out its density, viscosity
 * and compressibility factor at a given temperature, pressure and concentration. Select stores the
 * start values through Prepare and runs the dialog; OnInitDialog brings them into the controls and
 * fills the media list. A chosen row, the calculate button and OK all lead to Calculate, which
 * converts the inputs, checks them against the medium's limits and interpolates in its property
 * table. The OK button's enabled state records success: Calculate enables it only as its last
 * step, and accept relies on that.
 */
#include "SelectSubstanceDlg.h"

#include "ControlsLanguage.h"
#include "DisplayNumber.h"
#include "DoubleFormat.h"
#include "DynamicRecordSetOleDb.h"
#include "NumericEdit.h"
#include "SqlDialect.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <mutex>

using namespace Controls;
using namespace WinStyle;
using namespace SubstanceUi;

namespace
{
// clang-format off
const DialogItem kSelectSubstanceTemplate[] = {
    {"SysListView32", 380, nullptr, 7, 7, 165, 150, WS_TABSTOP | WS_BORDER, TOP_LEFT, BOTTOM_LEFT},
    {"STATIC", 326, "Konzentration:", 180, 9, 55, 8, WS_GROUP},
    {"CNumericEdit", 325, nullptr, 237, 7, 44, 12, WS_TABSTOP | WS_BORDER},
    {"STATIC", 327, "Gewicht %", 285, 9, 40, 8, WS_GROUP},
    {"STATIC", -1, "Temperatur:", 180, 25, 55, 8, WS_GROUP},
    {"CNumericEdit", 466, nullptr, 237, 23, 44, 12, WS_TABSTOP | WS_BORDER},
    {"COMBOBOX", 468, nullptr, 285, 23, 40, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"STATIC", -1, "Druck:", 180, 41, 55, 8, WS_GROUP},
    {"CNumericEdit", 409, nullptr, 237, 39, 44, 12, WS_TABSTOP | WS_BORDER},
    {"COMBOBOX", 411, nullptr, 285, 39, 40, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"COMBOBOX", 412, nullptr, 329, 39, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"BUTTON", 312, "&Berechnen", 237, 57, 60, 14, WS_TABSTOP},
    {"BUTTON", -1, "Ergebnis", 175, 78, 194, 66, BS_GROUPBOX},
    {"STATIC", -1, "Dichte:", 182, 92, 53, 8, WS_GROUP},
    {"EDIT", 341, nullptr, 237, 90, 60, 12, ES_READONLY | WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "kg/m³", 301, 92, 40, 8, WS_GROUP},
    {"STATIC", -1, "Viskosität:", 182, 108, 53, 8, WS_GROUP},
    {"EDIT", 485, nullptr, 237, 106, 60, 12, ES_READONLY | WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "mPa.s", 301, 108, 40, 8, WS_GROUP},
    {"STATIC", 324, "Kompr. Faktor:", 182, 124, 53, 8, WS_GROUP},
    {"EDIT", 323, nullptr, 237, 122, 60, 12, ES_READONLY | WS_BORDER | WS_TABSTOP},
    {"BUTTON", -1, "Status", 7, 162, 362, 34, BS_GROUPBOX, BOTTOM_LEFT, BOTTOM_RIGHT},
    {"STATIC", 457, "Bereit...", 14, 173, 348, 18, WS_GROUP, BOTTOM_LEFT, BOTTOM_RIGHT},
    {"BUTTON", 1, "&Werte übernehmen", 229, 202, 70, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, BOTTOM_RIGHT},
    {"BUTTON", 2, "&Abbrechen", 304, 202, 65, 14, WS_TABSTOP, BOTTOM_RIGHT},
};
// clang-format on
const QSize kSelectSubstanceSize(376, 223);
// Texts of the list and the names read from the database are taken up to this length.
constexpr int kSelectSubstanceNameLength = 255;

// The media list: a report-style list view with full-row selection.
void RegisterListView()
{
    // One registration serves the whole process, however many dialogs are built. The constructor
    // makes it before CreateControls because the template names this class.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterControlClass(QStringLiteral("SysListView32"), [](uint32_t, const QString&, QWidget* parent) -> QWidget* {
            auto* list = new QTreeWidget(parent);
            list->setRootIsDecorated(false);
            list->setItemsExpandable(false);
            list->setUniformRowHeights(true);
            // With single selection the handlers can take the first selected item as the choice.
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setAllColumnsShowFocus(true);
            return list;
        });
    });
}

QString WithoutLeadingBlanks(const QString& text)
{
    // Only the space character is skipped, not tabs; a text of nothing but blanks gives an empty
    // text.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}
} // namespace

CSelectSubstanceDlg::CSelectSubstanceDlg(QWidget* parent, int dialogId)
    : CScrollableDialog(dialogId, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CSelectSubstanceDlg"))
{
    RegisterListView();
    setWindowTitle(QStringLiteral("Messstoff auswählen"));
    resize(CDialogUnits(font()).ToPixels(kSelectSubstanceSize));
    // The controls must exist before the lookups below, since each of them skips its wiring when
    // the control is not found.
    CreateControls(kSelectSubstanceTemplate);
    if (auto* ok = GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &CSelectSubstanceDlg::accept);
    if (auto* cancel = GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &CSelectSubstanceDlg::reject);
    if (auto* calculate = GetDlgItem<QPushButton>(this, IDC_CALCULATE))
        connect(calculate, &QPushButton::clicked, this, &CSelectSubstanceDlg::Calculate);
    if (auto* status = GetDlgItem<QLabel>(this, IDC_STATUS))
        status->setWordWrap(true);
    for (int id : {IDC_CONCENTRATION, IDC_TEMPERATURE, IDC_PRESSURE})
        if (auto* edit = GetDlgItem<CNumericEdit>(this, id))
            edit->SetNumericDecimal(true, true);
    if (QTreeWidget* list = GetMediaList())
    {
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            // FillMedia sets this flag while it selects the matching row and then calls
            // SelectListItem itself; without the flag that row would be calculated twice.
            if (m_bFilling)
                return;
            const QList<QTreeWidgetItem*> selected = list->selectedItems();
            if (!selected.isEmpty())
                SelectListItem(list->indexOfTopLevelItem(selected.front()));
        });
        connect(list, &QTreeWidget::itemClicked, this, [this, list](QTreeWidgetItem* item) {
            // A click on the row already selected calculates again with the inputs as they are now.
            if (!m_bFilling && item && item->isSelected() && list->selectedItems().size() == 1)
                SelectListItem(list->indexOfTopLevelItem(item));
        });
    }
}

CSelectSubstanceDlg::~CSelectSubstanceDlg() = default;

QTreeWidget* CSelectSubstanceDlg::GetMediaList() const
{
    // The lookup takes a non-const parent, so the const is cast away here; the dialog itself is
    // not changed.
    return GetDlgItem<QTreeWidget>(const_cast<CSelectSubstanceDlg*>(this), IDC_MEDIA);
}

QString CSelectSubstanceDlg::GetStatusText() const
{
    return GetDlgItemText(const_cast<CSelectSubstanceDlg*>(this), IDC_STATUS);
}

bool CSelectSubstanceDlg::IsOkEnabled() const
{
    const QWidget* ok = Platform::FindControl(this, 1);
    return ok && ok->isEnabled();
}

// Only sets members, which OnInitDialog later brings into the controls, so it must run before
// exec. The text in medium is searched for in the sort column, so it holds a formula rather than a
// name when the list is sorted by formula.
void CSelectSubstanceDlg::Prepare(const QString& sortColumn, const QString& medium, int aggregate, double temperature,
                                  int temperatureUnit, double pressure, int pressureUnit, int pressureReference,
                                  double concentration)
{
    m_strSortColumn = sortColumn;
    // Cut to the same length as the texts read from the database, so both sides of the search in
    // FillMedia are limited alike.
    m_strCurrentMedium = medium.left(kSelectSubstanceNameLength);
    m_nAggregate = aggregate;
    m_dTemperature = temperature;
    m_nTemperatureUnit = temperatureUnit;
    m_dPressure = pressure;
    m_nPressureUnit = pressureUnit;
    m_nPressureReference = pressureReference;
    m_dConcentration = concentration;
    // The compressibility factor of the operating substance of the document's current calculation.
    m_strCompressibility.clear();
    // Without a document, or with a calculation index outside its list, the factor stays empty.
    if (m_pDocument && m_pDocument->m_CurrentCalculation >= 0 &&
        m_pDocument->m_CurrentCalculation < m_pDocument->m_Calculations.size())
        m_strCompressibility =
            FormatNumber(m_pDocument->m_Calculations[m_pDocument->m_CurrentCalculation].Substance[0].CompressibilityFactor);
}

int CSelectSubstanceDlg::Select(const QString& sortColumn, const QString& medium, int aggregate, double temperature,
                                int temperatureUnit, double pressure, int pressureUnit, int pressureReference,
                                double concentration)
{
    Prepare(sortColumn, medium, aggregate, temperature, temperatureUnit, pressure, pressureUnit, pressureReference,
            concentration);
    if (exec() != QDialog::Accepted)
        return SELECT_CANCELLED;
    // A concentration other than 100 becomes part of the returned name, without decimals:
    // "Ethanol" at 40 comes back as "Ethanol 40%". Gases are set to 100 in OnInitDialog and so
    // keep the plain name.
    if (m_dConcentration != 100.0)
        m_strMedium += FormatDisplayMessage(QStringLiteral(" %.0f%%"), {m_dConcentration});
    return SELECT_CHOSEN;
}

bool CSelectSubstanceDlg::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(GetDialogId(), this);
    auto* temperatureUnits = GetDlgItem<QComboBox>(this, IDC_TEMPERATURE_UNIT);
    auto* pressureUnits = GetDlgItem<QComboBox>(this, IDC_PRESSURE_UNIT);
    auto* pressureReference = GetDlgItem<QComboBox>(this, IDC_PRESSURE_REFERENCE);
    FillUnitList(temperatureUnits, m_pSubstanceDb, CSubstanceDb::UNIT_TEMPERATURE, QStringLiteral("Temperature"));
    // SelectData gives a negative value for a unit that is not in the list. The first entry is
    // then selected, so that Calculate still reads the id of a listed unit.
    if (temperatureUnits && SelectData(temperatureUnits, m_nTemperatureUnit) < 0 && temperatureUnits->count() > 0)
        temperatureUnits->setCurrentIndex(0);
    if (pressureReference)
    {
        pressureReference->clear();
        // Each entry carries its PRESSURE_ value as data, and Calculate compares that value rather
        // than the position. Gauge comes first because the first entry is the fallback for an
        // unknown reference.
        AddItem(pressureReference, Text(IDS_GAUGE), PRESSURE_GAUGE);
        AddItem(pressureReference, Text(IDS_ABSOLUTE), PRESSURE_ABSOLUTE);
        AddItem(pressureReference, Text(IDS_BELOW_ATMOSPHERE), PRESSURE_BELOW_ATMOSPHERE);
        if (SelectData(pressureReference, m_nPressureReference) < 0)
            pressureReference->setCurrentIndex(0);
    }
    FillUnitList(pressureUnits, m_pSubstanceDb, CSubstanceDb::UNIT_PRESSURE, QStringLiteral("Pressure"));
    if (pressureUnits && SelectData(pressureUnits, m_nPressureUnit) < 0 && pressureUnits->count() > 0)
        pressureUnits->setCurrentIndex(0);
    // The layout and the media filter both need m_nAggregate as the caller gave it. They come
    // before the calculation below, because Calculate replaces it with the state of the medium it
    // finds.
    ApplyAggregateLayout();
    if (QTreeWidget* list = GetMediaList())
    {
        const CDialogUnits units(font());
        list->setHeaderLabels({Text(IDS_COLUMN_MEDIUM), Text(IDS_COLUMN_FORMULA)});
        list->header()->resizeSection(0, units.XToPixels(100));
        list->header()->resizeSection(1, units.XToPixels(60));
    }
    // While the temperature and pressure edits are still empty, the Calculate started by the
    // matching row stops at its check for missing inputs and leaves the start values from Prepare
    // untouched. Writing the edits first would let it parse and convert them here already.
    FillMedia();
    // The concentration edit is hidden for gases, but Calculate still reads it, so the fixed value
    // must be set before ShowValues writes it there.
    if (m_nAggregate & AGGREGATE_GAS)
        m_dConcentration = 100.0;
    ShowValues(false);
    // Temperature and pressure both exactly 0 mean that there are no start values, and the edits
    // are emptied again. One of them is enough to calculate: 0 with a pressure of 5 does.
    if (m_dTemperature != 0.0 || m_dPressure != 0.0)
        Calculate();
    else
    {
        SetDlgItemText(this, IDC_TEMPERATURE, QString());
        SetDlgItemText(this, IDC_PRESSURE, QString());
    }
    return true;
}

void CSelectSubstanceDlg::ApplyAggregateLayout()
{
    // Concentration is a table key for liquids only, so its controls give way to the
    // compressibility factor when the gas bit is set, even if the liquid bit is set too.
    const bool gas = (m_nAggregate & AGGREGATE_GAS) != 0;
    for (int id : {IDC_CONCENTRATION, IDC_CONCENTRATION_LABEL, IDC_CONCENTRATION_UNIT})
        if (QWidget* control = Platform::FindControl(this, id))
            control->setVisible(!gas);
    for (int id : {IDC_COMPRESSIBILITY, IDC_COMPRESSIBILITY_LABEL})
        if (QWidget* control = Platform::FindControl(this, id))
            control->setVisible(gas);
}

void CSelectSubstanceDlg::LogSqlError(int line, const CDynamicRecordSetOleDb& rs)
{
    // The line comes from the caller, so the log entry points at the query that failed and not at
    // this helper.
    m_logger.SetLocation(line, TRACE_FILE)
        .Log(rs.FailureLevel(), "g_substanceDb OpenSql=%s result=0x%08X", qUtf8Printable(rs.m_strSQL),
             static_cast<unsigned>(rs.m_hr));
}

void CSelectSubstanceDlg::FillMedia()
{
    QTreeWidget* list = GetMediaList();
    if (!list)
        return;
    list->clear();
    // A column name cannot be bound as a parameter and goes into the statement as text, so a name
    // that is no plain identifier falls back to sorting by medium.
    const bool byName = m_strSortColumn == QLatin1String("Medium") || !CSqlDialect::IsPlainIdentifier(m_strSortColumn);
    const QString sortColumn = byName ? QStringLiteral("Medium") : m_strSortColumn;
    // The language condition drops rows without a language entry despite the LEFT JOIN, while a
    // row without a medium entry stays with a null name. All columns of Key_MDB_Master are
    // selected because the search below reads the sort column by its name.
    const QString sql = QStringLiteral("SELECT Key_MDB_Master.*, Mas_MDB_Medium.Description AS [Medium] FROM "
                                       "(Key_MDB_Master LEFT JOIN Mas_Language ON Key_MDB_Master.FK_Language = Mas_Language.ID) "
                                       "LEFT JOIN Mas_MDB_Medium ON Key_MDB_Master.FK_Medium = Mas_MDB_Medium.ID "
                                       "WHERE (((Mas_Language.Description)=?)) ORDER BY ") +
                        (byName ? QStringLiteral("[Mas_MDB_Medium].[Description]") : QLatin1Char('[') + sortColumn + QLatin1Char(']'));
    CDynamicRecordSetOleDb rs;
    if (!m_pSubstanceDb || !m_pSubstanceDb->IsOpen() ||
        !rs.Open(*m_pSubstanceDb->GetSession(), sql, {Controls::GetLanguage().toUpper()}))
    {
        // When the database is closed, Open is not reached and the recordset has no statement yet;
        // it is set here so that the log entry names the query.
        if (!rs.IsOpen())
            rs.m_strSQL = sql;
        LogSqlError(__LINE__, rs);
        SetStatus(Text(IDS_MEDIA_TABLE_FAILED));
        return;
    }
    // Both sides are compared in lower case. An empty search text does not enter the matching
    // loop, so no row is selected.
    const QString search = m_strCurrentMedium.toLower();
    int matched = 0;
    int best = -1;
    QString bestMedium;
    QList<QTreeWidgetItem*> items;
    while (rs.MoveNext())
    {
        const int fkAggregate = rs.GetLongByName(QStringLiteral("FK_Aggregate"));
        // Keys 3 and 6 count as liquid, every other value as gas. Calculate applies the same
        // mapping; if the two differed, a medium listed as one state would be calculated as the
        // other.
        const int state = (fkAggregate == 3 || fkAggregate == 6) ? AGGREGATE_LIQUID : AGGREGATE_GAS;
        if (!(m_nAggregate & state))
            continue;
        const QString medium = rs.GetStringByName(QStringLiteral("Medium")).left(kSelectSubstanceNameLength);
        const QString formula = rs.GetStringByName(QStringLiteral("Chem_Formel")).left(kSelectSubstanceNameLength);
        // Rows skipped by the filter are not in this list, so an index into it is also the row
        // number in the tree. That is what best holds.
        items.append(new QTreeWidgetItem(QStringList{medium, formula}));
        // The first row, in list order, that shares the longest prefix with the search text.
        const QString candidate =
            WithoutLeadingBlanks(byName ? medium : rs.GetStringByName(sortColumn).left(kSelectSubstanceNameLength)).toLower();
        // A row takes the lead only when it shares the whole prefix matched so far and one more
        // character: a later row that merely agrees at that one position does not.
        while (matched < search.size() && candidate.size() > matched &&
               QStringView(candidate).left(matched + 1) == QStringView(search).left(matched + 1))
        {
            // With the search text "wasser", a row "wachs" raises matched to 2 and takes the lead.
            // A later "wasserdampf" goes on from 2 to 6, and then no further row can take over,
            // because the whole search text is matched.
            ++matched;
            best = items.size() - 1;
            bestMedium = medium;
        }
    }
    m_bFilling = true;
    // The tree takes ownership of the items here.
    list->addTopLevelItems(items);
    m_bFilling = false;
    if (best < 0)
    {
        // Without a match the search text is kept as name or formula, depending on the column
        // searched, and the other one is emptied. m_strCurrentMedium also keeps it, so a later
        // Calculate looks that text up as a medium.
        if (byName)
        {
            m_strMedium = m_strCurrentMedium;
            m_strFormula.clear();
        }
        else
        {
            m_strFormula = m_strCurrentMedium;
            m_strMedium.clear();
        }
        return;
    }
    m_strCurrentMedium = bestMedium;
    QTreeWidgetItem* item = list->topLevelItem(best);
    m_bFilling = true;
    list->setCurrentItem(item);
    item->setSelected(true);
    m_bFilling = false;
    list->scrollToItem(item);
    SelectListItem(best);
}

void CSelectSubstanceDlg::SelectListItem(int row)
{
    QTreeWidget* list = GetMediaList();
    // A row outside the list, -1 included, gives a null item, and the previous choice then stays.
    QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
    if (!item)
        return;
    // m_strCurrentMedium is the name Calculate looks up in the database, while m_strMedium is the
    // result to which Select may append the concentration; they are kept apart so that the lookup
    // name stays unchanged.
    m_strCurrentMedium = item->text(0);
    m_strMedium = item->text(0);
    m_strFormula = item->text(1);
    Calculate();
}

void CSelectSubstanceDlg::SetStatus(const QString& text)
{
    SetDlgItemText(this, IDC_STATUS, text);
}

void CSelectSubstanceDlg::EnableOk(bool enable)
{
    if (QWidget* ok = Platform::FindControl(this, 1))
        ok->setEnabled(enable);
}

void CSelectSubstanceDlg::ShowValues(bool keepTyped)
{
    SetDlgItemText(this, IDC_CONCENTRATION, FormatNumber(m_dConcentration));
    // keepTyped is set when temperature or pressure is missing. Writing the members back would
    // then fill the empty edit with an old number that the operator did not type.
    if (!keepTyped)
    {
        SetDlgItemText(this, IDC_TEMPERATURE, FormatNumber(m_dTemperature));
        SetDlgItemText(this, IDC_PRESSURE, FormatNumber(m_dPressure));
    }
    SetDlgItemText(this, IDC_DENSITY, m_strDensity);
    SetDlgItemText(this, IDC_VISCOSITY, m_strViscosity);
    SetDlgItemText(this, IDC_COMPRESSIBILITY, m_strCompressibility);
}

QString CSelectSubstanceDlg::ExistingTable(const QString& name)
{
    // A null or closed database gives an empty name too. The statement builders below rely on
    // this: once their table check has passed, they use the session without testing it again.
    if (!m_pSubstanceDb || !m_pSubstanceDb->IsOpen() || name.isEmpty())
        return QString();
    // Only a table of the database may become an identifier of the statements, and that quoted.
    // The tables are listed once per dialog.
    if (m_tables.isEmpty())
        m_tables = m_pSubstanceDb->GetSession()->GetDatabase().tables();
    // Letter case is ignored, but the name is returned as the database spells it.
    for (const QString& table : m_tables)
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    return QString();
}

// Works in stages and leaves at the first one that fails. Every early return has put its reason
// into the status field and leaves OK disabled.
void CSelectSubstanceDlg::Calculate()
{
    const QString temperatureText = GetDlgItemText(this, IDC_TEMPERATURE);
    const QString pressureText = GetDlgItemText(this, IDC_PRESSURE);
    if (temperatureText.isEmpty() || pressureText.isEmpty())
    {
        m_strDensity.clear();
        m_strViscosity.clear();
        m_strCompressibility.clear();
        ShowValues(true);
        // Both inputs are checked before the message is built, so one status text can name both
        // missing values on separate lines.
        QStringList missing;
        if (temperatureText.isEmpty())
            missing << Text(IDS_ENTER_TEMPERATURE);
        if (pressureText.isEmpty())
            missing << Text(IDS_ENTER_PRESSURE);
        SetStatus(missing.join(QLatin1Char('\n')));
        EnableOk(false);
        return;
    }
    m_dConcentration = ReadNumber(Platform::FindControl(this, IDC_CONCENTRATION));
    m_dPressure = ParseDisplayNumber(pressureText);
    m_dTemperature = ParseDisplayNumber(temperatureText);
    m_strDensity.clear();
    m_strViscosity.clear();
    m_strCompressibility.clear();
    // Writes the inputs back as they were parsed, so the operator sees the numbers used, and takes
    // the old results off the screen before any check below can fail.
    ShowValues(false);
    EnableOk(false);
    m_nTemperatureUnit = SelectedData(GetDlgItem<QComboBox>(this, IDC_TEMPERATURE_UNIT));
    m_nPressureUnit = SelectedData(GetDlgItem<QComboBox>(this, IDC_PRESSURE_UNIT));
    m_nPressureReference = SelectedData(GetDlgItem<QComboBox>(this, IDC_PRESSURE_REFERENCE));
    if (m_strCurrentMedium.isEmpty())
    {
        SetStatus(Text(IDS_CHOOSE_MEDIUM));
        return;
    }
    if (!m_pSubstanceDb || !m_pSubstanceDb->IsOpen())
    {
        SetStatus(Text(IDS_MEDIA_TABLE_FAILED));
        return;
    }

    // Pressure in bar absolute, temperature in °C (kelvin less 273).
    PhysicalValue unit;
    if (!m_pSubstanceDb->ReadPressureUnit(m_nPressureUnit, &unit))
    {
        SetStatus(Text(IDS_TABLE_FAILED).replace(QLatin1String("%s"), QLatin1String("Pressure")));
        return;
    }
    double pressure = m_dPressure * unit.ConversionFactor + unit.ConversionOffset;
    // For a unit with factor 1 and offset 0, an entry of 5 becomes 6.013 as gauge pressure and
    // stays 5 as absolute pressure; 0.2 below atmosphere becomes 0.813.
    if (m_nPressureReference == PRESSURE_GAUGE)
        pressure += 1.013;
    else if (m_nPressureReference == PRESSURE_BELOW_ATMOSPHERE)
        pressure = 1.013 - pressure;
    if (!m_pSubstanceDb->ReadTemperatureUnit(m_nTemperatureUnit, &unit))
    {
        SetStatus(Text(IDS_TABLE_FAILED).replace(QLatin1String("%s"), QLatin1String("Temperature")));
        return;
    }
    // The unit's factor and offset lead to kelvin first: a unit with factor 1 and offset 0 turns
    // 293 into 20 °C.
    const double temperature = m_dTemperature * unit.ConversionFactor + unit.ConversionOffset - 273.0;

    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*m_pSubstanceDb->GetSession(),
                 QStringLiteral("SELECT Key_MDB_MinMaxValues.*, Mas_MDB_Medium.Description FROM Key_MDB_MinMaxValues "
                                "INNER JOIN Mas_MDB_Medium ON Key_MDB_MinMaxValues.FK_Medium = Mas_MDB_Medium.ID "
                                "WHERE (Mas_MDB_Medium.Description=?)"),
                 {m_strCurrentMedium}))
    {
        LogSqlError(__LINE__, rs);
        SetStatus(Text(IDS_MEDIA_TABLE_FAILED));
        return;
    }
    // Only the first row found for the medium is used.
    if (!rs.MoveNext())
    {
        SetStatus(Text(IDS_MEDIUM_NOT_FOUND));
        return;
    }
    const int fkAggregate = rs.GetLongByName(QStringLiteral("FK_Aggregate"));
    // From here on the medium's own state counts instead of the caller's, because
    // InterpolateProperties chooses its table keys by it.
    m_nAggregate = (fkAggregate == 3 || fkAggregate == 6) ? AGGREGATE_LIQUID : AGGREGATE_GAS;
    // Limits of 0 and 0 mean no limit.
    const auto outside = [](double value, double minimum, double maximum) {
        // The limits themselves are allowed: with 0 to 3, a value of 3 passes and 3.1 does not.
        // One limit other than 0 is enough to make both count.
        return (value < minimum || value > maximum) && !(minimum == 0.0 && maximum == 0.0);
    };
    // GetColumnAsDouble gives 0 for a column that is missing or not numeric, so a pair of such
    // columns also means no limit.
    const double minPress = GetColumnAsDouble(rs, QStringLiteral("MinPress"));
    const double maxPress = GetColumnAsDouble(rs, QStringLiteral("MaxPress"));
    if (outside(pressure, minPress, maxPress))
    {
        // The message shows the converted pressure, which is the one compared, so it can differ
        // from the number typed: 5 gauge appears as 6.013 when the unit's factor is 1 and its
        // offset 0.
        SetStatus(FormatDisplayMessage(Text(IDS_PRESSURE_LIMITS), {minPress, maxPress, pressure}));
        return;
    }
    const double minCon = GetColumnAsDouble(rs, QStringLiteral("MinCon"));
    const double maxCon = GetColumnAsDouble(rs, QStringLiteral("MaxCon"));
    if (outside(m_dConcentration, minCon, maxCon))
    {
        SetStatus(FormatDisplayMessage(Text(IDS_CONCENTRATION_LIMITS), {minCon, maxCon}));
        return;
    }
    const double minTemp = GetColumnAsDouble(rs, QStringLiteral("MinTemp"));
    const double maxTemp = GetColumnAsDouble(rs, QStringLiteral("MaxTemp"));
    if (outside(temperature, minTemp, maxTemp))
    {
        SetStatus(FormatDisplayMessage(Text(IDS_TEMPERATURE_LIMITS), {minTemp, maxTemp, temperature}));
        return;
    }
    const QString table = rs.GetStringByName(QStringLiteral("Table_Name")).left(kSelectSubstanceNameLength);
    rs.Close();

    double density = 0.0;
    double viscosity = 0.0;
    double compressibility = 0.0;
    if (!InterpolateProperties(table, m_dConcentration, temperature, pressure, &density, &viscosity, &compressibility))
    {
        SetStatus(Text(IDS_NO_DATA));
        return;
    }
    m_strDensity = FormatSignificant(density, 5, true);
    m_strViscosity = FormatSignificant(viscosity, 5, true);
    m_strCompressibility = FormatSignificant(compressibility, 5, true);
    ShowValues(false);
    // The results stay visible, but OK remains disabled. A density or viscosity column that is
    // missing or not numeric also arrives here as 0; a compressibility factor of 0 is accepted.
    if (density == 0.0 || viscosity == 0.0)
    {
        SetStatus(Text(IDS_DENSITY_OR_VISCOSITY_ZERO));
        return;
    }
    SetStatus(Text(IDS_CALCULATION_DONE));
    EnableOk(true);
}

bool CSelectSubstanceDlg::InterpolateProperties(const QString& tableName, double concentration, double temperature,
                                                double pressure, double* density, double* viscosity,
                                                double* compressibility)
{
    // Liquids are tabulated by concentration and temperature, gases by temperature and pressure.
    // The pressure therefore has no effect on a liquid's values beyond the limit check, nor the
    // concentration on a gas's.
    const bool liquid = (m_nAggregate & AGGREGATE_LIQUID) != 0;
    const QString key1 = liquid ? QStringLiteral("gew_vol") : QStringLiteral("temp");
    const QString key2 = liquid ? QStringLiteral("temp") : QStringLiteral("druck");
    const double x = liquid ? concentration : temperature;
    const double y = liquid ? temperature : pressure;
    // Rows 0 to 3 take the four corners, 4 and 5 the values at x on the two key 2 bounds, and 6
    // the result. Columns 0 and 1 are the keys, 2 to 4 density, viscosity and compressibility
    // factor. Clearing the grid keeps numbers of an earlier medium out when a corner is missing.
    for (auto& row : m_grid)
        for (double& v : row)
            v = 0.0;
    const QString table = ExistingTable(tableName);
    if (table.isEmpty())
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("no property table '%s'", qUtf8Printable(tableName));
        return false;
    }
    // Each key is bounded on its own, so the table must hold every combination of the bounds
    // found. If one of the four pairs has no row, the whole interpolation fails.
    const double xLo = FindLowerKey(table, key1, x);
    const double yLo = FindLowerKey(table, key2, y);
    const double xHi = FindUpperKey(table, key1, x);
    const double yHi = FindUpperKey(table, key2, y);
    // The order matters to the calls below: corners 0 and 2 share the lower key 2 bound, 1 and 3
    // the upper one.
    const double corners[4][2] = {{xLo, yLo}, {xLo, yHi}, {xHi, yLo}, {xHi, yHi}};
    for (int i = 0; i < 4; ++i)
    {
        double* row = m_grid[i];
        row[0] = corners[i][0];
        row[1] = corners[i][1];
        if (!ReadPropertyRow(table, key1, row[0], key2, row[1], &row[2], &row[3], &row[4]))
            return false;
    }
    // Along key 1 at both key 2 bounds, then along key 2; a bound that equals the point takes the
    // table's values as they stand.
    const auto along = [](const double* lo, const double* hi, double at, double from, double to, double* out) {
        // Equal bounds would divide by zero, hence the direct copy. Otherwise the step is linear:
        // with 990 at 20 and 980 at 40, the value at 25 is 990 + 5 * (-10) / 20 = 987.5.
        for (int v = 2; v < 5; ++v)
            out[v] = from == to ? hi[v] : lo[v] + (at - from) * (hi[v] - lo[v]) / (to - from);
    };
    m_grid[4][0] = x;
    m_grid[4][1] = yLo;
    along(m_grid[0], m_grid[2], x, xLo, xHi, m_grid[4]);
    m_grid[5][0] = x;
    m_grid[5][1] = yHi;
    along(m_grid[1], m_grid[3], x, xLo, xHi, m_grid[5]);
    m_grid[6][0] = x;
    m_grid[6][1] = y;
    // Rows 4 and 5 now both lie at x and differ only in key 2, so the same step along key 2 gives
    // the value at the point. Both must be complete before this call.
    along(m_grid[4], m_grid[5], y, yLo, yHi, m_grid[6]);
    // A null output pointer skips that value.
    if (density)
        *density = m_grid[6][2];
    if (viscosity)
        *viscosity = m_grid[6][3];
    if (compressibility)
        *compressibility = m_grid[6][4];
    return true;
}

double CSelectSubstanceDlg::FindLowerKey(const QString& table, const QString& key, double value)
{
    if (!CSqlDialect::IsPlainIdentifier(key) || ExistingTable(table).isEmpty())
        return 0.0;
    CDynamicRecordSetOleDb rs;
    // Descending order makes the first row the largest key not above the value. With keys 20, 40
    // and 60, a value of 25 gives 20 here and 40 from FindUpperKey, while 40 gives 40 from both,
    // the case of equal bounds in InterpolateProperties. Below the smallest key the result is 0.
    if (!rs.Open(*m_pSubstanceDb->GetSession(),
                 QStringLiteral("SELECT [%2] FROM [%1] WHERE ([%2]<=?) ORDER BY [%2] DESC LIMIT 1").arg(table, key), {value}))
    {
        LogSqlError(__LINE__, rs);
        return 0.0;
    }
    return rs.MoveNext() ? GetColumnAsDouble(rs, key) : 0.0;
}

double CSelectSubstanceDlg::FindUpperKey(const QString& table, const QString& key, double value)
{
    if (!CSqlDialect::IsPlainIdentifier(key) || ExistingTable(table).isEmpty())
        return 0.0;
    CDynamicRecordSetOleDb rs;
    // Ascending order makes the first row the smallest key not below the value; above the largest
    // key the result is 0.
    if (!rs.Open(*m_pSubstanceDb->GetSession(),
                 QStringLiteral("SELECT [%2] FROM [%1] WHERE ([%2]>=?) ORDER BY [%2] ASC LIMIT 1").arg(table, key), {value}))
    {
        LogSqlError(__LINE__, rs);
        return 0.0;
    }
    return rs.MoveNext() ? GetColumnAsDouble(rs, key) : 0.0;
}

bool CSelectSubstanceDlg::ReadPropertyRow(const QString& table, const QString& key1, double value1, const QString& key2,
                                          double value2, double* density, double* viscosity, double* compressibility)
{
    if (!CSqlDialect::IsPlainIdentifier(key1) || !CSqlDialect::IsPlainIdentifier(key2) || ExistingTable(table).isEmpty())
        return false;
    CDynamicRecordSetOleDb rs;
    // The key values are compared for exact equality. That works because the bounds were read from
    // these same columns and are not computed.
    if (!rs.Open(*m_pSubstanceDb->GetSession(),
                 QStringLiteral("SELECT [dichte], [viscos], [kom_faktor] FROM [%1] WHERE ([%2]=?) AND ([%3]=?)")
                     .arg(table, key1, key2),
                 {value1, value2}))
    {
        LogSqlError(__LINE__, rs);
        return false;
    }
    // No row for this pair of keys: the outputs stay as they were, and the caller gives up the
    // interpolation.
    if (!rs.MoveNext())
        return false;
    *density = GetColumnAsDouble(rs, QStringLiteral("dichte"));
    *viscosity = GetColumnAsDouble(rs, QStringLiteral("viscos"));
    *compressibility = GetColumnAsDouble(rs, QStringLiteral("kom_faktor"));
    return true;
}

double CSelectSubstanceDlg::GetColumnAsDouble(const CDynamicRecordSetOleDb& rs, const QString& column)
{
    DBORDINAL ordinal = 0;
    DBTYPE type = DBTYPE_EMPTY;
    // The type is checked before the value is read, so a text column gives 0 even when it holds
    // digits.
    if (!rs.GetOrdinal(column, &ordinal) || !rs.GetColumnType(ordinal, &type))
        return 0.0;
    return CDynamicRecordSetOleDb::IsNumberType(type) ? rs.GetDouble(ordinal) : 0.0;
}

void CSelectSubstanceDlg::accept()
{
    // The first empty field in this order is reported and the dialog stays open. Calculate itself
    // does not test the concentration for an empty text, so that is done here; for gases the
    // hidden edit holds the 100 set at the start.
    const struct
    {
        int edit;
        int name;
    } required[] = {{IDC_TEMPERATURE, IDS_TEMPERATURE}, {IDC_PRESSURE, IDS_ABBREVIATION_PRESSURE},
                    {IDC_CONCENTRATION, IDS_CONCENTRATION}};
    for (const auto& r : required)
        if (GetDlgItemText(this, r.edit).isEmpty())
        {
            ShowMessage(this, Text(IDS_ENTER_VALUE_IN_FIELD) + Text(r.name), Text(IDS_WARNING), kWarningStyle);
            return;
        }
    // Typing alone starts no calculation, so the inputs may be newer than the results shown. They
    // are calculated once more, and if that fails the dialog stays open with the reason in the
    // status field.
    Calculate();
    if (IsOkEnabled())
        CScrollableDialog::accept();
}
