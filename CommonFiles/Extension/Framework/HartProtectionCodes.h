// The codes with which a device module unlocks and relocks the parameter protection of its
// transmitter (HART command 166: a one-byte protection level and a four-byte password). They are
// configuration of the device family, read from a file of the plug-in that only its owner may read:
//
//   <protection>
//     <unlock level="1" protectionlevel="1" password="0x12345678"/>
//     <unlock level="2" protectionlevel="2" password="0x9ABCDEF0"/>
//     <lock protectionlevel="0" password="0x0BADF00D"/>
//   </protection>
//
// Level 1 and 2 are the transmitter access levels of the logged-in user; every other level (and the
// restoring command of a module) takes the lock pair. The codes never go to a log or the screen: a
// file that cannot be used is reported by its path and the reason only.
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

    // Reads the file; FALSE (and no codes) when it is missing, malformed, not owned by the user or
    // open to the group or others. The reason goes to *error.
    BOOL Load(const QString& path, QString* error = nullptr);
    BOOL IsLoaded() const { return m_lock.has_value() ? TRUE : FALSE; }
    void Clear();
    // The pair for a transmitter access level (1, 2; anything else: the lock); FALSE without codes.
    BOOL Get(int level, Code& code) const;

    // The file beside the library that holds this code (the plug-in), or beside the executable.
    static QString PathBesideModule(const QString& fileName);

private:
    std::optional<Code> m_levels[2];
    std::optional<Code> m_lock;
};
