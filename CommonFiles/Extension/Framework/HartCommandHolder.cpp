/*
 * Moves values between copies of the driver's HART commands, the controls bound to their fields
 * and the calibration document. LoadCommands builds the copies and has the page bind them; from
 * then on one index means the same command in the entries, copies, bindings and pointers of a
 * list. After a read, UpdateAfterRead fills the controls from the copies and passes the data-bound
 * ones on through SaveToData. For a write, UpdateBeforeWrite fills the copies from the controls
 * and picks the changed ones, and UpdateAfterWrite reports the outcome. Cyclic commands use two
 * separate copies, shared with the driver's polling thread while the timer runs.
 */
#include "HartCommandHolder.h"

#include "DialogPage.h"
#include "FormatText.h"
#include "HartControl.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "RegisteredMessages.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QDate>

#include <algorithm>

namespace
{
// SaveToData and SendNamedValue both register this text. Registering the same text again yields
// the same message id, so sender and receiver need to agree on nothing but the string.
const char* const kSetElement = "HART_COMMAND_HOLDER_SET_ELEMENT";

// Every field of the command back to zero, not marked as changed.
void ZeroHolderFields(CHartCommand& command)
{
    for (const HartCommandField& field : command.GetFields())
        if (field.size > 0)
        {
            const QByteArray zeros(field.size, '\0');
            command.SetFieldData(field.name, reinterpret_cast<const BYTE*>(zeros.constData()), field.size, 0, FALSE);
        }
}

// Bindings without a control carry a fixed value and are passed over, so the function may use
// binding.control unchecked. A control bound several times is visited once per binding.
template <typename Function> void ForEachBoundControl(std::vector<HartBindingList>& lists, Function function)
{
    for (HartBindingList& list : lists)
        for (HartControlBinding& binding : list)
            if (binding.control)
                function(binding);
}
} // namespace

CHartCommandHolder::CHartCommandHolder()
    : m_logger(CTraceLog::GetInstance()->GetLogger("CHartCommandHolder", LOG_PARENT))
{
}

CHartCommandHolder::~CHartCommandHolder()
{
    // The polling thread writes into the cyclic copies: it must not outlive them.
    if (m_timerStarted && m_timerDriver)
        m_timerDriver->StopTimer(__LINE__, TRACE_FILE);
}

// Rebuilds the three vectors in step, one element per entry. A command the driver cannot supply
// still gets a copy and a binding list; dropping it would shift the later positions away from
// their entries.
void CHartCommandHolder::LoadList(CHartDriver* driver, const std::vector<HartCommandEntry>& entries,
                                  std::vector<std::unique_ptr<CHartCommand>>& commands,
                                  std::vector<HartBindingList>& bindings, std::vector<CHartCommand*>& pointers)
{
    commands.clear();
    bindings.clear();
    pointers.clear();
    for (const HartCommandEntry& entry : entries)
    {
        auto command = std::make_unique<CHartCommand>();
        // The low 16 bits are the command number, so an entry of 65541 (0x10005) loads command 5.
        // FindCommand masks its argument in the same way.
        if (!driver->GetCommand(entry.number & 0xFFFF, *command))
        {
            m_logger.Error("%s[%d] Could not load command %d", TRACE_FILE, __LINE__, entry.number);
            command->Reset();
            command->description = QStringLiteral("ERROR: Command not loaded");
        }
        command->m_mergeable = entry.flag;
        // The raw pointer is taken before the move. It stays valid afterwards because the
        // unique_ptr hands over the same heap object, even when the vector grows.
        pointers.push_back(command.get());
        commands.push_back(std::move(command));
        bindings.emplace_back();
    }
}

// Discards the old copies and bindings, so pointers obtained earlier from the getters dangle after
// this call. Without a driver nothing is touched and the previous lists stay.
void CHartCommandHolder::LoadCommands(CHartDriver* driver)
{
    if (!driver)
        return;
    // Fresh copies hold nothing the device said.
    m_readOk.clear();
    LoadList(driver, m_readEntries, m_readCommands, m_readBindings, m_readPointers);
    LoadList(driver, m_writeEntries, m_writeCommands, m_writeBindings, m_writePointers);
    // The page can bind fields only once both lists have their copies and empty binding lists, and
    // InitTextFieldTypes walks the bindings made here. The order of these steps is therefore
    // fixed.
    MapCommandFields();
    InitTextFieldTypes();
}

CHartCommand* CHartCommandHolder::FindCommand(int number, BOOL readList)
{
    const auto& list = readList ? m_readCommands : m_writeCommands;
    for (const auto& command : list)
        if (command->number == (number & 0xFFFF))
            return command.get();
    return nullptr;
}

