/*
 * Shows a calibration table of SKT, flow and current with its conditions, display settings and
 * stamps, and exchanges it with a transmitter by HART command numbers and with the document by
 * keys. The profile decides which commands enter the read and write lists, and the base page runs
 * those lists through the field bindings made here. The cells on screen are the working copy of
 * the table: a read turns them from the device's order into the screen's, and a write turns them
 * round, fills the commands from them and restores the screen from a copy. m_cellChecks is held
 * off while code rearranges the cells, so that warnings answer to the operator's own edits.
 */
#include "PageLinearization.h"

#include "ControlId.h"
#include "FormatText.h"
#include "HartButtonCommand.h"
#include "HartButtonRun.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "LineGraph.h"
#include "PageDevice.h"
#include "PageOutputValues.h"
#include "PageProcessConditions.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "TransmitterApp.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace
{
// Group part of the document keys of this page. BindDataControls stores under it and setData looks
// up FlowType and FlowReference under it, so both must keep using the same constant.
const QString kLinearizationPageGroup = QStringLiteral("Linearization");
constexpr int kLinearizationIdentity = 0;
constexpr int kLinearizationTag = 13;
constexpr int kLinearizationTableStatusRead = 142;
constexpr int kLinearizationConditionRead = 144;
constexpr int kLinearizationDataRead = 146;
constexpr int kLinearizationSktRead = 168;
constexpr int kLinearizationDisplayRead = 183;
constexpr int kLinearizationUniqueRead = 190;
constexpr int kLinearizationFactoryStampRead = 200;
constexpr int kLinearizationUserStampRead = 202;
constexpr int kLinearizationUserCountRead = 204;
constexpr int kLinearizationDisplayModeRead = 235;
constexpr int kLinearizationTagWrite = 18;
constexpr int kLinearizationDataWrite = 147;
constexpr int kLinearizationSktWrite = 169;
constexpr int kLinearizationDisplayWrite = 182;
constexpr int kLinearizationFactoryStampWrite = 201;
constexpr int kLinearizationUserStampWrite = 203;
constexpr int kLinearizationConditionWrite = 145;
constexpr int kLinearizationTableStatusWrite = 143;
constexpr int kLinearizationResetStatus = 167;
constexpr int kLinearizationDisplayModeWrite = 231;
constexpr int kLinearizationUniqueWrite = 155;
constexpr int kLinearizationProtection = 166;
// The class the magnetic field's write opens the device to.
constexpr int kLinearizationUnlockLevel = 2;
constexpr int kLinearizationCurrentRead = 3;
constexpr int kLinearizationPseudoCommand = 248;
constexpr int kLinearizationIoModuleRead = 179;

// Rows count from 0 inside and from 1 on the screen: row 0 is labelled "1", row 4 is labelled "5",
// and the rest point's row is labelled "RP" whatever its index.
QString LinearizationRowName(int row) { return row == CLinearizationTable::RestPointRow ? QStringLiteral("RP") : QString::number(row + 1); }
} // namespace

// Starts from the profile's defaults and overrides only what differs, so a field added to the
// struct later reaches these families with its default unless it is set here too.
LinearizationPageProfile LinearizationPageProfile::ShortCommandSet()
{
    LinearizationPageProfile profile;
    profile.readsBefore = {142, 144};
    profile.readsAfter = {200, 202, 204};
    profile.writesBefore.clear();
    // 201 and 203 are both entered, but one table write sends at most one of them:
    // AppendTableAndStamp chooses by the access level set in factoryStampLevel.
    profile.writesAfter = {201, 203, 145, 143, 167};
    profile.start = LinearizationStart::ResetThenOpen;
    // With ChangedOnly a ticked start box alone sends nothing: UpdateBeforeWrite then lets the
    // table go only when a value differs, whatever startWritesTable says.
    profile.write = LinearizationWrite::ChangedOnly;
    profile.factoryStampLevel = 1;
    profile.magneticField = false;
    profile.displaySettings = false;
    profile.normReference = false;
    profile.pressureReferenceField = QStringLiteral("Flags.Bit2");
    profile.startWritesTable = false;
    profile.followsFlowType = false;
    profile.unitsByFlowType = false;
    profile.levelMeterRows = false;
    profile.startBoxFromConfigurationStatus = true;
    // Leaving is held only when the first row has a flow or a current while the rest point lacks
    // one of the two; gaps in the other rows do not count.
    profile.leave = LinearizationLeave::FirstRowNeedsRestPoint;
    return profile;
}

// Passes the table rules of the profile to m_table, builds the controls and then enters the
// commands. The entries must follow the order of the rows, because the later code finds the
// command of a row by counting the entries with the same number and not by any stored row index.
CPageLinearization::CPageLinearization(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor,
                                       const LinearizationPageProfile& profile)
    : CHartPage(descriptor, module, parent), m_profile(profile)
{
    m_table.SetSktInPercent(m_profile.sktInPercent);
    m_table.SetFlowAccessLevel(m_profile.flowAccessLevel);
    m_table.SetSktEditable(m_profile.sktEditable);
    BuildLayout();
    for (int number : m_profile.readsBefore)
        if (number != kLinearizationIdentity || m_profile.readsIdentity)
            AddReadEntry(number, 1);
    // Added row by row, so the occurrence of a number is its row: with two table reads 146 and 168
    // the list runs 146, 168, 146, 168, and the third 146 fills row index 2. BindCommandFields
    // relies on this.
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        for (int number : m_profile.tableReads)
            AddReadEntry(number, 0);
    if (m_profile.readsIoModule)
        AddReadEntry(kLinearizationIoModuleRead, 1);
    for (int number : m_profile.readsAfter)
        AddReadEntry(number, 1);
    for (int number : m_profile.writesBefore)
        AddWriteEntry(number, 1);
    // One entry per row and number, enough for a full table. AppendTableAndStamp walks these
    // entries in this order and uses only as many as there are points.
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        for (int number : m_profile.tableWrites)
            AddWriteEntry(number, 0);
    for (int number : m_profile.writesAfter)
        AddWriteEntry(number, 1);
    // The handler feeds the running average and returns at once while none is running, so it can
    // stay registered for the whole life of the page.
    m_messageMap.On(QStringLiteral("HART_TIMER_DATA_AVAILABLE"),
                    [this](WPARAM wParam, LPARAM lParam) { return OnTimerDataAvailable(wParam, lParam); });
}

CPageLinearization::~CPageLinearization() = default;

