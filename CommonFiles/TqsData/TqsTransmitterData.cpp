/*
 * Keeps a device's named values as a list in memory with a snapshot beside it, and writes and
 * reads them as XML. Values from a device read enter through SetDeviceValue, which first puts the
 * record's linearisation table aside; the next store from elsewhere, or a snapshot, settles
 * whether the device's table differs. If it does, the current list shows the device's table while
 * GetRecordVariables, the source for files and snapshots, puts the record's values back in place.
 * TakeDeviceTable ends that state in favour of the current list, Clear and RestoreSnapshot by
 * replacing the list.
 */
#include "TqsTransmitterData.h"

#include "FileNumber.h"
#include "XmlTextWriter.h"

#include "XmlText.h"

#include <tinyxml.h>

namespace
{
CTraceLogger TransmitterLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CTqsTransmitterData", LOG_PARENT);
}

// Names are compared exactly, case included. The pointer leads into the list, so it must not be
// used after the list has changed.
const TransmitterVariable* FindIn(const QList<TransmitterVariable>& list, const QString& name)
{
    for (const TransmitterVariable& v : list)
        if (v.name == name)
            return &v;
    return nullptr;
}

// Values that live only in memory: "TEMP." and "Linearization." without a model word (any case).
bool IsMemoryOnly(const QString& name)
{
    // Only the start of the name counts: "X.Linearization.Q_01" has a word in front and is
    // therefore written to the file.
    return name.startsWith(QLatin1String("TEMP."), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("Linearization."), Qt::CaseInsensitive);
}

const char* TypeWord(int type)
{
    return type == TRANSMITTER_TYPE_INT ? "INT" : type == TRANSMITTER_TYPE_DOUBLE ? "DOUBLE" : "STRING";
}

// The reverse of TypeWord in any case of letters. A missing or unknown word gives the string type,
// so the value's text is still kept.
int TypeOfWord(const char* word)
{
    const QByteArray upper = QByteArray(word ? word : "").toUpper();
    return upper == "INT" ? TRANSMITTER_TYPE_INT : upper == "DOUBLE" ? TRANSMITTER_TYPE_DOUBLE : TRANSMITTER_TYPE_STRING;
}

// Group of a name: the text before its first "." unless that is the first character.
QString GroupOf(const QString& name)
{
    // "A.B.C" gives "A"; ".B" and "B" have no text before a dot and form groups of their own,
    // named by the whole name.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

void RemoveByPrefix(QList<TransmitterVariable>& list, const QString& prefix)
{
    list.removeIf([&](const TransmitterVariable& v) { return v.name.startsWith(prefix); });
}

// Two texts of one value of a table: the same text, the same number however it is written ("300",
// "300.0", "300,0"), or both none (empty, or the 0 that stands in a table's place for none: a
// current nobody measured, a mark a row does not have).
bool SameEntry(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x == y)
        return true;
    bool xNumber = false;
    bool yNumber = false;
    const double u = QString(x).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&xNumber);
    const double v = QString(y).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&yNumber);
    // Text that is no number is not none: "" equals "0" and "0.0", but "abc" equals neither.
    const bool xNone = x.isEmpty() || (xNumber && u == 0.0);
    const bool yNone = y.isEmpty() || (yNumber && v == 0.0);
    return (xNumber && yNumber && u == v) || (xNone && yNone);
}

QString TextIn(const QList<TransmitterVariable>& list, const QString& name)
{
    const TransmitterVariable* v = FindIn(list, name);
    return v ? v->value : QString();
}
} // namespace

CTqsTransmitterData::CTqsTransmitterData() : m_logger(TransmitterLogger()) {}

// The copy fetches its own logger and takes over the values together with the state of a held
// table, since the current list means something else without it. m_storingDeviceValue is left out
// because it only matters while SetDeviceValue runs.
CTqsTransmitterData::CTqsTransmitterData(const CTqsTransmitterData& other)
    : m_logger(TransmitterLogger()), m_snapshot(other.m_snapshot), m_current(other.m_current),
      m_recordTable(other.m_recordTable), m_deviceValuesPending(other.m_deviceValuesPending),
      m_tableHeld(other.m_tableHeld), m_heldTableEdited(other.m_heldTableEdited)
{
}