// Limits what can be typed into edits bound to write fields, going by the field type in the
// command definition. Other controls, fixed values and field names the command does not know are
// skipped.
void CHartCommandHolder::InitTextFieldTypes()
{
    m_logger.Trace("InitTextFieldTypes");
    for (size_t i = 0; i < m_writeCommands.size(); ++i)
        for (const HartControlBinding& binding : m_writeBindings[i])
        {
            auto* edit = dynamic_cast<CHartEdit*>(binding.control);
            HartCommandField field;
            if (!edit || !m_writeCommands[i]->GetFieldInfo(binding.fieldName, field))
                continue;
            switch (field.type)
            {
            case HART_FIELD_INT8:
            case HART_FIELD_INT16:
            case HART_FIELD_REV_INT16:
            case HART_FIELD_INT24:
            case HART_FIELD_INT32:
            case HART_FIELD_REV_INT32:
                edit->SetNumeric(true);
                break;
            case HART_FIELD_ASCII:
                edit->SetMaxLength(field.size);
                break;
            case HART_FIELD_PACKED_ASCII:
                // Packed ASCII stores four characters in three bytes, so a field of 6 bytes takes
                // 6 * 4 / 3 = 8 characters. Multiplying first keeps the integer division from
                // losing characters.
                edit->SetMaxLength(field.size * 4 / 3);
                edit->SetPackedAscii();
                break;
            case HART_FIELD_IEEE754:
            case HART_FIELD_TAVORB_FLOAT:
                edit->SetNumericDecimal(true, true);
                break;
            case HART_FIELD_DATE:
                edit->SetMaxLength(10);
                edit->SetAllowedChars(QStringLiteral("0123456789."));
                break;
            default:
                break;
            }
        }
}

// Finds the copy by address, not by number, since a list may hold the same command number twice
// with different bindings. Fields with only a fixed value are left out, and a field bound to
// several controls is named once.
QStringList CHartCommandHolder::GetBoundFieldNames(const CHartCommand* command) const
{
    QStringList names;
    auto collect = [&](const std::vector<std::unique_ptr<CHartCommand>>& commands,
                       const std::vector<HartBindingList>& bindings) {
        for (size_t i = 0; i < commands.size(); ++i)
            if (commands[i].get() == command)
                for (const HartControlBinding& binding : bindings[i])
                    if (binding.control && !names.contains(binding.fieldName))
                        names << binding.fieldName;
    };
    collect(m_readCommands, m_readBindings);
    collect(m_writeCommands, m_writeBindings);
    return names;
}

CHartCommand* CHartCommandHolder::GetReadCommand(int index) const
{
    return index >= 0 && index < GetReadCount() ? m_readCommands[static_cast<size_t>(index)].get() : nullptr;
}

CHartCommand* CHartCommandHolder::GetWriteCommand(int index) const
{
    return index >= 0 && index < GetWriteCount() ? m_writeCommands[static_cast<size_t>(index)].get() : nullptr;
}

HartBindingList* CHartCommandHolder::GetReadBindings(int index)
{
    return index >= 0 && index < static_cast<int>(m_readBindings.size()) ? &m_readBindings[static_cast<size_t>(index)]
                                                                          : nullptr;
}

HartBindingList* CHartCommandHolder::GetWriteBindings(int index)
{
    return index >= 0 && index < static_cast<int>(m_writeBindings.size()) ? &m_writeBindings[static_cast<size_t>(index)]
                                                                           : nullptr;
}

// Entries are added separately from the copies, so this is false after an entry was added and
// until LoadCommands has run again.
bool CHartCommandHolder::ListsMatch() const
{
    return m_readEntries.size() == m_readCommands.size() && m_readCommands.size() == m_readBindings.size() &&
           m_writeEntries.size() == m_writeCommands.size() && m_writeCommands.size() == m_writeBindings.size();
}

// The holder keeps the bare pointer and does not own the control, which must outlive its place in
// the list. Adding a control twice makes SaveToData send it twice.
void CHartCommandHolder::AddDataBoundControl(CHartControl* control, const QString& dataKey)
{
    if (!control)
        return;
    control->SetDataKey(dataKey);
    m_dataControls.push_back(control);
}

