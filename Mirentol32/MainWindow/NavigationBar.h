// The navigation bar under the main window's tool bar (dialog 303): steps through the devices of
// the current order position (the device series of the calibration document), shows the identity
// of the current device and record, and, when the settings switch it on, steps to the previous or
// next order of the production database.
//
//   [<] [ 2 ] / [ 3 ] [>]      0815.002 (Rev. 3)    4711/0010    SN-1234      [<] [>]
//
// The device number can be typed: leaving the field selects that device (clamped into the series).
// The count button opens the device series dialog.
#pragma once

#include "DialogPage.h"
#include "TqsRecords.h"
#include "TraceLog.h"

class CMirentol32Dlg;
class CTqsProductionDb;
class QPushButton;

class CNavigationBar : public CDialogPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 303;
    // Controls.
    static constexpr int IDC_PREVIOUS_DEVICE = 413;
    static constexpr int IDC_DEVICE_NUMBER = 347;
    static constexpr int IDC_DEVICE_COUNT = 348;
    static constexpr int IDC_NEXT_DEVICE = 394;
    static constexpr int IDC_RECORD_TEXT = 496;
    static constexpr int IDC_PREVIOUS_RECORD = 414;
    static constexpr int IDC_NEXT_RECORD = 395;
    static constexpr int IDC_TOP_LINE = 497;
    static constexpr int IDC_BOTTOM_LINE = 499;

    // mainDlg: the main window the bar serves (null: the bar alone, as in its own tests).
    explicit CNavigationBar(CMirentol32Dlg* mainDlg = nullptr, QWidget* parent = nullptr);
    ~CNavigationBar() override;

    // Makes the device of that index the document's current device: 1 when it became current, 0
    // when the index lies outside the series (with one device and showMessages: a box saying how a
    // series is made), when a change already runs, or when the first device has no scale definition
    // while the scale page is shown (with showMessages: a box asking for one).
    int SelectDevice(int index, int showMessages);
    // Redraws the device numbers and the record identity from the document; 0.
    LRESULT OnUpdateDeviceDisplay(WPARAM wParam, LPARAM lParam);
    // Loads the previous (-1) or next (+1) order of the production database that the user may load;
    // 1 when one was loaded.
    int NavigateRecord(int direction);
    // The record buttons: shown when the setting "enabledatabasenavigation" is on, enabled with the
    // read right.
    void EnableRecordNavigation(int mayRead);

    void OnPreviousDevice();
    void OnNextDevice();
    void OnDeviceNumberKillFocus();
    void OnEditDeviceSeries();
    void OnPreviousRecord() { NavigateRecord(-1); }
    void OnNextRecord() { NavigateRecord(+1); }

    // From the key, the next order revision in the direction that may be loaded: one whose KOMN is
    // digits only and that no other user holds locked. 1 with the key replaced by it; 0 when there
    // is none (the key then stands at the last revision looked at).
    static int FindLoadableOrder(CTqsProductionDb& db, TqsOrderKey& key, int direction, const QString& userName);

protected:
    bool OnInitDialog() override;

private:
    void DeclareNavigationMessageMap();
    // Loads the order under its lock and refreshes the main window; 1 when loaded.
    int LoadRecord(const TqsOrderKey& key);
    // Runs the device series dialog; nonzero when the series changed.
    int RunDeviceSeriesDialog();

    CTraceLogger m_logger;
    CMirentol32Dlg* m_pMainDlg;
    // Set while a device change runs: a change asked for meanwhile (from a page's data exchange) is
    // ignored.
    int m_bSelectingDevice = 0;
    QPushButton* m_btnNextDevice = nullptr;
};