// Creates every control, also those the profile does not offer. Such controls are hidden and left
// out of the layout instead of being left null, because other methods use the pointers without
// testing them.
void CPageLinearization::BuildLayout()
{
    // The table: SKT, row label, Q(soll), I(cal.), measure button, I(soll).
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(2);
    table->setVerticalSpacing(1);
    QLabel* sktLabel = NewLabel(IDC_SKT_LABEL, QStringLiteral("Skt."));
    QLabel* currentLabel = NewLabel(IDC_CURRENT_LABEL, QStringLiteral("I(cal.)"));
    // The column labels take the colours of their graph series.
    sktLabel->setStyleSheet(QStringLiteral("color: rgb(128, 128, 255);"));
    currentLabel->setStyleSheet(QStringLiteral("color: rgb(255, 128, 128);"));
    table->addWidget(sktLabel, 0, 0);
    table->addWidget(NewLabel(IDC_Q_LABEL, QStringLiteral("Q(soll)")), 0, 2);
    table->addWidget(currentLabel, 0, 3);
    table->addWidget(NewLabel(IDC_ISOLL_LABEL, QStringLiteral("I(soll)")), 0, 5);
    // The control ids of a column are consecutive, first id plus row, so each range needs RowCount
    // free ids. OnBnClickedMeasure gets its row back by subtracting the first id.
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        m_skt[row] = NewEdit(IDC_SKT_FIRST + row);
        m_q[row] = NewEdit(IDC_Q_FIRST + row);
        m_current[row] = NewEdit(IDC_CURRENT_FIRST + row);
        m_iSoll[row] = new QLineEdit(this);
        Platform::SetControlId(m_iSoll[row], IDC_ISOLL_FIRST + row);
        // I(soll) is calculated by m_table and only displayed, so this is a plain line edit
        // without a document key or command field.
        m_iSoll[row]->setEnabled(false);
        m_measure[row] = new QPushButton(QStringLiteral("*"), this);
        Platform::SetControlId(m_measure[row], IDC_MEASURE_FIRST + row);
        const int height = m_skt[row]->sizeHint().height();
        m_measure[row]->setFixedSize(height, height);
        for (QWidget* cell : std::initializer_list<QWidget*>{m_skt[row], m_q[row], m_current[row], m_iSoll[row]})
            cell->setMinimumWidth(62);
        table->addWidget(m_skt[row], row + 1, 0);
        table->addWidget(NewLabel(IDC_ROW_LABEL_FIRST + row, LinearizationRowName(row)), row + 1, 1, Qt::AlignCenter);
        table->addWidget(m_q[row], row + 1, 2);
        table->addWidget(m_current[row], row + 1, 3);
        table->addWidget(m_measure[row], row + 1, 4);
        table->addWidget(m_iSoll[row], row + 1, 5);
        // m_table works on these edits themselves, so reversing or converting the table changes
        // what is on the screen. That is why UpdateBeforeWrite takes a copy first. I(soll) is not
        // handed over and has to be copied separately.
        m_table.SetCell(row, CLinearizationTable::ColumnSkt, m_skt[row]);
        m_table.SetCell(row, CLinearizationTable::ColumnQ, m_q[row]);
        m_table.SetCell(row, CLinearizationTable::ColumnCurrent, m_current[row]);
    }
    m_clearTable = new QPushButton(QStringLiteral("Tabelle &löschen"), this);
    Platform::SetControlId(m_clearTable, IDC_CLEAR_TABLE);
    table->addWidget(m_clearTable, CLinearizationTable::RowCount + 1, 2, 1, 2);

    m_measureType = new QComboBox(this);
    Platform::SetControlId(m_measureType, IDC_MEASURE_TYPE);
    m_meanLabel = NewLabel(IDC_MEAN_VALUE, QString());
    m_start = new QCheckBox(QStringLiteral("Linearisierung starten"), this);
    Platform::SetControlId(m_start, IDC_START);
    auto* measure = new QGridLayout;
    measure->addWidget(NewLabel(IDC_MEASURE_TYPE_LABEL, QStringLiteral("Messart")), 0, 0);
    measure->addWidget(m_measureType, 0, 1);
    measure->addWidget(m_meanLabel, 1, 0, 1, 2);
    measure->addWidget(m_start, 2, 0, 1, 2);

    m_graph = new CLineGraph(this);
    Platform::SetControlId(m_graph, IDC_GRAPH);
    m_graph->setMinimumHeight(90);

    auto* left = new QVBoxLayout;
    left->addLayout(table);
    left->addLayout(measure);
    left->addWidget(NewLabel(IDC_GRAPH_LABEL, QStringLiteral("Anzeige I=f(Q)")));
    left->addWidget(m_graph, 1);

    // The conditions.
    m_endValue = NewEdit(IDC_END_VALUE);
    m_table.SetEndValue(m_endValue);
    m_endUnit = NewCombo(IDC_END_UNIT);
    m_flowType = NewCombo(IDC_FLOW_TYPE);
    m_flowReference = NewCombo(IDC_FLOW_REFERENCE);
    m_normReference = NewCombo(IDC_NORM_REFERENCE);
    m_pressureReference = NewCombo(IDC_PRESSURE_REFERENCE);
    m_densityReference = NewCombo(IDC_DENSITY_REFERENCE);
    m_aggregate = NewCombo(IDC_AGGREGATE);
    m_aggregateReference = NewCombo(IDC_AGGREGATE_REFERENCE);
    QGroupBox* conditions = NewGroup(IDC_CONDITIONS_GROUP, QStringLiteral("Linearisierungsbedingungen"));
    auto* conditionGrid = new QGridLayout(conditions);
    conditionGrid->setColumnStretch(1, 1);
    const struct
    {
        int labelId;
        const char* label;
        QWidget* control;
    } conditionRows[] = {
        {IDC_END_VALUE_LABEL, "Endwert", m_endValue},
        {IDC_END_UNIT_LABEL, "Einheit", m_endUnit},
        {IDC_FLOW_TYPE_LABEL, "Durchflussart", m_flowType},
        {IDC_FLOW_REFERENCE_LABEL, "Durchflussbezug", m_flowReference},
        {IDC_NORM_REFERENCE_LABEL, "Normbezug", m_normReference},
        {IDC_PRESSURE_REFERENCE_LABEL, "Druckbezug", m_pressureReference},
        {IDC_DENSITY_REFERENCE_LABEL, "Dichtebezug", m_densityReference},
        {IDC_AGGREGATE_LABEL, "Aggregat Messstoff", m_aggregate},
        {IDC_AGGREGATE_REFERENCE_LABEL, "Aggregat Referenz", m_aggregateReference},
    };
    int line = 0;
    for (const auto& r : conditionRows)
    {
        QLabel* label = NewLabel(r.labelId, QString::fromUtf8(r.label));
        if (r.control == m_normReference && !m_profile.normReference)
        {
            label->hide();
            m_normReference->ShowWindow(CHartComboBox::SW_HIDE);
            continue;
        }
        conditionGrid->addWidget(label, line, 0);
        conditionGrid->addWidget(r.control, line++, 1);
    }

    // The display and the magnetic field.
    m_viewDirection = NewCombo(IDC_VIEW_DIRECTION);
    m_language = NewCombo(IDC_LANGUAGE);
    m_displayMode = NewCombo(IDC_DISPLAY_MODE);
    m_fieldNormal = new QRadioButton(QStringLiteral("normal"), this);
    Platform::SetControlId(m_fieldNormal, IDC_FIELD_NORMAL);
    m_fieldInverse = new QRadioButton(QStringLiteral("invers"), this);
    Platform::SetControlId(m_fieldInverse, IDC_FIELD_INVERSE);
    QGroupBox* display = NewGroup(IDC_DISPLAY_GROUP, QStringLiteral("Anzeige"));
    auto* displayGrid = new QGridLayout(display);
    displayGrid->setColumnStretch(1, 1);
    displayGrid->addWidget(NewLabel(IDC_VIEW_DIRECTION_LABEL, QStringLiteral("Blickrichtung")), 0, 0);
    displayGrid->addWidget(m_viewDirection, 0, 1);
    QLabel* languageLabel = NewLabel(IDC_LANGUAGE_LABEL, QStringLiteral("Sprache"));
    QLabel* displayModeLabel = NewLabel(IDC_DISPLAY_MODE_LABEL, QStringLiteral("Anzeigemodus"));
    // Language and display mode only where the transmitter has their commands (231, 235).
    if (HasCommand(kLinearizationDisplayModeRead))
    {
        displayGrid->addWidget(languageLabel, 1, 0);
        displayGrid->addWidget(m_language, 1, 1);
        displayGrid->addWidget(displayModeLabel, 2, 0);
        displayGrid->addWidget(m_displayMode, 2, 1);
    }
    auto* field = new QHBoxLayout;
    field->addWidget(m_fieldNormal);
    field->addWidget(m_fieldInverse);
    field->addStretch(1);
    displayGrid->addWidget(NewLabel(IDC_FIELD_LABEL, QStringLiteral("Magnetfeld")), 3, 0);
    displayGrid->addLayout(field, 3, 1);

    // The stamps.
    m_manufacturerDate = NewEdit(IDC_MANUFACTURER_DATE, true);
    m_manufacturerHour = NewEdit(IDC_MANUFACTURER_HOUR, true);
    m_manufacturerCalibrator = NewEdit(IDC_MANUFACTURER_CALIBRATOR, true);
    m_userDate = NewEdit(IDC_USER_DATE, true);
    m_userHour = NewEdit(IDC_USER_HOUR, true);
    m_userCalibrator = NewEdit(IDC_USER_CALIBRATOR, true);
    m_userCount = NewEdit(IDC_USER_COUNT, true);
    QGroupBox* stamps = NewGroup(IDC_STAMP_GROUP, QStringLiteral("Kalibrierung"));
    auto* stampGrid = new QGridLayout(stamps);
    stampGrid->setColumnStretch(1, 2);
    stampGrid->setColumnStretch(3, 3);
    stampGrid->addWidget(NewLabel(IDC_MANUFACTURER_LABEL, QStringLiteral("Hersteller")), 0, 0);
    stampGrid->addWidget(m_manufacturerDate, 0, 1);
    stampGrid->addWidget(m_manufacturerHour, 0, 2);
    stampGrid->addWidget(m_manufacturerCalibrator, 0, 3);
    stampGrid->addWidget(NewLabel(IDC_USER_LABEL, QStringLiteral("Anwender")), 1, 0);
    stampGrid->addWidget(m_userDate, 1, 1);
    stampGrid->addWidget(m_userHour, 1, 2);
    stampGrid->addWidget(m_userCalibrator, 1, 3);
    stampGrid->addWidget(NewLabel(IDC_USER_COUNT_LABEL, QStringLiteral("Anzahl Kalibrierungen")), 2, 0, 1, 2);
    stampGrid->addWidget(m_userCount, 2, 2);
    for (CHartEdit* hour : {m_manufacturerHour, m_userHour})
        hour->setMaximumWidth(36);
    for (CHartEdit* date : {m_manufacturerDate, m_userDate})
        date->setMinimumWidth(84);
    for (CHartEdit* calibrator : {m_manufacturerCalibrator, m_userCalibrator})
        calibrator->setMinimumWidth(90);

    auto* right = new QVBoxLayout;
    right->addWidget(conditions);
    if (m_profile.displaySettings)
        right->addWidget(display);
    else
    {
        // Outside the layout the group would still be a visible child of the page, drawn over
        // other controls, so it has to be hidden explicitly.
        display->hide();
        for (CHartComboBox* combo : {m_viewDirection, m_language, m_displayMode})
            combo->ShowWindow(CHartComboBox::SW_HIDE);
    }
    right->addWidget(stamps);
    right->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addLayout(left);
    page->addLayout(right, 1);
    ConnectControls();
}

// Has to run after all the controls exist, so it is the last step of BuildLayout. The signals
// chosen are those of the operator's actions; values set by code take other paths.
void CPageLinearization::ConnectControls()
{
    // clicked and not toggled: setChecked from a read or a write emits only toggled, so showing
    // the device's state never starts a linearisation.
    connect(m_start, &QCheckBox::clicked, this, [this] { OnBnClickedStart(); });
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        connect(m_measure[row], &QPushButton::clicked, this, [this, row] { OnBnClickedMeasure(IDC_MEASURE_FIRST + row); });
        // Checked when the edit is finished and not while typing, since a half-typed number would
        // often break the order of the column. Each column checks only itself, so one edit does
        // not repeat the warnings of the others.
        connect(m_skt[row], &QLineEdit::editingFinished, this, [this] {
            UpdateGraph();
            CheckTable(true, false, false, m_cellChecks);
        });
        connect(m_q[row], &QLineEdit::editingFinished, this, [this] {
            UpdateGraph();
            CheckTable(false, true, false, m_cellChecks);
        });
        connect(m_current[row], &QLineEdit::editingFinished, this, [this] {
            UpdateGraph();
            CheckTable(false, false, true, m_cellChecks);
        });
    }
    // The end value limits the flow axis of the graph, so the graph follows every keystroke. The
    // flow column is checked again with it.
    connect(m_endValue, &QLineEdit::textEdited, this, [this] {
        UpdateGraph();
        CheckTable(false, true, false, m_cellChecks);
    });
    connect(m_measureType, QOverload<int>::of(&QComboBox::activated), this, [this] { OnCbnSelendokMeasureType(); });
    connect(m_clearTable, &QPushButton::clicked, this, [this] { OnBnClickedClearTable(); });
    connect(m_fieldNormal, &QRadioButton::clicked, this, [this] { OnBnClickedMagneticField(); });
    connect(m_fieldInverse, &QRadioButton::clicked, this, [this] { OnBnClickedMagneticField(); });
    // A family that does not follow the flow type leaves these combos as plain fields: choosing an
    // entry changes neither the unit list nor another page.
    if (!m_profile.followsFlowType)
        return;
    connect(m_flowReference, QOverload<int>::of(&QComboBox::activated), this, [this] { OnCbnSelendokFlowReference(); });
    connect(m_flowType, QOverload<int>::of(&QComboBox::activated), this, [this] { OnCbnSelendokFlowType(); });
    if (m_profile.unitsByFlowType)
        connect(m_endUnit, QOverload<int>::of(&QComboBox::activated), this, [this] { OnCbnSelendokFlowUnit(); });
}

