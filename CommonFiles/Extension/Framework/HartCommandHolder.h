// The HART side of every plug-in page (its second base): a read list and a write list of command
// numbers, a copy of the driver's definition for each entry, and for each copy the bindings that tie
// its fields to the page's controls. Around a read or a write of the whole transmitter, which the
// device module runs over all pages, the holder moves values between the command copies and the
// controls, marks controls whose command failed, and picks the write commands that carry a change.
// It also moves values between the controls and the named transmitter values of the calibration
// document, switches controls by access level, and starts and stops the page's cyclic commands.
//
// While the module runs a list, it holds pointers to the copies: the lists do not change then.
#pragma once

#include "HartCommand.h"
#include "TraceLog.h"
#include "TransmitterHartModule.h"
#include "WinTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

class CDialogPage;
class CHartControl;
class CHartDriver;
class CTqsData;

// One entry of a page's read or write list. Entries with flag 0 stay commands of their own when
// the module optimises a list; flag 1 lets them merge with later entries of the same number.
struct HartCommandEntry
{
    int number = -1;
    int flag = 0;
};

// One binding of a command field: the control that shows it, or (without control) the fixed value
// written into it; keepEditable leaves a control bound only for reading editable.
struct HartControlBinding
{
    CHartControl* control = nullptr;
    QString fixedValue;
    QString fieldName;
    int keepEditable = 0;
};

using HartBindingList = std::vector<HartControlBinding>;

class CHartCommandHolder : public IHartCommandHolder
{
public:
    CHartCommandHolder();
    ~CHartCommandHolder() override;
    CHartCommandHolder(const CHartCommandHolder&) = delete;
    CHartCommandHolder& operator=(const CHartCommandHolder&) = delete;

