// Files that an operator, a colleague on the same machine or an update source can put where a
// program expects one of its own: a pipe that nobody writes (a reader that opens it waits for a
// writer for ever), a link to an endless device (a reader that reads to the end fills its memory
// and aborts), and XML texts nested 100,000 levels deep (a parser that descends them overflows its
// stack).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace TestSupport
{
enum class OutsideFile
{
    Pipe,
    EndlessDevice,
    DeepXml,
    // Texts nested as deep for the parser in which each level looks closed to a count that reads
    // the bytes one by one: a UTF-8 lead byte takes the "<" of the end tag (in text) or the closing
    // quote (in an attribute value) for the rest of its character, markup the parser does not know
    // runs over the end tag to its ">", a declaration's quoted value holds the end tag, a character
    // reference reaches over it to a ";".
    DeepXmlLeadByteInText,
    DeepXmlLeadByteInValue,
    DeepXmlUnknownMarkup,
    DeepXmlDeclarationValue,
    DeepXmlCharacterReference
};

// The kinds a reader is handed, in order: all, or all but the XML texts.
std::vector<OutsideFile> OutsideFileKinds(bool xml);

// The text of an XML kind.
QByteArray DeepXmlText(OutsideFile kind);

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

// One row of a table of readers: puts each kind in turn at path (the deep texts only for an XML
// reader) and expects refuses(path) to come back at once and true; what names the reader.
void ExpectEachRefused(const char* what, const QString& path, bool xml,
                       const std::function<bool(const QString& path)>& refuses);
} // namespace TestSupport
