// Dialog 7 "Geräteserie erstellen / ändern": how many devices the document's series holds (1 to
// 200). Devices are added or removed at the end of the series; removing asks first.
#pragma once

#include "ScrollableDialog.h"

class CTqsData;
class QSpinBox;

class CEditDeviceSeriesDlg : public CScrollableDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 7;
    static constexpr int IDC_NEW_COUNT = 392;
    static constexpr int IDC_SPIN = 393;
    static constexpr int IDC_CURRENT_COUNT = 399;
    static constexpr int kMinDevices = 1;
    static constexpr int kMaxDevices = 200;

    // The series of the document (none: the program's document).
    explicit CEditDeviceSeriesDlg(QWidget* parent = nullptr, CTqsData* document = nullptr);
    ~CEditDeviceSeriesDlg() override;

    void OnOK();

    int m_nCurrentDevices = 0;
    int m_nNewDevices = 0;

protected:
    bool OnInitDialog() override;

private:
    CTqsData* Document() const;
    CTqsData* m_pDocument;
};
