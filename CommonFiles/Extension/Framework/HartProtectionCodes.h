// The codes with which a device module unlocks and relocks the parameter protection of its
// transmitter (HART command 166: a one-byte protection level and a four-byte password). They are
// configuration of the device family, read from a file of the plug-in that only its owner may read:
//
//   <protection>
//     <unlock level="1" protectionlevel="1" password="0x12345678"/>
//     <unlock level="2" protectionlevel="2" password="0x9ABCDEF0"/>
//     <unlock level="0" protectionlevel="0" password="0x0BADF00D"/>   (optional)
//     <lock protectionlevel="0" password="0x0BADF00D"/>
//   </protection>
//
// Level 1 and 2 are the transmitter access levels of the logged-in user; every other level takes
// the level-0 pair, or the lock pair where the file has none. A module closes the protection with
// the lock pair. Transmitters that are unlocked by a password command (220) in place of command
// 166 have their two 16-bit codes in one entry instead:
//
//   <protection>
//     <password unlock="0x1234" lock="0x5678"/>
//   </protection>
//
// The codes never go to a log or the screen: a file that cannot be used is reported by its path and
// the reason only.
#pragma once

#include "WinTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

class CHartProtectionCodes
{
public:
    struct Code
    {
        BYTE protectionLevel = 0;
        uint32_t password = 0;
    };

    struct Passwords
    {
        uint16_t unlock = 0;
        uint16_t lock = 0;
    };

    // Reads the file; FALSE (and no codes) when it is missing, malformed, not owned by the user or
    // open to the group or others. The reason goes to *error.
    BOOL Load(const QString& path, QString* error = nullptr);
    BOOL IsLoaded() const { return m_lock.has_value() || m_passwords.has_value() ? TRUE : FALSE; }
    void Clear();
    // The pair for a transmitter access level (1, 2; anything else: the lock); FALSE without codes.
    BOOL Get(int level, Code& code) const;
    // The pair that closes the protection; FALSE without codes.
    BOOL GetLock(Code& code) const;
    // The unlock and lock codes of the password command; FALSE when the file has none.
    BOOL GetPasswords(Passwords& passwords) const;

    // The file beside the library that holds this code (the plug-in), or beside the executable.
    static QString PathBesideModule(const QString& fileName);

private:
    // Levels 0, 1 and 2.
    std::optional<Code> m_levels[3];
    std::optional<Code> m_lock;
    std::optional<Passwords> m_passwords;
};
