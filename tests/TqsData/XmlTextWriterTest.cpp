/*
 * Writes a small document with an attribute and character data, parses it with TinyXML and
 * compares the bytes.
 */
#include "XmlTextWriter.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// Whatever the writer escapes, the XML library reads back byte for byte.
TEST(XmlTextWriter, TextsComeBackThroughTheXmlLibrary)
{
    QByteArray every;
    // Starts at 1 because a zero byte would end the C string the parser reads; bytes from 128 up
    // come only within whole UTF-8 sequences.
    for (int c = 1; c < 128; ++c)
        every += static_cast<char>(c);
    every += QString::fromUtf8("°C m³/h Ölstand €").toUtf8();
    const QByteArray remarks = "  zwei  Leerzeichen\n\tund ]]> mitten\r\n";

    CXmlTextWriter w;
    w.StartElement("root");
    w.Attribute("a", every);
    w.StartElement("empty");
    w.EndElement();
    w.StartElement("text");
    w.CharacterData(remarks);
    w.EndElement();
    w.EndElement();
    EXPECT_TRUE(w.Text().startsWith("<root a=\""));
    EXPECT_TRUE(w.Text().contains("    <empty />\n"));

    TiXmlDocument doc;
    doc.Parse(w.Text().constData(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    EXPECT_EQ(every, QByteArray(doc.RootElement()->Attribute("a")));
    QByteArray text;
    // The parser may split the text into several sibling nodes, so their values are joined before
    // comparing.
    for (const TiXmlNode* n = doc.RootElement()->FirstChildElement("text")->FirstChild(); n && n->ToText();
         n = n->NextSibling())
        text += n->Value();
    EXPECT_EQ(remarks, text);
}
} // namespace