// Works in two passes: controls bound for reading but in no write command are locked, then
// controls of write commands are switched by that command's minimum level. With a minimum of 2,
// level 1 locks the control and level 2 frees it. A control bound in several write commands ends
// up as the last of them decides.
void CHartCommandHolder::UpdateControlState(int accessLevel)
{
    m_logger.Debug("UpdateControlState(Level=%d)", accessLevel);
    for (const HartBindingList& list : m_readBindings)
        for (const HartControlBinding& binding : list)
        {
            if (!binding.control || binding.keepEditable)
                continue;
            bool written = false;
            for (const HartBindingList& writes : m_writeBindings)
                written = written || std::any_of(writes.begin(), writes.end(), [&](const HartControlBinding& w) {
                              return w.control == binding.control;
                          });
            if (!written)
                binding.control->SetEditable(FALSE);
        }
    for (size_t i = 0; i < m_writeCommands.size(); ++i)
        for (const HartControlBinding& binding : m_writeBindings[i])
            if (binding.control)
                binding.control->SetEditable(accessLevel >= m_writeCommands[i]->minaccesslevel ? TRUE : FALSE);
}

void CHartCommandHolder::ApplyAccessLevel(CTqsData* document, CDialogPage* page)
{
    if (!document || !page)
        return;
    if (document->m_Commission.WriteProtected)
    {
        // The return matters: UpdateControlState would make controls editable again by access
        // level, although the device is write protected.
        page->SetReadOnly(TRUE);
        return;
    }
    page->SetReadOnly(FALSE);
    UpdateControlState(document->GetTransmitterAccessLevel());
}

BOOL CHartCommandHolder::UpdateBeforeRead() { return TRUE; }

// Replaces the earlier notes, so numbers missing from this call no longer count as read. Only the
// first read copy of a number is looked at, and the number is stored as given, so WasRead must be
// asked with the same value.
void CHartCommandHolder::NoteReadSuccess(std::initializer_list<int> numbers)
{
    m_readOk.clear();
    for (int number : numbers)
        if (CHartCommand* command = FindCommand(number, TRUE); command && !command->HasError())
            m_readOk.insert(number);
}

// The flag reaches SaveToData, which UpdateAfterRead calls at its end, and changes the origin sent
// with each value. Calling UpdateAfterRead directly sends the same values without the device
// origin.
void CHartCommandHolder::TakeDeviceValues()
{
    m_sendingDeviceValues = true;
    UpdateAfterRead();
    m_sendingDeviceValues = false;
}

void CHartCommandHolder::UpdateAfterRead()
{
    m_logger.Trace("UpdateAfterRead");
    for (size_t i = 0; i < m_readCommands.size(); ++i)
    {
        CHartCommand& command = *m_readCommands[i];
        for (const HartControlBinding& binding : m_readBindings[i])
        {
            if (!binding.control)
                continue;
            // A failed command marks its controls with the error text and gives them no new read
            // value, so leftovers in the copy are not shown as an answer of the device.
            if (command.HasError())
                binding.control->SetState(CHartControlTexts::StateError,
                                          FormatText(m_readErrorFormat, {command.GetErrorText()}));
            else
            {
                QString text;
                command.GetValueText(binding.fieldName, text);
                binding.control->SetReadValue(text);
            }
        }
    }
    // Comes after the loop because SaveToData sends what the controls show, which has to be the
    // new values.
    SaveToData(GetTqsData());
}

bool CHartCommandHolder::IsValidDate(const QString& text)
{
    // The length is tested first, so the positions used below exist. "1.2.2020" has eight
    // characters and fails here, while "31.02.2020" passes the form and is turned down by the
    // calendar check.
    if (text.size() != 10 || text.at(2) != QLatin1Char('.') || text.at(5) != QLatin1Char('.'))
        return false;
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = text.mid(0, 2).toInt(&dayOk);
    const int month = text.mid(3, 2).toInt(&monthOk);
    const int year = text.mid(6, 4).toInt(&yearOk);
    return dayOk && monthOk && yearOk && year >= 1900 && year <= 2100 && QDate::isValid(year, month, day);
}

void CHartCommandHolder::ReportBadDate(const CHartCommand& command, const QString& fieldName)
{
    const HartTextIds& ids = GetHartTextIds();
    const QString text = HartText(ids.dateFormat) + QLatin1Char('\'') + command.description + QStringLiteral("': ") +
                         fieldName;
    XMessageBox(nullptr, text, HartText(ids.error), MB_OK | MB_ICONHAND);
}

