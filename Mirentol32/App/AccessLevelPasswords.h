// The passwords of the access levels 1 to 3, kept only as salted hashes, each a text
// "pbkdf2-sha256$<iterations>$<salt as hex>$<PBKDF2-HMAC-SHA256 of the UTF-8 password, 32 bytes as
// hex>".
//
// The shipped passwords may be replaced by the machine's administrator in the file
// "/etc/mirentol/LevelPasswords": lines "Level1=", "Level2=" or "Level3=" followed by the hash;
// empty lines and lines starting with "#" are left alone. The file is read only when nobody but
// root can have written it (Platform/AdministratorFile.h). A level without a line keeps its
// shipped password; a line that cannot be read lets no password through for its level, and a file
// that others than root could have written lets none through for any level. The registry store
// belongs to the operator, who could write a hash of his own choosing there: a value under HKLM
// "SOFTWARE\Tervan\Mirentol32\Login" is ignored, with a warning. Passwords are compared in
// constant time and never logged.
#pragma once

#include <QByteArray>
#include <QString>

class CAccessLevelPasswords
{
public:
    static const char* const DefaultFile;  // "/etc/mirentol/LevelPasswords"
    static const char* const RegistryKey; // "SOFTWARE\Tervan\Mirentol32\Login", ignored

    // The level a password gives: 1, 2 or 3 when it is that level's password (levels tried in
    // that order), else 0. Letter case counts.
    static int LevelOfPassword(const QString& password);
    // True when the password is the level's (1 to 3).
    static bool IsPasswordOfLevel(const QString& password, int level);
    // The setting text for a password with a new random salt.
    static QString MakeHash(const QString& password, int iterations = 20000);
    // True when the password matches a setting text; false for a text that cannot be read.
    static bool Matches(const QString& password, const QString& hash);

    // The administrator's file (DefaultFile; tests name another one).
    static QString File();
    static void SetFile(const QString& path);
};
