// The results page (dialog 18) of the main window: runs the flow calculation of the document's
// current calculation through the main window's core connection and shows its results.
//
//   +---------------------------------------+---------------------------------------+
//   | Betriebsmessstoff      Skalenlänge ...| Referenzmessstoff                     |
//   | Ruppel, Alpha/M, q max, q min,        | Ruppel, Alpha/M, q max, q min         |
//   | Druckverlust                          |                                       |
//   | Umrechnung: <message line (HTML)>     | <message line (HTML)>                 |
//   | result grid: one row per division     | division series as thumbnails         |
//   |   value of the selected series        |   (the selected one framed in blue)   |
//   +---------------------------------------+---------------------------------------+
//   [x Manuelle Eingabe] [x 1:10 Teilung] [Berechnen] [Drucken] [Speichern]  overrides
//
// A run has two passes against the core: the operating pass computes, for every value of the
// selected division series, the operating flow, the float position (delta), alpha and the scale
// length, and reads the device values of the operating substance; the reference pass computes the
// reference flow at each delta, has the core correct the whole table for temperature in one call
// and reads the device values of the reference substance. Then the output current of each row
// follows from the transmitter's mA range and the calculation is stamped with the versions.
//
// Division series keys: -1 none, 0 the twelve manual values typed into the operating-flow
// column, 1 the 1:10 division (percent of the maximum flow), 2 and up the computed series.
#pragma once

#include "DialogPage.h"
#include "ScaleSelectionList.h"
#include "TraceLog.h"
#include "Variant.h"
#include "WinTypes.h"

#include <QStringList>

class CGridCtrl;
class CHoverButton;
class CMirentol32Dlg;
class CProgramSettings;
class CSubstanceDb;
class CTqsData;
class IMirentol32_CoreBase;
class QListWidget;
class Tqs32Db;
struct CalculationData;
struct CalculationResults;
struct PhysicalValue;

