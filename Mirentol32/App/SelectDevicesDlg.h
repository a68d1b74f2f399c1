// The device selection dialog "Geräte auswählen" (dialog 313): which devices of the calibration
// document a print covers. Every device is listed by its commission number ("<PA>.<nnn>") with a
// check box, the current device ticked; the three-state box "alle" ticks all devices, none, or the
// current device alone. Resizable: the list grows with the window.
#pragma once

#include "ScrollableDialog.h"
#include "TraceLog.h"

#include <QList>

class CTqsData;
class QCheckBox;
class QTreeWidget;

class CSelectDevicesDlg : public CScrollableDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 313;
    enum ControlId
    {
        IDC_ALL = 498,
        IDC_DEVICES = 525
    };

    // The devices of the document (none: the program's document).
    explicit CSelectDevicesDlg(QWidget* parent = nullptr, CTqsData* document = nullptr);
    ~CSelectDevicesDlg() override;

    // Runs the dialog: 1 with the ticked devices' indices in list order after OK; otherwise 0 and
    // an empty list.
    int SelectDevices(QList<int>& devices);

    // Box 498 was clicked: its new state decides (ticked: all, clear: none, indeterminate: the
    // current device alone).
    void OnAllClicked();
    // OK: the ticked devices become the choice and the dialog ends.
    void OnOK();

    const QList<int>& SelectedDevices() const { return m_selectedDevices; }

protected:
    bool OnInitDialog() override;

private:
    CTqsData* Document() const;

    CTraceLogger m_logger;
    CTqsData* m_document;
    QList<int> m_selectedDevices;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_allCheck = nullptr;
};
