#include "Registry.h"

#include "AtomicFile.h"
#include "ProgramInfo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace Platform
{
namespace
{
// One value: a type tag and its text form ("sz", "dword", "hex").
struct RegValue
{
    QString name;
    QString type;
    QString data;
};

struct RegKey
{
    QString path;
    std::map<QString, RegValue> values; // lower-cased name -> value
};

using Hive = std::map<QString, RegKey>; // lower-cased key path -> key

QString NormalizeKey(const QString& key)
{
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (k.contains(QLatin1String("\\\\")))
        k.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    return k;
}

QString Fold(const QString& s) { return s.toLower(); }

QString HiveName(RegHive hive)
{
    switch (hive)
    {
    case RegHive::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegHive::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case RegHive::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return QStringLiteral("HKEY_UNKNOWN");
}

QString Escape(const QString& s)
{
    QString out;
    for (QChar c : s)
    {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('='))
            out += QLatin1String("\\e");
        else if (c == QLatin1Char('['))
            out += QLatin1String("\\o");
        else
            out += c;
    }
    return out;
}

QString Unescape(const QString& s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i)
    {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size())
        {
            const QChar n = s[++i];
            if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('e'))
                out += QLatin1Char('=');
            else if (n == QLatin1Char('o'))
                out += QLatin1Char('[');
            else
                out += n;
        }
        else
            out += s[i];
    }
    return out;
}

