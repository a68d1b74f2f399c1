// The serial number a transmitter holds changes only where somebody sees it. A record saved after a
// read of one transmitter carries that transmitter's serial number; opened beside another, its
// write would give the other one the first one's number. A record's number may rightly go into a
// replacement transmitter of the same meter, so the write is not refused: where it would change the
// number the device holds now (asked of it on this link, right before the write), the operator is
// asked first with the old and the new number, and a run without anybody at the program names the
// change in the trace log. A device that holds no number yet gets the record's without a question.
#include "HartDeviceModule.h"

#include "FormatText.h"
#include "HartCommand.h"
#include "HartDriver.h"
#include "HartPage.h"
#include "HartTextIds.h"
#include "TransmitterApp.h"
#include "XMessageBox.h"

#include <algorithm>

BOOL CHartDeviceModule::ConfirmSerialNumberWrites(const std::vector<CHartPage*>& pages)
{
    for (CHartPage* page : pages)
    {
        const HartSerialNumberCommands serial = page->SerialNumberCommands();
        if (serial.writeCommand < 0 || serial.readCommand < 0)
            continue;
        // The page's own copy of the write, where this write carries it.
        CHartCommand* write = nullptr;
        for (int i = 0; i < page->GetWriteCount() && !write; ++i)
        {
            CHartCommand* command = page->GetWriteCommand(i);
            if (command && command->number == serial.writeCommand &&
                std::find(m_commandList.begin(), m_commandList.end(), command) != m_commandList.end())
                write = command;
        }
        if (!write)
            continue;
        QString next;
        write->GetValueText(serial.writeField, next);
        next = next.trimmed();
        // What the device holds now, asked of it: the page's last read may have been of another
        // transmitter on this line.
        CHartCommand read;
        if (!m_driver || !m_driver->GetCommand(serial.readCommand, read))
            continue;
        std::vector<CHartCommand*> list{&read};
        list.swap(m_commandList);
        const int failures = ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 0);
        m_commandList.swap(list);
        const bool unattended = GetServices().unattended && GetServices().unattended();
        const HartTextIds& ids = GetHartTextIds();
        const auto* application = dynamic_cast<CTransmitterApp*>(m_application);
        QWidget* owner = application ? application->GetActiveWindow() : nullptr;
        QString held;
        if (failures != 0 || !read.GetValueText(serial.readField, held))
        {
            // Whether the write would change it is not known: nothing goes before it is.
            m_moduleLogger.Error("%s[%d] write not sent: the serial number the transmitter holds could not be read "
                                 "(command %d: %s); the write would give it \"%s\" (command %d)",
                                 TRACE_FILE, __LINE__, serial.readCommand, qUtf8Printable(read.GetErrorText()),
                                 qUtf8Printable(next), serial.writeCommand);
            if (!unattended && !WasRunCancelled())
                XMessageBox(owner, FormatText(HartText(ids.errorInCommand), {read.GetErrorText()}), HartText(ids.error),
                            MB_OK | MB_ICONERROR);
            return FALSE;
        }
        held = held.trimmed();
        if (held.isEmpty() || held == next)
            continue;
        if (unattended)
        {
            m_moduleLogger.Warn("%s[%d] the write changes the transmitter's serial number: it holds \"%s\", the write "
                                "gives it \"%s\" (command %d)",
                                TRACE_FILE, __LINE__, qUtf8Printable(held), qUtf8Printable(next), serial.writeCommand);
            continue;
        }
        if ((XMessageBox(owner, FormatText(HartText(ids.serialNumberChange), {held, next}), HartText(ids.info),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) &
             0xFFFF) != IDYES)
        {
            m_moduleLogger.Warn("%s[%d] write not sent: the operator keeps the transmitter's serial number \"%s\" (the "
                                "write would give it \"%s\", command %d)",
                                TRACE_FILE, __LINE__, qUtf8Printable(held), qUtf8Printable(next), serial.writeCommand);
            return FALSE;
        }
        m_moduleLogger.Warn("%s[%d] the operator agreed: the write changes the transmitter's serial number from \"%s\" "
                            "to \"%s\" (command %d)",
                            TRACE_FILE, __LINE__, qUtf8Printable(held), qUtf8Printable(next), serial.writeCommand);
    }
    return TRUE;
}