class CPageResults : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 18
    };
    enum ControlId
    {
        IDC_MANUAL_INPUT = 382,
        IDC_TEN_PERCENT = 301,
        IDC_CALCULATE = 433,
        IDC_PRINT = 414,
        IDC_SAVE = 442,
        IDC_OVERRIDE_RU_TABLE_MIN = 402,
        IDC_OVERRIDE_RU_MIN = 401,
        IDC_OVERRIDE_RU_MAX = 400,
        IDC_OVERRIDE_DELTA_LIMITS = 403,
        IDC_OVERRIDE_SCALE_LENGTH = 404,
        IDC_SERIES_LIST = 443,
        IDC_GRID = 380,
        IDC_RUPPEL = 441,
        IDC_REF_RUPPEL = 431,
        IDC_ALPHA_M = 438,
        IDC_REF_ALPHA_M = 424,
        IDC_QMAX = 439,
        IDC_REF_QMAX = 427,
        IDC_QMIN = 440,
        IDC_REF_QMIN = 429,
        IDC_PRESSURE_DROP = 445,
        IDC_MESSAGE = 465,
        IDC_REF_MESSAGE = 434,
        IDC_SCALE_LENGTH = 444
    };
    // The grid's columns; -1 for a column that is not shown.
    enum
    {
        COLUMN_COUNT = 9
    };
    // Colours of the message lines and of a row's note.
    static constexpr COLORREF kErrorColour = RGB(255, 0, 0);
    static constexpr COLORREF kWarningColour = RGB(170, 170, 0);
    static constexpr COLORREF kNoteColour = RGB(255, 20, 20);
    // The box shown when the core cannot convert its results into the user's units.
    static constexpr int IDS_CONVERT_FAILED = 4501;
    // The box shown when the reference flow cannot be switched to the other flow unit.
    static constexpr int IDS_UNIT_NOT_SWITCHED = 4572;

    // The page works on the program's document, databases and settings and on the main window's
    // core; tests may hand in others before the page is created.
    explicit CPageResults(QWidget* parent = nullptr);
    ~CPageResults() override;
    void SetDocument(CTqsData* data) { m_pData = data; }
    void SetSettings(const CProgramSettings* settings) { m_pSettings = settings; }
    void SetDatabases(Tqs32Db* programDb, CSubstanceDb* substanceDb)
    {
        m_pProgramDb = programDb;
        m_pSubstanceDb = substanceDb;
    }
    // The window whose core and calculation inputs serve (by default the page's parent).
    void SetMainWindow(CMirentol32Dlg* mainWindow) { m_pMainWindow = mainWindow; }

    // ---- Page protocol ---------------------------------------------------------------------------
    int setData() override;
    int getData() override;
    LRESULT OnEnterDialog(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnAfterDataLoaded(WPARAM wParam, LPARAM lParam) override;

    // ---- The calculation run ---------------------------------------------------------------------
    // 1 when every step succeeded, else 0.
    int RecalculateValues();
    int CheckCalculationInputs();
    int CalculateOperatingSide();
    int CalculateReferenceSide();
    // Fills the output current of every row of the results from the transmitter's mA range; 0 only
    // when the program database cannot be asked.
    int LoadElectricOutputRange(CalculationResults* results);
    // The key of the default division series of the device type.
    int ChooseDefaultSeries();

    // ---- Display ---------------------------------------------------------------------------------
    void ShowResults();
    void SetupResultColumns();
    void FormatResultCells();
    // fill: the grid from the selected series; else the grid's operating-flow column into the
    // manual series.
    void TransferSeriesValues(BOOL fill);
    void SelectSeries(int key);
    void SortManualSeries(int index);
    void ShowOverrideOptions(BOOL show);
    void ClearValueLabels();
    // Empties the per-row notes and the message lines of the last calculation.
    void ClearResultMessages();

    // ---- Handlers --------------------------------------------------------------------------------
    void OnCalculate();
    void OnManualInput();
    void OnTenPercentDivision();
    void OnPrint();
    void OnSave();
    // The item under a click of the series list (null: empty space).
    void OnSeriesListClick(int itemIndex);

    // ---- Message lines (simple HTML) -------------------------------------------------------------
    static QString FormatHtml(const QString& text, COLORREF colour);
    static QString FormatErrorHtml(const QString& text) { return FormatHtml(text, kErrorColour); }
    static QString FormatWarningHtml(const QString& text) { return FormatHtml(text, kWarningColour); }
    static QString HtmlSeparator();
    // The texts of the set warning bits (0x001 .. 0x200), in the error colour when a temperature or
    // pressure bit is among them; empty for 0.
    static QString FormatWarningCodeHtml(int warningCode, const QString& language);
    // A result value followed by its note, as the grid shows it: every leading blank, zero, point
    // and comma removed.
    static QString NoteCellText(const QString& value, const QString& note);

    // The state of the page.
    int m_nSelectedScaleType = 0;
    int m_bSelectingSeries = 0;
    int m_bOverrideRuMin = 0;
    int m_bOverrideRuMax = 0;
    int m_bOverrideRuTableMin = 0;
    int m_bOverrideDeltaLimits = 0;
    int m_bOverrideSmallScaleLength = 0;
    int m_bManualInput = 0;
    int m_bTenPercentDivision = 0;
    QStringList m_astrOperatingNotes;
    QStringList m_astrReferenceNotes;
    QString m_strOperatingMessage;
    QString m_strReferenceMessage;
    // Column indexes: operating flow, reference flow, output current, delta, scale length, the two
    // alphas, then the two access-level columns (operating flow corrected, reference flow
    // uncorrected).
    int m_aColumns[COLUMN_COUNT] = {0, 1, 2, 3, 4, 5, 6, -1, -1};

    CScaleSelectionList& SelectionList() { return m_selectionList; }
    CGridCtrl* Grid() const { return m_pGrid; }
    QListWidget* SeriesList() const;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DeclareMessageMap();
    // Controls <-> members (the check boxes): save 1 into the members, 0 into the controls.
    int UpdateData(int save);
    CalculationData* CurrentCalculation() const;
    IMirentol32_CoreBase* Core() const;
    CMirentol32Dlg* MainWindow() const;
    bool IsTenPercentScale() const;
    void EnableSeriesControls(bool list, bool manual, bool tenPercent);
    void SetMessageLine(int id, const QString& html);
    QString Language() const;
    // The reference maximum flow in the flow unit with that id: true when the unit was read and
    // both it and the unit before carry a conversion factor; otherwise the value stays as it was,
    // and the page logs and shows why.
    bool SwitchReferenceUnit(int unitId, PhysicalValue& value);
    // Message boxes of the page: the text, the kind (string 92 error, 290 warning).
    void PageMessage(const QString& text, int kindId);
    void PageMessage(int textId, int kindId);
    // A named result of the last core calculation; a failed read is logged, shown (box 104) and
    // gives the empty value.
    CVariant ReadResult(const char* name);
    double ReadDouble(const char* name);
    int ReadInt(const char* name);
    // ConvertToCustom; a failure is logged and shown, and the run goes on.
    void ConvertToCustom();
    // The core's temperature correction of its current results; false when it failed (logged and
    // shown).
    bool CorrectTemperature();
    // The override switches of the page into the document's security record.
    void StoreOverrides();

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;
    const CProgramSettings* m_pSettings = nullptr;
    Tqs32Db* m_pProgramDb = nullptr;
    CSubstanceDb* m_pSubstanceDb = nullptr;
    CMirentol32Dlg* m_pMainWindow = nullptr;
    CGridCtrl* m_pGrid = nullptr;
    CScaleSelectionList m_selectionList;
};
