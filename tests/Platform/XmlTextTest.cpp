// XML text from outside: nesting that would exhaust the parser's stack is refused before parsing,
// while everything the system's files hold still parses.
#include "OutsideFiles.h"
#include "XmlText.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <random>

using Platform::MaxXmlDepth;

namespace
{
QByteArray Nested(int depth, const QByteArray& open = "<a>", const QByteArray& close = "</a>")
{
    return "<?xml version=\"1.0\"?>\n" + open.repeated(depth) + close.repeated(depth);
}

int ElementDepth(const TiXmlNode& node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, ElementDepth(*child) + (child->ToElement() ? 1 : 0));
    return deepest;
}

// How deep the parser itself nests the text (shallow texts only): the deepest element of what it
// built up to where it stopped. The parser reads a zero-terminated copy and, after a UTF-8 lead
// byte, a few bytes on whatever they are: zeros to spare stop it.
int ParsedDepth(const QByteArray& text)
{
    const QByteArray padded = text + QByteArray(8, '\0');
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(padded.constData(), nullptr, TIXML_ENCODING_UTF8);
    return ElementDepth(document);
}

std::string Escaped(const QByteArray& text)
{
    std::string escaped;
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        escaped += b >= 0x20 && b < 0x7f ? std::string(1, c) : "\\x" + QByteArray(1, c).toHex().toStdString();
    }
    return escaped;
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
        {"<a/>", 1},
        {"<a><b/><c x='/'>t</c></a>", 2},
        {"<a><b><c/></b></a>", 3},
        // Nothing that only looks like a tag counts: comments, CDATA, declarations, quoted values.
        {"<a><!-- <b><c><d> --></a>", 1},
        {"<a><![CDATA[<b><c><d>]]></a>", 1},
        {"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"<b>\">]><a/>", 0},
        {"<a v=\"<b><c>\" w='>'><b/></a>", 2},
        {"<a v=\"/\">", 1},
        // Names the parser takes as elements: "_" and multi-byte UTF-8 starts.
        {"<_a><\xc3\xa4><x></x></\xc3\xa4></_a>", 3},
        // Text that is not well-formed still gets a count, up to where the parser stops.
        {"<a><b><c>", 3},
        {"</a></a><a>", 1},
        {"<a><b", 2},
        {"<a></b><c>", 1},
        // What the parser reads over an end tag: the bytes a UTF-8 lead byte announces (in text and
        // in a value), unknown markup to its ">", a declaration's quoted values, a character
        // reference to the next ";" when digits run back from there to its "#" or "x".
        {"<a>\xc2</a><a>\xe2\x82</a><a>\xf0\x9f\x98</a>", 3},
        {"<a v='\xc2'/>'><a v=\"\xc2\"/>\">", 2},
        {"<a><1</a><a><!x</a><a>< a</a>", 3},
        {"<a><?xml version='></a>'><a><?XML encoding=\"></a>\" standalone='>'?>", 2},
        {"<a>&#</a>#1;<a v='&#x</a>'x1f;'>&#x20;<b/>", 3},
        // ... and what it does not: a reference whose digits do not reach back stops it.
        {"<a>&#1</a>2;<b>", 1},
        {"<a>&#32;</a><b>&amp;</b>", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::XmlNestingDepth(QByteArray(c.text)), c.depth) << Escaped(c.text);

    int line = 0;
    EXPECT_EQ(Platform::XmlNestingDepth("<a>\n<b>\n\n<c>", 2, &line), 3);
    EXPECT_EQ(line, 4) << "the line where the limit was passed";
}

TEST(XmlText, DepthIsTheParsersOnMixedMarkup)
{
    // Texts strung together from the pieces that make the parser read on over bytes: each nests as
    // deep for the count as for the parser.
    const QByteArray pieces[] = {
        "<a>", "</a>", "<b x='1'>", "</b>", "<a/>", "<1", "<!x", "<?xml version='", "<?xml ", "'", "\"",
        ">", "/>", "&#", "&#x", "#1;", "x1;", ";", "&amp;", "\xc2", "\xe2\x82", "\xf0", "<!--", "-->",
        "<![CDATA[", "]]>", " ", "\n", "t", "=", "<", "</", QByteArray(1, '\0'), "\xef\xbb\xbf", " v=",
    };
    std::mt19937 random(72);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 5; ++i)
    {
        QByteArray text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        const int parsed = ParsedDepth(text);
        const int counted = Platform::XmlNestingDepth(text, 1000);
        EXPECT_EQ(counted, parsed) << Escaped(text);
        failures += counted != parsed;
    }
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

    // Nor are the texts as deep behind markup that hid their levels from a count byte by byte. The
    // stray lead bytes are replaced first: those texts are 100,000 elements side by side.
    for (TestSupport::OutsideFile kind : TestSupport::OutsideFileKinds(true))
    {
        const QByteArray text = TestSupport::DeepXmlText(kind);
        if (text.isEmpty())
            continue;
        TiXmlDocument hidden;
        if (kind == TestSupport::OutsideFile::DeepXmlLeadByteInText ||
            kind == TestSupport::OutsideFile::DeepXmlLeadByteInValue)
        {
            EXPECT_TRUE(Platform::ParseXmlText(hidden, text, &why)) << TestSupport::OutsideFileName(kind);
            EXPECT_EQ(ElementDepth(hidden), 1) << TestSupport::OutsideFileName(kind);
            continue;
        }
        EXPECT_FALSE(Platform::ParseXmlText(hidden, text, &why)) << TestSupport::OutsideFileName(kind);
        EXPECT_EQ(why, QString("is nested deeper than %1 elements (line 1): not read").arg(MaxXmlDepth))
            << TestSupport::OutsideFileName(kind);
    }

    // Other faults keep the parser's own description, with the place of the fault.
    TiXmlDocument broken;
    broken.SetTabSize(0);
    EXPECT_FALSE(Platform::ParseXmlText(broken, "<a>\n  <b></c>\n</a>", "Hart.cfg", &error));
    EXPECT_TRUE(error.startsWith("'Hart.cfg' is not valid XML: ")) << error.toStdString();
    EXPECT_TRUE(error.endsWith("(line 2, column 6)")) << error.toStdString();
    EXPECT_TRUE(Platform::ParseXmlText(broken, "<a/>", "Hart.cfg", &error));
}

TEST(XmlText, BytesThatAreNoUtf8AreReadAsReplacementCharacters)
{
    // A stray lead byte took the closing quote, another the "<" of the end tag: the text did not
    // parse. Now each is one U+FFFD, and UTF-8 stays as it is.
    TiXmlDocument document;
    ASSERT_TRUE(Platform::ParseXmlText(document, "<a v='Gr\xfc\xdf' w='\xc3\xa4'>\xe4</a>"));
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Attribute("v"), "Gr\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_STREQ(root->Attribute("w"), "\xc3\xa4");
    EXPECT_STREQ(root->GetText(), "\xef\xbf\xbd");
}
