// A device's linearisation table from the opening of its configuration (143 with configuration
// status 1) to its closing: the device it belongs to (its unique id, as the link's command 0 gave
// it), what that device held when it was opened (its table status, conditions and rows, as far as a
// read of the device proved them), and what this program has sent to its table since (conditions,
// rows by index, a reset of its rows). The closing gives back exactly what was sent, from what
// the device held.
//
// A table is its table status and configuration state (142), its conditions (144, with the index
// of its last row) and its rows (146 and 168, by index). An Image holds what a read of one device
// found of them.
#pragma once

#include "HartCommand.h"

#include <QByteArray>

#include <optional>
#include <set>
#include <utility>
#include <vector>

class CHartOpenTable
{
public:
    struct Image
    {
        // The device that answered (its unique id); empty when the link has not identified one.
        QByteArray device;
        // "Table Status" and "Configuration Status" of 142; -1: not known.
        int tableStatus = -1;
        int configuring = -1;
        // The device's answers: its conditions (144, index -1) and its rows (146, 168 with their
        // "Index").
        struct Read
        {
            int number = 0;
            int index = -1;
            CHartCommand command;
        };
        std::vector<Read> reads;

        // Adds a read the device answered (its index taken from its "Index" field, -1 without).
        void Add(const CHartCommand& command);
        // The read of that command (with that index for a row); null when the image lacks it.
        const CHartCommand* Find(int number, int index = -1) const;
        // The index of the table's last row as its conditions give it; -1 when not known.
        int LastIndex() const;
    };

    // The table of that device, opened with what it held then (none: not known, as for a device
    // found under configuration, whose opening nobody here saw).
    CHartOpenTable(QByteArray device, std::optional<Image> before, bool foundOpen);

    const QByteArray& Device() const { return m_device; }
    // The device took another unique id (a write of it): the table is its own under the new one.
    void MoveToDevice(QByteArray device) { m_device = std::move(device); }
    bool FoundOpen() const { return m_foundOpen; }

    // Whether the device took the last 143 it was sent is not known: its answer was lost. An
    // opening whose answer was lost may not have opened the table; a closing whose answer was
    // lost may have closed it. Its state (142) settles it.
    enum class Unsettled
    {
        No,
        Opening,
        Closing
    };
    Unsettled GetUnsettled() const { return m_unsettled; }
    void SetUnsettled(Unsettled unsettled) { m_unsettled = unsettled; }
    const std::optional<Image>& Before() const { return m_before; }
    // The table status the device had before the opening; -1 when not known.
    int TableStatusBefore() const { return m_before ? m_before->tableStatus : -1; }

    // A table command of this program that may have reached the device since the opening: its
    // conditions (145), a row (147 or 169 with its index).
    void NoteSent(int number, int index);
    // A reset of the device's table (228) that may have reached it: rows 0 to rows - 1 of each
    // series it reads with these commands.
    void NoteReset(const std::vector<int>& rowReads, int rows);
    bool WasWritten() const { return m_conditionsSent || !m_rowsSent.empty(); }
    bool ConditionsSent() const { return m_conditionsSent; }

    // The reads of the table before whose write-back gives back what was sent since: its
    // conditions where they were sent or are known, then each row sent, by index. A row after the
    // last index of the table before is no part of it and goes back only where it is known.
    // whole: everything sent has its read (else the table before cannot be given back).
    std::vector<const CHartCommand*> GiveBack(bool* whole) const;
    // The closing can give the device its table before back, as valid as it was: its table status
    // then is known and so is every part sent since.
    bool CanGiveBack() const;

private:
    QByteArray m_device;
    std::optional<Image> m_before;
    bool m_foundOpen = false;
    Unsettled m_unsettled = Unsettled::No;
    bool m_conditionsSent = false;
    // (read command, index) of each row sent.
    std::set<std::pair<int, int>> m_rowsSent;
};
