// Dialog 306, the new operating substance of a conversion: the substance controls (aggregate state,
// name and formula with their searches, density, viscosity, temperature, pressure, compressibility,
// each with unit, reference and standardised value) and the flow type, volume reference and flow
// unit. The flow range is not edited here. The caller puts copies of the new calculation's records
// into m_currentSubstance and m_currentFlow, runs the dialog and on IDOK takes the records back.
#pragma once

#include "SubstanceDlgHelper.h"

#include <QDialog>

#include <functional>

class CDlgSubstanceConversion : public QDialog, public CSubstanceDlgHelper
{
    Q_OBJECT

public:
    static constexpr int IDD = 306;
    static constexpr int IDC_SEARCH_NAME = 447;
    static constexpr int IDC_SEARCH_FORMULA = 446;

    explicit CDlgSubstanceConversion(QWidget* parent = nullptr);
    ~CDlgSubstanceConversion() override;

    // IDOK ("&Weiter") or IDCANCEL.
    int DoModal();
    // Fills the lists and shows the records; done by DoModal, callable before for a look.
    void OnInitDialog();
    // The "?" searches: the substance selection sorted by name or by formula.
    void SearchSubstance(const QString& sortColumn, Control searchEdit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnAggregateChanged();
    void OnValueChanged();
    // Runs the change (false: nothing changed) and gives the flow record its range back.
    void KeepingRange(const std::function<bool()>& change);

    bool m_bInitialised = false;
};
