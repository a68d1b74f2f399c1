// The substance page, the second workflow page of the selection program: the customer data, the
// operating fluid (state, name, formula, density, viscosity, temperature, pressure, compressibility
// factor, each with unit and reference) picked from the substance database or typed in, and the
// maximum flow. Leaving it writes all of it into calculation 0 of the document with water or air
// as reference, and refuses to go on to the results while data are missing or the conditions lie
// outside what the program serves.
#pragma once

#include "DastropePage.h"
#include "SubstanceDlgHelper.h"
#include "TraceLog.h"

#include <QString>

struct CalculationData;
struct FlowData;
struct SubstanceData;

// The document's customer text: customer, CR LF, reference and, with a tag number, CR LF, the tag
// label, a blank and the tag number.
QString JoinCustomerText(const QString& customer, const QString& reference, const QString& tagLabel,
                         const QString& tagNo);
// The customer and the reference of a customer text (the tag line is left out); both trimmed.
void SplitCustomerText(const QString& text, const QString& tagLabel, QString* customer, QString* reference);

// What keeps the fluid from going to the results: the data are incomplete (a temperature of 0 K, a
// pressure, density or viscosity of 0 or less), the flow is missing, the temperature lies outside
// 73 to 673 K or the pressure above 600 bar absolute.
struct SubstanceCheck
{
    bool incomplete = false;
    bool flowMissing = false;
    bool temperatureOutOfRange = false;
    bool pressureOutOfRange = false;
};
SubstanceCheck CheckSubstanceForResults(const SubstanceData& substance, const FlowData& flow);

class CPageSubstance : public CDastropePage
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDC_CUSTOMER = 1082,
        IDC_TAG_NO = 1083,
        IDC_REFERENCE = 1084,
        IDC_TAG_LABEL = 1087,
        IDC_AGGREGATE = 1011,
        IDC_NAME = 1012,
        IDC_SELECT_BY_NAME = 1025,
        IDC_FORMULA = 1013,
        IDC_SELECT_BY_FORMULA = 1026,
        IDC_DENSITY = 1018,
        IDC_DENSITY_UNIT = 1019,
        IDC_DENSITY_REFERENCE = 1023,
        IDC_VISCOSITY = 1064,
        IDC_VISCOSITY_UNIT = 1065,
        IDC_TEMPERATURE = 1014,
        IDC_TEMPERATURE_UNIT = 1015,
        IDC_PRESSURE = 1016,
        IDC_PRESSURE_UNIT = 1017,
        IDC_PRESSURE_REFERENCE = 1024,
        IDC_COMPRESSIBILITY = 1022,
        IDC_COMPRESSIBILITY_LABEL = 1041,
        IDC_DENSITY_DISPLAY = 1035,
        IDC_VISCOSITY_DISPLAY = 1067,
        IDC_TEMPERATURE_DISPLAY = 1033,
        IDC_PRESSURE_DISPLAY = 1034,
        IDC_COMPRESSIBILITY_DISPLAY = 1037,
        IDC_DENSITY_DISPLAY_STATE = 1056,
        IDC_FLOW_TYPE = 1027,
        IDC_FLOW_REFERENCE = 1028,
        IDC_FLOW_REFERENCE_LABEL = 1040,
        IDC_MAX_FLOW = 1029,
        IDC_FLOW_UNIT = 1030,
        IDC_MAX_FLOW_DISPLAY = 1038,
        IDC_MAX_FLOW_GROUP = 1066,
        IDC_MAX_FLOW_DISPLAY_UNIT = 1068,
        IDC_CLEAR = 1081,
        IDC_STANDARD_RANGES = 1096
    };
    // The operating range the program serves.
    static constexpr double kMinTemperatureK = 73.0;
    static constexpr double kMaxTemperatureK = 673.0;
    static constexpr double kMaxPressureBarAbs = 600.0;

    explicit CPageSubstance(QWidget* parent = nullptr);
    ~CPageSubstance() override;

    int OnLeavePage(int wParam) override;
    int OnEnterPage() override;
    bool PreTranslateKey(QKeyEvent* event, QWidget* focus) override;

    void OnAggregateChanged();
    void UpdateSubstanceValues();
    void OnSelectSubstance(const QString& column);
    void OnClearSubstance();
    void OnStandardRanges();
    void OnCompressibilityKillFocus();

    CSubstanceDlgHelper& Helper() { return m_helper; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CalculationData* Calculation() const;
    QString ControlText(int id) const;
    void SetControlText(int id, const QString& text);
    QString Caption(int kindId) const;

    CSubstanceDlgHelper m_helper;
    int m_nLastAggregate = -1;
    CTraceLogger m_logger;
};
