/*
 * Keeps the list of outside programs in memory and moves it to and from an XML file. Load parses
 * the whole file before it touches m_entries, then checks root and version and appends the entries
 * one by one; Save builds a document from the list, prints it to memory and replaces the file in
 * one go. Both use DefaultPath for an empty path, and failures to read, parse or write go to the
 * trace log, apart from a missing file.
 */
#include "ExternalProgramList.h"

#include "TraceLog.h"
#include "WinAppEx.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char* const CExternalProgramList::RootElement = "Mirentol32-ExternalPrograms";
const char* const CExternalProgramList::FileVersion = "0.1";
const char* const CExternalProgramList::DefaultFileName = "ExternalPrograms.xml";

namespace
{
CTraceLogger ExternalProgramsLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CExternalProgramList", LOG_PARENT);
}

QString ExternalProgramAttribute(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}
} // namespace

CExternalProgramList::CExternalProgramList() = default;

CExternalProgramList::~CExternalProgramList() = default;

// The name is joined on without a separator, so the folder must end with one.
QString CExternalProgramList::DefaultPath() { return GetAppFolder() + QLatin1String(DefaultFileName); }

int CExternalProgramList::Load(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultPath() : path;
    QByteArray text;
    QString error;
    int missing = 0;
    if (!Platform::ReadWholeRegularFile(file, Platform::MaxSettingsFileBytes, text, &error, &missing))
    {
        // A file that does not exist just means that no programs are registered yet, so it is not
        // logged; other read errors are.
        if (missing != ENOENT)
            ExternalProgramsLogger().LogAt(LOG_WARN, __LINE__, TRACE_FILE, "'%s' %s: not read", qUtf8Printable(file),
                                           qUtf8Printable(error));
        return 0;
    }
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text, file, &error))
    {
        ExternalProgramsLogger().LogAt(LOG_WARN, __LINE__, TRACE_FILE, "%s", qUtf8Printable(error));
        return 0;
    }
    // Stands after parsing on purpose: any earlier, a damaged file would cost the entries already
    // held.
    m_entries.clear();
    const TiXmlElement* root = document.FirstChildElement(RootElement);
    if (!root)
        return 0;
    // Versions compare as plain text, as the file format has always done: "0.05" is read, "0.2" not.
    const char* version = root->Attribute("Version");
    // "0.1" compares equal and is read; "0.10" is longer and sorts after it, so it is refused like
    // "0.2".
    if (!version || !*version || std::strcmp(version, FileVersion) > 0)
    {
        ExternalProgramsLogger().LogAt(LOG_WARN, __LINE__, TRACE_FILE, "'%s' has version '%s': not read",
                                       qUtf8Printable(file), version ? version : "");
        return 0;
    }
    for (const TiXmlElement* element = root->FirstChildElement("ExternalProgram"); element;
         element = element->NextSiblingElement("ExternalProgram"))
    {
        ExternalProgramEntry entry;
        entry.Name = ExternalProgramAttribute(element, "Name");
        entry.Command = ExternalProgramAttribute(element, "Command");
        entry.Path = ExternalProgramAttribute(element, "Path");
        const char* flags = element->Attribute("Flags");
        // atoi gives 0 for text that does not begin with a number, the same as for a missing
        // attribute.
        entry.Flags = flags ? static_cast<int32_t>(std::atoi(flags)) : 0;
        m_entries.append(entry);
    }
    return 1;
}

int CExternalProgramList::Save(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultPath() : path;
    TiXmlDocument document;
    // LinkEndChild hands an element to its parent, which deletes it along with the document; hence
    // new without delete here and in the loop.
    auto* root = new TiXmlElement(RootElement);
    root->SetAttribute("Version", FileVersion);
    document.LinkEndChild(root);
    for (const ExternalProgramEntry& entry : std::as_const(m_entries))
    {
        auto* element = new TiXmlElement("ExternalProgram");
        element->SetAttribute("Name", entry.Name.toUtf8().constData());
        element->SetAttribute("Command", entry.Command.toUtf8().constData());
        element->SetAttribute("Path", entry.Path.toUtf8().constData());
        element->SetAttribute("Flags", entry.Flags);
        root->LinkEndChild(element);
    }
    if (document.Error())
        return 0;
    TiXmlPrinter printer;
    document.Accept(&printer);
    QString error;
    if (!Platform::WriteFileAtomically(file, QByteArray(printer.CStr()), &error))
    {
        ExternalProgramsLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "'%s' not written: %s", qUtf8Printable(file),
                                       qUtf8Printable(error));
        return 0;
    }
    return 1;
}

// The check for Name and Command applies here and through AddEntry, not to Load, which appends
// directly. The index returned is the count before the append: 3 for a fourth entry.
int CExternalProgramList::Add(const ExternalProgramEntry& entry)
{
    if (entry.Name.isEmpty() || entry.Command.isEmpty())
        return -1;
    m_entries.append(entry);
    return GetCount() - 1;
}

int CExternalProgramList::AddEntry(const QString& name, const QString& command, const QString& path, int32_t flags)
{
    ExternalProgramEntry entry;
    entry.Name = name;
    entry.Command = command;
    entry.Path = path;
    entry.Flags = flags;
    return Add(entry);
}

ExternalProgramEntry CExternalProgramList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return ExternalProgramEntry();
    return m_entries[index];
}
