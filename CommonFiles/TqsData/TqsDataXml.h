// The calibration document as an XML file: root "Mirentol32" with version "0.3", written without a
// declaration. The same file is the operator's document, the copy written after a save to the
// production database, "AutoSave.xml" and the hand-over file of the selection program.
//
// Numbers are written in their shortest exact form ("20.0", "0.0181", "1e-12"); the older form
// with up to ten fixed decimals reads as well. Files are replaced atomically. A file is read into a
// fresh document that replaces the content only when the whole file was read: malformed XML, a wrong
// root or version, a missing element, or text where a number belongs leave the document as it was and
// give a message naming the place.
#pragma once

#include <QByteArray>
#include <QString>

class CTqsData;
class CXmlTextWriter;
class TiXmlElement;
struct PhysicalValue;

class CTqsDataXml
{
public:
    // The document's XML text; with takeSnapshots every device's transmitter values become its
    // snapshot.
    static QByteArray Write(CTqsData& document, bool takeSnapshots);
    enum class ReadResult
    {
        Read,
        Malformed, // not XML at all
        Refused    // XML, but not a document of this program or damaged
    };
    // Reads the text into target's content (the login and the user unit list stay). Anything but
    // Read comes with the reason in error and leaves target unchanged.
    static ReadResult Read(const QByteArray& text, CTqsData& target, QString& error);
};

// Starts a physical value element with the nine attributes of the value; the caller may add
// attributes and closes it.
void WritePhysicalValue(CXmlTextWriter& writer, const PhysicalValue& value, const char* name);
// 0 for no element, else 1 with the value read (missing attributes give 0 and an empty text; a text
// that is no number gives 0).
int ReadPhysicalValue(const TiXmlElement* element, PhysicalValue* value);