    // Slots 0 to 12.
    virtual void MapCommandFields() = 0;
    virtual void UpdateControlState(int accessLevel);
    virtual void ApplyAccessLevel(CTqsData* document, CDialogPage* page);
    virtual BOOL UpdateBeforeRead();
    virtual void UpdateAfterRead();
    virtual BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList);
    virtual void UpdateAfterWrite();
    virtual BOOL StartTimerCommand(QObject* notifyWnd, CHartDriver* driver, int line, const char* sourceFile);
    virtual void StopTimerCommand(CHartDriver* driver, int line, const char* sourceFile);
    virtual void LoadToGui(CTqsData* document);
    virtual void SaveToData(CTqsData* document);
    virtual void ClearControlStatus();
    virtual CTqsData* GetTqsData() = 0;

    // The page takes what the device answered to a read (UpdateAfterRead): every value the page
    // sends to the document meanwhile goes as one the device gave
    // (CTqsTransmitterData::DeviceReadOrigin).
    void TakeDeviceValues();

    // Copies the definitions of both lists from the driver (a number it lacks keeps an empty copy
    // with number 0), then lets the page bind its fields and sets up the edits of write fields.
    void LoadCommands(CHartDriver* driver);
    // The first copy in the read (TRUE) or write list whose number is the low 16 bits of number.
    CHartCommand* FindCommand(int number, BOOL readList);
    void InitTextFieldTypes();

    // IHartCommandHolder.
    const std::vector<CHartCommand*>& GetReadCommands() const override { return m_readPointers; }
    const std::vector<CHartCommand*>& GetWriteCommands() const override { return m_writePointers; }
    QStringList GetBoundFieldNames(const CHartCommand* command) const override;

    // The lists, for the page.
    // Entries of commands the transmitter does not have (SetAbsentCommands) are left out.
    void AddReadEntry(int number, int flag)
    {
        if (!m_absentCommands.contains(number))
            m_readEntries.push_back({number, flag});
    }
    void AddWriteEntry(int number, int flag)
    {
        if (!m_absentCommands.contains(number))
            m_writeEntries.push_back({number, flag});
    }
    // Commands of the family's command set that this transmitter lacks: a page's lists skip them.
    void SetAbsentCommands(std::set<int> numbers) { m_absentCommands = std::move(numbers); }
    bool HasCommand(int number) const { return !m_absentCommands.contains(number); }
    const std::vector<HartCommandEntry>& GetReadEntries() const { return m_readEntries; }
    const std::vector<HartCommandEntry>& GetWriteEntries() const { return m_writeEntries; }
    // The copy and the bindings of list position index; null outside the list.
    CHartCommand* GetReadCommand(int index) const;
    CHartCommand* GetWriteCommand(int index) const;
    HartBindingList* GetReadBindings(int index);
    HartBindingList* GetWriteBindings(int index);
    int GetReadCount() const { return static_cast<int>(m_readCommands.size()); }
    int GetWriteCount() const { return static_cast<int>(m_writeCommands.size()); }
    // True when entries, copies and binding lists have equal counts in both lists.
    bool ListsMatch() const;

    // The controls whose values the document keeps under their data keys.
    void ClearDataBoundControls() { m_dataControls.clear(); }
    void AddDataBoundControl(CHartControl* control, const QString& dataKey);
    const std::vector<CHartControl*>& GetDataBoundControls() const { return m_dataControls; }

    // The cyclic commands (-1: none) and the copies the polling thread fills; a page reads a copy
    // whole through ReadTimerCommand (after "HART_TIMER_DATA_AVAILABLE").
    void SetTimerCommands(int first, int second = -1);
    int GetFirstTimerCommand() const { return m_firstTimerCommand; }
    int GetSecondTimerCommand() const { return m_secondTimerCommand; }
    BOOL IsTimerStarted() const { return m_timerStarted; }
    // A whole copy of cyclic command 0 or 1 as the polling thread left it; FALSE for none.
    BOOL ReadTimerCommand(int which, CHartCommand& copy) const;

    // Notes which read copies of these numbers came back without error from the read just ended.
    // A write that takes the rest of a record from its read copy asks WasRead first: a failed or
    // never-run read holds no values of the device.
    void NoteReadSuccess(std::initializer_list<int> numbers);
    bool WasRead(int number) const { return m_readOk.contains(number); }
    // Nothing counts as answered until the next read.
    void ForgetReads() { m_readOk.clear(); }

    void SetReadErrorFormat(const QString& format) { m_readErrorFormat = format; }
    void SetWriteErrorFormat(const QString& format) { m_writeErrorFormat = format; }
    const QString& GetReadErrorFormat() const { return m_readErrorFormat; }
    const QString& GetWriteErrorFormat() const { return m_writeErrorFormat; }
    void SetGuiParent(QObject* parent) { m_guiParent = parent; }
    // Sends one named value (text, database id) to the window that stores named values; FALSE
    // when the holder knows no such window.
    BOOL SendNamedValue(const QString& name, const QString& value, int tqsId = -1) const;
    QObject* GetGuiParent() const { return m_guiParent.data(); }

    // The date check of write fields: ten characters "DD.MM.YYYY" naming a real calendar day of the
    // years 1900 to 2100.
    static bool IsValidDate(const QString& text);

protected:
    CTraceLogger m_logger;

private:
    // The read copies noted as answered by the device (NoteReadSuccess).
    std::set<int> m_readOk;
    void LoadList(CHartDriver* driver, const std::vector<HartCommandEntry>& entries,
                  std::vector<std::unique_ptr<CHartCommand>>& commands, std::vector<HartBindingList>& bindings,
                  std::vector<CHartCommand*>& pointers);
    void ReportBadDate(const CHartCommand& command, const QString& fieldName);

    std::vector<HartCommandEntry> m_readEntries;
    std::vector<std::unique_ptr<CHartCommand>> m_readCommands;
    std::vector<HartBindingList> m_readBindings;
    std::set<int> m_absentCommands;
    std::vector<HartCommandEntry> m_writeEntries;
    std::vector<std::unique_ptr<CHartCommand>> m_writeCommands;
    std::vector<HartBindingList> m_writeBindings;
    std::vector<CHartCommand*> m_readPointers;
    std::vector<CHartCommand*> m_writePointers;
    std::vector<CHartControl*> m_dataControls;
    QPointer<QObject> m_guiParent;
    // Set while TakeDeviceValues runs.
    bool m_sendingDeviceValues = false;
    CHartCommand m_timerCommands[2];
    int m_firstTimerCommand = -1;
    int m_secondTimerCommand = -1;
    BOOL m_timerStarted = FALSE;
    // The driver that runs the cyclic commands while they are started.
    CHartDriver* m_timerDriver = nullptr;
    QString m_readErrorFormat = QStringLiteral("HART READ ERROR %s");
    QString m_writeErrorFormat = QStringLiteral("HART WRITE ERROR %s");
};
