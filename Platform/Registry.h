// The registry store: the three hives the system uses (HKLM, HKCU, HKCR), each an INI file under one
// root folder. MIRENTOL_REGISTRY_ROOT moves the root (tests always point it at a temporary folder);
// by default it is the user's configuration folder.
//
// Key paths use "\" as on Windows and compare case-insensitively; the spelling first written is kept.
// Every call re-reads the hive file and every write replaces it atomically under a lock, so several
// processes (a program and the core server registering itself) see each other's changes.
//
// A hive file is text that service engineers may edit: a key is a line "[SOFTWARE\Tervan\TQS32-Core]"
// (one backslash between sub-keys; two are read as one), its values the lines below it in the form
// name=type:data with the types "sz" (text), "dword" (a number) and "hex" (bytes as hex digits), e.g.
// "Path=sz:/opt/tqs". In name and data a backslash is written "\\", a line break "\n", a carriage
// return "\r", "=" as "\e" and "[" as "\o"; a backslash before any other character stands for
// itself. A write changes only the lines of what it writes: every other line (comments, lines in
// other forms, bytes that are not UTF-8) comes back byte for byte. A hive file that exists but
// cannot be read is never written over: reads find nothing and writes fail.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace Platform
{
enum class RegHive
{
    LocalMachine, // HKEY_LOCAL_MACHINE
    CurrentUser,  // HKEY_CURRENT_USER
    ClassesRoot   // HKEY_CLASSES_ROOT
};

class PLATFORM_EXPORT CRegistry
{
public:
    // Root folder of the hive files.
    static QString RootFolder();
    // Path of one hive's file.
    static QString HiveFile(RegHive hive);

    // Reads a value; false when the key or value does not exist (value left unchanged).
    static bool ReadString(RegHive hive, const QString& key, const QString& name, QString& value);
    static bool ReadDword(RegHive hive, const QString& key, const QString& name, uint32_t& value);
    static bool ReadBinary(RegHive hive, const QString& key, const QString& name, QByteArray& value);
    // Writes a value, creating the key; false when the hive file cannot be written.
    static bool WriteString(RegHive hive, const QString& key, const QString& name, const QString& value);
    static bool WriteDword(RegHive hive, const QString& key, const QString& name, uint32_t value);
    static bool WriteBinary(RegHive hive, const QString& key, const QString& name, const QByteArray& value);
    // Creates an empty key (and its parents' place in the tree).
    static bool CreateKey(RegHive hive, const QString& key);

    static bool KeyExists(RegHive hive, const QString& key);
    static bool ValueExists(RegHive hive, const QString& key, const QString& name);
    // Deletes one value; true when it existed and was removed.
    static bool DeleteValue(RegHive hive, const QString& key, const QString& name);
    // Deletes a key with all its sub-keys; true when anything was removed.
    static bool DeleteKey(RegHive hive, const QString& key);

    // Names of the direct sub-keys, and of the values of a key, as first written.
    static QStringList SubKeys(RegHive hive, const QString& key);
    static QStringList ValueNames(RegHive hive, const QString& key);
};
} // namespace Platform
