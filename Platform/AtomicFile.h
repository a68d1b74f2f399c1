// Writing a whole file so that readers see either the old or the new content, never a mix or a
// truncated file: temporary file in the same folder, synced, then renamed over the old one. And
// creating a new file that never takes the place of anything already there.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QString>

namespace Platform
{
// Replaces the file with the data. False when it could not be written completely; the old file
// then stays as it was, the reason goes to *error and whether the file could not even be opened
// (rather than written) to *openFailed, when given.
PLATFORM_EXPORT bool WriteFileAtomically(const QString& path, const QByteArray& data,
                                         QString* error = nullptr, bool* openFailed = nullptr);

// Creates the file with the data, never in place of anything at its path (a file, a folder, a
// link, whoever made it): the data is written and synced under no name (or a hidden one) first,
// and the file shows under its name only whole. False when it was not created: *taken (when
// given) then says whether the name was taken already, *error why. ownerOnly: only its owner may
// read and write it, from its creation on.
PLATFORM_EXPORT bool CreateFileWhole(const QString& path, const QByteArray& data, QString* error = nullptr,
                                     bool* taken = nullptr, bool ownerOnly = false);

// Keeps the data in a file of its own, created as CreateFileWhole creates one: at the path or,
// where that name is taken, at the first free of "<stem>_2<ext>" .. "<stem>_<most><ext>" (ext is
// the name's last extension: "4711_0815_0010_2.xml", "Mirentol32.cfg_2.bad"). What lies at any of
// these names stays as it is. sameIsKept: a regular file met on the way that holds the data
// already is the copy, and nothing is written. False when the data is not kept (*error why);
// kept names the file that holds the data (or the one that could not be written), written (when
// given) whether this call created it.
PLATFORM_EXPORT bool KeepInFileOfItsOwn(const QString& path, const QByteArray& data, int most, bool sameIsKept,
                                        QString& kept, bool* written = nullptr, QString* error = nullptr);
} // namespace Platform
