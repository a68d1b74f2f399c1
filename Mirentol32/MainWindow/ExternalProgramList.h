// The outside programs that the operator registers (a viewer, an editor, a label tool): offered in
// the main window's menu "&Externe Programme" (entry i as command 34000 + i), edited on the
// configuration page, kept in "ExternalPrograms.xml" beside the program:
//
//   <Mirentol32-ExternalPrograms Version="0.1">
//       <ExternalProgram Name="Editor" Command="/usr/bin/kate %1%" Path="" Flags="0" />
//   </Mirentol32-ExternalPrograms>
//
// A command may hold the placeholder "%1%" for a temporary copy of the calibration document. Flags
// are kept and written back; the program does not interpret them. One list exists per process
// (g_externalPrograms).
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct ExternalProgramEntry
{
    QString Name;    // menu text
    QString Command; // command line; may hold "%1%"
    QString Path;    // working folder; empty: the calibration program's
    int32_t Flags = 0;

    bool operator==(const ExternalProgramEntry&) const = default;
};

class CExternalProgramList
{
public:
    // The file's root element and the newest version this program reads.
    static const char* const RootElement;   // "Mirentol32-ExternalPrograms"
    static const char* const FileVersion;   // "0.1"
    static const char* const DefaultFileName; // "ExternalPrograms.xml"

    CExternalProgramList();
    virtual ~CExternalProgramList();

    // Replaces the list by the file's entries (an empty path: the program folder's
    // "ExternalPrograms.xml"); 1 when read. A file that cannot be read or parsed leaves the list as
    // it was; another root element, or a "Version" that is empty or sorts after "0.1" as plain text,
    // empties it. Entries are read as they stand, also without Name or Command.
    int Load(const QString& path);
    // Writes the list, replacing the file atomically; 1 when written, 0 when not (the old file then
    // stays as it was).
    int Save(const QString& path);

    void RemoveAll() { m_entries.clear(); }
    // Appends the entry; its index, or -1 (nothing added) when its Name or Command is empty.
    int Add(const ExternalProgramEntry& entry);
    int AddEntry(const QString& name, const QString& command, const QString& path, int32_t flags);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // A copy of the entry; an empty entry for an index outside the list.
    ExternalProgramEntry GetAt(int index) const;

    static QString DefaultPath();

private:
    QList<ExternalProgramEntry> m_entries;
};