bool CPageLinearization::OnInitDialog()
{
    CHartPage::OnInitDialog();
    m_measureType->clear();
    // The item's data carries the kind of measurement and the text is only its translation;
    // OnBnClickedMeasure asks for the data through SelectedData.
    m_measureType->addItem(HartText(m_textIds.measureNormal), MeasureNormal);
    m_measureType->addItem(HartText(m_textIds.measureMean), MeasureAverage);
    m_measureType->setCurrentIndex(0);
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        m_skt[row]->SetToolTipAnchor(m_skt[0]);
        m_q[row]->SetToolTipAnchor(m_q[0]);
        m_current[row]->SetToolTipAnchor(m_current[0]);
    }
    // The graph: I(cal.) over Q(soll) in series 0, over SKT in series 1, both up to 22 mA.
    m_graph->SetSeriesAutoScale(0, false);
    m_graph->SetSeriesMaxY(0, 22.0);
    // UpdateGraph addresses this series by the fixed index 1, so it must remain the first one
    // added after the graph's own series 0.
    const int skt = m_graph->AddSeries();
    m_graph->SetSeriesAutoScale(skt, false);
    m_graph->SetSeriesMaxY(skt, 22.0);
    m_graph->SetSeriesColors(skt, QColor(128, 128, 255), QColor(128, 64, 64));
    return true;
}

// The unit list is filled here only where it is the same for every flow type. Otherwise it depends
// on flow type and reference, and setData, UpdateAfterRead and the combo handlers load it.
void CPageLinearization::FillComboBoxes()
{
    FillFromResourceTable(m_aggregate, TableAggregate);
    FillFromResourceTable(m_aggregateReference, TableAggregate);
    FillFromResourceTable(m_pressureReference, TablePressureReference);
    FillFromResourceTable(m_densityReference, TableDensityReference);
    FillFromResourceTable(m_flowReference, TableFlowReference);
    if (m_profile.displaySettings)
    {
        FillFromResourceTable(m_viewDirection, TableViewDirection);
        FillFromResourceTable(m_language, TableLanguage);
        FillFromResourceTable(m_displayMode, TableDisplayMode);
    }
    if (m_profile.normReference)
        FillFromResourceTable(m_normReference, TableNormReference);
    FillFlowTypeCombo();
    if (!m_profile.unitsByFlowType)
        LoadAllFlowUnits();
}

// Ties the controls to their keys in the document. The key names are what stored values are found
// by, so renaming one cuts the page off from values saved under the old name. Of the stamps only
// the manufacturer's date gets a key here.
void CPageLinearization::BindDataControls()
{
    const struct
    {
        CHartControl* control;
        const char* name;
    } keys[] = {
        {m_endValue, "FlowMax"},
        {m_endUnit, "FlowUnit"},
        {m_flowType, "FlowType"},
        {m_flowReference, "FlowReference"},
        {m_normReference, "NormReference"},
        {m_viewDirection, "ViewDirection"},
        {m_pressureReference, "PressureReference"},
        {m_aggregate, "AggregateSubstance"},
        {m_densityReference, "DensityReference"},
        {m_aggregateReference, "AggregateReference"},
        {m_manufacturerDate, "ManufacturerLinDate"},
    };
    for (const auto& key : keys)
    {
        // A control the family does not offer gets no key, so an empty hidden combo cannot take
        // part in loading or saving.
        if ((key.control == m_normReference && !m_profile.normReference) ||
            (key.control == m_viewDirection && !m_profile.displaySettings))
            continue;
        AddDataBoundControl(key.control, DataKey(kLinearizationPageGroup, QLatin1String(key.name)));
    }
    // The row goes into the key with two digits and counted from 0: the row labelled "4" is stored
    // as SKT_03, Q_03 and I_03.
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        AddDataBoundControl(m_skt[row], DataKey(kLinearizationPageGroup, QString::asprintf("SKT_%02d", row)));
        AddDataBoundControl(m_q[row], DataKey(kLinearizationPageGroup, QString::asprintf("Q_%02d", row)));
        AddDataBoundControl(m_current[row], DataKey(kLinearizationPageGroup, QString::asprintf("I_%02d", row)));
    }
    if (m_profile.displaySettings && HasCommand(kLinearizationDisplayModeRead))
    {
        AddDataBoundControl(m_language, DataKey(kLinearizationPageGroup, QStringLiteral("Language")));
        AddDataBoundControl(m_displayMode, DataKey(kLinearizationPageGroup, QStringLiteral("DisplayMode")));
    }
}

void CPageLinearization::SetEditFilters()
{
    m_endValue->SetNumericDecimal(true, true);
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        for (CHartEdit* cell : {m_skt[row], m_q[row], m_current[row]})
            cell->SetNumericDecimal(true, true);
}

// Says which control each command field belongs to, once for the read list and once for the write
// list. Commands without a case are filled or evaluated by the page itself, in ShowTableStatus,
// ShowMagneticField and UpdateBeforeWrite for example.
void CPageLinearization::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence)
{
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    // Shared by the read 144 and the write 145, so both always carry the same set of fields and a
    // condition cannot be read without being written back, or the other way round.
    auto bindConditions = [&] {
        bind(m_endValue, "FS Calibration Value");
        Bind(bindings, m_endUnit, m_profile.unitField);
        Bind(bindings, m_flowType, m_profile.flowTypeField);
        bind(m_flowReference, "Flags.Bit5");
        if (m_profile.normReference)
            bind(m_normReference, "Flags.Bit6");
        Bind(bindings, m_pressureReference, m_profile.pressureReferenceField);
        bind(m_densityReference, "Flags.Bit4");
        bind(m_aggregate, "Flags.Bit0");
        bind(m_aggregateReference, "Flags.Bit1");
    };
    // Keeps the index inside the control arrays even if a table command occurs more often than
    // there are rows.
    const int row = std::min(occurrence, CLinearizationTable::RowCount - 1);
    if (readList)
        switch (command.number)
        {
        case kLinearizationConditionRead: bindConditions(); break;
        case kLinearizationDataRead:
            // The request itself names the row. For occurrence 4 the byte is 4, and the reply's x
            // goes to the flow and its y to the current of row index 4.
            command.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(occurrence));
            bind(m_q[row], "x Value");
            bind(m_current[row], "y Value");
            break;
        case kLinearizationSktRead:
            command.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(occurrence));
            // Only y is taken here. The flow of the row comes from 146, so binding the x of this
            // reply as well would give one cell two sources.
            bind(m_skt[row], "y Value");
            break;
        case kLinearizationDisplayRead: bind(m_viewDirection, "View Direction"); break;
        case kLinearizationFactoryStampRead:
            bind(m_manufacturerDate, "Date");
            bind(m_manufacturerHour, "Hour");
            bind(m_manufacturerCalibrator, "Calibrator ID");
            break;
        case kLinearizationUserStampRead:
            bind(m_userDate, "Date");
            bind(m_userHour, "Hour");
            bind(m_userCalibrator, "Calibrator ID");
            break;
        case kLinearizationUserCountRead: bind(m_userCount, "Calibrations"); break;
        case kLinearizationDisplayModeRead:
            bind(m_language, "Language");
            bind(m_displayMode, "Display Mode");
            break;
        default: break; // 0, 13, 142 and 190 are evaluated by the page
        }
    else
        switch (command.number)
        {
        case kLinearizationConditionWrite: bindConditions(); break;
        case kLinearizationDisplayWrite: bind(m_viewDirection, "View Direction"); break;
        case kLinearizationDisplayModeWrite:
            bind(m_language, "Language");
            bind(m_displayMode, "Display Mode");
            break;
        default: break; // the table, stamps and status are filled by the page
        }
}