CTqsTransmitterData& CTqsTransmitterData::operator=(const CTqsTransmitterData& other)
{
    if (this != &other)
    {
        m_snapshot = other.m_snapshot;
        m_current = other.m_current;
        m_recordTable = other.m_recordTable;
        m_deviceValuesPending = other.m_deviceValuesPending;
        m_tableHeld = other.m_tableHeld;
        m_heldTableEdited = other.m_heldTableEdited;
    }
    return *this;
}

CTqsTransmitterData::~CTqsTransmitterData() = default;

// The held table goes with the current values: kept on, it would be compared with a list it no
// longer belongs to. The snapshot stays unless asked for, so that RestoreSnapshot can still bring
// the values back.
void CTqsTransmitterData::Clear(bool alsoSnapshot)
{
    m_current.clear();
    ForgetHeldTable();
    if (alsoSnapshot)
        m_snapshot.clear();
}

void CTqsTransmitterData::ForgetHeldTable()
{
    m_recordTable.clear();
    m_deviceValuesPending = false;
    m_tableHeld = false;
    m_heldTableEdited = false;
}

int CTqsTransmitterData::IndexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_current.size(); ++i)
        if (m_current[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool CTqsTransmitterData::Find(const QString& name, TransmitterVariable& variable) const
{
    const TransmitterVariable* found = FindIn(m_current, name);
    if (!found)
        return false;
    variable = *found;
    return true;
}

// Puts the entry straight into the list, without the settling and the edit mark of Store. ReadXml
// and RestoreSnapshot can use it because they forget the held table first. A known name keeps its
// place in the list.
bool CTqsTransmitterData::SetVariable(const QString& name, const TransmitterVariable& variable)
{
    const int index = IndexOf(name);
    if (index >= 0)
        m_current[index] = variable;
    else
    {
        m_current.append(variable);
        m_current.last().name = name;
    }
    return true;
}

// Every typed setter ends here. Settling has to come first: it may set m_tableHeld, which the edit
// check below reads, so the very first edit after a device read is already recognised as one. The
// old value must also be fetched before it is overwritten, as the check compares the two.
bool CTqsTransmitterData::Store(const QString& name, int type, const QString& value)
{
    // A change by anybody but a device read comes after what the device's values left.
    if (!m_storingDeviceValue)
        SettleDeviceValues();
    // An entry found is copied whole, so its tqsid survives the change of type and value.
    TransmitterVariable variable;
    const bool found = Find(name, variable);
    // A change of the held device's table by anybody but a device read is somebody's edit of it.
    if (m_tableHeld && !m_storingDeviceValue && IsTableName(name) && !SameEntry(found ? variable.value : QString(), value))
        m_heldTableEdited = true;
    // The result does not tell whether the value was stored, which it is in any case. It is false
    // for a new name and when the type changed.
    const bool sameType = found && variable.type == type;
    variable.type = type;
    variable.value = value;
    SetVariable(name, variable);
    return sameType;
}

bool CTqsTransmitterData::SetInt(const QString& name, int value)
{
    return Store(name, TRANSMITTER_TYPE_INT, QString::number(value));
}

// Six decimals are kept: 0.0181 is stored as "0.018100", and 0.0000001 as "0.000000".
bool CTqsTransmitterData::SetDouble(const QString& name, double value)
{
    // QString::number ignores the locale: always a point.
    return Store(name, TRANSMITTER_TYPE_DOUBLE, QString::number(value, 'f', 6));
}

bool CTqsTransmitterData::SetString(const QString& name, const QString& value)
{
    return Store(name, TRANSMITTER_TYPE_STRING, value);
}

// Adds no entry for an unknown name, so the value has to be stored before its id.
bool CTqsTransmitterData::SetTqsId(const QString& name, int id)
{
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    m_current[index].tqsid = id;
    return true;
}

bool CTqsTransmitterData::GetInt(const QString& name, int& value) const
{
    const TransmitterVariable* v = FindIn(m_current, name);
    // The UTF-8 text is a temporary that lives until the end of this statement; its pointer must
    // not be kept in a variable for later. The text is converted whatever the entry's type, and
    // only the result tells whether the type was INT.
    LeadingFileInt(v ? v->value.toUtf8().constData() : nullptr, value);
    return v && v->type == TRANSMITTER_TYPE_INT;
}

bool CTqsTransmitterData::GetDouble(const QString& name, double& value) const
{
    const TransmitterVariable* v = FindIn(m_current, name);
    LeadingFileNumber(v ? v->value.toUtf8().constData() : nullptr, value);
    return v && v->type == TRANSMITTER_TYPE_DOUBLE;
}

bool CTqsTransmitterData::GetString(const QString& name, QString& value) const
{
    const TransmitterVariable* v = FindIn(m_current, name);
    // The text is handed out for the other types as well, with false as the result; a missing name
    // gives an empty text.
    value = v ? v->value : QString();
    return v && v->type == TRANSMITTER_TYPE_STRING;
}

bool CTqsTransmitterData::GetTqsId(const QString& name, int& id) const
{
    const TransmitterVariable* v = FindIn(m_current, name);
    id = v ? v->tqsid : -1;
    return v != nullptr;
}

// Drops the verdict on the type, so an entry stored as text is converted here just as well.
int CTqsTransmitterData::GetInt(const QString& name) const
{
    int value = 0;
    GetInt(name, value);
    return value;
}

double CTqsTransmitterData::GetDouble(const QString& name) const
{
    double value = 0.0;
    GetDouble(name, value);
    return value;
}

int CTqsTransmitterData::GetTqsId(const QString& name) const
{
    int id = -1;
    GetTqsId(name, id);
    return id;
}

QString CTqsTransmitterData::GetText(const QString& name) const
{
    const TransmitterVariable* v = FindIn(m_current, name);
    return v ? v->value : QString();
}

// Case matters here, unlike in IsMemoryOnly. At most one word may stand before the table's name:
// for "X.Linearization.Q_01" the first dot is at 1, at becomes 2, and "Q_01" is left to judge.
bool CTqsTransmitterData::IsTableName(const QString& name)
{
    static const QString table = QStringLiteral("Linearization.");
    qsizetype at = 0;
    if (!name.startsWith(table))
    {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0 || !name.mid(dot + 1).startsWith(table))
            return false;
        at = dot + 1;
    }
    // The rows and what their flows are measured in; the device's date, display and references
    // are its configuration, not the record's measurement.
    const QStringView value = QStringView(name).mid(at + table.size());
    if (value == u"FlowMax" || value == u"FlowUnit" || value == u"FlowType")
        return true;
    // A row needs exactly two digits after the column: "SKT_05" belongs to the table, "SKT_5" and
    // "SKT_005" do not.
    for (const QStringView column : {QStringView(u"Q_"), QStringView(u"I_"), QStringView(u"SKT_")})
        if (value.size() == column.size() + 2 && value.startsWith(column) && value.at(column.size()).isDigit() &&
            value.at(column.size() + 1).isDigit())
            return true;
    return false;
}

void CTqsTransmitterData::SetDeviceValue(const QString& name, const QString& value)
{
    // The record's table as it stands before the device's values: what a read that changes it
    // leaves the record.
    if (!m_tableHeld && !m_deviceValuesPending && IsTableName(name))
    {
        // Done once, at the first table value of a read, before that value overwrites anything.
        // While a table is held no new copy is taken, so m_recordTable stays the record's own
        // through further reads.
        for (const TransmitterVariable& v : std::as_const(m_current))
            if (IsTableName(v.name))
                m_recordTable.append(v);
        // Set even when no table value was found: an empty m_recordTable then means that the
        // record had no table.
        m_deviceValuesPending = true;
    }
    // Tells Store that this is a device's value; without it Store would settle after each value,
    // in the middle of the read, and count the device's values as edits.
    m_storingDeviceValue = true;
    SetString(name, value);
    m_storingDeviceValue = false;
}

// Decides about the read as a whole. With Q_01 at "300" in the record, a device value of "300.0"
// is no difference and the copy is dropped. With "310" the table is held: m_current keeps 310,
// m_recordTable keeps 300.
void CTqsTransmitterData::SettleDeviceValues()
{
    if (!m_deviceValuesPending)
        return;
    m_deviceValuesPending = false;
    if (!DiffersFromRecordTable())
    {
        m_recordTable.clear();
        return;
    }
    m_tableHeld = true;
    m_heldTableEdited = false;
    m_logger.LogAt(LOG_INFO, __LINE__, TRACE_FILE,
                   "a device read gave another linearisation table than the record's: the pages show it, the record "
                   "keeps its own until it takes the device's");
}

// The value is stored as a string whatever type the variable carries. The id follows last, because
// SetTqsId needs the entry to exist.
void CTqsTransmitterData::StoreSentValue(const TransmitterVariable& variable, int origin)
{
    if (origin == DeviceReadOrigin)
        SetDeviceValue(variable.name, variable.value);
    else
        SetString(variable.name, variable.value);
    SetTqsId(variable.name, variable.tqsid);
}

// Nothing is copied: the current list already has the device's values, and dropping the record's
// copy makes them the record's. The message comes first because forgetting clears the state it
// asks for.
void CTqsTransmitterData::TakeDeviceTable()
{
    if (IsTableHeld())
        m_logger.LogAt(LOG_INFO, __LINE__, TRACE_FILE, "the record takes the linearisation table the pages hold");
    ForgetHeldTable();
}

// Two passes are needed: the first finds values that changed or that only the current list has,
// the second those only the record has. A missing value counts as empty, so a "0" on one side and
// no entry on the other is no difference.
bool CTqsTransmitterData::DiffersFromRecordTable() const
{
    for (const TransmitterVariable& v : m_current)
        if (IsTableName(v.name) && !SameEntry(v.value, TextIn(m_recordTable, v.name)))
            return true;
    for (const TransmitterVariable& v : m_recordTable)
        if (!SameEntry(v.value, GetText(v.name)))
            return true;
    return false;
}

// Compares anew at each call, so a held table that has been edited back to the record's values no
// longer counts as the device's.
bool CTqsTransmitterData::HoldsDeviceTable() const { return IsTableHeld() && DiffersFromRecordTable(); }

// With current values TagX, Q_01=310, Q_02=5 and a record table Q_01=300, I_01=4, both under
// "Linearization.", the held state gives TagX, Q_01=300, I_01=4: Q_02 is dropped and I_01
// appended.
QList<TransmitterVariable> CTqsTransmitterData::GetRecordVariables() const
{
    if (!IsTableHeld())
        return m_current;
    // Each value in its place; a table value the record does not have is none of the record's, one
    // only the record has follows the rest.
    QList<TransmitterVariable> record;
    for (const TransmitterVariable& v : m_current)
    {
        if (!IsTableName(v.name))
            record.append(v);
        else if (const TransmitterVariable* own = FindIn(m_recordTable, v.name))
            record.append(*own);
    }
    for (const TransmitterVariable& v : m_recordTable)
        if (!FindIn(m_current, v.name))
            record.append(v);
    return record;
}

// Settles first, so that after a read that changed the table the snapshot gets the record's values
// and not the device's.
void CTqsTransmitterData::TakeSnapshot()
{
    SettleDeviceValues();
    m_snapshot = GetRecordVariables();
}

// Uses SetVariable and not Store, so types and ids come back as they were and nothing is taken for
// an edit.
void CTqsTransmitterData::RestoreSnapshot()
{
    m_current.clear();
    ForgetHeldTable();
    for (const TransmitterVariable& v : m_snapshot)
        SetVariable(v.name, v);
}

// When the name is missing, value keeps what the caller had in it.
bool CTqsTransmitterData::FindSnapshotValue(const QString& name, QString& value) const
{
    const TransmitterVariable* v = FindIn(m_snapshot, name);
    if (!v)
        return false;
    value = v->value;
    return true;
}

QString CTqsTransmitterData::GetSnapshotValue(const QString& name) const
{
    QString value;
    FindSnapshotValue(name, value);
    return value;
}

bool CTqsTransmitterData::IsWritten(const TransmitterVariable& v)
{
    if (!IsMemoryOnly(v.name))
        return true;
    m_logger.LogAt(LOG_TRACE, __LINE__, TRACE_FILE, "Skipping TEMP Variable '%s'=%s", v.name.toUtf8().constData(),
                   v.value.toUtf8().constData());
    return false;
}

void CTqsTransmitterData::WriteXml(TiXmlElement* parent, bool takeSnapshot)
{
    // With no current values no element is written, and the snapshot stays as it is even if
    // takeSnapshot is set.
    if (!parent || m_current.isEmpty())
        return;
    TiXmlElement* transmitter = new TiXmlElement("transmitter");
    for (const TransmitterVariable& v : GetRecordVariables())
    {
        if (!IsWritten(v))
            continue;
        TiXmlElement* variable = new TiXmlElement("variable");
        variable->SetAttribute("name", v.name.toUtf8().constData());
        variable->SetAttribute("value", v.value.toUtf8().constData());
        variable->SetAttribute("type", TypeWord(v.type));
        // An id of -1 stands for none and is left out; ReadXml then keeps the default of a new
        // variable.
        if (v.tqsid != -1)
            variable->SetAttribute("tqsid", QByteArray::number(v.tqsid).constData());
        // LinkEndChild hands the element over to its parent, which deletes it; it must not be
        // deleted here.
        transmitter->LinkEndChild(variable);
    }
    parent->LinkEndChild(transmitter);
    // The snapshot also takes the memory-only values that were left out of the file.
    if (takeSnapshot)
        TakeSnapshot();
}

// Writes the same element and attributes as the TinyXML form above. ReadXml reads both, so a
// change to one belongs in the other.
void CTqsTransmitterData::WriteXml(CXmlTextWriter& out, bool takeSnapshot)
{
    if (m_current.isEmpty())
        return;
    out.StartElement("transmitter");
    for (const TransmitterVariable& v : GetRecordVariables())
    {
        if (!IsWritten(v))
            continue;
        out.StartElement("variable");
        out.Attribute("name", v.name);
        out.Attribute("value", v.value);
        out.Attribute("type", TypeWord(v.type));
        if (v.tqsid != -1)
            out.Attribute("tqsid", v.tqsid);
        out.EndElement();
    }
    out.EndElement();
    if (takeSnapshot)
        TakeSnapshot();
}

void CTqsTransmitterData::ReadXml(const TiXmlElement* parent)
{
    // Comes before the search for the element, so a parent without transmitter values, or none at
    // all, leaves both lists empty.
    Clear(true);
    const TiXmlElement* transmitter = parent ? parent->FirstChildElement("transmitter") : nullptr;
    if (!transmitter)
        return;
    for (const TiXmlElement* e = transmitter->FirstChildElement("variable"); e;
         e = e->NextSiblingElement("variable"))
    {
        TransmitterVariable v;
        v.name = Platform::XmlAttributeText(e, "name");
        v.value = Platform::XmlAttributeText(e, "value");
        v.type = TypeOfWord(e->Attribute("type"));
        const char* id = e->Attribute("tqsid");
        if (id && *id)
            LeadingFileInt(id, v.tqsid);
        // If a name occurs twice, the later entry replaces the earlier one in its place.
        SetVariable(v.name, v);
    }
    // After reading, the snapshot equals the current values.
    TakeSnapshot();
}

void CTqsTransmitterData::RemoveEmptyGroups(bool alsoSnapshot)
{
    // The groups are collected first, because entries are removed from m_current in the loop
    // below.
    QList<QString> groups;
    for (const TransmitterVariable& v : m_current)
    {
        const QString group = GroupOf(v.name);
        if (!groups.contains(group))
            groups.append(group);
    }
    for (const QString& group : groups)
    {
        bool inUse = false;
        // One real value keeps the whole group: X.A="" with X.B="-1" is removed, X.A="" with
        // X.B="0" stays complete.
        for (const TransmitterVariable& v : m_current)
            if (v.name.startsWith(group) && !v.value.isEmpty() && v.value != QLatin1String("-1"))
            {
                inUse = true;
                break;
            }
        if (inUse)
            continue;
        RemoveByPrefix(m_current, group);
        // Only the current values decide; the snapshot loses the group even if it has values
        // there.
        if (alsoSnapshot)
            RemoveByPrefix(m_snapshot, group);
    }
}
