// Files that an operator, a colleague on the same machine or an update source can put where a
// program expects one of its own: a pipe that nobody writes (a reader that opens it waits for a
// writer for ever), a link to an endless device (a reader that reads to the end fills its memory
// and aborts), and an XML text nested 100,000 levels deep (a parser that descends it overflows its
// stack).
#pragma once

#include <QString>

#include <functional>

namespace TestSupport
{
enum class OutsideFile
{
    Pipe,
    EndlessDevice,
    DeepXml
};

// What the kind is called in a test's messages.
const char* OutsideFileName(OutsideFile kind);

// Puts a file of the kind at path, in place of what was there.
void PlaceOutsideFile(OutsideFile kind, const QString& path);

// Runs read, which reads path, where a file of the kind lies. For a pipe a guard stands by: a
// reader that opened it for a blocking read would wait for ever, so after patienceMs the guard
// opens the pipe's other end and closes it at once, and the reader sees the end of the file. True
// when read returned without that help (for the other kinds: when it returned at all).
bool ReadsWithoutHelp(OutsideFile kind, const QString& path, const std::function<void()>& read,
                      int patienceMs = 10000);

// One row of a table of readers: puts each kind in turn at path (the deep text only for an XML
// reader) and expects refuses(path) to come back at once and true; what names the reader.
void ExpectEachRefused(const char* what, const QString& path, bool xml,
                       const std::function<bool(const QString& path)>& refuses);
} // namespace TestSupport
