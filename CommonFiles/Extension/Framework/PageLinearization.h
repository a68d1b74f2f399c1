// The linearisation page of a HART transmitter plug-in: the table of twelve points and the rest
// point (SKT, Q(soll), I(cal.), the derived I(soll) and a measure button per row), the linearisation
// conditions (end value and unit, flow type and reference, the references and aggregate states),
// the display settings, the magnetic-field orientation, the stamps of the last manufacturer and
// user calibration, and the graph of current over flow and over SKT.
//
// The table logic lives in CLinearizationTable; the page moves the table through its layouts
// around reads, writes and the document exchange, measures currents now or averaged over the
// cyclic readings, and writes a new table only while the device's table is under configuration
// (the start box). A family configures it through its page descriptor and module profile; a
// flow-type change reaches the device, output-values and process-conditions pages.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"
#include "LinearizationTable.h"

#include <QString>

#include <map>

#include <vector>

class CLineGraph;
class QDateTime;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Texts of the page in the plug-in's string table (TavorDX ids by default).
struct LinearizationTextIds
{
    int meanValue = 1032;        // "%d ... %.2f mA"
    int measureMean = 1033;
    int measureNormal = 1034;
    int notStarted = 1039;       // table changed while the configuration is not started
    int sktOrder = 1051;
    int qOrder = 1052;
    int currentOrder = 1053;
    int warning = 1054;
    int noRestPoint = 1055;
    int sktRange = 1058;         // "%.01f" and "%.01f"
    int noTableStatus = 1059;
    int started = 1061;          // leaving a started, unfinished linearisation
    int noPoints = 1082;         // a table to write without one point of flow and current
    int unmeasuredRows = 1089;   // "%s": rows with a flow but no calibrated current, in a table to write
    int currentBelowLoopRows = 1090;   // "%s": rows with a flow and a current below 4 mA
    int currentWithoutFlowRows = 1091; // "%s": rows with a current but no flow
};

// How the start box opens the device's table for configuration: through the module (143 alone),
// or by the page itself, 167 resetting the extended status first, then 143.
enum class LinearizationStart
{
    Module,
    ResetThenOpen,
};

// How a family's page ends the write of a table.
// - Standard: the device's date (18), the display (182), the extended-status reset (167, for
//   level 2) and the stamp follow 143; the box is cleared.
// - ChangedOnly: only a changed table or condition is written (as without startWritesTable); the
//   stamp, then 167 right before 143 end it; the box keeps what the device reports.
enum class LinearizationWrite
{
    Standard,
    ChangedOnly,
};

// What leaving the page needs of the rest point.
// - EveryColumn: each column with a point in rows 1 to 12 has its rest point.
// - FirstRowNeedsRestPoint: a first row with a flow or a current needs flow and current of the
//   rest point.
enum class LinearizationLeave
{
    EveryColumn,
    FirstRowNeedsRestPoint,
};

