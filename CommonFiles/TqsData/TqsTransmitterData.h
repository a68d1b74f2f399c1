// The named values of one device's transmitter electronics: identification, process conditions,
// output limits and values, linearisation table, factory data. Each value is a text with a type tag
// and an optional catalogue id, under a dotted name ("TavorDX.Device.SerialNo"; table rows end in a
// two-digit row number, "TavorDX.Linearization.Q_%02d"). Names compare exactly and case-sensitively.
// Values whose names begin with "TEMP." or "Linearization." live only in memory.
//
// The object keeps two lists: the current values, on which every get and set works, and the snapshot,
// the values as they were at the last load or save. The host and the plug-ins call these operations on
// the host's object, on the user-interface thread.
//
// A device read puts its values among the current values, which the transmitter pages show. The
// linearisation table (IsTableName) is the record's measurement, though: a read that leaves another
// table there holds the record's table apart, and the record (its save, its file, its protocol, its
// snapshot) keeps that table until the record takes the device's (TakeDeviceTable).
#pragma once

#include "TraceLog.h"

#include <QList>
#include <QString>

class CXmlTextWriter;
class TiXmlElement;

enum TransmitterVariableType : int
{
    TRANSMITTER_TYPE_INT = 1,
    TRANSMITTER_TYPE_DOUBLE = 2,
    TRANSMITTER_TYPE_STRING = 3
};

struct TransmitterVariable
{
    QString name;
    QString value; // integers in decimal, doubles as SetDouble writes them or as read, texts as they are
    int tqsid = -1; // program-database catalogue id the value stands for; -1 none
    int type = TRANSMITTER_TYPE_STRING;

    bool operator==(const TransmitterVariable&) const = default;
};

class CTqsTransmitterData
{
public:
    CTqsTransmitterData();
    // Copies both lists; the logger is the object's own.
    CTqsTransmitterData(const CTqsTransmitterData& other);
    CTqsTransmitterData& operator=(const CTqsTransmitterData& other);
    virtual ~CTqsTransmitterData();

    // Empties the current list (and what is held apart), with alsoSnapshot also the snapshot.
    void Clear(bool alsoSnapshot);

    // Copies the current variable of that name; false (out untouched) when there is none.
    bool Find(const QString& name, TransmitterVariable& variable) const;
    // Replaces the current variable of that name by the given one, or appends it under that name.
    bool SetVariable(const QString& name, const TransmitterVariable& variable);

    // The setters store the value under the name (appending a new name with tqsid -1); true only
    // when the name existed with the same type.
    bool SetInt(const QString& name, int value);
    bool SetDouble(const QString& name, double value); // "%f" with a point: 2.5 gives "2.500000"
    bool SetString(const QString& name, const QString& value);
    // Sets the catalogue id of an existing name; never appends.
    bool SetTqsId(const QString& name, int id);

    // The wParam of "HART_COMMAND_HOLDER_SET_ELEMENT" that marks a value a device read gave (0: any
    // other, the operator's or the record's): the host stores it with SetDeviceValue.
    static constexpr int DeviceReadOrigin = 1;
    // A value of the record's measured linearisation table: a row's flow, current or SKT ("Q_03",
    // "I_03", "SKT_03") and what its flows are measured in ("FlowMax", "FlowUnit", "FlowType"), under
    // "<model>.Linearization.", the working copy's "TEMP.Linearization." or the bare "Linearization.".
    // The device's date and display settings in that group are no part of it.
    static bool IsTableName(const QString& name);
    // A value a device read gave, stored as SetString stores it. A read that leaves the table other
    // than the record's holds the record's table apart (decided once the read's values are all in:
    // at the next other change, or when the record's values are asked for).
    void SetDeviceValue(const QString& name, const QString& value);
    // One value a plug-in sent (its text and catalogue id), as the host stores what
    // "HART_COMMAND_HOLDER_SET_ELEMENT" carries: with origin DeviceReadOrigin as a device read's value.
    void StoreSentValue(const TransmitterVariable& variable, int origin);
    // The record takes the table the current values hold: nothing is held apart any more.
    void TakeDeviceTable();
    // Whether the current values hold a table that a device read put there and that differs from
    // the record's (numbers compare as numbers, an empty value and a 0 as none).
    bool HoldsDeviceTable() const;
    // Whether a value of that held table was changed since by anything but a device read (typed on
    // a page).
    bool HeldTableEdited() const { return m_heldTableEdited; }
    // The record's values: the current ones, with the record's own table where a device's is held.
    QList<TransmitterVariable> GetRecordVariables() const;

