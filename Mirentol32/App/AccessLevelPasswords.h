// The passwords of the access levels 1 to 3. They are settings, kept only as salted hashes: HKLM
// "SOFTWARE\Tervan\Mirentol32\Login", values "Level1" to "Level3", each a text
// "pbkdf2-sha256$<iterations>$<salt as hex>$<PBKDF2-HMAC-SHA256 of the UTF-8 password, 32 bytes as
// hex>". A missing value means the shipped password of the level; a value that cannot be read
// lets no password through for that level. Passwords are compared in constant time and never
// logged.
#pragma once

#include <QByteArray>
#include <QString>

class CAccessLevelPasswords
{
public:
    static const char* const RegistryKey; // "SOFTWARE\Tervan\Mirentol32\Login"

    // The level a password gives: 1, 2 or 3 when it is that level's password (levels tried in
    // that order), else 0. Letter case counts.
    static int LevelOfPassword(const QString& password);
    // True when the password is the level's (1 to 3).
    static bool IsPasswordOfLevel(const QString& password, int level);
    // The setting text for a password with a new random salt.
    static QString MakeHash(const QString& password, int iterations = 20000);
    // True when the password matches a setting text; false for a text that cannot be read.
    static bool Matches(const QString& password, const QString& hash);
};