// What a family's page does differently from the TavorDX page (the defaults): its command lists
// and behaviour.
struct LinearizationPageProfile
{
    // Read list: these, thirteen times the table reads (flag 0, their "Index" the row), then these.
    std::vector<int> readsBefore{0, 13, 142, 144};
    std::vector<int> tableReads{146, 168};
    std::vector<int> readsAfter{183, 190, 200, 202, 204, 235};
    // Write list likewise.
    std::vector<int> writesBefore{18};
    std::vector<int> tableWrites{147, 169};
    std::vector<int> writesAfter{182, 201, 203, 145, 143, 167, 231};
    // The page reads command 0, and the magnetic-field write takes the manufacturer code from it
    // and the identity fields of 190 that 155 carries; without it (HART 5) the write reads 190
    // alone and copies every field of it into 155 by name.
    bool readsIdentity = true;
    // The page reads command 179 itself (after the table): its "Status" 1 shows the view direction
    // and lets a table write send it (182); else the module's I/O-module state decides.
    bool readsIoModule = false;
    // A ticked start box by itself makes a write send the conditions and the table; else only a
    // changed table or changed conditions do.
    bool startWritesTable = true;
    // The end-value units follow the flow type and reference (rebuilt on every change, a unit
    // change selecting the output page's units); else every unit of the transmitter, loaded once.
    bool unitsByFlowType = true;
    // The start box after a read: ticked for any table status but 1 with configuration status 1;
    // else only for an answered 142 with exactly what the start leaves (table 0, configuration 1).
    bool startBoxFromOpenTable = false;
    LinearizationStart start = LinearizationStart::Module;
    LinearizationWrite write = LinearizationWrite::Standard;
    // The access level from which the stamp is the manufacturer's (201) rather than the user's (203).
    int factoryStampLevel = 2;
    // The SKT column in the percent conversions (CLinearizationTable::SetSktInPercent). Without,
    // the device holds no SKT: a read leaves each point the SKT it had on screen.
    bool sktInPercent = true;
    // The magnetic-field radios follow command 190 after every conversion from percent.
    bool magneticField = true;
    // The display group (view direction, language, display mode, magnetic field).
    bool displaySettings = true;
    // The norm reference (bit 6 of the flags) beside the flow reference.
    bool normReference = true;
    QString pressureReferenceField = QStringLiteral("Flags.Bit2-3");
    // The condition's fields of flow type and end-value unit (144 and 145).
    QString flowTypeField = QStringLiteral("Unit System");
    QString unitField = QStringLiteral("Calibration Unit Code");
    // The access level from which a row's flow may be changed, and whether its SKT may be
    // (CLinearizationTable::EditableCells).
    int flowAccessLevel = 3;
    bool sktEditable = true;
    // Flow type and flow reference reach the device, output-values and process-conditions pages, a
    // level meter hides the references and the flow reference shows the norm reference. Without,
    // a choice changes nothing but its own list (set unitsByFlowType false as well).
    bool followsFlowType = true;
    // A level meter's rows are all open to a level-2 user, and clearing the table clears its flows.
    bool levelMeterRows = true;
    // The clear button empties the flows too (otherwise only a level meter's, as above).
    bool clearClearsFlows = false;
    // The start box shows the device's "Configuration Status" of 142 after every read; otherwise
    // the page judges both fields of 142 and reports a missing 142.
    bool startBoxFromConfigurationStatus = false;
    LinearizationLeave leave = LinearizationLeave::EveryColumn;

    // The families with the short command set (no identity, I/O module or display settings): the
    // table opened by a reset, written only when changed, the start box from the configuration
    // status, a first row that needs the rest point; the family gives its table commands.
    static LinearizationPageProfile ShortCommandSet();
};

