/*
 * Shows and edits a table of status codes held as nibbles in m_codes, with radio buttons as its
 * visible side. Opening it builds the template, groups the buttons by row and then queues a first
 * read from the device. Response bytes are unpacked into m_codes and shown on the buttons; a write
 * goes the other way, from the buttons through m_codes into packed bytes. Reset and write each
 * send a read after their own command, so the display follows the device's answer. The handlers
 * call GetCommands before Execute, because its success is what guarantees that m_module is set.
 */
#include "StatusBitmappingDialog.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "FormatText.h"
#include "HartCommand.h"
#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "HartTextIds.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTimer>

using namespace WinStyle;

namespace
{
// Only the indices listed here get a row. Others from 74 to 135, such as 74 or 131, have no
// buttons, yet their codes are read into m_codes and sent back by PackCodes.
const struct
{
    int index;
    const char* name;
} kStatusNames[] = {
    {75, "Watchdog Reset Executed"},
    {121, "Extension Modules"},
    {122, "HART Mode"},
    {123, "Binary I/O Activation"},
    {124, "Binary Output B1"},
    {125, "Binary Output B2"},
    {126, "Configuration"},
    {127, "Totalizer"},
    {128, "External Magnetic Fields"},
    {129, "Pulsating Flow"},
    {130, "Gas bubbles in the liquid"},
    {133, "Blocked Float"},
    {134, "Sensor Failure"},
    {135, "Internal Communication"},
};

// The columns: code and radio button base, in the order a written code is looked for.
const struct
{
    // The value held in the nibble, which also serves as the button's id in its QButtonGroup.
    // Codes 2 and 6 to 15 fit in a nibble but have no column.
    int code;
    int base;
} kStatusColumns[] = {
    {0, CStatusBitmappingDialog::NoEffectBase},
    {1, CStatusBitmappingDialog::MaintenanceBase},
    {3, CStatusBitmappingDialog::FailureBase},
    {4, CStatusBitmappingDialog::OutsideLimitsBase},
    {5, CStatusBitmappingDialog::FunctionCheckBase},
};

constexpr int kReadCommand = 523;
constexpr int kWriteCommand = 524;
constexpr int kResetCommand = 525;
} // namespace

// An index without a name has no row: BuildTemplate and OnInitDialog both test for the empty text,
// so the names must be in place before Run.
CStatusBitmappingDialog::CStatusBitmappingDialog()
    : m_logger(CTraceLog::GetInstance()->GetLogger("CStatusBitmappingDialog", LOG_PARENT))
{
    for (const auto& status : kStatusNames)
        m_names[status.index] = QString::fromLatin1(status.name);
}

CStatusBitmappingDialog::~CStatusBitmappingDialog() = default;

QString CStatusBitmappingDialog::GetName(int index) const
{
    return index >= 0 && index < StatusCount ? m_names[index] : QString();
}

// The code is not cut to a nibble here; PackCodes sends only its low four bits, so 0x13 goes out
// as 3. An index outside 0 to 135 is ignored. The buttons stay as they are until
// SetButtonsFromCodes runs.
void CStatusBitmappingDialog::SetCode(int index, int code)
{
    if (index >= 0 && index < StatusCount)
        m_codes[index] = static_cast<BYTE>(code);
}

