// Reading files whose names come from settings, data links, update sources or operators. Only a
// regular file is read, and it is opened without blocking: a pipe, a device or a socket named in
// its place (or a link to one) is refused at once instead of holding the program up for ever or
// filling its memory. Each kind of file has a ceiling; a larger file is refused, not read in part.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Platform
{
// Ceilings of the files the system reads, by kind.
// Settings and lists: "Mirentol32.cfg", "Dastrope.cfg", "Hart.cfg", "AutoUpdate.xml",
// "ExternalPrograms.xml", "UserUnits.xml", protection codes, trace-log configurations.
constexpr qint64 MaxSettingsFileBytes = qint64(4) << 20;
// Documents and definitions: calibration documents and hand-over files, scale and symbol files,
// report definitions, SQL scripts, translations, HART tables, templates.
constexpr qint64 MaxDocumentFileBytes = qint64(64) << 20;
// Pictures of reports and skins.
constexpr qint64 MaxPictureFileBytes = qint64(64) << 20;

// What the reader found of the file it opened.
struct RegularFileStatus
{
    qint64 size = 0;
    uint owner = 0;
    // The permission bits (07777).
    uint mode = 0;
};

// Reads the file (at most maxBytes bytes from its start; negative: all of it) into data. False when
// it is missing, cannot be opened or read, or is not a regular file: why (when given) then says
// why without naming the file ("does not exist", "is not a regular file", "cannot be read:
// <system's text>"), and error (when given) gets the system's error number (ENOENT for a missing
// file, EINVAL for one that is not a regular file).
PLATFORM_EXPORT bool ReadRegularFile(const QString& path, QByteArray& data, QString* why = nullptr,
                                     qint64 maxBytes = -1, int* error = nullptr);

// Reads the whole file, which may hold at most limit bytes; a larger one is refused ("is larger
// than <limit> bytes", error EFBIG) and data stays empty. Otherwise as ReadRegularFile; status
// (when given) describes the file that was read, so that its owner is checked on the very file
// whose bytes are used.
PLATFORM_EXPORT bool ReadWholeRegularFile(const QString& path, qint64 limit, QByteArray& data, QString* why = nullptr,
                                          int* error = nullptr, RegularFileStatus* status = nullptr);

// Opens a regular file for reading and answers its descriptor (close-on-exec, blocking reads), or
// -1 with why and error as ReadRegularFile gives them. For readers that stream a file.
PLATFORM_EXPORT int OpenRegularFile(const QString& path, QString* why = nullptr, int* error = nullptr,
                                    RegularFileStatus* status = nullptr);
// The same into file, opened for reading; the descriptor closes with it.
PLATFORM_EXPORT bool OpenRegularFile(QFile& file, const QString& path, QString* why = nullptr, int* error = nullptr);

// The path of a file that a definition names relative to its folder (an empty folder: the current
// folder), with "\" read as "/"; empty when the name is empty, absolute (also "C:...") or leads out
// of the folder with "..".
PLATFORM_EXPORT QString PathInsideFolder(const QString& name, const QString& folder);
// The same, where the file really lies: links on the way (the file's own or its folders') are
// followed, and where they lead must be inside the folder's real place, else the path is empty. A
// name of nothing that exists keeps its path (reading it fails as for any missing file).
PLATFORM_EXPORT QString RealPathInsideFolder(const QString& name, const QString& folder);
} // namespace Platform
