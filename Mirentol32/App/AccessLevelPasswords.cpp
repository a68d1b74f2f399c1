/*
 * Decides which access level a typed password opens by deriving its PBKDF2 key and comparing that
 * with one hash per level. LevelHashes gathers the three texts: the shipped ones, overridden by
 * lines of the administrator's file, or null texts when that file is refused. MatchesLevel then
 * parses a level's text, derives with the salt and rounds found in it and compares the bytes. The
 * texts are gathered anew for every query, so an edited file counts at the next password check.
 */
#include "AccessLevelPasswords.h"

#include "AdministratorFile.h"
#include "Registry.h"
#include "TraceLog.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <cerrno>

const char* const CAccessLevelPasswords::DefaultFile = "/etc/mirentol/LevelPasswords";
const char* const CAccessLevelPasswords::RegistryKey = "SOFTWARE\\Tervan\\Mirentol32\\Login";

namespace
{
// The shipped passwords of the levels 1 to 3, as hashes.
const char* const kShippedLevelHashes[3] = {
    "pbkdf2-sha256$20000$beb6dd6731ad75826cb23e23dcb7d7ad$190c206ed7475eb68229744277460ecf7720e17852a361c1a9f33a1968352db5",
    "pbkdf2-sha256$20000$b3e52738a6449977cecda4790665169a$a2dd328f980dc37dd416f46cbd53e45bfca31c91e9792559dfcffc1bc441193d",
    "pbkdf2-sha256$20000$c77d5f510e7b115e539f412c1e5b4906$37b4fb350e94dce2171075d32ae94ace452fbaff6979724b1c6c664b5370ab32",
};
// ParsePasswordHash demands exactly this length, 64 hex digits in the text, so another value here
// would make the existing hashes unreadable.
constexpr int kHashBytes = 32;
// Far more rounds than any setting needs; a larger number is refused rather than waited for.
constexpr int kMaxIterations = 10000000;
// Three lines of hashes and their comments.
constexpr qint64 kMaxLevelFileBytes = 64 * 1024;

QString g_levelFile = QString::fromLatin1(CAccessLevelPasswords::DefaultFile);

CTraceLogger Log() { return CTraceLog::GetInstance()->GetLogger("CAccessLevelPasswords", LOG_PARENT); }

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kHashBytes);
}

// Equal bytes, in a time that does not depend on where they differ.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all pairs: 0x41 against 0x43 leaves 0x02, which no later
    // equal pair can clear.
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The hashes in force for the levels 1 to 3; a null text takes no password.
std::array<QString, 3> LevelHashes()
{
    // Only the presence of a registry value is tested; its content never reaches the hashes below.
    for (int level = 1; level <= 3; ++level)
        if (Platform::CRegistry::ValueExists(Platform::RegHive::LocalMachine,
                                             QString::fromLatin1(CAccessLevelPasswords::RegistryKey),
                                             QStringLiteral("Level%1").arg(level)))
            Log().Warn("%s[%d] the password of level %d in the registry store is ignored: the operator can change it; "
                       "the administrator sets it in %s",
                       TRACE_FILE, __LINE__, level, qUtf8Printable(g_levelFile));
    std::array<QString, 3> hashes;
    for (int level = 1; level <= 3; ++level)
        hashes[level - 1] = QString::fromLatin1(kShippedLevelHashes[level - 1]);
    QByteArray content;
    QString why;
    int error = 0;
    if (!Platform::ReadAdministratorFile(g_levelFile, content, &why, kMaxLevelFileBytes, &error))
    {
        // Only an absent file keeps the shipped hashes. Falling back to them on other errors would
        // bring the shipped passwords back for an administrator who had replaced them, as soon as
        // his file could not be read.
        if (error == ENOENT)
            return hashes;
        Log().Error("%s[%d] the level passwords of %s are not used: the file %s; no level password is accepted",
                    TRACE_FILE, __LINE__, qUtf8Printable(g_levelFile), qUtf8Printable(why));
        return {};
    }
    for (const QByteArray& raw : content.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || eq < 0)
            continue;
        // "level2 = x" gives the name "level2", which fits Level2 whatever its case, and stores
        // "x" at index 1. A later line for the same level replaces an earlier one, and an empty
        // value closes the level, since it does not parse as a hash.
        const QString name = line.left(eq).trimmed();
        for (int level = 1; level <= 3; ++level)
            if (name.compare(QStringLiteral("Level%1").arg(level), Qt::CaseInsensitive) == 0)
                hashes[level - 1] = line.mid(eq + 1).trimmed();
    }
    return hashes;
}
} // namespace