class CPageLinearization : public CHartPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_END_VALUE = 1335,
        IDC_END_UNIT = 1339,
        IDC_FLOW_TYPE = 1188,
        IDC_FLOW_REFERENCE = 1186,
        IDC_NORM_REFERENCE = 1191,
        IDC_PRESSURE_REFERENCE = 1312,
        IDC_DENSITY_REFERENCE = 1146,
        IDC_AGGREGATE = 1287,
        IDC_AGGREGATE_REFERENCE = 1347,
        IDC_VIEW_DIRECTION = 1190,
        IDC_LANGUAGE = 1341,
        IDC_DISPLAY_MODE = 1193,
        IDC_MANUFACTURER_DATE = 1264,
        IDC_MANUFACTURER_HOUR = 1265,
        IDC_MANUFACTURER_CALIBRATOR = 1266,
        IDC_USER_DATE = 1428,
        IDC_USER_HOUR = 1429,
        IDC_USER_CALIBRATOR = 1430,
        IDC_USER_COUNT = 1434,
        IDC_SKT_FIRST = 1361,
        IDC_Q_FIRST = 1317,
        IDC_CURRENT_FIRST = 1213,
        IDC_ISOLL_FIRST = 1228,
        IDC_MEASURE_FIRST = 1271,
        IDC_ROW_LABEL_FIRST = 1242,
        IDC_START = 1375,
        IDC_FIELD_NORMAL = 1459,
        IDC_FIELD_INVERSE = 1460,
        IDC_MEASURE_TYPE = 1284,
        IDC_CLEAR_TABLE = 1444,
        IDC_MEAN_VALUE = 1270,
        IDC_GRAPH = 1194,
        // Labels.
        IDC_GRAPH_LABEL = 1195,
        IDC_SKT_LABEL = 1374,
        IDC_Q_LABEL = 1334,
        IDC_CURRENT_LABEL = 1226,
        IDC_ISOLL_LABEL = 1227,
        IDC_END_VALUE_LABEL = 1336,
        IDC_END_UNIT_LABEL = 1340,
        IDC_FLOW_TYPE_LABEL = 1189,
        IDC_FLOW_REFERENCE_LABEL = 1187,
        IDC_NORM_REFERENCE_LABEL = 1192,
        IDC_PRESSURE_REFERENCE_LABEL = 1313,
        IDC_DENSITY_REFERENCE_LABEL = 1147,
        IDC_AGGREGATE_LABEL = 1288,
        IDC_AGGREGATE_REFERENCE_LABEL = 1348,
        IDC_VIEW_DIRECTION_LABEL = 1457,
        IDC_LANGUAGE_LABEL = 1342,
        IDC_DISPLAY_MODE_LABEL = 1349,
        IDC_MANUFACTURER_LABEL = 1267,
        IDC_USER_LABEL = 1431,
        IDC_USER_COUNT_LABEL = 1433,
        IDC_MEASURE_TYPE_LABEL = 1285,
        IDC_FIELD_LABEL = 1461,
        IDC_CONDITIONS_GROUP = 1203,
        IDC_DISPLAY_GROUP = 1204,
        IDC_STAMP_GROUP = 1205,
    };

    // The unit the end value takes on every change of the flow type.
    static constexpr int FlowTypeChangeUnit = 49;
    // The measure types of the measure-type list.
    static constexpr int MeasureNormal = 1;
    static constexpr int MeasureAverage = 2;

    CPageLinearization(CHartDeviceModule* module, QWidget* parent,
                       const HartPageDescriptor& descriptor = StandardDescriptor(HartPageRole::Linearization),
                       const LinearizationPageProfile& profile = LinearizationPageProfile());
    ~CPageLinearization() override;

    void SetTextIds(const LinearizationTextIds& ids) { m_textIds = ids; }
    // The unit codes of standard volume flow (kept for reference 0, removed for the others).
    void SetStandardVolumeUnits(std::vector<int> codes) { m_standardVolumeUnits = std::move(codes); }

    int setData() override;
    int getData() override;
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;

    void UpdateControlState(int accessLevel) override;
    void UpdateAfterRead() override;
    // Rows after the last index of the device's table (read with its conditions) read as rows the
    // device does not use.
    void ForgetRowsAfterDeviceTable();
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;
    void ClearControlStatus() override;
    void ShowDeferredMessages() override;
    void LoadToGui(CTqsData* document) override;
    void SaveToData(CTqsData* document) override;

    CLinearizationTable& Table() { return m_table; }
    bool IsStarted() const;
    const LinearizationPageProfile& GetProfile() const { return m_profile; }
    // Whether the transmitter has an I/O module: the page's own read of 179 or the module's state.
    bool HasIoModule() const;

    // Table operations with the page's cells, I(soll) column and graph.
    void UpdateGraph();
    // The checks of the chosen columns; with report (and while the page is shown) one warning box.
    bool CheckTable(bool skt, bool q, bool current, bool report);

    // The buttons and lists as the operator uses them.
    void OnBnClickedStart();
    void OnBnClickedMeasure(int controlId);
    void OnBnClickedClearTable();
    void OnBnClickedMagneticField();
    void OnCbnSelendokFlowType();
    void OnCbnSelendokFlowReference();
    void OnCbnSelendokFlowUnit();
    void OnCbnSelendokMeasureType() { ClearMeanValue(); }
    // The cyclic reading: one more value of an average.
    LRESULT OnTimerDataAvailable(WPARAM wParam, LPARAM lParam);

    // The current of command 3 (0 after a failure, reported).
    double MeasureCurrent(bool* ok = nullptr);
    void StartMeanValue();
    // The mean so far; the averaging ends.
    double ClearMeanValue(int* count = nullptr);
    bool IsAveraging() const { return m_averaging; }
    int GetMeanCount() const { return m_meanCount; }
    double GetMeanValue() const { return m_meanValue; }

    void FillFlowTypeCombo();
    void LoadFlowUnits(int flowType, int flowReference);
    // Every flow-rate unit of the substance database with a code of the transmitter.
    void LoadAllFlowUnits();
    void EnableTableRows();
    void ShowReferenceControls();
    void OnFlowReferenceChanged();
    void ShowNormReference(bool show);

    CHartEdit* m_endValue = nullptr;
    CHartComboBox* m_endUnit = nullptr;
    CHartComboBox* m_flowType = nullptr;
    CHartComboBox* m_flowReference = nullptr;
    CHartComboBox* m_normReference = nullptr;
    CHartComboBox* m_pressureReference = nullptr;
    CHartComboBox* m_densityReference = nullptr;
    CHartComboBox* m_aggregate = nullptr;
    CHartComboBox* m_aggregateReference = nullptr;
    CHartComboBox* m_viewDirection = nullptr;
    CHartComboBox* m_language = nullptr;
    CHartComboBox* m_displayMode = nullptr;
    CHartEdit* m_manufacturerDate = nullptr;
    CHartEdit* m_manufacturerHour = nullptr;
    CHartEdit* m_manufacturerCalibrator = nullptr;
    CHartEdit* m_userDate = nullptr;
    CHartEdit* m_userHour = nullptr;
    CHartEdit* m_userCalibrator = nullptr;
    CHartEdit* m_userCount = nullptr;
    CHartEdit* m_skt[CLinearizationTable::RowCount] = {};
    CHartEdit* m_q[CLinearizationTable::RowCount] = {};
    CHartEdit* m_current[CLinearizationTable::RowCount] = {};
    QLineEdit* m_iSoll[CLinearizationTable::RowCount] = {};
    QPushButton* m_measure[CLinearizationTable::RowCount] = {};
    QCheckBox* m_start = nullptr;
    QRadioButton* m_fieldNormal = nullptr;
    QRadioButton* m_fieldInverse = nullptr;
    QComboBox* m_measureType = nullptr;
    QPushButton* m_clearTable = nullptr;
    QLabel* m_meanLabel = nullptr;
    CLineGraph* m_graph = nullptr;