// Appends the commands with at least one modified control to moduleList, without clearing it; the
// holder keeps ownership of them. A bad date does not stop the loop, so further bad dates are
// reported too and the command may still be appended. The caller has to look at the return value
// before sending.
BOOL CHartCommandHolder::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    m_logger.Trace("UpdateBeforeWrite");
    BOOL valid = TRUE;
    for (size_t i = 0; i < m_writeCommands.size(); ++i)
    {
        CHartCommand* command = m_writeCommands[i].get();
        if (!command)
        {
            m_logger.Warn("pCommand==NULL");
            continue;
        }
        command->ClearErrors();
        // Removes what an earlier write left in the copy. Fields without a usable binding go out
        // as zero.
        ZeroHolderFields(*command);
        bool changed = false;
        for (const HartControlBinding& binding : m_writeBindings[i])
        {
            if (!binding.control && binding.fixedValue.isEmpty())
                continue;
            QString value;
            if (binding.control)
            {
                // Modification is asked of every bound control, even once a change is known, and
                // unmodified values are filled in as well, because the command is sent whole.
                // Fixed values do not count as a change, so a command bound to nothing else is not
                // picked.
                if (binding.control->IsModified(TRUE))
                    changed = true;
                value = binding.control->NormalizeValue(binding.control->GetGuiValue());
                HartCommandField field;
                // A date in a locked control is not checked, since the operator could not correct
                // it. GetFieldInfo must come before the type test because it fills field.
                if (binding.control->IsEditable() && command->GetFieldInfo(binding.fieldName, field) &&
                    field.type == HART_FIELD_DATE && !IsValidDate(value))
                {
                    ReportBadDate(*command, binding.fieldName);
                    valid = FALSE;
                }
            }
            else
                value = binding.fixedValue;
            command->SetValueText(binding.fieldName, value, TRUE);
        }
        const QByteArray dump = command->Dump(TRUE, TRUE, FALSE).toUtf8();
        if (changed)
        {
            m_logger.Debug("adding command [%d] %s", command->number, dump.constData());
            moduleList.push_back(command);
        }
        else
            m_logger.Debug("addCommand==FALSE; [%d] %s", command->number, dump.constData());
    }
    SaveToData(GetTqsData());
    return valid;
}

void CHartCommandHolder::UpdateAfterWrite()
{
    m_logger.Trace("UpdateAfterWrite");
    for (size_t i = 0; i < m_writeCommands.size(); ++i)
    {
        CHartCommand& command = *m_writeCommands[i];
        const QString text = command.HasError() ? FormatText(m_writeErrorFormat, {command.GetErrorText()}) : QString();
        for (const HartControlBinding& binding : m_writeBindings[i])
        {
            if (!binding.control)
                continue;
            QString written;
            command.GetValueText(binding.fieldName, written);
            // The written value is stored for failed commands too. LoadToGui compares it with the
            // document's value to decide whether the error mark stays.
            binding.control->SetWrittenValue(written);
            if (command.HasError())
                binding.control->SetState(CHartControlTexts::StateError, text);
        }
    }
}

void CHartCommandHolder::SetTimerCommands(int first, int second)
{
    m_firstTimerCommand = first;
    m_secondTimerCommand = second;
}

// Loads fresh definitions before starting, because the polling thread works on these copies as
// soon as the timer runs. Returns FALSE when already started, without a driver or first command,
// or when a definition cannot be loaded; a second number of -1 means a single command.
BOOL CHartCommandHolder::StartTimerCommand(QObject* notifyWnd, CHartDriver* driver, int line, const char* sourceFile)
{
    if (m_timerStarted || !driver || m_firstTimerCommand < 0)
        return FALSE;
    if (!driver->GetCommand(m_firstTimerCommand, m_timerCommands[0]))
        return FALSE;
    CHartCommand* second = nullptr;
    if (m_secondTimerCommand >= 0)
    {
        if (!driver->GetCommand(m_secondTimerCommand, m_timerCommands[1]))
            return FALSE;
        second = &m_timerCommands[1];
    }
    m_timerStarted = driver->StartTimer(&m_timerCommands[0], second, notifyWnd, line, sourceFile);
    m_timerDriver = m_timerStarted ? driver : nullptr;
    return m_timerStarted;
}

void CHartCommandHolder::StopTimerCommand(CHartDriver* driver, int line, const char* sourceFile)
{
    if (!m_timerStarted)
        return;
    if (driver)
        driver->StopTimer(line, sourceFile);
    // Resetting both members lets StartTimerCommand run again and makes ReadTimerCommand copy
    // directly instead of asking the driver.
    m_timerStarted = FALSE;
    m_timerDriver = nullptr;
}

BOOL CHartCommandHolder::ReadTimerCommand(int which, CHartCommand& copy) const
{
    if (which < 0 || which > 1)
        return FALSE;
    const CHartCommand& command = m_timerCommands[which];
    // While the timer runs, the copy is made through the driver, since the polling thread may be
    // writing to the same object. Once stopped, the last contents are copied directly.
    if (m_timerStarted && m_timerDriver)
        return m_timerDriver->ReadTimerCommand(&command, copy);
    copy.CopyFrom(command);
    return TRUE;
}