// The rows are stacked from y = 75 in steps of 14, and the height follows from where they end.
// With the 14 names that is 75 + 14 * 14 = 271, so the button line sits at 281 and m_cy becomes
// 281 + 14 + 5 = 300.
void CStatusBitmappingDialog::BuildTemplate()
{
    Reset();
    m_dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    m_x = 0;
    m_y = 0;
    m_cx = 300;
    m_strTitle = QStringLiteral("Status-Bitmapping bearbeiten");
    AddStatic(DialogRect(5, 5, 295, 60), IDC_TEXT,
              QStringLiteral("Zuordnung der Gerätezustände zu den Statussignalen:\n0 - Keine Auswirkung\n"
                             "M - Wartungsbedarf\nF - Ausfall\nS - Außerhalb der Betriebsgrenzen\nC - Funktionskontrolle"),
              WS_CHILD | WS_VISIBLE);
    // The heading letters run in the same order as rowBases below; changing one without the other
    // would put a letter over the wrong column.
    const char* letters[] = {"F", "C", "S", "M", "0"};
    for (int i = 0; i < 5; ++i)
        AddStatic(DialogRect(157 + 14 * i, 65, 157 + 14 * i + 14, 79), static_cast<uint16_t>(-1),
                  QLatin1String(letters[i]), WS_CHILD | WS_VISIBLE);
    // One row per named status: its name, then the columns F, C, S, M and 0.
    const int rowBases[] = {FailureBase, FunctionCheckBase, OutsideLimitsBase, MaintenanceBase, NoEffectBase};
    int y = 75;
    for (int index = FirstIndex; index < StatusCount; ++index)
    {
        if (m_names[index].isEmpty())
            continue;
        AddStatic(DialogRect(5, y, 155, y + 14), static_cast<uint16_t>(NameBase + index), m_names[index],
                  WS_CHILD | WS_VISIBLE);
        for (int column = 0; column < 5; ++column)
        {
            const int x = 155 + 14 * column;
            // The id tells both column and status: Failure for status 121 is 3500 + 121 = 3621.
            // The bases lie 500 apart and the indices end at 135, so no two ids collide. WS_GROUP
            // on a row's first button starts a new group; without it a choice in one row would
            // clear the others.
            AddItem(QStringLiteral("Button"), DialogRect(x, y, x + 14, y + 14),
                    static_cast<uint16_t>(rowBases[column] + index), QString(),
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (column == 0 ? WS_GROUP : 0));
        }
        y += 14;
    }
    y += 10;
    AddButton(DialogRect(5, y, 60, y + 14), IDC_READ, QStringLiteral("Lesen"), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    AddButton(DialogRect(65, y, 120, y + 14), IDC_RESET, QStringLiteral("Zurücksetzen"),
              WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    AddButton(DialogRect(125, y, 180, y + 14), IDC_WRITE, QStringLiteral("Schreiben"),
              WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    AddDefButton(DialogRect(240, y, 295, y + 14), IDOK, QStringLiteral("Schließen"), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    m_cy = y + 14 + 5;
}

// Only the pointer to the module is kept, so the module must outlive the modal run. With a null
// module the first read ends in the message of GetCommands. The result is -1 when the window
// cannot be created, otherwise that of DoModal.
int CStatusBitmappingDialog::Run(QWidget* parent, CHartDeviceModule* module)
{
    m_module = module;
    BuildTemplate();
    m_pParent = parent;
    if (!CreateFromTemplate(true))
        return -1;
    return DoModal();
}

bool CStatusBitmappingDialog::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_STATUS_BITMAPPING_DLG, this);
    // Each row is a group of its own (in a template the group starts at its first button).
    for (int index = FirstIndex; index < StatusCount; ++index)
    {
        m_groups[index] = nullptr;
        if (m_names[index].isEmpty())
            continue;
        // The dialog owns the group as its Qt parent. With the status code as button id,
        // button(code) and checkedId() translate between codes and buttons without a further
        // table.
        auto* group = new QButtonGroup(this);
        for (const auto& column : kStatusColumns)
            if (auto* button = Platform::FindControl<QAbstractButton>(this, column.base + index))
                group->addButton(button, column.code);
        m_groups[index] = group;
    }
    SetButtonsFromCodes();
    // The zero timer puts the read off until the event loop runs, after this method has returned,
    // so its message boxes do not interrupt the initialisation. With the dialog as context object,
    // Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { OnCommand(IDC_READ); });
    return true;
}

void CStatusBitmappingDialog::OnCommand(int id)
{
    switch (id)
    {
    case IDC_READ: OnBnClickedRead(); break;
    case IDC_RESET: OnBnClickedReset(); break;
    case IDC_WRITE: OnBnClickedWrite(); break;
    default: CDynamicDialog::OnCommand(id); break;
    }
}

void CStatusBitmappingDialog::SetButtonsFromCodes()
{
    for (int index = FirstIndex; index < StatusCount; ++index)
    {
        QButtonGroup* group = m_groups[index];
        if (!group)
            continue;
        QAbstractButton* button = group->button(m_codes[index]);
        if (button)
        {
            button->setChecked(true);
            continue;
        }
        // No column for the code: the row shows no choice.
        group->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is off
        // during this loop. m_codes keeps the unknown code, for instance 7: checkedId() is now -1,
        // GetCodesFromButtons passes the row over, and a later write returns the 7 unchanged.
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
        m_logger.Error("statusValue[%d]=%d has unknown value", index, m_codes[index]);
    }
}

void CStatusBitmappingDialog::GetCodesFromButtons()
{
    for (int index = FirstIndex; index < StatusCount; ++index)
        if (QButtonGroup* group = m_groups[index]; group && group->checkedId() >= 0)
            m_codes[index] = static_cast<BYTE>(group->checkedId());
}

// Each byte fills two neighbouring entries. Starting at 74, the byte 0x31 sets m_codes[74] to 1
// and m_codes[75] to 3, and the next byte goes to 76 and 77. The start must not be negative, which
// TakeOverResponse ensures by taking it from a BYTE. Only m_codes changes, so SetButtonsFromCodes
// has to follow.
void CStatusBitmappingDialog::TakeOverData(int startIndex, const QByteArray& data)
{
    int index = startIndex;
    for (const char byte : data)
    {
        // Where char is signed, shifting 0xF0 directly would drag the sign along and store 0xFF
        // instead of 0x0F.
        const BYTE value = static_cast<BYTE>(byte);
        if (index < StatusCount)
        {
            m_codes[index] = value & 0x0F;
            // The upper neighbour is out of range only after an odd start: at index 135 the low
            // nibble is still stored, while the high one would belong to 136.
            if (index + 1 < StatusCount)
                m_codes[index + 1] = value >> 4;
            else
                m_logger.Error("read status idx %d, but only %d are implemented", index + 1, StatusCount - 1);
        }
        else
            m_logger.Error("read status idx %d, but only %d are implemented", index, StatusCount - 1);
        index += 2;
    }
}

QByteArray CStatusBitmappingDialog::PackCodes() const
{
    QByteArray data;
    // Reverses TakeOverData: code 1 at 74 and code 3 at 75 become 1 | 0x30 = 0x31. The loop ends
    // at 74 + 62 = 136, so the last pair is 134 and 135 and index + 1 stays inside the array.
    for (int index = FirstIndex; index < FirstIndex + EntryCount; index += 2)
        data.append(static_cast<char>((m_codes[index] % 16) | (m_codes[index + 1] << 4)));
    return data;
}

void CStatusBitmappingDialog::PrepareReadRequest(CHartCommand& command)
{
    command.SetInt8(QStringLiteral("Starting Status Map Index"), FirstIndex, TRUE);
    command.SetInt8(QStringLiteral("Number of Entries"), EntryCount, TRUE);
}

// All three fields are read before anything is stored, so an unreadable one leaves codes and
// buttons as they were, and the first in table order is the one named. The count only has to be
// readable; how many entries are taken over follows from the size of Data.
bool CStatusBitmappingDialog::TakeOverResponse(CHartCommand& command)
{
    BYTE start = 0;
    BYTE count = 0;
    BYTE* bytes = nullptr;
    int size = 0;
    const HartTextIds& ids = GetHartTextIds();
    const struct
    {
        const char* field;
        bool read;
    } fields[] = {{"Starting Status Map Index", command.GetInt8(QStringLiteral("Starting Status Map Index"), &start) != FALSE},
                  {"Number of Entries", command.GetInt8(QStringLiteral("Number of Entries"), &count) != FALSE},
                  {"Data", command.GetBytes(QStringLiteral("Data"), &bytes, &size) != FALSE}};
    for (const auto& f : fields)
        if (!f.read)
        {
            Message(FormatText(HartText(ids.getCommandField), {QLatin1String(f.field)}), ids.error, MB_ICONHAND);
            return false;
        }
    // A null pointer counts as no data: no code changes, and the buttons are merely set again from
    // m_codes.
    TakeOverData(start, QByteArray(reinterpret_cast<const char*>(bytes), bytes ? size : 0));
    SetButtonsFromCodes();
    return true;
}

// A missing module or driver is treated like a missing definition. The first failure ends the loop
// with one message, and the callers return before anything is sent.
bool CStatusBitmappingDialog::GetCommands(std::initializer_list<std::pair<int, CHartCommand*>> commands)
{
    CHartDriver* driver = m_module ? m_module->GetDriver() : nullptr;
    for (const auto& [number, command] : commands)
        if (!driver || !driver->GetCommand(number, *command))
        {
            const HartTextIds& ids = GetHartTextIds();
            Message(HartText(ids.noCommandData), ids.error, MB_ICONHAND);
            return false;
        }
    return true;
}

int CStatusBitmappingDialog::Execute(std::initializer_list<CHartCommand*> commands, bool reading)
{
    // The list holds bare pointers to commands on the calling handler's stack. It is cleared after
    // the run because they would dangle once the handler returns.
    m_module->m_commandList.assign(commands.begin(), commands.end());
    const int failures = m_module->ExecuteCommands(TRUE, FALSE, reading ? TRUE : FALSE, nullptr, 0);
    m_module->m_commandList.clear();
    return failures;
}

void CStatusBitmappingDialog::Message(const QString& text, int captionId, uint32_t icon)
{
    XMessageBox(this, text, HartText(captionId), MB_OK | icon);
}

void CStatusBitmappingDialog::ShowFailures(CHartCommand& first, CHartCommand& second)
{
    QStringList texts;
    for (CHartCommand* command : {&first, &second})
        if (command->HasError())
            texts << command->GetErrorText();
    const HartTextIds& ids = GetHartTextIds();
    Message(FormatText(HartText(ids.errorInCommand), {texts.join(QLatin1Char('\n')).trimmed()}), ids.error,
            MB_ICONHAND);
}

// A failed read returns before TakeOverResponse, so codes and buttons keep their last state.
void CStatusBitmappingDialog::OnBnClickedRead()
{
    CHartCommand read;
    if (!GetCommands({{kReadCommand, &read}}))
        return;
    PrepareReadRequest(read);
    const HartTextIds& ids = GetHartTextIds();
    if (Execute({&read}, true) != 0)
    {
        Message(FormatText(HartText(ids.errorInCommand), {read.GetErrorText()}), ids.error, MB_ICONHAND);
        return;
    }
    if (TakeOverResponse(read))
        Message(HartText(ids.statusMapRead), ids.info, MB_ICONINFORMATION);
}

void CStatusBitmappingDialog::OnBnClickedReset()
{
    CHartCommand reset;
    CHartCommand read;
    if (!GetCommands({{kResetCommand, &reset}, {kReadCommand, &read}}))
        return;
    PrepareReadRequest(read);
    // The read stands after the reset in the list so that it can fetch the mapping the reset left
    // behind.
    const int failures = Execute({&reset, &read}, true);
    // The buttons show what the device reported last, also after a failed reset.
    if (!TakeOverResponse(read))
        return;
    const HartTextIds& ids = GetHartTextIds();
    if (failures != 0)
        ShowFailures(reset, read);
    else
        Message(HartText(ids.statusMapReset), ids.info, MB_ICONINFORMATION);
}

void CStatusBitmappingDialog::OnBnClickedWrite()
{
    CHartCommand write;
    CHartCommand read;
    if (!GetCommands({{kWriteCommand, &write}, {kReadCommand, &read}}))
        return;
    PrepareReadRequest(read);
    // The choices must be in m_codes before PackCodes runs. All 62 entries are written at once, so
    // indices without a row go out with the code they already hold.
    GetCodesFromButtons();
    const HartTextIds& ids = GetHartTextIds();
    for (const char* field : {"Starting Status Map Index", "Number of Entries"})
        if (!write.SetInt8(QLatin1String(field), QLatin1String(field) == QLatin1String("Number of Entries")
                                                     ? EntryCount
                                                     : FirstIndex,
                           TRUE))
        {
            Message(FormatText(HartText(ids.setCommandField), {QLatin1String(field)}), ids.error, MB_ICONHAND);
            return;
        }
    const QByteArray data = PackCodes();
    if (!write.SetBytes(QStringLiteral("Data"), reinterpret_cast<const BYTE*>(data.constData()),
                        static_cast<int>(data.size()), TRUE))
    {
        Message(FormatText(HartText(ids.setCommandField), {QStringLiteral("Data")}), ids.error, MB_ICONHAND);
        return;
    }
    const int failures = Execute({&write, &read}, false);
    // The codes just taken from the buttons are replaced by those read back. If that fails,
    // TakeOverResponse has shown its own message and no second one follows.
    if (!TakeOverResponse(read))
        return;
    if (failures != 0)
        ShowFailures(write, read);
    else
        Message(HartText(ids.statusMapWritten), ids.info, MB_ICONINFORMATION);
}