// -1 stands for no combo or no selection. A selected entry whose data is no number gives 0, so a
// caller that tests for 0 does not catch the missing selection.
int CPageLinearization::SelectedData(const QComboBox* combo)
{
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

int CPageLinearization::AccessLevel() const
{
    const CTqsData* document = m_module ? m_module->m_hostData : nullptr;
    return document ? document->GetTransmitterAccessLevel() : 0;
}

// Without a document the answer is false for every level, even 0, while AccessLevel then reports
// 0. Rights are therefore withheld until a document is there.
bool CPageLinearization::HasAccess(int level) const
{
    const CTqsData* document = m_module ? m_module->m_hostData : nullptr;
    return document && document->HasAccessLevel(level);
}

void CPageLinearization::Warn(int textId, int captionId, unsigned flags)
{
    XMessageBox(this, HartText(textId), HartText(captionId), MB_OK | flags);
}

bool CPageLinearization::IsStarted() const { return m_start->isChecked(); }

// Two sources: the page's own last read of 179 where the profile has that read, otherwise what the
// module knows. Without a module the second answer is no.
bool CPageLinearization::HasIoModule() const
{
    if (m_profile.readsIoModule)
        return m_ioModule;
    return m_module && m_module->HasIoModule() != 0;
}

// ---- table ----

void CPageLinearization::UpdateGraph()
{
    // The table has to recalculate first: the I(soll) texts and both point lists asked for below
    // are its results.
    m_table.UpdateGraph();
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        m_iSoll[row]->setText(m_table.ISollText(row));
    // Emptied before refilling, as AddPoint only adds: a point whose cell was cleared would
    // otherwise stay in the drawing.
    m_graph->ClearSeries(0);
    m_graph->ClearSeries(1);
    for (const QPointF& p : m_table.CurrentOverFlow())
        m_graph->AddPoint(0, p.x(), p.y());
    for (const QPointF& p : m_table.CurrentOverSkt())
        m_graph->AddPoint(1, p.x(), p.y());
    // The flow axis ends at the entered end value and so moves with it, while the SKT axis stays
    // fixed from -20 to 120.
    m_graph->SetSeriesMaxX(0, m_table.EndValue());
    m_graph->SetSeriesMaxX(1, 120);
    m_graph->SetSeriesMinX(1, -20);
    m_graph->update();
}

// Copies from the screen into m_table, not the other way: the I(soll) edits are not among the
// cells the table holds, so their texts are handed over before the rows are reversed.
void CPageLinearization::ShowTableState()
{
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        m_table.SetISollText(row, m_iSoll[row]->text());
}

// Turns the rows between the screen's and the device's order and returns the number of points,
// which the write uses as its limit for rows to send. The I(soll) texts go into the table before
// and come back after, since they lie outside its cells. The check flag is restored, not set,
// because callers may already hold it off.
int CPageLinearization::ReverseTable(CLinearizationTable::Points points)
{
    const bool checks = m_cellChecks;
    m_cellChecks = false;
    ShowTableState();
    const int count = m_table.ReverseTable(points);
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        m_iSoll[row]->setText(m_table.ISollText(row));
    m_cellChecks = checks;
    return count;
}

void CPageLinearization::ConvertTableFromPercent(bool fromDevice)
{
    m_table.ConvertTableFromPercent(fromDevice);
    if (m_profile.magneticField)
        ShowMagneticField();
}

// Brings the screen back after a write has used the cells as its workspace. The graph and I(soll)
// are derived from the cells, so they are refreshed last.
void CPageLinearization::RestoreTable(const CLinearizationTable::Copy& copy)
{
    m_table.RestoreCopy(copy);
    if (m_profile.magneticField)
        ShowMagneticField();
    UpdateGraph();
}

// First half of a pair: the rest point is moved up to the points before the cells meet the
// document or the commands, and UpdateTableCells moves the last point back to its own row
// afterwards. A caller that leaves out the second half leaves the screen in the stored layout.
void CPageLinearization::UpdateTableValues()
{
    m_table.MoveRestPointUp();
    UpdateGraph();
}

void CPageLinearization::UpdateTableCells()
{
    m_table.MoveLastPointToRestPoint();
    UpdateGraph();
}

// Shows bit 1 of "Flag" from the page's read copy of 190: "0" selects normal and "1" selects
// inverse. If the read list has no 190, neither button is selected.
void CPageLinearization::ShowMagneticField()
{
    CHartCommand* unique = FindCommand(kLinearizationUniqueRead, TRUE);
    if (!unique)
    {
        m_fieldNormal->setAutoExclusive(false);
        m_fieldNormal->setChecked(false);
        m_fieldInverse->setChecked(false);
        m_fieldNormal->setAutoExclusive(true);
        return;
    }
    QString bit;
    unique->GetValueText(QStringLiteral("Flag.Bit1"), bit);
    // Qt does not let the checked button of an exclusive group be unchecked directly. Exclusivity
    // is lifted while both buttons are set and put back for the operator's next click.
    m_fieldNormal->setAutoExclusive(false);
    m_fieldInverse->setAutoExclusive(false);
    m_fieldNormal->setChecked(bit != QLatin1String("1"));
    m_fieldInverse->setChecked(bit != QLatin1String("0"));
    m_fieldNormal->setAutoExclusive(true);
    m_fieldInverse->setAutoExclusive(true);
}

// Checks the chosen columns and returns whether they passed; report only decides whether a failure
// is also told. All the reasons are gathered into one text, so that several faults in the table
// give one box and not a series of them.
bool CPageLinearization::CheckTable(bool skt, bool q, bool current, bool report)
{
    const CLinearizationTable::CheckResult result = m_table.CheckTable(skt, q, current);
    if (report)
    {
        QString text;
        if (!result.sktOrder)
            text += HartText(m_textIds.sktOrder) + QLatin1Char('\n');
        if (!result.sktRange)
            text += QString::asprintf(HartText(m_textIds.sktRange).toUtf8().constData(),
                                      CLinearizationTable::SktMinimum, CLinearizationTable::SktMaximum) +
                    QLatin1Char('\n');
        if (!result.q)
            text += HartText(m_textIds.qOrder) + QLatin1Char('\n');
        if (!result.current)
            text += HartText(m_textIds.currentOrder) + QLatin1Char('\n');
        // A write from another page checks the table without the page showing: the trace log
        // keeps the reason and the operator is told once the write is over.
        if (!text.isEmpty() && isVisible())
            XMessageBox(this, text, HartText(m_textIds.warning), MB_OK | MB_ICONWARNING);
        else if (!text.isEmpty())
        {
            m_logger.Warn("%s[%d] linearization table refused: %s", TRACE_FILE, __LINE__,
                          qUtf8Printable(text.trimmed().replace(QLatin1Char('\n'), QStringLiteral("; "))));
            // There is one slot: a later refused check replaces an earlier text that has not been
            // shown yet.
            m_deferredReport = text;
        }
    }
    return result.Passed();
}

void CPageLinearization::ShowDeferredMessages()
{
    // The text is taken out before the box opens. The box runs its own event loop, and a second
    // call during it then finds nothing and does not show the message twice.
    const QString text = std::exchange(m_deferredReport, QString());
    if (!text.isEmpty())
        XMessageBox(this, text, HartText(m_textIds.warning), MB_OK | MB_ICONWARNING);
}

// ---- document ----

void CPageLinearization::LoadToGui(CTqsData* document)
{
    // The base class puts the document's values into the cells by key, in the stored layout of the
    // rows, so the table is brought into that layout first and back into the screen's layout after
    // it.
    UpdateTableValues();
    CHartPage::LoadToGui(document);
    UpdateTableCells();
}

void CPageLinearization::SaveToData(CTqsData* document)
{
    UpdateTableValues();
    // The document takes the table out of percent form. A table shown in percent is converted for
    // the save and converted back afterwards, so the operator sees no change and a record does not
    // depend on how it was displayed.
    const bool percent = m_table.IsPercent();
    if (percent)
        m_table.ConvertTableFromPercent(false);
    CHartPage::SaveToData(document);
    if (percent)
        m_table.ConvertTableToPercent(false);
    UpdateTableCells();
}

// Fills the page from the document. The lists come first, so that the combos already hold the
// entries the document names; then the values, the conversion to percent, one check over all
// columns and last the rights and the visibility, which depend on the values.
int CPageLinearization::setData()
{
    FillFlowTypeCombo();
    int flowType = -1;
    int reference = -1;
    if (CTqsTransmitterData* values = m_profile.unitsByFlowType ? CurrentDeviceValues() : nullptr)
    {
        // Taken from the document and not from the combos, which still show the previous values
        // here. An empty text becomes 0, and LoadFlowUnits then just empties the list. With the -1
        // from above, the list is left as it is.
        flowType = values->GetText(DataKey(kLinearizationPageGroup, QStringLiteral("FlowType"))).toInt();
        reference = values->GetText(DataKey(kLinearizationPageGroup, QStringLiteral("FlowReference"))).toInt();
    }
    if (flowType >= 0)
        LoadFlowUnits(flowType, reference);
    if (!m_module)
        return FALSE;
    m_cellChecks = false;
    LoadToGui(GetTqsData());
    ApplyAccessLevel(GetTqsData(), this);
    // The document's values come in absolute form, so a page that works in percent converts them
    // after each load. Doing this before LoadToGui would let the load overwrite the result.
    if (m_table.IsPercent())
        m_table.ConvertTableToPercent(false);
    m_cellChecks = true;
    CheckTable(true, true, true, isVisible());
    EnableTableRows();
    if (m_profile.followsFlowType)
        OnFlowReferenceChanged();
    if (CTqsData* document = GetTqsData(); document && document->m_Commission.WriteProtected)
        SetReadOnly(TRUE);
    if (m_profile.followsFlowType)
        ShowReferenceControls();
    // Only the first filling after a load counts, and only at its end, when conversions and
    // normalised texts are in the controls. Taken earlier, the values would differ from the screen
    // without any edit.
    if (m_loadPending)
        KeepLoadedValues();
    return TRUE;
}

void CPageLinearization::ClearControlStatus()
{
    CHartPage::ClearControlStatus();
    // A document loaded or made new: the next filling of the page is what it holds.
    m_loadPending = true;
    // A read made before the load says nothing about the device the new document belongs to, so
    // only answers that arrive from now on count.
    m_readSinceLoad = false;
}

// Remembers the normalised value of each control the write commands are bound to, once per control
// even if several commands share it. UnchangedAndUnreadSinceLoad later compares in the same
// normalised form, so a different notation of an equal value is no change.
void CPageLinearization::KeepLoadedValues()
{
    m_loadPending = false;
    m_loadSeen = true;
    m_loadedValues.clear();
    for (int i = 0; i < GetWriteCount(); ++i)
        if (const HartBindingList* bindings = GetWriteBindings(i))
            for (const HartControlBinding& binding : *bindings)
                if (binding.control)
                    m_loadedValues[binding.control] = binding.control->NormalizeValue(binding.control->GetGuiValue());
}

// Counts only a complete read: one entry that is missing or has an error, or an empty read list,
// leaves the flag as it was. Once set, it stays until the next load, even if a later read fails.
void CPageLinearization::NoteReadSinceLoad()
{
    bool answered = GetReadCount() > 0;
    for (int i = 0; i < GetReadCount(); ++i)
        if (const CHartCommand* command = GetReadCommand(i); !command || command->HasError())
            answered = false;
    m_readSinceLoad = m_readSinceLoad || answered;
}

bool CPageLinearization::UnchangedAndUnreadSinceLoad()
{
    if (!m_loadSeen || m_loadPending || m_readSinceLoad)
        return false;
    for (const auto& [control, loaded] : m_loadedValues)
        if (control->NormalizeValue(control->GetGuiValue()) != loaded)
            return false;
    return true;
}

int CPageLinearization::getData()
{
    if (!m_module)
        return FALSE;
    m_cellChecks = false;
    SaveToData(GetTqsData());
    m_cellChecks = true;
    return TRUE;
}

// A result of 1 holds the operator on the page and 0 lets go. Only the missing rest point holds;
// the open linearisation is merely a warning, and flag 2 in lParam suppresses it. A running
// average is thrown away on leaving, but goes on when the page is held.
LRESULT CPageLinearization::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    // Flag 4: the program is leaving; a rest point nobody can enter any more does not hold it.
    if (MissesRestPoint() && !(lParam & 4))
    {
        Warn(m_textIds.noRestPoint, m_textIds.warning, MB_ICONWARNING);
        return 1;
    }
    if (!(lParam & 2) && IsStarted())
        Warn(m_textIds.started, m_textIds.warning, MB_ICONWARNING);
    CHartPage::OnLeaveDialog(wParam, lParam);
    ClearMeanValue();
    return 0;
}

