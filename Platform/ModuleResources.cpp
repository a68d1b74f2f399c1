/*
 * Reads a module's data, bitmaps and strings from Qt's resource tree, where a loaded language
 * library is laid over the module's own entries. LoadLanguageLibrary registers the library under a
 * fresh root and keeps its module folder in m_languageRoot; an empty m_languageRoot means that
 * none is loaded. Data and bitmaps fall back to the module entry by entry, while strings come from
 * one table or the other. m_mutex guards the language paths and the string cache, so the methods
 * that use them take it first.
 */
#include "ModuleResources.h"
#include "CodePage.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QResource>

#include <atomic>
#include <tinyxml.h>

#include <unistd.h>

namespace Platform
{
namespace
{
// Gives each registration a root of its own, for loads and version probes alike. It is atomic
// because it is shared by all objects, while m_mutex belongs to one.
std::atomic<int> g_languageRootCounter{0};

// A language library is registered only when it is a regular file of a library's size (Qt would
// wait on a pipe for ever and read a device without end).
bool IsLanguageLibraryFile(const QString& path)
{
    RegularFileStatus status;
    const int fd = OpenRegularFile(path, nullptr, nullptr, &status);
    if (fd < 0)
        return false;
    ::close(fd);
    return status.size <= MaxDocumentFileBytes;
}

// A missing entry and an empty one both give an empty array; callers that must tell them apart ask
// QFile::exists first.
QByteArray ReadResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace

// Adds to table without clearing it, and a later entry with the same id replaces the earlier one.
// An entry whose id is missing or no integer is skipped and does not fail the whole table.
bool ParseStringTable(const QByteArray& xml, QHash<int, QString>& table)
{
    TiXmlDocument doc;
    if (!Platform::ParseXmlText(doc, xml))
        return false;
    const TiXmlElement* root = doc.FirstChildElement("stringtable");
    if (!root)
        return false;
    for (const TiXmlElement* e = root->FirstChildElement("string"); e; e = e->NextSiblingElement("string"))
    {
        int id = 0;
        if (e->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
            continue;
        table.insert(id, DecodeUtf8(e->GetText()));
    }
    return true;
}

CModuleResources::CModuleResources(const QString& moduleName) : m_module(moduleName) {}

CModuleResources::~CModuleResources() { UnloadLanguageLibrary(); }

QString CModuleResources::Root() const { return QStringLiteral(":/") + m_module; }

// Names the module's own entry, even while a language library supplies another one for the same
// id.
QString CModuleResources::DataPath(int id) const { return Root() + QStringLiteral("/data/") + QString::number(id); }

bool CModuleResources::HasData(int id) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_languageRoot.isEmpty() && QFile::exists(m_languageRoot + QStringLiteral("/data/") + QString::number(id)))
        return true;
    return QFile::exists(DataPath(id));
}

QByteArray CModuleResources::LoadData(int id) const
{
    return LoadEntry(QStringLiteral("/data/"), QString::number(id));
}

QByteArray CModuleResources::LoadNamedData(const QString& name) const
{
    // Shares the folder with LoadData, so the name "12" reads the same entry as the id 12.
    return LoadEntry(QStringLiteral("/data/"), name);
}

QByteArray CModuleResources::LoadBitmap(int id) const
{
    return LoadEntry(QStringLiteral("/bitmap/"), QString::number(id));
}

QByteArray CModuleResources::LoadEntry(const QString& folder, const QString& name) const
{
    // A name is one path component: no way out of the module's folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return {};
    QMutexLocker lock(&m_mutex);
    if (!m_languageRoot.isEmpty())
    {
        // Existence decides, not content: an empty entry in the library still hides the module's.
        const QString path = m_languageRoot + folder + name;
        if (QFile::exists(path))
            return ReadResource(path);
    }
    return ReadResource(Root() + folder + name);
}

// The caller must hold m_mutex. The reference points into m_stringCache, so it must not be used
// after the lock is released; LoadString copies its text before that.
const QHash<int, QString>& CModuleResources::Strings(const QString& root) const
{
    auto it = m_stringCache.find(root);
    if (it == m_stringCache.end())
    {
        QHash<int, QString> table;
        // The result is not needed: a missing or unreadable strings.xml is cached as an empty
        // table, so it is not parsed again at every lookup.
        ParseStringTable(ReadResource(root + QStringLiteral("/strings.xml")), table);
        it = m_stringCache.insert(root, table);
    }
    return it.value();
}

bool CModuleResources::LoadString(int id, QString& text) const
{
    QMutexLocker lock(&m_mutex);
    // With a language library loaded, its string table takes the place of the module's own.
    const QHash<int, QString>& table = Strings(m_languageRoot.isEmpty() ? Root() : m_languageRoot);
    const auto it = table.constFind(id);
    if (it == table.constEnd())
        return false;
    text = it.value();
    return true;
}

bool CModuleResources::LoadLanguageLibrary(const QString& path)
{
    // Runs before the lock is taken, since it locks m_mutex itself. The old library is gone even
    // when the new one is then refused, which leaves the module's own resources.
    UnloadLanguageLibrary();
    const QString root = QStringLiteral("/language-%1-%2").arg(m_module).arg(++g_languageRootCounter);
    if (!IsLanguageLibraryFile(path) || !QResource::registerResource(path, root))
        return false;
    QMutexLocker lock(&m_mutex);
    m_languagePath = path;
    m_languageRoot = QLatin1Char(':') + root + QLatin1Char('/') + m_module;
    return true;
}

void CModuleResources::UnloadLanguageLibrary()
{
    QMutexLocker lock(&m_mutex);
    if (m_languagePath.isEmpty())
        return;
    // Recovers the root given to registerResource, which unregisterResource needs unchanged. For
    // module "core", ":/language-core-3/core" has 22 characters; mid(1, 22 - 4 - 2) drops the
    // colon and "/core" and gives "/language-core-3".
    const QString mapRoot = m_languageRoot.mid(1, m_languageRoot.size() - m_module.size() - 2);
    QResource::unregisterResource(m_languagePath, mapRoot);
    // The cache is keyed by the root, so the table must go before m_languageRoot is cleared.
    m_stringCache.remove(m_languageRoot);
    m_languagePath.clear();
    m_languageRoot.clear();
}

QList<QByteArray> CModuleResources::LanguageLibraryTexts() const
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> texts;
    if (m_languageRoot.isEmpty())
        return texts;
    const QString folder = m_languageRoot + QStringLiteral("/texts/");
    // Sorted by name, so the order of the texts does not depend on how the library stores them.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        texts.append(ReadResource(folder + name));
    return texts;
}

QString CModuleResources::LanguageLibraryVersion() const
{
    QMutexLocker lock(&m_mutex);
    if (m_languageRoot.isEmpty())
        return {};
    // Cuts "/core" from ":/language-core-3/core", since the version entry lies above the module
    // folder. The colon stays, as QFile needs it to read from resources.
    const QString top = m_languageRoot.left(m_languageRoot.size() - m_module.size() - 1);
    return QString::fromUtf8(ReadResource(top + QStringLiteral("/version"))).trimmed();
}

// Registers the library only for the length of the call and under a root of its own, so a language
// library that is loaded meanwhile is not disturbed.
QString CModuleResources::ReadLanguageLibraryVersion(const QString& path)
{
    const QString root = QStringLiteral("/language-probe-%1").arg(++g_languageRootCounter);
    if (!IsLanguageLibraryFile(path) || !QResource::registerResource(path, root))
        return {};
    // The version entry sits beside the module folder at the top of the library.
    const QString version =
        QString::fromUtf8(ReadResource(QLatin1Char(':') + root + QStringLiteral("/version"))).trimmed();
    QResource::unregisterResource(path, root);
    return version;
}
} // namespace Platform
