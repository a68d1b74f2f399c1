// The log page of a plug-in: the end of the module's HART log ("Hart.log") in a read-only text,
// refreshed when the page is entered and, while it is shown, at most every 2 seconds when the
// module reports a new log line (its log-update message). It has no HART commands of its own.
#pragma once

#include "HartPage.h"

#include <cstdint>
#include <functional>

class QPlainTextEdit;

class CPageLog : public CHartPage
{
    Q_OBJECT

public:
    static constexpr int IDD_LOG = 2003;
    static constexpr int IDC_LOG = 1259;
    static constexpr int PageNumber = 129;
    static constexpr int IconId = 1012;
    // The tail of the file shown, and the least time between two refreshes on update messages.
    static constexpr int64_t TailBytes = 16384;
    static constexpr uint64_t RefreshIntervalMs = 2000;

    // The dialog id and edit id differ between families; the update message is the module's.
    CPageLog(CHartDeviceModule* module, QWidget* parent, int dialogId = IDD_LOG, int editId = IDC_LOG,
             int iconId = IconId);
    ~CPageLog() override;

    int setData() override;
    LRESULT OnEnterDialog(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;

    // Shows the last TailBytes of the log file (nothing when it cannot be read).
    void RefreshLog();
    // The handler of the module's log-update message.
    LRESULT OnLogUpdate(WPARAM wParam, LPARAM lParam);

    // The text as given to the edit (line feeds as carriage return and line feed).
    const QString& GetLogText() const { return m_logText; }
    void SetLogText(const QString& text);
    QPlainTextEdit* GetEdit() const { return m_edit; }
    uint64_t GetLastRefresh() const { return m_lastRefresh; }
    // The clock of the 2-second rule (milliseconds since system start).
    void SetClock(std::function<uint64_t()> clock) { m_clock = std::move(clock); }

private:
    QPlainTextEdit* m_edit = nullptr;
    QString m_logText;
    uint64_t m_lastRefresh = 0;
    std::function<uint64_t()> m_clock;
};
