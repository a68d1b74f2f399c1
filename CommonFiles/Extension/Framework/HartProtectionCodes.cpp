#include "HartProtectionCodes.h"

#include "XmlText.h"

#include <QFile>
#include <QFileInfo>

#include <tinyxml.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool ReadProtectionCode(const TiXmlElement* e, CHartProtectionCodes::Code& code)
{
    const char* level = e->Attribute("protectionlevel");
    const char* password = e->Attribute("password");
    if (!level || !password)
        return false;
    bool levelOk = false, passwordOk = false;
    const uint level8 = QString::fromUtf8(level).trimmed().toUInt(&levelOk, 0);
    const qulonglong word = QString::fromUtf8(password).trimmed().toULongLong(&passwordOk, 0);
    if (!levelOk || !passwordOk || level8 > 0xFF || word > 0xFFFFFFFFull)
        return false;
    code.protectionLevel = static_cast<BYTE>(level8);
    code.password = static_cast<uint32_t>(word);
    return true;
}
} // namespace

void CHartProtectionCodes::Clear()
{
    m_levels[0].reset();
    m_levels[1].reset();
    m_lock.reset();
}

BOOL CHartProtectionCodes::Load(const QString& path, QString* error)
{
    Clear();
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return FALSE;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1").arg(path));
    struct stat info{};
    if (::fstat(file.handle(), &info) != 0)
        return fail(QStringLiteral("cannot inspect %1").arg(path));
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(QStringLiteral("%1 must belong to the user and be closed to group and others (mode 0600)").arg(path));
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (!Platform::ParseXmlText(document, file.readAll()) || !(root = document.FirstChildElement("protection")))
        return fail(QStringLiteral("%1 is no protection settings file").arg(path));
    Code levels[2];
    bool have[2] = {false, false};
    for (const TiXmlElement* e = root->FirstChildElement("unlock"); e; e = e->NextSiblingElement("unlock"))
    {
        int level = 0;
        if (e->QueryIntAttribute("level", &level) != TIXML_SUCCESS || level < 1 || level > 2 ||
            !ReadProtectionCode(e, levels[level - 1]))
            return fail(QStringLiteral("%1 has an unreadable unlock entry").arg(path));
        have[level - 1] = true;
    }
    Code lock;
    const TiXmlElement* lockElement = root->FirstChildElement("lock");
    if (!have[0] || !have[1] || !lockElement || !ReadProtectionCode(lockElement, lock))
        return fail(QStringLiteral("%1 needs unlock entries for levels 1 and 2 and a lock entry").arg(path));
    m_levels[0] = levels[0];
    m_levels[1] = levels[1];
    m_lock = lock;
    return TRUE;
}

BOOL CHartProtectionCodes::Get(int level, Code& code) const
{
    if (!m_lock)
        return FALSE;
    code = (level == 1 || level == 2) ? *m_levels[level - 1] : *m_lock;
    return TRUE;
}

QString CHartProtectionCodes::PathBesideModule(const QString& fileName)
{
    Dl_info info{};
    QString folder;
    if (::dladdr(reinterpret_cast<void*>(&CHartProtectionCodes::PathBesideModule), &info) && info.dli_fname)
        folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return folder.isEmpty() ? fileName : folder + QLatin1Char('/') + fileName;
}
