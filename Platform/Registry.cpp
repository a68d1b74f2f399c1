#include "Registry.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "ProgramInfo.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include <fcntl.h>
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

// The escapes Escape writes; a backslash before anything else stays as it stands, as in a path
// written by hand.
QString Unescape(const QString& s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i)
    {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size())
        {
            const QChar n = s[i + 1];
            if (n == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('e'))
                out += QLatin1Char('=');
            else if (n == QLatin1Char('o'))
                out += QLatin1Char('[');
            else
            {
                out += s[i];
                continue;
            }
            ++i;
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

bool IsBelow(const QString& foldedKey, const QString& foldedParent)
{
    return foldedKey.size() > foldedParent.size() + 1 && foldedKey.startsWith(foldedParent) &&
           foldedKey[foldedParent.size()] == QLatin1Char('\\');
}

// A hive file as its lines. A key line is "[path]" (sub-keys separated by one backslash; doubled
// ones are read as one); a value line "name=type:data" below it, with "\\", "\n", "\r", "\e" (=)
// and "\o" ([) escaped in name and data. Every other line (comments, lines in other forms, bytes
// that are not UTF-8) is kept as it stands: a write replaces, adds or removes only the lines of
// what it writes, and every other line comes back byte for byte.
class HiveText
{
public:
    // Reads the file; a missing file is an empty hive. False when the file exists but cannot be
    // read: such a hive must never be written over.
    bool Read(const QString& file)
    {
        m_lines.clear();
        m_finalNewline = false;
        m_sawKey = false;
        QByteArray content;
        int error = 0;
        if (!ReadRegularFile(file, content, nullptr, -1, &error))
            return error == ENOENT;
        if (content.isEmpty())
            return true;
        m_finalNewline = content.endsWith('\n');
        if (m_finalNewline)
            content.chop(1);
        QString key; // folded key of the section the lines belong to
        for (const QByteArray& raw : content.split('\n'))
        {
            Line line;
            line.raw = raw;
            QByteArray bytes = raw;
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            if (m_lines.empty() && bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            const QString text = DecodeUtf8(bytes);
            if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) && text.size() >= 2)
            {
                line.kind = Line::Key;
                line.path = NormalizeKey(text.mid(1, text.size() - 2));
                key = Fold(line.path);
            }
            else if (m_sawKey)
            {
                const int eq = text.indexOf(QLatin1Char('='));
                const int colon = eq < 0 ? -1 : text.indexOf(QLatin1Char(':'), eq + 1);
                if (colon >= 0)
                {
                    line.kind = Line::Value;
                    line.value = RegValue{Unescape(text.left(eq)), text.mid(eq + 1, colon - eq - 1), Unescape(text.mid(colon + 1))};
                }
            }
            line.key = key;
            if (line.kind == Line::Key)
                m_sawKey = true;
            m_lines.push_back(std::move(line));
        }
        return true;
    }

    QByteArray Text() const
    {
        QByteArray text;
        for (size_t i = 0; i < m_lines.size(); ++i)
        {
            if (i)
                text += '\n';
            text += m_lines[i].raw;
        }
        if (m_finalNewline)
            text += '\n';
        return text;
    }

    // The value (the last line of it, as a reader of the file would take it); null when none.
    const RegValue* Find(const QString& keyFold, const QString& nameFold) const
    {
        const int i = FindValueLine(keyFold, nameFold);
        return i < 0 ? nullptr : &m_lines[i].value;
    }

    bool HasKey(const QString& keyFold) const
    {
        for (const Line& line : m_lines)
            if (line.kind == Line::Key && Fold(line.path) == keyFold)
                return true;
        return false;
    }

    // Every key by its folded path, with the spelling first written.
    std::map<QString, QString> Keys() const
    {
        std::map<QString, QString> keys;
        for (const Line& line : m_lines)
            if (line.kind == Line::Key)
                keys.emplace(Fold(line.path), line.path);
        return keys;
    }

    // The names of a key's values by their folded names, with the spelling first written.
    std::map<QString, QString> ValueNames(const QString& keyFold) const
    {
        std::map<QString, QString> names;
        for (const Line& line : m_lines)
            if (line.kind == Line::Value && line.key == keyFold)
                names.emplace(Fold(line.value.name), line.value.name);
        return names;
    }

    // False when the key path cannot be written as a key line (a line break in it).
    bool SetValue(const QString& path, const QString& name, const QString& type, const QString& data)
    {
        const QString keyFold = Fold(path);
        const RegValue value{name, type, data};
        const int existing = FindValueLine(keyFold, Fold(name));
        if (existing >= 0)
        {
            Line& line = m_lines[existing];
            const bool crlf = line.raw.endsWith('\r');
            line.value.type = type;
            line.value.data = data;
            line.raw = ValueBytes(line.value) + (crlf ? "\r" : "");
            return true;
        }
        int at = -1;
        for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
            if (m_lines[i].key == keyFold && (m_lines[i].kind == Line::Value || m_lines[i].kind == Line::Key))
                at = i;
        if (at < 0)
        {
            if (!AppendKey(path))
                return false;
            at = static_cast<int>(m_lines.size()) - 1;
        }
        Line line;
        line.raw = ValueBytes(value);
        line.kind = Line::Value;
        line.key = keyFold;
        line.value = value;
        m_lines.insert(m_lines.begin() + at + 1, std::move(line));
        m_finalNewline = m_finalNewline || at + 1 == static_cast<int>(m_lines.size()) - 1;
        return true;
    }

    // False when the key path cannot be written as a key line.
    bool CreateKey(const QString& path) { return HasKey(Fold(path)) || AppendKey(path); }

    // Removes every line of the value; true when there was one.
    bool DeleteValue(const QString& keyFold, const QString& nameFold)
    {
        const auto before = m_lines.size();
        std::erase_if(m_lines, [&](const Line& line) {
            return line.kind == Line::Value && line.key == keyFold && Fold(line.value.name) == nameFold;
        });
        return m_lines.size() != before;
    }

    // Removes the sections of the key and of every key below it; true when there was one.
    bool DeleteKey(const QString& keyFold)
    {
        const auto before = m_lines.size();
        std::erase_if(m_lines, [&](const Line& line) {
            return !line.key.isNull() && (line.key == keyFold || IsBelow(line.key, keyFold));
        });
        return m_lines.size() != before;
    }

private:
    struct Line
    {
        QByteArray raw;
        enum Kind
        {
            Other,
            Key,
            Value
        } kind = Other;
        QString key;  // folded path of the key the line belongs to; null before the first key
        QString path; // Key: the path as written
        RegValue value;
    };

    int FindValueLine(const QString& keyFold, const QString& nameFold) const
    {
        for (int i = static_cast<int>(m_lines.size()) - 1; i >= 0; --i)
            if (m_lines[i].kind == Line::Value && m_lines[i].key == keyFold && Fold(m_lines[i].value.name) == nameFold)
                return i;
        return -1;
    }

    static QByteArray ValueBytes(const RegValue& value)
    {
        return (Escape(value.name) + QLatin1Char('=') + value.type + QLatin1Char(':') + Escape(value.data)).toUtf8();
    }

    // A new section at the end, after an empty line.
    bool AppendKey(const QString& path)
    {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            return false;
        if (!m_lines.empty() && !m_lines.back().raw.trimmed().isEmpty())
        {
            Line blank;
            blank.key = m_lines.back().key;
            m_lines.push_back(blank);
        }
        Line line;
        line.raw = '[' + path.toUtf8() + ']';
        line.kind = Line::Key;
        line.key = Fold(path);
        line.path = path;
        m_lines.push_back(std::move(line));
        m_sawKey = true;
        m_finalNewline = true;
        return true;
    }

    std::vector<Line> m_lines;
    bool m_finalNewline = false;
    bool m_sawKey = false;
};

