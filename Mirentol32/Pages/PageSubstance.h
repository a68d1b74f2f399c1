// The substance page (dialog 26) of the main window: the operating substance of the current
// calculation ("Substance") or its reference substance ("Reference"), with the flow type, volume
// reference, flow unit and, for the operating substance, the flow range. The substance controls
// do the field work; the page decides which record is shown, when the document is written, what
// is read-only, and what a change of the aggregate state does to the rest of the document.
//
// The main window sets m_nRequestedSubstance (0 for "Substance", 1 for "Reference") before it
// activates the page; entering shows that record (setData), leaving writes back the record that
// was shown (getData), so a change of the request between two activations never writes the
// controls into the wrong record.
#pragma once

#include "DialogPage.h"
#include "SubstanceDlgHelper.h"
#include "TraceLog.h"

class CProgramSettings;
class CSubstanceDb;
class CTqsData;
class CUserUnitList;

class CPageSubstance : public CDialogPage, public CSubstanceDlgHelper
{
    Q_OBJECT

public:
    enum
    {
        IDD = 26
    };
    enum ControlId
    {
        IDC_LOOKUP_NAME = 447,
        IDC_LOOKUP_FORMULA = 446,
        IDC_CLEAR = 498,
        IDC_FLOW_GROUP = 455,
        IDC_QMAX_LABEL = 516,
        IDC_QMIN_LABEL = 495,
        IDC_QMAX_UNIT_LABEL = 456,
        IDC_QMIN_UNIT_LABEL = 457,
        IDC_FLOW_UNIT_LABEL = 517,
        // The group of the substance's properties, titled after the substance shown.
        IDC_SUBSTANCE_GROUP = 536
    };
    // The model whose units the calculation's I/O conversion is computed for.
    static constexpr const char* IoConversionModel = "TavorD";

    // The page works on the program's document, databases, user units and settings; tests may
    // hand in others before the page is created.
    explicit CPageSubstance(QWidget* parent = nullptr);
    ~CPageSubstance() override;
    void SetDocument(CTqsData* data) { m_pData = data; }
    void SetSettings(const CProgramSettings* settings) { m_pSettings = settings; }
    void SetDatabases(CSubstanceDb* substanceDb, CUserUnitList* userUnits);

    int setData() override;
    int getData() override;
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;

    // Handlers.
    void OnAggregateChanged();
    void OnUnitOrReferenceChanged();
    void OnValueEditLeft();
    void OnMaxFlowLeft();
    void OnCompressibilityLeft();
    void OnLookupByName();
    void OnLookupByFormula();
    void OnClearSubstance();

    // Which substance the next setData shows and which one the controls hold: 0 operating, 1 reference.
    int m_nShownSubstance = 0;
    int m_nRequestedSubstance = 0;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DeclareMessageMap();
    void Lookup(const QString& sortColumn, Control searchEdit);
    // The current calculation, or none.
    CalculationData* CurrentCalculation() const;
    bool ConvertUnitLabels() const;

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;
    const CProgramSettings* m_pSettings = nullptr;
};
