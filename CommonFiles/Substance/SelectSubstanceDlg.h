// The substance selection "Messstoff auswählen" (dialog 25; the selection program shows the same
// layout as its dialog 141): the media of the current language for the aggregate state, found by
// the prefix of their name or chemical formula, and their density, viscosity and compressibility
// factor at the entered temperature, pressure and concentration. The inputs are converted to °C and
// bar absolute, checked against the medium's limits ("Key_MDB_MinMaxValues") and the properties
// interpolated bilinearly from the medium's property table:
//   liquids: keys "gew_vol" (concentration, weight %) and "temp" (°C)
//   gases:   keys "temp" (°C) and "druck" (bar absolute)
//   values:  "dichte" (kg/m³), "viscos" (mPa.s), "kom_faktor"
// Each use constructs the dialog, calls Select once and reads the results.
#pragma once

#include "ScrollableDialog.h"
#include "TraceLog.h"

#include <QString>
#include <QStringList>

class CDynamicRecordSetOleDb;
class CSubstanceDb;
class CTqsData;
class QTreeWidget;

class CSelectSubstanceDlg : public CScrollableDialog
{
    Q_OBJECT

public:
    enum
    {
        IDD = 25
    };
    enum ControlId
    {
        IDC_MEDIA = 380,
        IDC_CONCENTRATION = 325,
        IDC_CONCENTRATION_LABEL = 326,
        IDC_CONCENTRATION_UNIT = 327,
        IDC_TEMPERATURE = 466,
        IDC_TEMPERATURE_UNIT = 468,
        IDC_PRESSURE = 409,
        IDC_PRESSURE_UNIT = 411,
        IDC_PRESSURE_REFERENCE = 412,
        IDC_DENSITY = 341,
        IDC_VISCOSITY = 485,
        IDC_COMPRESSIBILITY = 323,
        IDC_COMPRESSIBILITY_LABEL = 324,
        IDC_STATUS = 457,
        IDC_CALCULATE = 312
    };
    // Results of Select.
    enum
    {
        SELECT_CHOSEN = 1,
        SELECT_CANCELLED = 2
    };

    // dialogId: the template id under which the dialog is translated (25, or the selection
    // program's 141); the layout is the same.
    explicit CSelectSubstanceDlg(QWidget* parent = nullptr, int dialogId = IDD);
    ~CSelectSubstanceDlg() override;

    // The substance database the dialog reads (lent), and the document whose current calculation
    // gives the compressibility factor shown at the start (none: empty).
    void SetSubstanceDb(CSubstanceDb* db) { m_pSubstanceDb = db; }
    void SetDocument(const CTqsData* document) { m_pDocument = document; }

    // Runs the dialog: sort column "Medium" (search by name) or "Chem_Formel" (by formula), the
    // search text, the aggregate state (bit 1 liquid, bit 2 gas), temperature and its unit id,
    // pressure, its unit id and reference (1 gauge, 2 absolute, 3 below atmosphere), concentration
    // (weight %). SELECT_CANCELLED, or SELECT_CHOSEN with the results below; a concentration other
    // than 100 is appended to the chosen medium (" 80%").
    int Select(const QString& sortColumn, const QString& medium, int aggregate, double temperature, int temperatureUnit,
               double pressure, int pressureUnit, int pressureReference, double concentration);
    // The same without running the dialog: takes the arguments, so that Create shows them.
    void Prepare(const QString& sortColumn, const QString& medium, int aggregate, double temperature,
                 int temperatureUnit, double pressure, int pressureUnit, int pressureReference, double concentration);

    // The properties of the medium's table at the point (concentration in weight %, temperature in
    // °C, pressure in bar absolute); false when a grid corner is missing.
    bool InterpolateProperties(const QString& table, double concentration, double temperature, double pressure,
                               double* density, double* viscosity, double* compressibility);
    // The nearest key value of the table at or below (at or above) the value; 0 when there is none.
    double FindLowerKey(const QString& table, const QString& key, double value);
    double FindUpperKey(const QString& table, const QString& key, double value);
    // The row at the two key values; false when there is none.
    bool ReadPropertyRow(const QString& table, const QString& key1, double value1, const QString& key2, double value2,
                         double* density, double* viscosity, double* compressibility);
    // A numeric column of the current row (exact name); 0 for a null, another type or no column.
    static double GetColumnAsDouble(const CDynamicRecordSetOleDb& rs, const QString& column);

    // Takes the list row as the current medium and calculates.
    void SelectListItem(int row);
    // Checks and converts the inputs, checks the limits, interpolates and shows the result.
    void Calculate();

    QString GetStatusText() const;
    bool IsOkEnabled() const;
    QTreeWidget* GetMediaList() const;

    // Dialog values (inputs as entered, results as shown).
    double m_dConcentration = 0.0;
    double m_dPressure = 0.0;
    double m_dTemperature = 0.0;
    QString m_strDensity;         // kg/m³, five significant digits
    QString m_strViscosity;       // mPa.s
    QString m_strCompressibility;
    int m_nTemperatureUnit = 0;
    int m_nPressureUnit = 0;
    int m_nPressureReference = 0;
    int m_nAggregate = 0; // of the chosen medium: 1 liquid, 2 gas
    QString m_strMedium;        // the chosen medium
    QString m_strFormula;
    QString m_strCurrentMedium; // the search text, later the selected row
    QString m_strSortColumn;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void FillMedia();
    void SetStatus(const QString& text);
    // Controls <- values; with keepTyped the temperature and pressure edits keep their texts.
    void ShowValues(bool keepTyped);
    void EnableOk(bool enable);
    void ApplyAggregateLayout();
    // The property table as the database names it; empty when it does not exist.
    QString ExistingTable(const QString& name);
    void LogSqlError(int line, const CDynamicRecordSetOleDb& rs);

    CSubstanceDb* m_pSubstanceDb = nullptr;
    const CTqsData* m_pDocument = nullptr;
    // The interpolation grid: corners 1 to 4, rows 5 and 6 along key 1, row 7 the point; each key 1
    // value, key 2 value, density, viscosity, compressibility.
    double m_grid[7][5] = {};
    QStringList m_tables; // of the database, listed on first use
    bool m_bFilling = false;
    CTraceLogger m_logger;
};