void CHartCommandHolder::LoadToGui(CTqsData* document)
{
    m_logger.Trace("LoadToGui");
    if (!document)
    {
        m_logger.Error("%s[%d] no data for LoadToGui", TRACE_FILE, __LINE__);
        return;
    }
    const int index = document->m_CurrentDevice;
    const int count = static_cast<int>(document->m_Devices.size());
    if (index < 0 || index >= count)
    {
        m_logger.Error("%s[%d] invalid device index %d (numDevices=%d)", TRACE_FILE, __LINE__, index, count);
        return;
    }
    const CTqsTransmitterData& values = document->m_Devices[index].Transmitter;
    for (CHartControl* control : m_dataControls)
    {
        const QString value = values.GetText(control->GetDataKey());
        // After a failed write the document may hold the very value that failed. Skipping the
        // control then keeps its error mark; a different value replaces what is shown. Both sides
        // are normalised so that mere formatting does not count as a difference.
        if (control->GetState() == CHartControlTexts::StateError &&
            control->NormalizeValue(value) == control->NormalizeValue(control->GetWrittenValue()))
            continue;
        control->SetGuiValue(value);
        control->IsModified(TRUE);
    }
}

// The document argument is unused: values travel as messages to the GUI parent, which must be set.
// The QPointer turns null when that object is destroyed, and the call then ends with a log entry.
void CHartCommandHolder::SaveToData(CTqsData*)
{
    m_logger.Trace("SaveToData");
    if (!m_guiParent)
    {
        m_logger.Error("%s[%d] no pGuiParent for SaveToData", TRACE_FILE, __LINE__);
        return;
    }
    const UINT message = Platform::RegisterWindowMessage(QLatin1String(kSetElement));
    const WPARAM origin = m_sendingDeviceValues ? CTqsTransmitterData::DeviceReadOrigin : 0;
    for (CHartControl* control : m_dataControls)
    {
        TransmitterVariable variable;
        variable.name = control->GetDataKey();
        variable.value = control->NormalizeValue(control->GetGuiValue());
        variable.tqsid = control->GetTqsId();
        variable.type = TRANSMITTER_TYPE_STRING;
        // The message carries the address of a local variable, so it must be handled before the
        // call returns. A queued message would find the variable gone.
        Platform::SendMessage(m_guiParent.data(), message, origin, reinterpret_cast<LPARAM>(&variable));
    }
}

BOOL CHartCommandHolder::SendNamedValue(const QString& name, const QString& value, int tqsId) const
{
    if (!m_guiParent)
        return FALSE;
    TransmitterVariable variable;
    variable.name = name;
    variable.value = value;
    variable.tqsid = tqsId;
    variable.type = TRANSMITTER_TYPE_STRING;
    // The origin is 0 even while TakeDeviceValues runs, so a value sent this way is not marked as
    // given by the device.
    Platform::SendMessage(m_guiParent.data(), Platform::RegisterWindowMessage(QLatin1String(kSetElement)), 0,
                          reinterpret_cast<LPARAM>(&variable));
    return TRUE;
}

void CHartCommandHolder::ClearControlStatus()
{
    m_logger.Trace("ClearControlStatus");
    auto clear = [this](CHartControl* control) {
        const QString empty = control->GetEmptyValue();
        // A value the record does not hold stays what the device gave: it is no change of the
        // operator's, and a write does not send it.
        const bool fromDevice = std::find(m_dataControls.begin(), m_dataControls.end(), control) == m_dataControls.end();
        control->SetAuxText(empty);
        if (!fromDevice)
            control->SetReadValueText(empty);
        control->SetAuxValue(empty);
        control->SetWrittenValue(empty);
        control->SetStateText(QString());
        control->SetStateCode(CHartControlTexts::StateNormal);
        // Runs after the state was set to normal, so that the control is evaluated again against
        // the read value it kept.
        if (fromDevice && control->GetReadValue() != empty)
            control->IsModified(TRUE);
    };
    ForEachBoundControl(m_readBindings, [&](HartControlBinding& b) { clear(b.control); });
    ForEachBoundControl(m_writeBindings, [&](HartControlBinding& b) { clear(b.control); });
    // Data-bound controls need not be bound to a command field, hence the third pass. A control
    // found in several lists is reset repeatedly to the same values.
    for (CHartControl* control : m_dataControls)
        clear(control);
}
