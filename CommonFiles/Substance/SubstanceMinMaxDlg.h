// The limits dialog "Messstoff Eigenschaften - Mittelwertbildung" (dialog 315): a minimum and a
// maximum for the density, viscosity, temperature and pressure of the current substance, each in a
// unit of the operator's choice; a quantity with both bounds takes their mean as its value, in the
// chosen unit. Opened by the substance controls (CSubstanceDlgHelper::ShowMinMaxDialog), which
// show the record again after OK; cancel leaves the record as it was.
#pragma once

#include "ScrollableDialog.h"
#include "TraceLog.h"

struct SubstanceData;
class CSubstanceDlgHelper;

class CSubstanceMinMaxDlg : public CScrollableDialog
{
    Q_OBJECT

public:
    enum
    {
        IDD = 315
    };
    // Control ids: minimum and maximum edits, unit and reference lists per row.
    enum ControlId
    {
        IDC_DENSITY_MIN = 530,
        IDC_DENSITY_MAX = 342,
        IDC_DENSITY_UNIT = 343,
        IDC_DENSITY_REFERENCE = 344,
        IDC_VISCOSITY_MIN = 531,
        IDC_VISCOSITY_MAX = 486,
        IDC_VISCOSITY_UNIT = 487,
        IDC_TEMPERATURE_MIN = 528,
        IDC_TEMPERATURE_MAX = 467,
        IDC_TEMPERATURE_UNIT = 468,
        IDC_PRESSURE_MIN = 529,
        IDC_PRESSURE_MAX = 410,
        IDC_PRESSURE_UNIT = 411,
        IDC_PRESSURE_REFERENCE = 412,
        IDC_PURPOSE = 555
    };

    explicit CSubstanceMinMaxDlg(QWidget* parent = nullptr);
    ~CSubstanceMinMaxDlg() override;

    // Set by the opener before the dialog runs: the record it edits and the substance controls
    // whose lists and states it follows. Without either the dialog ends at once with cancel.
    SubstanceData* m_pSubstance = nullptr;
    CSubstanceDlgHelper* m_pHelper = nullptr;

    int exec() override;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    CTraceLogger m_logger;
};
