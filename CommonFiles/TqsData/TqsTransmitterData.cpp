#include "TqsTransmitterData.h"

#include "FileNumber.h"
#include "XmlTextWriter.h"

#include <tinyxml.h>

namespace
{
CTraceLogger TransmitterLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CTqsTransmitterData", LOG_PARENT);
}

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
    return name.startsWith(QLatin1String("TEMP."), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("Linearization."), Qt::CaseInsensitive);
}

const char* TypeWord(int type)
{
    return type == TRANSMITTER_TYPE_INT ? "INT" : type == TRANSMITTER_TYPE_DOUBLE ? "DOUBLE" : "STRING";
}

int TypeOfWord(const char* word)
{
    const QByteArray upper = QByteArray(word ? word : "").toUpper();
    return upper == "INT" ? TRANSMITTER_TYPE_INT : upper == "DOUBLE" ? TRANSMITTER_TYPE_DOUBLE : TRANSMITTER_TYPE_STRING;
}

// Group of a name: the text before its first "." unless that is the first character.
QString GroupOf(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

void RemoveByPrefix(QList<TransmitterVariable>& list, const QString& prefix)
{
    list.removeIf([&](const TransmitterVariable& v) { return v.name.startsWith(prefix); });
}
} // namespace

CTqsTransmitterData::CTqsTransmitterData() : m_logger(TransmitterLogger()) {}

CTqsTransmitterData::CTqsTransmitterData(const CTqsTransmitterData& other)
    : m_logger(TransmitterLogger()), m_snapshot(other.m_snapshot), m_current(other.m_current)
{
}

CTqsTransmitterData& CTqsTransmitterData::operator=(const CTqsTransmitterData& other)
{
    if (this != &other)
    {
        m_snapshot = other.m_snapshot;
        m_current = other.m_current;
    }
    return *this;
}

CTqsTransmitterData::~CTqsTransmitterData() = default;

void CTqsTransmitterData::Clear(bool alsoSnapshot)
{
    m_current.clear();
    if (alsoSnapshot)
        m_snapshot.clear();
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

bool CTqsTransmitterData::Store(const QString& name, int type, const QString& value)
{
    TransmitterVariable variable;
    const bool found = Find(name, variable);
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

bool CTqsTransmitterData::SetDouble(const QString& name, double value)
{
    // QString::number ignores the locale: always a point.
    return Store(name, TRANSMITTER_TYPE_DOUBLE, QString::number(value, 'f', 6));
}

bool CTqsTransmitterData::SetString(const QString& name, const QString& value)
{
    return Store(name, TRANSMITTER_TYPE_STRING, value);
}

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
    value = v ? v->value : QString();
    return v && v->type == TRANSMITTER_TYPE_STRING;
}

bool CTqsTransmitterData::GetTqsId(const QString& name, int& id) const
{
    const TransmitterVariable* v = FindIn(m_current, name);
    id = v ? v->tqsid : -1;
    return v != nullptr;
}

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

void CTqsTransmitterData::TakeSnapshot()
{
    m_snapshot = m_current;
}

void CTqsTransmitterData::RestoreSnapshot()
{
    m_current.clear();
    for (const TransmitterVariable& v : m_snapshot)
        SetVariable(v.name, v);
}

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
    if (!parent || m_current.isEmpty())
        return;
    TiXmlElement* transmitter = new TiXmlElement("transmitter");
    for (const TransmitterVariable& v : m_current)
    {
        if (!IsWritten(v))
            continue;
        TiXmlElement* variable = new TiXmlElement("variable");
        variable->SetAttribute("name", v.name.toUtf8().constData());
        variable->SetAttribute("value", v.value.toUtf8().constData());
        variable->SetAttribute("type", TypeWord(v.type));
        if (v.tqsid != -1)
            variable->SetAttribute("tqsid", QByteArray::number(v.tqsid).constData());
        transmitter->LinkEndChild(variable);
    }
    parent->LinkEndChild(transmitter);
    if (takeSnapshot)
        TakeSnapshot();
}

void CTqsTransmitterData::WriteXml(CXmlTextWriter& out, bool takeSnapshot)
{
    if (m_current.isEmpty())
        return;
    out.StartElement("transmitter");
    for (const TransmitterVariable& v : m_current)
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
    Clear(true);
    const TiXmlElement* transmitter = parent ? parent->FirstChildElement("transmitter") : nullptr;
    if (!transmitter)
        return;
    for (const TiXmlElement* e = transmitter->FirstChildElement("variable"); e;
         e = e->NextSiblingElement("variable"))
    {
        TransmitterVariable v;
        v.name = QString::fromUtf8(e->Attribute("name"));
        v.value = QString::fromUtf8(e->Attribute("value"));
        v.type = TypeOfWord(e->Attribute("type"));
        const char* id = e->Attribute("tqsid");
        if (id && *id)
            LeadingFileInt(id, v.tqsid);
        SetVariable(v.name, v);
    }
    TakeSnapshot();
}

void CTqsTransmitterData::RemoveEmptyGroups(bool alsoSnapshot)
{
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
        for (const TransmitterVariable& v : m_current)
            if (v.name.startsWith(group) && !v.value.isEmpty() && v.value != QLatin1String("-1"))
            {
                inUse = true;
                break;
            }
        if (inUse)
            continue;
        RemoveByPrefix(m_current, group);
        if (alsoSnapshot)
            RemoveByPrefix(m_snapshot, group);
    }
}