bool WriteHive(const QString& file, const HiveText& hive)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    return WriteFileAtomically(file, hive.Text());
}

bool ReadValue(RegHive hiveId, const QString& key, const QString& name, RegValue& value)
{
    const QString file = CRegistry::HiveFile(hiveId);
    HiveLock lock(file);
    HiveText hive;
    if (!hive.Read(file))
        return false;
    const RegValue* found = hive.Find(Fold(NormalizeKey(key)), Fold(name));
    if (!found)
        return false;
    value = *found;
    return true;
}

bool WriteValue(RegHive hiveId, const QString& key, const QString& name, const QString& type, const QString& data)
{
    const QString file = CRegistry::HiveFile(hiveId);
    HiveLock lock(file);
    HiveText hive;
    return hive.Read(file) && hive.SetValue(NormalizeKey(key), name, type, data) && WriteHive(file, hive);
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
    HiveText hive;
    if (!hive.Read(file))
        return false;
    const QString path = NormalizeKey(key);
    if (hive.HasKey(Fold(path)))
        return true;
    return hive.CreateKey(path) && WriteHive(file, hive);
}

bool CRegistry::KeyExists(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    HiveText hive;
    if (!hive.Read(file))
        return false;
    const QString fold = Fold(NormalizeKey(key));
    for (const auto& [k, path] : hive.Keys())
        if (k == fold || IsBelow(k, fold))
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
    HiveText hive;
    return hive.Read(file) && hive.DeleteValue(Fold(NormalizeKey(key)), Fold(name)) && WriteHive(file, hive);
}

bool CRegistry::DeleteKey(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    HiveText hive;
    return hive.Read(file) && hive.DeleteKey(Fold(NormalizeKey(key))) && WriteHive(file, hive);
}

QStringList CRegistry::SubKeys(RegHive hiveId, const QString& key)
{
    const QString file = HiveFile(hiveId);
    HiveLock lock(file);
    HiveText hive;
    if (!hive.Read(file))
        return {};
    const QString fold = Fold(NormalizeKey(key));
    QStringList names;
    QStringList seen;
    for (const auto& [k, path] : hive.Keys())
    {
        if (!fold.isEmpty() && !IsBelow(k, fold))
            continue;
        const QString rest = fold.isEmpty() ? path : path.mid(fold.size() + 1);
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
    HiveText hive;
    if (!hive.Read(file))
        return {};
    QStringList names;
    for (const auto& [fold, name] : hive.ValueNames(Fold(NormalizeKey(key))))
        names << name;
    return names;
}
} // namespace Platform
