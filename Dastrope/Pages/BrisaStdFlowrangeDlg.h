// The standard flow ranges of the Brisa families for water and air: the user picks the material of
// the end fittings, the dialog asks the core for every matching device of the chosen families and
// lists its fixed range; "Weiter" puts the chosen range into the document, narrows the selection to
// that family and device and goes on to the results.
#pragma once

#include "DeviceResult.h"

#include <QDialog>
#include <QList>

class IMirentol32_CoreBase;
class QTreeWidget;

class CBrisaStdFlowrangeDlg : public QDialog
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDD_STANDARD_RANGES = 224,
        IDC_METAL_FITTINGS = 1097,
        IDC_PVDF_FITTINGS = 1098,
        IDC_RANGE_LIST = 1099
    };

    // core: the results page's core (none: no rows, a message).
    explicit CBrisaStdFlowrangeDlg(IMirentol32_CoreBase* core, QWidget* parent = nullptr);
    ~CBrisaStdFlowrangeDlg() override;

    // The mask of a model token for the fitting material chosen; empty for another token or none.
    QString GetVNumberMask(const QString& model) const;
    // Rebuilds the rows from the core.
    void FillRanges();
    // "Weiter".
    void OnOK();

    QTreeWidget* List() const { return m_list; }
    const QList<DeviceResult>& Records() const { return m_records; }

private:
    QString ProgramCaption(int kindId) const;
    bool SetInput(const char* name, class CVariant value, bool programCaption = false);

    IMirentol32_CoreBase* m_core;
    QTreeWidget* m_list = nullptr;
    QList<DeviceResult> m_records;
};

// The mask of a model token ("Brisa20", "Brisa21", "Brisa90") for metal (true) or PVDF fittings.
QString BrisaStandardMask(const QString& model, bool metalFittings);
