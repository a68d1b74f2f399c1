/*
 * Shows the tail of the module's log file in a plain text box. setData refreshes unconditionally,
 * while the module's update message goes through OnLogUpdate, which ignores it when the page is
 * hidden or the last refresh is too recent. Both end in RefreshLog, which reads the file and
 * passes the text to SetLogText for storing and display.
 */
#include "PageLog.h"

#include "ControlId.h"
#include "HartDeviceModule.h"
#include "HartTextIds.h"
#include "ProgramInfo.h"
#include "RegularFile.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

CPageLog::CPageLog(CHartDeviceModule* module, QWidget* parent, int dialogId, int editId, int iconId)
    : CHartPage(dialogId, module, parent), m_clock(&Platform::TickCount)
{
    SetPageDescriptor(PageNumber, iconId);
    SetTitleId(GetHartTextIds().logCaption);
    m_edit = new QPlainTextEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    Platform::SetControlId(m_edit, editId);
    // The edit follows the page's size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(m_edit);
    resize(300, 200);
    if (module)
        m_messageMap.On(module->GetProfile().logUpdateMessage,
                        [this](WPARAM w, LPARAM l) { return OnLogUpdate(w, l); });
}

CPageLog::~CPageLog() = default;

int CPageLog::setData()
{
    RefreshLog();
    return TRUE;
}

LRESULT CPageLog::OnEnterDialog(WPARAM wParam, LPARAM lParam) { return CDialogPage::OnEnterDialog(wParam, lParam); }

LRESULT CPageLog::OnLeaveDialog(WPARAM wParam, LPARAM lParam) { return CDialogPage::OnLeaveDialog(wParam, lParam); }

LRESULT CPageLog::OnLogUpdate(WPARAM, LPARAM)
{
    // Unsigned difference: a clock that wrapped still counts forward.
    if (isVisible() && m_clock() - m_lastRefresh >= RefreshIntervalMs)
        RefreshLog();
    return 0;
}

void CPageLog::RefreshLog()
{
    if (!m_module || m_module->HartLog().Path().isEmpty())
        return;
    QFile file;
    if (!Platform::OpenRegularFile(file, m_module->HartLog().Path()))
        return;
    // Only the end of the file is read, so the first line shown can start in its middle: a file of
    // 20000 bytes is read from offset 3616.
    if (file.size() > TailBytes)
        file.seek(file.size() - TailBytes);
    QByteArray bytes = file.read(TailBytes);
    file.close();
    // Everything from the first zero byte on is dropped before decoding.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    SetLogText(text);
    // Set only after the file was opened: after a failed open the interval still counts from the
    // last success, so the next message may try again.
    m_lastRefresh = m_clock();
}

void CPageLog::SetLogText(const QString& text)
{
    m_logText = text;
    // Carriage returns make no line of their own in the edit.
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    m_edit->setPlainText(shown);
    // Setting the text puts the cursor back at the start, so cursor and scroll bar are moved to
    // the newest lines.
    QTextCursor cursor = m_edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_edit->verticalScrollBar()->setValue(m_edit->verticalScrollBar()->maximum());
}