namespace
{
struct PasswordHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray expected;
};

// A setting text split into its parts; false for a text that is not a complete hash.
bool ParsePasswordHash(const QString& text, PasswordHash& hash)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    hash.iterations = parts[1].toInt(&ok);
    // Converting back to hex below catches what fromHex lets pass: "a1zz" comes back as "a1" and
    // the odd-length "abc" as "0abc", so both are refused.
    hash.salt = QByteArray::fromHex(parts[2].toLatin1());
    hash.expected = QByteArray::fromHex(parts[3].toLatin1());
    // fromHex skips what is not a hex digit: the text must be nothing else.
    return ok && hash.iterations >= 1 && hash.iterations <= kMaxIterations && !hash.salt.isEmpty() &&
           hash.salt.toHex() == parts[2].toLatin1().toLower() && hash.expected.size() == kHashBytes &&
           hash.expected.toHex() == parts[3].toLatin1().toLower();
}
} // namespace

bool CAccessLevelPasswords::Matches(const QString& password, const QString& hash)
{
    PasswordHash parsed;
    if (!ParsePasswordHash(hash, parsed))
        return false;
    return SameBytes(Derive(password, parsed.salt, parsed.iterations), parsed.expected);
}

namespace
{
bool MatchesLevel(const QString& password, int level, const std::array<QString, 3>& hashes)
{
    if (level < 1 || level > 3)
        return false;
    const QString& hash = hashes[level - 1];
    if (hash.isNull())
        return false; // the file was refused, and said so
    // Parsed here rather than through Matches, whose false does not tell an unreadable setting
    // from a wrong password; only the former is logged.
    PasswordHash parsed;
    if (!ParsePasswordHash(hash, parsed))
    {
        Log().Warn("%s[%d] the password setting of level %d cannot be read: the level takes no password", TRACE_FILE,
                   __LINE__, level);
        return false;
    }
    return SameBytes(Derive(password, parsed.salt, parsed.iterations), parsed.expected);
}
} // namespace

bool CAccessLevelPasswords::IsPasswordOfLevel(const QString& password, int level)
{
    // The range test comes first, so an invalid level costs no file read.
    return level >= 1 && level <= 3 && MatchesLevel(password, level, LevelHashes());
}

int CAccessLevelPasswords::LevelOfPassword(const QString& password)
{
    // Gathered once, so that all three levels are judged by the same state of the file and it is
    // read a single time.
    const std::array<QString, 3> hashes = LevelHashes();
    for (int level = 1; level <= 3; ++level)
        if (MatchesLevel(password, level, hashes))
            return level;
    return 0;
}

QString CAccessLevelPasswords::File() { return g_levelFile; }

void CAccessLevelPasswords::SetFile(const QString& path)
{
    g_levelFile = path.isEmpty() ? QString::fromLatin1(DefaultFile) : path;
}

QString CAccessLevelPasswords::MakeHash(const QString& password, int iterations)
{
    // fillRange counts 32-bit words: 16 / 4 = 4 words cover the whole uninitialized buffer. The
    // salt size must stay a multiple of 4, or its tail would not be filled.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(Derive(password, salt, iterations).toHex()));
}