protected:
    bool OnInitDialog() override;
    void FillComboBoxes() override;
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    // A loaded record stands for the device's values only once the device is read: until then a
    // page the operator left as the load filled it is no change, and a write leaves it out. True
    // when a document was loaded (or made new), the page's reads have not all been answered since,
    // and every control a write takes its value from shows what the load put there.
    bool UnchangedAndUnreadSinceLoad();
    // After a read of the page: whether the device answered all of it.
    void NoteReadSinceLoad();
    // What the last load put into the controls the writes take their values from.
    void KeepLoadedValues();

    std::map<CHartControl*, QString> m_loadedValues;
    bool m_loadPending = false;
    bool m_loadSeen = false;
    bool m_readSinceLoad = false;

    void BuildLayout();
    void ConnectControls();
    // The table's layouts with the page's I(soll) column and graph following.
    void ConvertTableFromPercent(bool fromDevice);
    // The table reversed between the screen's and the device's order; the number of its points.
    int ReverseTable(CLinearizationTable::Points points);
    // The screen as it was before a write's moves and conversions.
    void RestoreTable(const CLinearizationTable::Copy& copy);
    void UpdateTableValues();
    void UpdateTableCells();
    void ShowTableState();
    // The start box's own run: 167, then 143 opening the table (both definitions checked first).
    void StartWithReset();
    // 143 ending the configuration, checked by the module after it; null without it.
    CHartCommand* AppendTableClose(std::vector<CHartCommand*>& list);
    // The table commands of the rows, the stamp of the user's level; the stamp sent.
    // The points (the first rows of the device's order) and the calibration stamp.
    CHartCommand* AppendTableAndStamp(std::vector<CHartCommand*>& list, const QDateTime& now, int points);
    // The magnetic-field radios from the read command 190.
    void ShowMagneticField();
    // The start box from the read command 142.
    void ShowTableStatus();
    // Whether leaving is refused for a missing rest point.
    bool MissesRestPoint() const;
    void NotifyFlowTypeChanged(int flowType, int reference);
    // The selected item's data of a combo box (-1 without selection).
    static int SelectedData(const QComboBox* combo);
    int AccessLevel() const;
    bool HasAccess(int level) const;
    void Warn(int textId, int captionId, unsigned flags);

    CLinearizationTable m_table;
    LinearizationPageProfile m_profile;
    LinearizationTextIds m_textIds;
    // The page's own I/O-module flag (command 179 "Status" 1 at the last read).
    bool m_ioModule = false;
    std::vector<int> m_standardVolumeUnits{121, 122, 123, 175, 176, 178, 179, 180, 181,
                                           182, 183, 184, 185, 186, 187, 188, 189, 190};
    bool m_cellChecks = false;
    // The table check's report of a write started while the page was hidden.
    QString m_deferredReport;
    bool m_averaging = false;
    int m_meanCount = 0;
    double m_meanSum = 0;
    double m_meanValue = 0;
};