// Holds an exclusive flock on the hive's lock file for the lifetime of the object.
class HiveLock
{
public:
    explicit HiveLock(const QString& file)
    {
        m_fd = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~HiveLock()
    {
        if (m_fd >= 0)
        {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int m_fd = -1;
};

Hive ReadHive(const QString& file)
{
    Hive hive;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return hive;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    RegKey* current = nullptr;
    while (!in.atEnd())
    {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
        {
            const QString path = NormalizeKey(Unescape(line.mid(1, line.size() - 2)));
            RegKey& key = hive[Fold(path)];
            key.path = path;
            current = &key;
            continue;
        }
        if (!current)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const int colon = line.indexOf(QLatin1Char(':'), eq + 1);
        if (eq < 0 || colon < 0)
            continue;
        RegValue value;
        value.name = Unescape(line.left(eq));
        value.type = line.mid(eq + 1, colon - eq - 1);
        value.data = Unescape(line.mid(colon + 1));
        current->values[Fold(value.name)] = value;
    }
    return hive;
}

bool WriteHive(const QString& file, const Hive& hive)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString text;
    for (const auto& [fold, key] : hive)
    {
        text += QLatin1Char('[') + Escape(key.path) + QStringLiteral("]\n");
        for (const auto& [vfold, value] : key.values)
            text += Escape(value.name) + QLatin1Char('=') + value.type + QLatin1Char(':') + Escape(value.data) +
                    QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return WriteFileAtomically(file, text.toUtf8());
}

bool ReadValue(RegHive hiveId, const QString& key, const QString& name, RegValue& value)
{
    const QString file = CRegistry::HiveFile(hiveId);
    HiveLock lock(file);
    const Hive hive = ReadHive(file);
    const auto k = hive.find(Fold(NormalizeKey(key)));
    if (k == hive.end())
        return false;
    const auto v = k->second.values.find(Fold(name));
    if (v == k->second.values.end())
        return false;
    value = v->second;
    return true;
}

bool WriteValue(RegHive hiveId, const QString& key, const QString& name, const QString& type, const QString& data)
{
    const QString file = CRegistry::HiveFile(hiveId);
    HiveLock lock(file);
    Hive hive = ReadHive(file);
    const QString path = NormalizeKey(key);
    RegKey& k = hive[Fold(path)];
    if (k.path.isEmpty())
        k.path = path;
    RegValue& v = k.values[Fold(name)];
    if (v.name.isEmpty())
        v.name = name;
    v.type = type;
    v.data = data;
    return WriteHive(file, hive);
}

bool IsBelow(const QString& foldedKey, const QString& foldedParent)
{
    return foldedKey.size() > foldedParent.size() + 1 && foldedKey.startsWith(foldedParent) &&
           foldedKey[foldedParent.size()] == QLatin1Char('\\');
}
} // namespace

QString CRegistry::RootFolder()
{
    const QString root = qEnvironmentVariable("MIRENTOL_REGISTRY_ROOT");
    if (!root.isEmpty())
        return root;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Mirentol/Registry");
}

QString CRegistry::HiveFile(RegHive hive)
{
    return RootFolder() + QLatin1Char('/') + HiveName(hive) + QStringLiteral(".ini");
}

bool CRegistry::ReadString(RegHive hive, const QString& key, const QString& name, QString& value)
{
    RegValue v;
    if (!ReadValue(hive, key, name, v))
        return false;
    value = v.data;
    return true;
}

bool CRegistry::ReadDword(RegHive hive, const QString& key, const QString& name, uint32_t& value)
{
    RegValue v;
    if (!ReadValue(hive, key, name, v))
        return false;
    bool ok = false;
    const uint32_t n = v.data.toUInt(&ok, 0);
    if (!ok)
        return false;
    value = n;
    return true;
}

bool CRegistry::ReadBinary(RegHive hive, const QString& key, const QString& name, QByteArray& value)
{
    RegValue v;
    if (!ReadValue(hive, key, name, v))
        return false;
    value = QByteArray::fromHex(v.data.toLatin1());
    return true;
}

bool CRegistry::WriteString(RegHive hive, const QString& key, const QString& name, const QString& value)
{
    return WriteValue(hive, key, name, QStringLiteral("sz"), value);
}

bool CRegistry::WriteDword(RegHive hive, const QString& key, const QString& name, uint32_t value)
{
    return WriteValue(hive, key, name, QStringLiteral("dword"), QString::number(value));
}

bool CRegistry::WriteBinary(RegHive hive, const QString& key, const QString& name, const QByteArray& value)
{
    return WriteValue(hive, key, name, QStringLiteral("hex"), QString::fromLatin1(value.toHex()));
}

bool CRegistry::CreateKey(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    Hive hive = ReadHive(file);
    const QString path = NormalizeKey(key);
    RegKey& k = hive[Fold(path)];
    if (!k.path.isEmpty())
        return true;
    k.path = path;
    return WriteHive(file, hive);
}

bool CRegistry::KeyExists(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    const Hive hive = ReadHive(file);
    const QString fold = Fold(NormalizeKey(key));
    if (hive.count(fold))
        return true;
    for (const auto& [k, v] : hive)
        if (IsBelow(k, fold))
            return true;
    return false;
}

bool CRegistry::ValueExists(RegHive hive, const QString& key, const QString& name)
{
    RegValue v;
    return ReadValue(hive, key, name, v);
}

bool CRegistry::DeleteValue(RegHive hiveId, const QString& key, const QString& name)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    Hive hive = ReadHive(file);
    const auto k = hive.find(Fold(NormalizeKey(key)));
    if (k == hive.end() || k->second.values.erase(Fold(name)) == 0)
        return false;
    return WriteHive(file, hive);
}

bool CRegistry::DeleteKey(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    Hive hive = ReadHive(file);
    const QString fold = Fold(NormalizeKey(key));
    bool removed = hive.erase(fold) > 0;
    for (auto it = hive.begin(); it != hive.end();)
    {
        if (IsBelow(it->first, fold))
        {
            it = hive.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed && WriteHive(file, hive);
}

QStringList CRegistry::SubKeys(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    const Hive hive = ReadHive(file);
    const QString fold = Fold(NormalizeKey(key));
    QStringList names;
    QStringList seen;
    for (const auto& [k, v] : hive)
    {
        if (!fold.isEmpty() && !IsBelow(k, fold))
            continue;
        const QString rest = fold.isEmpty() ? v.path : v.path.mid(fold.size() + 1);
        const QString child = rest.section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !seen.contains(Fold(child)))
        {
            seen << Fold(child);
            names << child;
        }
    }
    return names;
}

QStringList CRegistry::ValueNames(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    const Hive hive = ReadHive(file);
    QStringList names;
    const auto k = hive.find(Fold(NormalizeKey(key)));
    if (k != hive.end())
        for (const auto& [fold, v] : k->second.values)
            names << v.name;
    return names;
}
} // namespace Platform
