// Dialog 307: the flow range of the new calculation. It shows the range the conversion computed,
// takes a new q max (proposing a tenth of it as q min) and q min, and accepts them only when the
// core takes both under the new substance and every device's scale and transmitter stay within
// their SKT limits. Its two check boxes switch the document's limit overrides at once: the switch
// stays also when the dialog or the conversion is cancelled.
#pragma once

#include "TraceLog.h"

#include <QDialog>
#include <QString>

class CCalculationConverter;

class CDlgAdjustFlowRange : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 307;
    static constexpr int IDC_OVERRIDE_RU_TABLE_MIN = 402;
    static constexpr int IDC_OVERRIDE_DELTA_LIMITS = 403;
    static constexpr int IDC_QMAX = 499;
    static constexpr int IDC_RANGE = 505;
    static constexpr int IDC_QMIN = 506;
    static constexpr int IDC_QMAX_UNIT = 507;
    static constexpr int IDC_QMIN_UNIT = 508;

    explicit CDlgAdjustFlowRange(QWidget* parent = nullptr);
    ~CDlgAdjustFlowRange() override;

    // The computed range in the new calculation's display unit and the running conversion.
    void SetRange(double qMax, double qMin, const QString& unitName, CCalculationConverter* converter);
    // IDOK or IDCANCEL.
    int DoModal();
    void OnInitDialog();
    void accept() override;

    // The range under the core: 1 when q max and q min both give a delta and back a flow without a
    // code; otherwise a box (the core's own for a failed call) and 0.
    int CheckFlowRange();
    // Every device's scale definition limits against the interpolated SKT of q max and q min: 1,
    // or one box listing each exceeded limit and 0.
    int CheckSktLimits();
    void UpdateCheckBoxes();

    double m_qMax = 0.0;
    double m_qMin = 0.0;
    QString m_strUnit;

private:
    void OnOverrideClicked(int id);
    void OnQMaxChanged(const QString& text);
    void ErrorBox(const QString& text);

    CTraceLogger m_logger;
    CCalculationConverter* m_pConverter = nullptr;
    bool m_bInitialised = false;
};
