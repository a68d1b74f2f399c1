// The page on which the operator sets the HART serial port: port number, timing and preambles of
// the host's port object. Leaving it with changed values saves "Hart.cfg" beside the program and
// offers to restart the HART link at once ("INIT_HART_COMM" to the page's parent); taking the
// page's entries does neither.
#pragma once

#include "DialogPage.h"

#include <array>
#include <optional>

class CHartCommunication;
class QCheckBox;
class QComboBox;
class QLabel;
class CNumericEdit;

class CHartConfigDlg : public CDialogPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 28;
    static constexpr int IDC_PORT = 319;
    static constexpr int IDC_BAUD = 311;
    static constexpr int IDC_DATABITS = 335;
    static constexpr int IDC_STOPBITS = 459;
    static constexpr int IDC_PARITY = 405;
    static constexpr int IDC_TIMEOUT = 469;
    static constexpr int IDC_RTSDELAY = 437;
    static constexpr int IDC_GAPTIME = 366;
    static constexpr int IDC_PREAMBLES = 396;
    static constexpr int IDC_SHOWPREAMBLES = 450;
    // Who switches RTS while a request is sent: the port, or the program (read-only).
    static constexpr int IDC_RTSMODE = 472;
    // The host's texts of the question.
    static constexpr int IDS_HART_CONFIG_CHANGED = 137;
    static constexpr int IDS_PROGRAM_NAME = 63;
    static constexpr int IDS_CONFIRMATION = 76;

    explicit CHartConfigDlg(QWidget* parent);
    ~CHartConfigDlg() override;

    void SetPort(CHartCommunication* port) { m_port = port; }
    CHartCommunication* GetPort() const { return m_port; }

    // The numbers the page edits: port, baud, data bits, preambles, time-out, RTS delay, gap time,
    // stop bits, parity, preambles shown.
    using Settings = std::array<int, 10>;

    // Port settings into the controls.
    int setData() override;
    // Controls into the port settings (taking the page's entries writes no file and asks nothing).
    int getData() override;
    LRESULT OnEnterDialog(WPARAM wParam, LPARAM lParam) override;
    // Leaving the page with other settings than it was entered or last left with: the file is
    // saved and the restart offered (not when the leave asks no questions, lParam 2); 1 (the page
    // stays) when the operator restarts the link now.
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;
    // Shows who switches RTS on the port as it is now (after the link was started).
    void ShowRtsMode();

protected:
    bool OnInitDialog() override;

private:
    CNumericEdit* Edit(int id) const;

    CHartCommunication* m_port = nullptr;
    // The settings as the page was entered or last left.
    std::optional<Settings> m_leftSettings;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_parity = nullptr;
    QCheckBox* m_showPreambles = nullptr;
    QLabel* m_rtsMode = nullptr;
};