// For FirstRowNeedsRestPoint either value in the first row is enough to ask for a rest point,
// which itself needs both. A flow of 10 in row 0 with a rest point that has a flow but no current
// gives true; with row 0 empty the result is false.
bool CPageLinearization::MissesRestPoint() const
{
    if (m_profile.leave == LinearizationLeave::EveryColumn)
        return m_table.MissesRestPoint();
    const int rest = CLinearizationTable::RestPointRow;
    const bool firstRow = !m_q[0]->GetGuiValue().isEmpty() || !m_current[0]->GetGuiValue().isEmpty();
    const bool restPoint = !m_q[rest]->GetGuiValue().isEmpty() && !m_current[rest]->GetGuiValue().isEmpty();
    return firstRow && !restPoint;
}

// ---- read and write ----

void CPageLinearization::UpdateAfterRead()
{
    FillFlowTypeCombo();
    const bool checks = m_cellChecks;
    m_cellChecks = false;
    // Taken before the base class puts the answers into the cells. Where SKT is not shown in
    // percent, KeepSktOfPoints needs these earlier texts at the end of the conversion.
    const CLinearizationTable::SktColumn shownSkt = m_table.SktTexts();
    // Has to come before anything that asks WasRead: ForgetRowsAfterDeviceTable depends on the
    // answer to 144, and a later table write on the answer to 13.
    NoteReadSuccess({kLinearizationTag, kLinearizationConditionRead});
    NoteReadSinceLoad();
    CHartPage::UpdateAfterRead();
    // Must stand before the reversal, because the last index given by the device counts rows in
    // the device's order and would point at other rows afterwards.
    ForgetRowsAfterDeviceTable();
    ReverseTable(CLinearizationTable::Points::AsRead);
    ConvertTableFromPercent(true);
    if (!m_profile.sktInPercent)
        m_table.KeepSktOfPoints(shownSkt);
    if (m_profile.unitsByFlowType)
    {
        // The unit list depends on the flow type and reference that have only now arrived. The
        // base class set the unit against the old list, so it is set once more from the answer
        // when the new list is in place.
        LoadFlowUnits(m_flowType->GetGuiValue().toInt(), m_flowReference->GetGuiValue().toInt());
        if (CHartCommand* conditions = FindCommand(kLinearizationConditionRead, TRUE); conditions && !conditions->HasError())
        {
            QString unit;
            conditions->GetValueText(m_profile.unitField, unit);
            m_endUnit->SetReadValue(unit);
        }
    }
    SaveToData(GetTqsData());
    UpdateTableCells();
    m_cellChecks = checks;
    ShowTableStatus();
    if (m_profile.readsIoModule)
    {
        QString io;
        CHartCommand* module = FindCommand(kLinearizationIoModuleRead, TRUE);
        // Only an answered read with status "1" counts as a module. A missing command, an error or
        // any other text counts as none and hides the view direction.
        m_ioModule = module && !module->HasError() && module->GetValueText(QStringLiteral("Status"), io) &&
                     io == QLatin1String("1");
        ShowControls({IDC_VIEW_DIRECTION, IDC_VIEW_DIRECTION_LABEL}, m_ioModule && m_profile.displaySettings);
    }
    if (m_profile.followsFlowType)
    {
        OnFlowReferenceChanged();
        ShowReferenceControls();
    }
    EnableTableRows();
}

void CPageLinearization::ForgetRowsAfterDeviceTable()
{
    // A write of a shorter table leaves the device's rows after its new last index as they were;
    // only the index the device gives with its conditions says where its table ends.
    CHartCommand* conditions = FindCommand(kLinearizationConditionRead, TRUE);
    QString text;
    if (!conditions || !WasRead(kLinearizationConditionRead) || !conditions->GetValueText(QStringLiteral("Table Index"), text))
        return;
    bool number = false;
    // Only a whole number inside the table is believed. With "5" the rows from index 6 on are
    // given up; an empty text, a negative number or one from RowCount on leaves all the rows as
    // read.
    const int last = text.trimmed().toInt(&number);
    if (!number || last < 0 || last >= CLinearizationTable::RowCount)
        return;
    m_table.ForgetRowsAfterTable(last);
}

void CPageLinearization::ShowTableStatus()
{
    CHartCommand* status = FindCommand(kLinearizationTableStatusRead, TRUE);
    QString table, configuration;
    if (status)
    {
        status->GetValueText(QStringLiteral("Table Status"), table);
        status->GetValueText(QStringLiteral("Configuration Status"), configuration);
    }
    if (m_profile.startBoxFromConfigurationStatus)
    {
        // The device's configuration state as it is, also one opened by another program; a
        // failed read shows no open configuration.
        m_start->setChecked(status && !status->HasError() && configuration == QLatin1String("1"));
        return;
    }
    // Without 142 in the read list nothing is known about the configuration, so the box is cleared
    // and the operator is told.
    if (!status)
    {
        m_start->setChecked(false);
        Warn(m_textIds.noTableStatus, GetHartTextIds().error, MB_ICONERROR);
        return;
    }
    // Two readings of the same pair. With a configuration status of "1" and an empty table status
    // the stricter rule leaves the box clear, as it wants "0", while the other ticks it, as it
    // only excludes "1".
    if (m_profile.startBoxFromOpenTable)
        m_start->setChecked(!status->HasError() && table == QLatin1String("0") && configuration == QLatin1String("1"));
    else
        m_start->setChecked(table != QLatin1String("1") && configuration == QLatin1String("1"));
}

