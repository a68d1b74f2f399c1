/*
 * Reads protection codes and passwords from an XML settings file and hands them out on request.
 * Load checks the file's owner and mode, parses it into local values and stores them once the
 * whole file has been accepted; the getters return FALSE for a part that was not loaded. The codes
 * for the levels and the lock form one set, the pair of passwords another, and a file must supply
 * at least one of them.
 */
#include "HartProtectionCodes.h"

#include "RegularFile.h"
#include "XmlText.h"

#include <QFile>
#include <QFileInfo>

#include <tinyxml.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Both attributes must be present and valid before code is written. Base 0 lets the prefix choose
// the notation: "16" and "0x10" both give 16, while "010" is octal and gives 8.
bool ReadProtectionCode(const TiXmlElement* e, CHartProtectionCodes::Code& code)
{
    const char* level = e->Attribute("protectionlevel");
    const char* password = e->Attribute("password");
    if (!level || !password)
        return false;
    bool levelOk = false, passwordOk = false;
    const uint level8 = QString::fromUtf8(level).trimmed().toUInt(&levelOk, 0);
    const qulonglong word = QString::fromUtf8(password).trimmed().toULongLong(&passwordOk, 0);
    // The level must fit a byte and the password 32 bits, so the casts below lose nothing; a level
    // of 256 is refused.
    if (!levelOk || !passwordOk || level8 > 0xFF || word > 0xFFFFFFFFull)
        return false;
    code.protectionLevel = static_cast<BYTE>(level8);
    code.password = static_cast<uint32_t>(word);
    return true;
}

// A missing attribute leaves ok false and so fails like an unreadable number. Values up to 65535
// are accepted.
bool ReadPasswordCode(const TiXmlElement* e, const char* name, uint16_t& code)
{
    const char* text = e->Attribute(name);
    bool ok = false;
    const uint value = text ? QString::fromUtf8(text).trimmed().toUInt(&ok, 0) : 0;
    if (!ok || value > 0xFFFF)
        return false;
    code = static_cast<uint16_t>(value);
    return true;
}
} // namespace

void CHartProtectionCodes::Clear()
{
    for (auto& level : m_levels)
        level.reset();
    m_lock.reset();
    m_passwords.reset();
}

BOOL CHartProtectionCodes::Load(const QString& path, QString* error)
{
    // Old codes go first, so after a failed load the getters return FALSE instead of values from
    // an earlier file.
    Clear();
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return FALSE;
    };
    // The owner is checked on the file whose bytes are read; a pipe or a device in its place is
    // never opened for a blocking read.
    QByteArray text;
    QString why;
    Platform::RegularFileStatus info;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxSettingsFileBytes, text, &why, nullptr, &info))
        return fail(QStringLiteral("%1 %2").arg(path, why));
    // Any permission bit for group or others is enough to refuse the file: mode 0600 passes, 0640
    // does not.
    if (info.owner != ::geteuid() || (info.mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(QStringLiteral("%1 must belong to the user and be closed to group and others (mode 0600)").arg(path));
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (!Platform::ParseXmlText(document, text) || !(root = document.FirstChildElement("protection")))
        return fail(QStringLiteral("%1 is no protection settings file").arg(path));
    // Entries are collected in locals, so a bad entry further down leaves the members empty.
    Code levels[3];
    bool have[3] = {false, false, false};
    // One unreadable entry fails the whole load. If a level appears twice, the later entry
    // replaces the earlier.
    for (const TiXmlElement* e = root->FirstChildElement("unlock"); e; e = e->NextSiblingElement("unlock"))
    {
        int level = 0;
        if (e->QueryIntAttribute("level", &level) != TIXML_SUCCESS || level < 0 || level > 2 ||
            !ReadProtectionCode(e, levels[level]))
            return fail(QStringLiteral("%1 has an unreadable unlock entry").arg(path));
        have[level] = true;
    }
    std::optional<Passwords> passwords;
    // The password element may be absent, but if it is there both of its codes must be readable.
    if (const TiXmlElement* e = root->FirstChildElement("password"))
    {
        Passwords codes;
        if (!ReadPasswordCode(e, "unlock", codes.unlock) || !ReadPasswordCode(e, "lock", codes.lock))
            return fail(QStringLiteral("%1 has an unreadable password entry").arg(path));
        passwords = codes;
    }
    Code lock;
    const TiXmlElement* lockElement = root->FirstChildElement("lock");
    // The set is complete with levels 1 and 2 and a readable lock; level 0 is optional. An
    // incomplete set is tolerated when passwords were read, and then no level is stored.
    const bool protectionCodes = have[1] && have[2] && lockElement && ReadProtectionCode(lockElement, lock);
    if (!protectionCodes && !passwords)
        return fail(QStringLiteral("%1 needs unlock entries for levels 1 and 2 and a lock entry").arg(path));
    if (protectionCodes)
    {
        for (int level = 0; level < 3; ++level)
            if (have[level])
                m_levels[level] = levels[level];
        m_lock = lock;
    }
    m_passwords = passwords;
    return TRUE;
}

BOOL CHartProtectionCodes::Get(int level, Code& code) const
{
    if (!m_lock)
        return FALSE;
    // m_lock is set only together with levels 1 and 2, so the check above also covers this
    // dereference. Other levels get the code of level 0 or, without one, the lock code.
    if (level == 1 || level == 2)
        code = *m_levels[level];
    else
        code = m_levels[0] ? *m_levels[0] : *m_lock;
    return TRUE;
}

BOOL CHartProtectionCodes::GetLock(Code& code) const
{
    if (!m_lock)
        return FALSE;
    code = *m_lock;
    return TRUE;
}

BOOL CHartProtectionCodes::GetPasswords(Passwords& passwords) const
{
    if (!m_passwords)
        return FALSE;
    passwords = *m_passwords;
    return TRUE;
}

QString CHartProtectionCodes::PathBesideModule(const QString& fileName)
{
    Dl_info info{};
    QString folder;
    // The function's own address tells dladdr which loaded binary contains this code, so a plug-in
    // finds its own folder and not that of the host program. If that fails, the bare file name is
    // returned and is resolved against the current directory.
    if (::dladdr(reinterpret_cast<void*>(&CHartProtectionCodes::PathBesideModule), &info) && info.dli_fname)
        folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return folder.isEmpty() ? fileName : folder + QLatin1Char('/') + fileName;
}
