// XML text from outside: nesting that would exhaust the parser's stack is refused before parsing,
// while everything the system's files hold still parses.
#include "XmlText.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using Platform::MaxXmlDepth;

namespace
{
QByteArray Nested(int depth, const QByteArray& open = "<a>", const QByteArray& close = "</a>")
{
    return "<?xml version=\"1.0\"?>\n" + open.repeated(depth) + close.repeated(depth);
}
} // namespace

TEST(XmlText, DepthIsCountedAsTheParserNests)
{
    const struct
    {
        const char* text;
        int depth;
    } cases[] = {
        {"", 0},
        {"no markup at all", 0},
        {"<a/>", 1 - 1},
        {"<a><b/><c x='/'>t</c></a>", 2},
        {"<a><b><c/></b></a>", 2},
        // Nothing that only looks like a tag counts: comments, CDATA, declarations, quoted values.
        {"<a><!-- <b><c><d> --></a>", 1},
        {"<a><![CDATA[<b><c><d>]]></a>", 1},
        {"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"<b>\">]><a/>", 0},
        {"<a v=\"<b><c>\" w='>'><b/></a>", 1},
        {"<a v=\"/\">", 1},
        // Names the parser takes as elements: "_" and multi-byte UTF-8 starts.
        {"<_a><\xc3\xa4><x></x></\xc3\xa4></_a>", 3},
        // Text that is not well-formed still gets a count.
        {"<a><b><c>", 3},
        {"</a></a><a>", 1},
        {"<a><b", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::XmlNestingDepth(c.text), c.depth) << c.text;

    int line = 0;
    EXPECT_EQ(Platform::XmlNestingDepth("<a>\n<b>\n\n<c>", 2, &line), 3);
    EXPECT_EQ(line, 4) << "the line where the limit was passed";
}

TEST(XmlText, TextsNestedTooDeepAreRefusedBeforeParsing)
{
    // At the limit the text parses; one level more is refused, with the document's error set.
    TiXmlDocument atLimit;
    ASSERT_TRUE(Platform::ParseXmlText(atLimit, Nested(MaxXmlDepth)));
    TiXmlDocument beyond;
    EXPECT_FALSE(Platform::ParseXmlText(beyond, Nested(MaxXmlDepth + 1)));
    EXPECT_TRUE(beyond.Error());
    EXPECT_EQ(beyond.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
    EXPECT_EQ(beyond.FirstChildElement(), nullptr);

    // A 700 KB text nested 100,000 levels deep overflowed the parser's stack; now it is refused at
    // once, and the message names the file and the line.
    const QByteArray deep = Nested(100000, "<calc x='1'>\n", "</calc>");
    ASSERT_GT(deep.size(), 700 * 1000);
    TiXmlDocument document;
    QString error;
    EXPECT_FALSE(Platform::ParseXmlText(document, deep, "/bench/order.dpx", &error));
    EXPECT_EQ(error, QString("'/bench/order.dpx' is nested deeper than %1 elements (line %2): not read")
                         .arg(MaxXmlDepth)
                         .arg(MaxXmlDepth + 2));
    EXPECT_TRUE(document.Error());
    // The document itself knows only the parser's generic description; the reason for a reader's
    // own sentence says what is wrong.
    QString why;
    TiXmlDocument unnamed;
    EXPECT_FALSE(Platform::ParseXmlText(unnamed, deep, &why));
    EXPECT_EQ(why, QString("is nested deeper than %1 elements (line %2): not read").arg(MaxXmlDepth).arg(MaxXmlDepth + 2));

    // Other faults keep the parser's own description, with the place of the fault.
    TiXmlDocument broken;
    broken.SetTabSize(0);
    EXPECT_FALSE(Platform::ParseXmlText(broken, "<a>\n  <b></c>\n</a>", "Hart.cfg", &error));
    EXPECT_TRUE(error.startsWith("'Hart.cfg' is not valid XML: ")) << error.toStdString();
    EXPECT_TRUE(error.endsWith("(line 2, column 6)")) << error.toStdString();
    EXPECT_TRUE(Platform::ParseXmlText(broken, "<a/>", "Hart.cfg", &error));
}