// Adds this page's commands to a list shared with others; FALSE refuses the write. The cells serve
// as workspace: they are copied, put into the device's order and percent form, read into the
// commands and restored. Each way out after the copy must therefore run back(), and a refusal must
// also cut the list to its old length.
BOOL CPageLinearization::UpdateBeforeWrite(std::vector<CHartCommand*>& list)
{
    if (UnchangedAndUnreadSinceLoad())
    {
        m_logger.Info("%s[%d] linearisation left out of the write: the loaded record is unchanged and the device not read",
                      TRACE_FILE, __LINE__);
        return TRUE;
    }
    const bool checks = m_cellChecks;
    // Done while the cells are still as the operator sees them. A refused table leaves the screen,
    // the document and the list untouched, so there is nothing to restore here.
    if (!CheckTable(true, true, true, true))
        return FALSE;
    m_cellChecks = false;
    // The commands take their values from the cells in the device's order; the screen then comes
    // back from this copy, with the rows the device never gets.
    const CLinearizationTable::Copy screen = m_table.TakeCopy();
    // Asked before the rows are moved, since these row names are shown to the operator and must
    // match the labels on the screen.
    const CLinearizationTable::RowsNoPoint unmeasured = m_table.RowsThatAreNoPoints();
    const int flowPoints = m_table.FlowPointsWithCalibratedCurrent();
    // Restores the screen and then saves, so that the document holds the operator's rows and not
    // the reversed working order. The check flag comes last, since restoring changes the cells.
    auto back = [&] {
        RestoreTable(screen);
        SaveToData(GetTqsData());
        m_cellChecks = checks;
    };
    UpdateTableValues();
    // Only a row whose current was measured is a point: the device would take any other as 4 mA.
    const int points = ReverseTable(CLinearizationTable::Points::Calibrated);
    bool changed = m_table.ConvertTableToPercent(true);
    // The list may already hold the commands of other pages. This length separates them from the
    // ones added here and is what every refusal cuts back to.
    const size_t before = list.size();
    if (!CHartPage::UpdateBeforeWrite(list))
    {
        back();
        return FALSE;
    }
    // The base class adds a command for the conditions or the display when they need writing, so a
    // longer list is a change even if no table value differs.
    changed = changed || list.size() > before;
    if (changed && !IsStarted())
    {
        back();
        // Nothing of this page is sent, also not what the holder picked.
        list.resize(before);
        XMessageBox(this, HartText(m_textIds.notStarted), HartText(GetHartTextIds().error), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // What makes this write carry the table: a change, or with the family's rule the start box.
    const bool changedOnly = m_profile.write == LinearizationWrite::ChangedOnly;
    // Example: box ticked and nothing changed. A family with startWritesTable and without
    // ChangedOnly sends the table; with ChangedOnly this is false and nothing goes out. Any change
    // gives true in both.
    const bool table = changed || (m_profile.startWritesTable && !changedOnly && IsStarted());
    // A table goes to the device whole or not at all. Without one point of flow and current (the
    // rest point alone is none) it would be closed as valid and empty, and the read after the
    // write would take the flows of the document away with it. A flow still waiting for its
    // current would leave the device a table shorter than the record's rows, whose points the
    // record and the protocol then take back by their places, against other flows.
    const auto refuse = [&](const QString& why, const QString& text) {
        back();
        list.resize(before);
        m_logger.Error("%s[%d] linearisation table not written: %s", TRACE_FILE, __LINE__, qUtf8Printable(why));
        // In an unattended run nobody could close a box and the run would hang on it, so the
        // reason goes only to the log. Without a module or its services the box is shown.
        const HartModuleServices* services = GetModule() ? &GetModule()->GetServices() : nullptr;
        if (!services || !services->unattended || !services->unattended())
            XMessageBox(this, text, HartText(GetHartTextIds().error), MB_OK | MB_ICONERROR);
        return FALSE;
    };
    if (table && flowPoints == 0)
        return refuse(QStringLiteral("it holds no point with a flow and a current"), HartText(m_textIds.noPoints));
    if (table && !unmeasured.IsEmpty())
    {
        // Each kind of row with its own reason, all in one box, so the operator sees every row to
        // mend at once.
        QStringList why;
        QStringList texts;
        // Builds two texts for each kind of row: an untranslated one for the log and the
        // operator's translated one, whose "%s" gives way to the row names, for example "2, 5". A
        // kind without rows adds nothing.
        const auto name = [&](const QStringList& rows, const char* reason, int text) {
            if (rows.isEmpty())
                return;
            const QString list = rows.join(QStringLiteral(", "));
            why << QStringLiteral("rows %1 %2").arg(list, QLatin1String(reason));
            texts << HartText(text).replace(QLatin1String("%s"), list);
        };
        name(unmeasured.withoutCurrent, "have a flow but no measured current", m_textIds.unmeasuredRows);
        name(unmeasured.belowLoop, "have a current below 4 mA", m_textIds.currentBelowLoopRows);
        name(unmeasured.withoutFlow, "have a current but no flow", m_textIds.currentWithoutFlowRows);
        return refuse(why.join(QStringLiteral("; ")), texts.join(QStringLiteral("\n\n")));
    }
    CHartCommand* conditions = FindCommand(kLinearizationConditionWrite, FALSE);
    // The conditions carry the end value's unit: without one chosen or read they are not sent,
    // and neither is the table they end.
    if (conditions && (table || std::find(list.begin(), list.end(), conditions) != list.end()) &&
        m_endUnit->GetGuiValue() == m_endUnit->GetEmptyValue())
    {
        const auto* label = Platform::FindControl<QLabel>(this, IDC_END_UNIT_LABEL);
        return refuse(QStringLiteral("the end value has no unit"), (label ? label->text() : QString()) +
                                                                       QStringLiteral(": ") +
                                                                       HartText(GetHartTextIds().noSelection));
    }
    if (conditions)
    {
        conditions->SetValueText(QStringLiteral("Table Index"), QString::asprintf("%d", m_table.HighestPointIndex(points)),
                                 TRUE);
        // Unlike the points and the close, a refused 145 does not stop the run.
        conditions->m_stopRunOnFailure = 0;
        // The base class may have added 145 because a condition changed. The search keeps it from
        // being sent twice.
        if (table && std::find(list.begin(), list.end(), conditions) == list.end())
            list.push_back(conditions);
    }
    if (!table)
    {
        back();
        return TRUE;
    }
    // Taken once, so that the stamp and the device's date agree even if midnight passes while the
    // list is being built.
    const QDateTime now = QDateTime::currentDateTime();
    // Must run before back(), because it reads flow, current and SKT from the cells while they are
    // in the device's order.
    CHartCommand* stamp = AppendTableAndStamp(list, now, points);
    if (changedOnly)
    {
        // 167 resets the extended status right before 143 ends the configuration; the box
        // shows what the next read of 142 reports.
        CHartCommand* reset = FindCommand(kLinearizationResetStatus, FALSE);
        if (reset)
            list.push_back(reset);
        // The higher priority is sent first, so one more than the close puts 167 directly before
        // 143. In the other branch below the order is the opposite.
        if (CHartCommand* close = AppendTableClose(list); close && reset)
            reset->executionpriority = close->executionpriority + 1;
        back();
        return TRUE;
    }
    // 167 goes along only at an access level of exactly 2; at any other level the table is closed
    // without it.
    const bool resetStatus = GetTqsData() && GetTqsData()->m_AccessLevel == 2;
    // The device's date follows every write of a table.
    bool dated = false;
    // If 18 is already in the list for a changed tag, it just gets the date. Only otherwise is it
    // added below, so the device never gets two of them from here.
    for (CHartCommand* command : list)
        if (command && command->number == kLinearizationTagWrite)
        {
            command->SetValueText(QStringLiteral("Date"), now.toString(QStringLiteral("dd.MM.yyyy")), TRUE);
            dated = true;
        }
    if (!dated)
        if (CHartCommand* tag = FindCommand(kLinearizationTagWrite, FALSE))
        {
            // 18 rewrites tag and descriptor too: without the device's own (an answered 13) the
            // date stays as it is rather than the tag being erased.
            CHartCommand* read = FindCommand(kLinearizationTag, TRUE);
            if (read && WasRead(kLinearizationTag))
            {
                QString text;
                read->GetValueText(QStringLiteral("Tag"), text);
                tag->SetValueText(QStringLiteral("Tag"), text, TRUE);
                read->GetValueText(QStringLiteral("Descriptor"), text);
                tag->SetValueText(QStringLiteral("Descriptor"), text, TRUE);
                tag->SetValueText(QStringLiteral("Date"), now.toString(QStringLiteral("dd.MM.yyyy")), TRUE);
                list.push_back(tag);
            }
            else
                m_logger.Warn("command %d left out of the table write: tag and descriptor not read (command %d)",
                              kLinearizationTagWrite, kLinearizationTag);
        }
    CHartCommand* reset = resetStatus ? FindCommand(kLinearizationResetStatus, FALSE) : nullptr;
    if (reset)
        list.push_back(reset);
    if (CHartCommand* close = AppendTableClose(list))
    {
        // Counted down from the close, so that both follow it. With a close at 10, the reset gets
        // 9 and the stamp 8; without a reset the stamp gets 9. The stamp thus comes last, when the
        // table it vouches for has been accepted.
        if (reset)
            reset->executionpriority = close->executionpriority - 1;
        if (stamp)
            stamp->executionpriority = close->executionpriority - (reset ? 2 : 1);
    }
    back();
    // The base class may have added 182 for a changed view direction. A device without the I/O
    // module has no display to take it, so it is removed again.
    if (!HasIoModule())
        if (auto it = std::find_if(list.begin(), list.end(),
                                   [](const CHartCommand* c) { return c && c->number == kLinearizationDisplayWrite; });
            it != list.end())
            list.erase(it);
    for (CHartCommand* command : list)
        if (command && command->number == kLinearizationPseudoCommand)
            command->SetInt8(QStringLiteral("Transaction Number"), 21);
    // The close in the list ends the configuration, so the next table write needs a new start. The
    // next read of 142 sets the box from the device again.
    m_start->setChecked(false);
    return TRUE;
}

// Needs the cells in the device's order. Fills one 147 and one 169 for each row that has the
// values and then adds the stamp, which it returns so that the caller can place it behind the
// close. The result is null if the write list has no such stamp command.
CHartCommand* CPageLinearization::AppendTableAndStamp(std::vector<CHartCommand*>& list, const QDateTime& now,
                                                      int points)
{
    // The table, point by point: a row goes with flow and current (147), with flow and SKT (169).
    int g = 0;
    int h = 0;
    for (int i = 0; i < GetWriteCount(); ++i)
    {
        CHartCommand* command = GetWriteCommand(i);
        if (!command)
            continue;
        if (command->number == kLinearizationDataWrite && g < points)
        {
            const QString x = m_q[g]->GetGuiValue();
            const QString y = m_current[g]->GetGuiValue();
            command->SetValueText(QStringLiteral("Index"), QString::asprintf("%d", g), TRUE);
            if (!x.isEmpty() && !y.isEmpty() && CLinearizationTable::Number(x) >= 0 && CLinearizationTable::Number(y) >= 0)
            {
                command->SetValueText(QStringLiteral("x Value"), x, TRUE);
                command->SetValueText(QStringLiteral("y Value"), y, TRUE);
                // A point the device refused leaves the table incomplete: nothing after it (the
                // close, the status reset, the stamp) may claim a table.
                command->m_stopRunOnFailure = 1;
                list.push_back(command);
            }
            ++g;
        }
        else if (command->number == kLinearizationSktWrite && h < points)
        {
            const QString x = m_q[h]->GetGuiValue();
            const QString y = m_skt[h]->GetGuiValue();
            command->SetValueText(QStringLiteral("Index"), QString::asprintf("%d", h), TRUE);
            // Only the flow must not be negative here. The SKT may be, as the graph's axis from
            // -20 shows, so it is tested just for being filled in.
            if (!x.isEmpty() && !y.isEmpty() && CLinearizationTable::Number(x) >= 0)
            {
                command->SetValueText(QStringLiteral("x Value"), x, TRUE);
                command->SetValueText(QStringLiteral("y Value"), y, TRUE);
                command->m_stopRunOnFailure = 1;
                list.push_back(command);
            }
            ++h;
        }
    }
    // The calibration stamp: the manufacturer's from the family's level on, else the user's.
    QString calibrator = QStringLiteral("unknown");
    // Without a document the access level is unknown, so the stamp is the user's and its
    // calibrator reads "unknown".
    bool factory = false;
    if (const CTqsData* document = GetTqsData())
    {
        calibrator = document->m_UserName;
        factory = document->HasAccessLevel(m_profile.factoryStampLevel);
    }
    CHartCommand* stamp = FindCommand(factory ? kLinearizationFactoryStampWrite : kLinearizationUserStampWrite, FALSE);
    if (stamp)
    {
        stamp->SetValueText(QStringLiteral("Date"), now.toString(QStringLiteral("dd.MM.yyyy")), TRUE);
        // Only the full hour in the 24-hour form is stored: 14:35 gives "14" and 7:05 gives "07".
        stamp->SetValueText(QStringLiteral("Hour"), now.toString(QStringLiteral("HH")), TRUE);
        stamp->SetValueText(QStringLiteral("Calibrator ID"), calibrator, TRUE);
        list.push_back(stamp);
    }
    return stamp;
}

// Appends 143 with the table marked valid and the configuration ended, the reverse of what
// StartWithReset sends. The callers derive the priorities of reset and stamp from the command
// returned. Null means the write list has no 143, and then they leave those priorities alone.
CHartCommand* CPageLinearization::AppendTableClose(std::vector<CHartCommand*>& list)
{
    CHartCommand* close = FindCommand(kLinearizationTableStatusWrite, FALSE);
    if (!close)
        return nullptr;
    close->SetValueText(QStringLiteral("Table Status"), QStringLiteral("1"), TRUE);
    close->SetValueText(QStringLiteral("Configuration Status"), QStringLiteral("0"), TRUE);
    // A close the device refuses ends the run, so that the reset or the stamp placed behind it
    // cannot follow a table that is still open.
    close->m_stopRunOnFailure = 1;
    close->m_checkAfterSuccess = 1;
    list.push_back(close);
    return close;
}

// ---- operator actions ----

void CPageLinearization::OnBnClickedStart()
{
    // The click has already ticked the box. It is cleared again at once, because it stands for an
    // open configuration in the device and may be ticked only when the opening has succeeded.
    m_start->setChecked(false);
    if (m_profile.start == LinearizationStart::ResetThenOpen)
    {
        StartWithReset();
        return;
    }
    if (!m_module)
    {
        const HartTextIds& ids = GetHartTextIds();
        XMessageBox(this, HartText(ids.noDriver), HartText(ids.error), MB_OK | MB_ICONERROR);
        return;
    }
    m_module->StartLinearization(TRUE);
}

// Sends 167 and then 143 with table status 0 and configuration status 1. Each way out before the
// end leaves the box clear, so it is ticked only after both commands have gone through.
void CPageLinearization::StartWithReset()
{
    CHartButtonRun run(this);
    if (!run.Ready())
        return;
    // Both definitions first: nothing goes into the module's list unless both can be sent.
    CHartCommand reset, open;
    if (!run.Load(kLinearizationResetStatus, reset) || !run.Load(kLinearizationTableStatusWrite, open))
        return;
    // Far above any usual priority, so the reset is sent before the opening, whatever priority the
    // definition of 143 carries.
    reset.executionpriority = 999999;
    open.SetValueText(QStringLiteral("Table Status"), QStringLiteral("0"), TRUE);
    open.SetValueText(QStringLiteral("Configuration Status"), QStringLiteral("1"), TRUE);
    open.m_stopRunOnFailure = 1;
    open.m_checkAfterSuccess = 0;
    // What the device holds before the opening, for its closing (a cancelled read opens nothing).
    if (!m_module->NoteTableOpening())
        return;
    if (CHartButtonCommand::Run(m_module, {&reset, &open}) != 0)
    {
        // Either command may be the one that failed, so the error texts of both are shown, one on
        // each line.
        CHartButtonCommand::ShowError(reset.GetErrorText() + QLatin1Char('\n') + open.GetErrorText(), this);
        return;
    }
    m_start->setChecked(true);
}

// Reads command 3 once and returns its current. A failed run returns 0, which could also be a
// reading, so only ok tells the two apart; the caller may pass null if it does not care.
double CPageLinearization::MeasureCurrent(bool* ok)
{
    if (ok)
        *ok = false;
    CHartButtonRun run(this);
    CHartCommand command;
    if (!run.Ready() || !run.Load(kLinearizationCurrentRead, command) || !run.Run({&command}, command))
        return 0;
    QString text;
    command.GetValueText(QStringLiteral("PV Current"), text);
    if (ok)
        *ok = true;
    return CLinearizationTable::Number(text);
}

void CPageLinearization::OnBnClickedMeasure(int controlId)
{
    const int row = controlId - IDC_MEASURE_FIRST;
    if (row < 0 || row >= CLinearizationTable::RowCount)
        return;
    bool measured = false;
    double current = 0;
    // Averaging takes two clicks. The first only starts collecting; the second ends it and puts
    // the mean into the row of the second click, which need not be the row of the first.
    if (SelectedData(m_measureType) == MeasureAverage)
    {
        if (!m_averaging)
        {
            StartMeanValue();
            return;
        }
        int count = 0;
        current = ClearMeanValue(&count);
        // If the second click comes before any reading has arrived, the count is 0 and the mean of
        // 0 must not reach the cell.
        measured = count > 0;
    }
    else
        current = MeasureCurrent(&measured);
    // A failed measurement or an average without a reading leaves the cell as it was.
    if (!measured)
        return;
    // Rounded to two decimals and written with a decimal point: a reading of 12.3456 enters the
    // table as 12.35.
    m_current[row]->SetGuiValue(QString::asprintf("%.2f", current));
    UpdateGraph();
    CheckTable(false, false, true, m_cellChecks);
}

// From here on OnTimerDataAvailable adds the cyclic readings. An average already running is left
// alone, so its readings are not lost.
void CPageLinearization::StartMeanValue()
{
    if (m_averaging)
        return;
    m_meanCount = 0;
    m_meanSum = 0;
    m_meanValue = 0;
    m_averaging = true;
}

// Ends the average and returns the mean it had reached, with the number of readings in count if
// asked. The values are copied out before the reset. OnLeaveDialog calls it just to discard the
// average.
double CPageLinearization::ClearMeanValue(int* count)
{
    const double mean = m_meanValue;
    if (count)
        *count = m_meanCount;
    m_meanLabel->clear();
    m_meanCount = 0;
    m_meanSum = 0;
    m_meanValue = 0;
    m_averaging = false;
    return mean;
}

LRESULT CPageLinearization::OnTimerDataAvailable(WPARAM, LPARAM)
{
    CHartCommand reading;
    if (!m_averaging || !ReadTimerCommand(0, reading))
        return 0;
    QString text;
    // A reading without a current is skipped altogether. Counted as 0 it would pull the mean down.
    if (!reading.GetValueText(QStringLiteral("PV Current"), text) || text.isEmpty())
        return 0;
    m_meanCount += 1;
    m_meanSum += CLinearizationTable::Number(text);
    // Sum and count are kept instead of averaging the last mean with the new reading, so each
    // reading weighs the same: 4.00, 4.10 and 4.06 give 12.16 / 3 = 4.05.
    m_meanValue = m_meanSum / m_meanCount;
    // The translated text is the format, so it must hold an integer placeholder for the count
    // first and a floating-point one for the mean second.
    m_meanLabel->setText(QString::asprintf(HartText(m_textIds.meanValue).toUtf8().constData(), m_meanCount, m_meanValue));
    return 0;
}

// SKT and current are always cleared. The flows go only if the profile says so or if a level meter
// is edited from access level 2 on; otherwise they stay, ready for a new calibration. End value
// and conditions are not touched.
void CPageLinearization::OnBnClickedClearTable()
{
    const bool flowsToo = m_profile.clearClearsFlows ||
                          (m_profile.levelMeterRows && m_module && m_module->IsLevelMeter() == 1 && HasAccess(2));
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        m_skt[row]->SetGuiValue(QString());
        m_current[row]->SetGuiValue(QString());
        if (flowsToo)
            m_q[row]->SetGuiValue(QString());
    }
    UpdateGraph();
}

// Changes a single bit, but 155 writes the whole unique identifier. So 190 is read afresh, its
// fields are copied into the write, and only then is the bit replaced. Any field left out of the
// copying would go to the device with the definition's content.
void CPageLinearization::OnBnClickedMagneticField()
{
    CHartButtonRun run(this);
    if (!run.Ready())
        return;
    CHartCommand protection, identity, unique, write;
    // All definitions are loaded before anything is sent, so a missing one ends the action with
    // the device unchanged. 166 is loaded just to find out whether it exists;
    // AddProtectionCommands puts the actual protection commands into the list.
    if (!run.Load(kLinearizationProtection, protection) ||
        (m_profile.readsIdentity && !run.Load(kLinearizationIdentity, identity)) ||
        !run.Load(kLinearizationUniqueRead, unique) || !run.Load(kLinearizationUniqueWrite, write))
        return;
    // The write goes between an unlock to class 2 and the restore of the user's class, which the
    // run sends whatever stops it.
    std::vector<CHartCommand*> list{&write};
    if (!m_module->AddProtectionCommands(kLinearizationUnlockLevel, kLinearizationUniqueWrite, list))
    {
        // The protection command is there, its codes are not: say which file and why.
        m_module->ReportProtectionCodes(this);
        return;
    }
    if (m_profile.readsIdentity)
    {
        if (!run.Run({&identity, &unique}, unique))
            return;
        // The device's identity as it stands, as the device gave it (a coefficient's text would
        // round it).
        for (const char* name : {"Expanded Device Type", "Electronic Module Serial", "Flag",
                                 "Temperature Compensation Coefficient Alpha"})
            write.CopyFieldValue(unique, QLatin1String(name), TRUE);
        write.CopyFieldValue(identity, QStringLiteral("Manufacturer Identification Code"), TRUE);
    }
    else
    {
        // The device's identity as it stands: every field of 190 that 155 has, by name.
        if (!run.Run({&unique}, unique))
            return;
        const std::vector<HartCommandField> fields = unique.GetFields();
        for (const HartCommandField& field : fields)
            write.CopyFieldValue(unique, field.name, TRUE);
    }
    // The click has already switched the buttons, so they show the wanted state: normal writes "0"
    // and inverse writes "1".
    const QString bit = m_fieldNormal->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    write.SetValueText(QStringLiteral("Flag.Bit1"), bit, TRUE);
    // The factory page's later write of 155 keeps the orientation. Its read copy takes the bit only
    // where it holds the device's answer: the rest of the copy is no answer of this device.
    if (CHartPage* factory = m_module->GetRolePage(HartPageRole::Factory))
        if (CHartCommand* read = factory->FindCommand(kLinearizationUniqueRead, TRUE);
            read && factory->WasRead(kLinearizationUniqueRead))
            read->SetValueText(QStringLiteral("Flag.Bit1"), bit, FALSE);
    // ShowMagneticField takes the bit from this copy whenever it refreshes the buttons, so the
    // copy has to follow the operator's choice.
    if (CHartCommand* read = FindCommand(kLinearizationUniqueRead, TRUE))
        read->SetValueText(QStringLiteral("Flag.Bit1"), bit, FALSE);
    run.Run(list, write);
}

// Below access level 1 the choice is limited to the kind of device: a level meter is offered only
// type 3, any other device all the types except 3. From level 1 on the list is complete. The list
// depends on rights and device, so it is rebuilt at each filling and read, and the value shown is
// put back afterwards.
void CPageLinearization::FillFlowTypeCombo()
{
    const QString shown = m_flowType->GetGuiValue();
    CTransmitterApp* app = GetTransmitterApp();
    if (!app)
        return;
    CHartDataTable types;
    types.LoadFromResource(app->GetResources(), TableFlowType, app->GetLanguage(), FALSE);
    if (!HasAccess(1))
    {
        const bool level = m_module && m_module->IsLevelMeter() == 1;
        CHartDataTable allowed;
        for (int i = 0; i < types.GetCount(); ++i)
        {
            const HartDataEntry& entry = types.GetAt(i);
            if (level ? entry.idx == 3 : entry.idx != 3)
                allowed.AddEntry(entry);
        }
        allowed.FillComboBox(m_flowType);
    }
    else
        types.FillComboBox(m_flowType);
    if (!shown.isEmpty())
        m_flowType->SetGuiValue(shown);
}

// Rebuilds the unit list for one flow type and reference and then sets the unit shown before. A
// flow type of 0 or less, or an unknown one, leaves the list empty. The caller has to check
// whether the earlier unit exists in the new list, as OnCbnSelendokFlowType does.
void CPageLinearization::LoadFlowUnits(int flowType, int reference)
{
    const QString shown = m_endUnit->GetGuiValue();
    m_endUnit->ResetContent();
    if (flowType <= 0)
        return;
    QString condition = QStringLiteral("([$TABLE].[$IDX_FIELD]>=0)");
    switch (flowType)
    {
    case 1:
        // Reference 0 asks for units with IsNormVolume true; any other value, also the -1 of an
        // empty selection, asks for those with false.
        condition += QStringLiteral(" AND ([$TABLE].[FlowType]=\"V\") AND ([$TABLE].[IsNormVolume]=") +
                     (reference == 0 ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")");
        break;
    case 2: condition += QStringLiteral(" AND ([$TABLE].[FlowType]=\"M\")"); break;
    case 3:
        condition += QStringLiteral(" AND ([$TABLE].[FlowType]=\"\" OR [$TABLE].[FlowType] IS NULL)"
                                    " AND ([$TABLE].[Aggregate]=\"\" OR [$TABLE].[Aggregate] IS NULL)"
                                    " AND ([$TABLE].[$IDX_FIELD]<>253)");
        break;
    default: return;
    }
    if (m_module && m_module->m_substanceDb)
    {
        CHartDataTable units;
        units.LoadFromDatabase(m_module->m_substanceDb->GetSession(), m_module->m_substanceDb,
                               QStringLiteral("Key_MDB_Factor_UFlowRate"), QStringLiteral("ID"), DatabaseColumn(),
                               QStringLiteral("Dimension"), condition, FALSE);
        CHartDataTable kept;
        for (int i = 0; i < units.GetCount(); ++i)
        {
            const HartDataEntry& entry = units.GetAt(i);
            const bool standard = std::find(m_standardVolumeUnits.begin(), m_standardVolumeUnits.end(), entry.idx) !=
                                  m_standardVolumeUnits.end();
            // A second filter beside the database condition, for type 1 only: a unit in
            // m_standardVolumeUnits stays for reference 0 and is dropped for any other, and a unit
            // outside that list the reverse. Types 2 and 3 keep all their entries.
            if (flowType != 1 || standard == (reference == 0))
                kept.AddEntry(entry);
        }
        kept.FillComboBox(m_endUnit);
    }
    m_endUnit->SetGuiValue(shown);
}

// One list for every flow type, so neither type nor reference is part of the condition. Without a
// module or database the combo stays empty.
void CPageLinearization::LoadAllFlowUnits()
{
    m_endUnit->ResetContent();
    if (!m_module || !m_module->m_substanceDb)
        return;
    CHartDataTable units;
    units.LoadFromDatabase(m_module->m_substanceDb->GetSession(), m_module->m_substanceDb,
                           QStringLiteral("Key_MDB_Factor_UFlowRate"), QStringLiteral("ID"), ModelName(),
                           QStringLiteral("Dimension"), QStringLiteral("[$TABLE].[$IDX_FIELD]>=0"), FALSE);
    units.FillComboBox(m_endUnit);
}

void CPageLinearization::OnCbnSelendokFlowType()
{
    if (!m_flowType->HasSelection())
        return;
    const int flowType = SelectedData(m_flowType);
    const int reference = SelectedData(m_flowReference);
    // Has to come first: EnableTableRows and ShowReferenceControls below ask the module whether it
    // is a level meter and would otherwise still go by the old type.
    if (m_module)
        m_module->SetLevelMeter(flowType == 3 ? 1 : 0);
    // Set before the list is rebuilt, because LoadFlowUnits takes over the value shown at its
    // start and sets it again in the new list.
    m_endUnit->SetGuiValue(QString::number(FlowTypeChangeUnit));
    EnableTableRows();
    ShowReferenceControls();
    if (m_profile.unitsByFlowType)
        LoadFlowUnits(flowType, reference);
    // Unit 49 only where the new list holds it: otherwise no unit is chosen, rather than a code
    // nobody chose that the next write would send.
    if (!m_endUnit->HasSelection())
        m_endUnit->SetGuiValue(QString());
    NotifyFlowTypeChanged(flowType, reference);
}

// Tells the other pages that depend on the flow type. Each one first adapts its controls and then
// stores its values, so the document does not keep entries from the old type. A family without
// such a page, or with one of another class, is skipped by the null result of the cast.
void CPageLinearization::NotifyFlowTypeChanged(int flowType, int reference)
{
    if (!m_module)
        return;
    if (auto* device = dynamic_cast<CPageDevice*>(m_module->GetRolePage(HartPageRole::Device)))
    {
        device->UpdateControls(1);
        device->getData();
    }
    if (auto* output = dynamic_cast<CPageOutputValues*>(m_module->GetRolePage(HartPageRole::OutputValues)))
    {
        output->UpdateLowFlowCutoffControls();
        if (m_profile.unitsByFlowType)
            output->FillUnitCombos(flowType, reference, TRUE);
        output->getData();
    }
    if (auto* process = dynamic_cast<CPageProcessConditions*>(m_module->GetRolePage(HartPageRole::ProcessConditions)))
    {
        process->UpdateReferenceControls();
        process->getData();
    }
}

void CPageLinearization::OnCbnSelendokFlowReference()
{
    // The norm reference has a meaning only for flow reference 0, so its visibility is settled
    // first. The flow type's handler then rebuilds the units and informs the other pages, just as
    // after a change of type.
    OnFlowReferenceChanged();
    // The units of the new reference.
    if (m_profile.unitsByFlowType)
        OnCbnSelendokFlowType();
}

void CPageLinearization::OnCbnSelendokFlowUnit()
{
    if (!m_module)
        return;
    if (auto* output = dynamic_cast<CPageOutputValues*>(m_module->GetRolePage(HartPageRole::OutputValues)))
        output->SelectDefaultUnits(SelectedData(m_endUnit), SelectedData(m_flowType), SelectedData(m_flowReference),
                                   FALSE);
}

void CPageLinearization::OnFlowReferenceChanged() { ShowNormReference(m_flowReference->GetGuiValue() == QLatin1String("0")); }

void CPageLinearization::ShowNormReference(bool show)
{
    ShowControls({IDC_NORM_REFERENCE, IDC_NORM_REFERENCE_LABEL}, show && m_profile.normReference);
}

void CPageLinearization::ShowReferenceControls()
{
    // A level meter has no use for the reference conditions, so they are hidden for it. Without a
    // module the device counts as none and they are shown.
    const bool show = !(m_module && m_module->IsLevelMeter() == 1);
    ShowControls({IDC_PRESSURE_REFERENCE, IDC_DENSITY_REFERENCE, IDC_FLOW_REFERENCE, IDC_AGGREGATE,
                  IDC_AGGREGATE_REFERENCE, IDC_NORM_REFERENCE, IDC_PRESSURE_REFERENCE_LABEL,
                  IDC_DENSITY_REFERENCE_LABEL, IDC_FLOW_REFERENCE_LABEL, IDC_AGGREGATE_LABEL,
                  IDC_AGGREGATE_REFERENCE_LABEL, IDC_NORM_REFERENCE_LABEL},
                 show);
    if (!m_profile.normReference)
        ShowControls({IDC_NORM_REFERENCE, IDC_NORM_REFERENCE_LABEL}, false);
}

void CPageLinearization::UpdateControlState(int accessLevel)
{
    CHartPage::UpdateControlState(accessLevel);
    // The flows of the table can be edited only from access level 2 on. EnableTableRows applies
    // the finer rules for each row on top of this.
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        m_q[row]->SetEditable(accessLevel > 1 ? TRUE : FALSE);
    // The display's settings need the I/O module where the family reports it; a family that does
    // not (HART 5) always has its view direction unless the page reads the module itself; a family
    // without the display settings has none.
    const bool io = m_profile.displaySettings &&
                    (HasIoModule() || (!m_profile.readsIoModule && m_module && !m_module->GetProfile().readsIoModule));
    ShowControls({IDC_VIEW_DIRECTION, IDC_VIEW_DIRECTION_LABEL}, io);
    ShowControls({IDC_LANGUAGE, IDC_DISPLAY_MODE, IDC_LANGUAGE_LABEL, IDC_DISPLAY_MODE_LABEL},
                 io && HasCommand(kLinearizationDisplayModeRead));
    const CTqsData* document = GetTqsData();
    // The buttons write to the device at once, so they need more than visibility: a family with
    // display settings, access level 1 and a document that is not write-protected.
    const bool field = m_profile.displaySettings && HasAccess(1) && !(document && document->m_Commission.WriteProtected);
    m_fieldNormal->setEnabled(field);
    m_fieldInverse->setEnabled(field);
}

// Settles for each cell whether it can be edited. The rules are in m_table.EditableCells; here
// only the inputs are gathered: the right to edit flows and whether a level meter at access level
// 2 opens all the rows. Both can change with the document or the flow type, so setData,
// UpdateAfterRead and the flow type's handler call it again.
void CPageLinearization::EnableTableRows()
{
    const bool allRows = m_profile.levelMeterRows && m_module && m_module->IsLevelMeter() == 1 && HasAccess(2);
    const bool flowAccess = HasAccess(m_table.FlowAccessLevel());
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
    {
        const CLinearizationTable::RowAccess access = m_table.EditableCells(row, flowAccess, allRows);
        m_q[row]->setEnabled(access.q);
        m_q[row]->setReadOnly(!access.q);
        m_skt[row]->setEnabled(access.skt);
        m_skt[row]->setReadOnly(!access.skt);
        m_current[row]->setEnabled(access.current);
        m_current[row]->setReadOnly(!access.current);
        m_measure[row]->setEnabled(access.measure);
    }
}
