// Dialog 312 "'Spezial' Texte bearbeiten": the free texts of the catalogue entries chosen as
// special (253, or 65533 for cone and float shape) in the document's device choice. Only the rows
// of special entries are writable; OK writes all seven names, so that every ordinary entry's name
// is empty, as the device page keeps it.
#pragma once

#include "ScrollableDialog.h"

struct DeviceData;

class CEditSpecialNamesDlg : public CScrollableDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 312;

    explicit CEditSpecialNamesDlg(QWidget* parent = nullptr);
    ~CEditSpecialNamesDlg() override;

    void OnOK();

    // The device choice edited; set by the caller before the dialog runs (none: nothing changes).
    DeviceData* m_pDeviceData = nullptr;

protected:
    bool OnInitDialog() override;
};