    // The getters convert the value text whatever its type (leading integer or number, 0 without
    // one; the text itself); true only when the name exists with the matching type.
    bool GetInt(const QString& name, int& value) const;
    bool GetDouble(const QString& name, double& value) const;
    bool GetString(const QString& name, QString& value) const;
    // The catalogue id (-1 when missing); true when the name exists.
    bool GetTqsId(const QString& name, int& id) const;
    int GetInt(const QString& name) const;
    double GetDouble(const QString& name) const;
    int GetTqsId(const QString& name) const;
    QString GetText(const QString& name) const;

    // The record's values (GetRecordVariables) become the snapshot.
    void TakeSnapshot();
    // The snapshot becomes the current values; nothing is held apart any more.
    void RestoreSnapshot();
    bool FindSnapshotValue(const QString& name, QString& value) const;
    QString GetSnapshotValue(const QString& name) const;

    // Adds the "transmitter" element with one "variable" per stored value of the record
    // (GetRecordVariables) to the parent; no element (and no snapshot) when the parent is missing or
    // the current list is empty. With takeSnapshot the record's values become the snapshot.
    void WriteXml(TiXmlElement* parent, bool takeSnapshot);
    // The same element written as text into the element that the writer has open.
    void WriteXml(CXmlTextWriter& out, bool takeSnapshot);
    // Replaces both lists from the parent's "transmitter" element.
    void ReadXml(const TiXmlElement* parent);

    // Removes the values of every group (text before the first ".") that has no value other than
    // empty or "-1"; with alsoSnapshot from the snapshot as well.
    void RemoveEmptyGroups(bool alsoSnapshot);

    const QList<TransmitterVariable>& GetVariables() const { return m_current; }
    const QList<TransmitterVariable>& GetSnapshot() const { return m_snapshot; }
    bool IsEmpty() const { return m_current.isEmpty(); }

    bool operator==(const CTqsTransmitterData& other) const
    {
        return m_snapshot == other.m_snapshot && m_current == other.m_current && m_tableHeld == other.m_tableHeld &&
               m_deviceValuesPending == other.m_deviceValuesPending && m_recordTable == other.m_recordTable &&
               m_heldTableEdited == other.m_heldTableEdited;
    }

private:
    int IndexOf(const QString& name) const;
    bool Store(const QString& name, int type, const QString& value);
    // False (with a trace line) for the values that live only in memory.
    bool IsWritten(const TransmitterVariable& variable);

    // Ends what is held apart (a load, a clear).
    void ForgetHeldTable();
    // The current table differs from the one the record held before the device's values came.
    bool DiffersFromRecordTable() const;
    // Whether the record's table is held apart: so decided, or device values have come since that
    // made the table differ.
    bool IsTableHeld() const { return m_tableHeld || (m_deviceValuesPending && DiffersFromRecordTable()); }
    // Decides what device values that came since leave: the record's table held apart, or nothing
    // to hold.
    void SettleDeviceValues();

    CTraceLogger m_logger;
    QList<TransmitterVariable> m_snapshot;
    QList<TransmitterVariable> m_current;
    // The record's table as it stood before device values came (m_deviceValuesPending), or held
    // apart from the device's the current values hold (m_tableHeld); whether that held table was
    // changed since by anything but a device read.
    QList<TransmitterVariable> m_recordTable;
    bool m_deviceValuesPending = false;
    bool m_tableHeld = false;
    bool m_heldTableEdited = false;
    // Set while a device read's value is stored.
    bool m_storingDeviceValue = false;
};
