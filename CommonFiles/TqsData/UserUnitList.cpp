/*
 * Holds user-defined units in memory and moves them to and from an XML file that has one element
 * per group. Names are normalised on both ways in, Add and Load, so Find has to normalise only the
 * name it looks for. CanConvert guards the same two ways. An index is a position in the list, so
 * indexes obtained before RemoveAll or Load no longer apply. Load and Save share the element names
 * and their order, and a successful Load ends by having the document, if one is set, register its
 * units.
 */
#include "UserUnitList.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "FileNumber.h"
#include "ProgramEnvironment.h"
#include "RegularFile.h"
#include "TqsData.h"
#include "TraceLog.h"
#include "XmlText.h"

#include <QFile>

#include <tinyxml.h>

#include <cmath>

namespace
{
const char* const kUserUnitsFileName = "UserUnits.xml";
const char* const kUnitsRootElement = "Mirentol32-Units";
const char* const kUnitsVersion = "0.1";
// Group elements, in the order of the groups 1 to 6.
const char* const kGroupElements[] = {"VolumeFlow", "MassFlow", "Temperature", "Pressure", "Density", "Viscosity"};

CTraceLogger UnitsLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CUserUnitList", LOG_PARENT);
}

// A factor of 0 would divide by zero on the way back to the display unit.
bool CanConvert(double factor, double offset)
{
    // A NaN compares unequal to 0, so the finite test is what turns it away.
    return factor != 0.0 && std::isfinite(factor) && std::isfinite(offset);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

QString NormalizeUserUnitName(const QString& name)
{
    // Marks and blanks are skipped in any mix, so "** mbar" and "mbar" both become "* mbar".
    // Normalising a normalised name changes nothing, which lets Find and Add take names in either
    // form.
    qsizetype i = 0;
    while (i < name.size() && (name[i] == QLatin1Char('*') || name[i] == QLatin1Char(' ') || name[i] == QLatin1Char('\t')))
        ++i;
    return QStringLiteral("* ") + name.mid(i);
}

CUserUnitList::~CUserUnitList() = default;

void CUserUnitList::RemoveAll()
{
    m_units.clear();
}

int CUserUnitList::Find(const UserUnit& unit) const
{
    const QString name = NormalizeUserUnitName(unit.UnitName);
    for (qsizetype i = 0; i < m_units.size(); ++i)
    {
        // Factor and offset are compared exactly: units that differ only by rounding count as two.
        const UserUnit& u = m_units[i];
        if (u.UnitName == name && u.group == unit.group && u.ConversionFactor == unit.ConversionFactor &&
            u.ConversionOffset == unit.ConversionOffset && u.ConversionFlags == unit.ConversionFlags)
            return static_cast<int>(i);
    }
    return -1;
}

int CUserUnitList::FindUnit(const QString& name, int group, double factor, double offset, int flags) const
{
    return Find(UserUnit{name, factor, offset, flags, group});
}

int CUserUnitList::Add(const UserUnit& unit)
{
    // The search comes before the checks, so adding an equal unit again gives its existing index
    // and the list does not grow.
    const int found = Find(unit);
    if (found >= 0)
        return found;
    if (unit.UnitName.isEmpty() || !CanConvert(unit.ConversionFactor, unit.ConversionOffset))
        return -1;
    m_units.append(unit);
    m_units.last().UnitName = NormalizeUserUnitName(unit.UnitName);
    return static_cast<int>(m_units.size()) - 1;
}

int CUserUnitList::AddUnit(const QString& name, int group, double factor, double offset, int flags)
{
    return Add(UserUnit{name, factor, offset, flags, group});
}

UserUnit CUserUnitList::GetUnit(int index) const
{
    // The fallback unit has an empty name, factor 0 and group 0, a combination that Add would
    // refuse.
    return index >= 0 && index < m_units.size() ? m_units[index] : UserUnit();
}

QList<UserUnit> CUserUnitList::GetUnitsOfGroup(int group) const
{
    QList<UserUnit> units;
    for (const UserUnit& u : m_units)
        if (u.group == group)
            units.append(u);
    return units;
}

QString CUserUnitList::DefaultPath()
{
    return ProgramFolder() + QLatin1String(kUserUnitsFileName);
}

bool CUserUnitList::Load(const QString& path, QString* error)
{
    const QString file = path.isEmpty() ? DefaultPath() : path;
    QByteArray content;
    QString why;
    if (!Platform::ReadWholeRegularFile(file, Platform::MaxSettingsFileBytes, content, &why))
    {
        SetError(error, QStringLiteral("'%1' cannot be read: %2").arg(file, why));
        return false;
    }
    const QByteArray text = Platform::LegacyTextToUtf8(content);
    TiXmlDocument doc;
    // The parser is asked for its reason only when the caller wants the error text.
    if (!Platform::ParseXmlText(doc, text, file, error ? &why : nullptr))
    {
        SetError(error, why);
        return false;
    }

    // The old list is dropped only after the file has been read and parsed; moving this up would
    // lose the units over an unreadable file.
    m_units.clear();
    const TiXmlElement* root = doc.FirstChildElement(kUnitsRootElement);
    if (!root)
    {
        SetError(error, QStringLiteral("'%1' has no root element '%2'").arg(file, QLatin1String(kUnitsRootElement)));
        return false;
    }
    const char* version = root->Attribute("Version");
    // Versions are compared as text, not as numbers: "0.05" sorts before "0.1" and is accepted,
    // while "0.10" is longer than "0.1", sorts after it and is refused.
    if (!version || !*version || qstrcmp(version, kUnitsVersion) > 0)
    {
        SetError(error, QStringLiteral("'%1' has the unknown version '%2'").arg(file, QString::fromUtf8(version)));
        return false;
    }

    CTraceLogger logger = UnitsLogger();
    for (int group = 1; group <= 6; ++group)
    {
        const TiXmlElement* groupElement = root->FirstChildElement(kGroupElements[group - 1]);
        if (!groupElement)
            continue;
        for (const TiXmlElement* e = groupElement->FirstChildElement("Unit"); e; e = e->NextSiblingElement("Unit"))
        {
            // A fresh unit for each element starts with factor 0, so a factor that the reader
            // leaves unset is caught by CanConvert below and nothing carries over from the
            // previous element.
            UserUnit unit;
            unit.group = group;
            unit.UnitName = NormalizeUserUnitName(Platform::XmlAttributeText(e, "UnitName"));
            LeadingFileNumber(e->Attribute("ConversionFactor"), unit.ConversionFactor);
            LeadingFileNumber(e->Attribute("ConversionOffset"), unit.ConversionOffset);
            LeadingFileInt(e->Attribute("ConversionFlags"), unit.ConversionFlags);
            if (!CanConvert(unit.ConversionFactor, unit.ConversionOffset))
            {
                logger.LogAt(LOG_WARN, __LINE__, TRACE_FILE, "User unit '%s' in '%s' left out: factor 0",
                             unit.UnitName.toUtf8().constData(), QFile::encodeName(file).constData());
                continue;
            }
            // Appends directly instead of through Add, so equal units in the file stay as separate
            // entries; Find then gives the first of them.
            m_units.append(unit);
        }
    }
    // Registration waits until the whole list is filled, and the early returns above do not reach
    // it.
    if (m_pDocument)
        m_pDocument->RegisterUserUnits();
    return true;
}

bool CUserUnitList::Save(const QString& path, QString* error) const
{
    const QString file = path.isEmpty() ? DefaultPath() : path;
    TiXmlDocument doc;
    TiXmlElement root(kUnitsRootElement);
    root.SetAttribute("Version", kUnitsVersion);
    // Each group gets its element even when it has no units. Units are written group by group, so
    // a list holding a pressure unit before a mass flow unit comes back from Load in the opposite
    // order, with different indexes.
    for (int group = 1; group <= 6; ++group)
    {
        TiXmlElement groupElement(kGroupElements[group - 1]);
        for (const UserUnit& u : m_units)
        {
            if (u.group != group)
                continue;
            TiXmlElement unit("Unit");
            unit.SetAttribute("UnitName", u.UnitName.toUtf8().constData());
            unit.SetAttribute("ConversionFactor", FormatFileNumber(u.ConversionFactor).constData());
            unit.SetAttribute("ConversionOffset", FormatFileNumber(u.ConversionOffset).constData());
            unit.SetAttribute("ConversionFlags", QByteArray::number(u.ConversionFlags).constData());
            // InsertEndChild stores a copy, so an element must be complete before it goes into its
            // parent: first the unit's attributes, then the group's units, then the root's groups.
            groupElement.InsertEndChild(unit);
        }
        root.InsertEndChild(groupElement);
    }
    doc.InsertEndChild(root);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    QString reason;
    if (Platform::WriteFileAtomically(file, QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size())),
                                      &reason))
        return true;
    SetError(error, QStringLiteral("'%1' cannot be written: %2").arg(file, reason));
    UnitsLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "User units not saved to '%s': %s",
                        QFile::encodeName(file).constData(), reason.toLocal8Bit().constData());
    return false;
}
