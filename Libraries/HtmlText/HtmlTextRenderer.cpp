/*
 * Lays out marked-up text by running it through the same code twice. RunPass splits the text into
 * tags, which ProcessTag turns into style changes, and runs, which OutputText breaks into lines
 * and OutputRun places. The measuring pass stores the position of each finished line in m_lines;
 * the drawing pass takes its positions from there, because alignment can't be settled before a
 * line's width is known. Both passes must therefore break lines at the same places, so they start
 * from the same base style and measure with the same cached widths.
 */
#include "HtmlTextRenderer.h"

#include "FontHeight.h"
#include "HtmlColor.h"
#include "LeadingInt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Changing only A to Z keeps the length the same, so a position found in the lowered tag also
// holds in the tag as written. Attribute relies on this.
QString AsciiLower(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

// The value of an attribute: the name is found by its first occurrence anywhere in the tag (names
// compare without case), the value is the text between the next "'" and the one after it. False
// when the name or either quote is missing.
bool Attribute(const QString& tag, const QString& lowerTag, const char* name, QString& value)
{
    const int at = lowerTag.indexOf(QLatin1String(name));
    if (at < 0)
        return false;
    // In "a href='x.htm'" the name is at 2, so the search starts at 6, finds the quotes at 7 and
    // 13 and yields the five characters between them.
    const int open = tag.indexOf(QLatin1Char('\''), at + static_cast<int>(qstrlen(name)));
    if (open < 0)
        return false;
    const int close = tag.indexOf(QLatin1Char('\''), open + 1);
    if (close < 0)
        return false;
    value = tag.mid(open + 1, close - open - 1);
    return true;
}

COLORREF ToColorRef(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }
} // namespace

// The link colour is read once here; a later change of the setting reaches only renderers built
// after it.
CHtmlTextRenderer::CHtmlTextRenderer(const QString& text) : m_text(text), m_linkColor(GetLinkColor()) {}

CHtmlTextRenderer::~CHtmlTextRenderer() = default;

// Lines and links of the last drawing stay as they are until the next Draw.
void CHtmlTextRenderer::SetText(const QString& text) { m_text = text; }

// The point must be in the painter's logical units as they were during Draw, since the regions are
// built from those positions.
int CHtmlTextRenderer::HitTestLink(int x, int y) const
{
    for (int i = 0; i < m_links.size(); ++i)
        if (m_links[i].region.contains(QPoint(x, y)))
            return i;
    return -1;
}

HtmlLink CHtmlTextRenderer::GetLink(int index) const
{
    if (index < 0 || index >= m_links.size())
        return {};
    return m_links[index];
}

// Works only during Draw, while m_dc is set; otherwise it gives 0. At 96 dots per inch and scale
// 1, 12 points give 11520 / 720 = 16 device pixels, which is -16 on an untransformed painter.
int CHtmlTextRenderer::PointsToHeight(int points) const
{
    if (!m_dc)
        return 0;
    // The limits keep the value within the range of int before the cast.
    const double pixels = std::clamp(std::trunc(m_scale * m_dpiY * 10.0 * points), -1e9, 1e9);
    return DevicePixelsToLogicalHeight(m_dc, static_cast<int>(pixels) / 720);
}

// Brings m_font and m_cache in line with m_style. It has to run after a style change and before
// the next text is measured or drawn, because TextWidth and OutputRun use these two and not the
// style.
void CHtmlTextRenderer::UpdateFont()
{
    QFont font(m_style.faceName);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(m_style.weight, 1, 1000)));
    font.setItalic(m_style.italic);
    font.setUnderline(m_style.underline);
    font.setStrikeOut(m_style.strikeOut);
    // The height comes last: a positive one is fitted by measuring the font, which needs its face,
    // weight and slant already set.
    SetFontHeight(font, m_style.height != 0 ? m_style.height : PointsToHeight(12), m_dc->device());
    // m_font outlives a Draw but m_cache is reset by it, so the first call of each Draw can't stop
    // here with an old font.
    if (m_cache && font == m_font)
        return;
    m_font = font;
    // Few fonts in a text: found by a look along the list.
    for (FontCache& cache : m_fontCaches)
        if (cache.font == font)
        {
            m_cache = &cache;
            return;
        }
    // Clearing or growing the list invalidates pointers into it. That is harmless only because
    // m_cache is set anew right below and no other pointer to an entry is kept.
    if (m_fontCaches.size() >= 64)
        m_fontCaches.clear();
    m_fontCaches.push_back({font, QFontMetrics(font, m_dc->device()), {}});
    m_cache = &m_fontCaches.back();
}

// Needs m_cache, which the UpdateFont at the start of RunPass provides. Widths are kept per font,
// so the same text in another style is measured separately.
int CHtmlTextRenderer::TextWidth(const QString& text) const
{
    const auto known = m_cache->widths.constFind(text);
    if (known != m_cache->widths.constEnd())
        return known.value();
    const int width = m_cache->metrics.horizontalAdvance(text);
    m_cache->widths.insert(text, width);
    return width;
}

void CHtmlTextRenderer::PushStyle() { m_stack.append(m_style); }

// The newest entry is restored whichever tag closes: "</b>" after "<b><i>" takes back the italics
// and leaves the bold.
void CHtmlTextRenderer::PopStyle()
{
    // A closing tag without its opening one keeps the base style.
    m_style = m_stack.isEmpty() ? m_baseStyle : m_stack.takeLast();
}

void CHtmlTextRenderer::Draw(QPainter* dc, QRect& rect, BOOL measureOnly)
{
    // Returning here leaves the rectangle and the lines and links of the last drawing untouched.
    if (!dc || !dc->isActive() || !dc->device())
        return;
    QPaintDevice* device = dc->device();
    m_dc = dc;
    dc->save();
    const QTransform transform = dc->combinedTransform();
    m_direction = transform.m22() < 0 ? -1 : 1;
    if (m_physicalResolution)
    {
        m_dpiX = device->physicalDpiX();
        m_dpiY = device->physicalDpiY();
    }
    else
    {
        m_dpiX = device->logicalDpiX();
        m_dpiY = device->logicalDpiY();
    }

    QRect layout = rect;
    if (measureOnly && rect.left() == 0 && rect.top() == 0 && rect.width() == 0 && rect.height() == 0)
        layout = QRect(0, 0, device->width(), device->height() * m_direction);
    m_rectLeft = layout.left();
    m_rectTop = layout.top();
    // Computed from the width because QRect::right() is one less than left + width.
    m_rectRight = layout.left() + layout.width();
    if (!measureOnly)
    {
        // With the y axis upwards the height may be negative; normalizing makes a usable clip of
        // it, and intersecting keeps the caller's own clip in force.
        const QRect clip = QRect(QPoint(layout.left(), layout.top()),
                                 QSize(layout.width(), layout.height())).normalized();
        dc->setClipRect(clip, Qt::IntersectClip);
    }

    // The base style: the painter's font and the window text colour, left aligned.
    const QFont current = dc->font();
    m_baseStyle = HtmlStyle();
    // A font set in points reports no pixel size, so its size is converted: 9 points at 96 dots
    // per inch give 12, stored as -12 for a character height.
    if (current.pixelSize() > 0)
        m_baseStyle.height = -current.pixelSize();
    else
        m_baseStyle.height = -static_cast<int>(std::lround(current.pointSizeF() * device->logicalDpiY() / 72.0));
    m_baseStyle.weight = current.weight();
    m_baseStyle.italic = current.italic();
    m_baseStyle.underline = current.underline();
    m_baseStyle.strikeOut = current.strikeOut();
    m_baseStyle.faceName = current.family().left(31);
    m_baseStyle.color = ToColorRef(QGuiApplication::palette().color(QPalette::WindowText));

    m_links.clear();
    m_buildingLink = false;
    m_linkRegion = QRegion();
    m_linkTarget.clear();
    m_lines.clear();
    // The metrics belong to the device of one Draw, so none are carried over to the next.
    m_fontCaches.clear();
    m_fontCaches.reserve(16);
    m_cache = nullptr;

    m_measuring = true;
    RunPass();
    if (measureOnly)
        rect = QRect(0, 0, m_widest, m_nextTop);
    else
    {
        m_measuring = false;
        RunPass();
    }
    // Takes back the clip, font and pen set on the painter. m_dc is then dropped, as the painter
    // may not outlive the call.
    dc->restore();
    m_dc = nullptr;
}

void CHtmlTextRenderer::RunPass()
{
    m_lineIndex = -1;
    m_nextTop = m_rectTop;
    m_widest = 0;
    m_lineOpen = false;
    m_style = m_baseStyle;
    m_stack.clear();
    UpdateFont();

    QString text = m_text;
    // Line feeds become tags so that one path handles all breaks; with the carriage returns
    // removed, "\r\n" counts as a single break.
    text.replace(QLatin1String("\n"), QLatin1String("<br>"));
    text.remove(QLatin1Char('\r'));
    int pos = 0;
    while (pos < text.size())
    {
        const int lt = text.indexOf(QLatin1Char('<'), pos);
        const int gt = text.indexOf(QLatin1Char('>'), pos);
        // Without a complete tag ahead, or with a ">" before the next "<", the whole rest is plain
        // text: "a > b <b>c</b>" appears as written, tags included.
        if (lt < 0 || gt < 0 || lt > gt)
        {
            OutputText(text.mid(pos));
            break;
        }
        if (lt == pos)
        {
            ProcessTag(text.mid(pos + 1, gt - pos - 1));
            pos = gt + 1;
        }
        else
        {
            OutputText(text.mid(pos, lt - pos));
            pos = lt;
        }
    }
    // Only an open line is closed here. After a final break none is open, and a further NewLine
    // would add an empty line to the height.
    if (m_lineOpen)
        NewLine();
}

// A measured line starts at 0, since its left edge depends on its final width. A drawn line starts
// where the measuring pass put it, and false tells OutputText to stop when there is no measured
// line left.
bool CHtmlTextRenderer::OpenLine()
{
    if (m_measuring)
    {
        m_x = 0;
        m_y = 0;
        m_lineHeight = 0;
        m_lineAscent = 0;
    }
    else
    {
        // The drawing pass follows the lines of the measuring pass.
        if (m_lineIndex + 1 >= m_lines.size())
            return false;
        const HtmlLine& line = m_lines[++m_lineIndex];
        m_x = line.left;
        m_y = line.baseline;
    }
    m_lineStart = m_x;
    m_lineOpen = true;
    return true;
}

void CHtmlTextRenderer::OutputText(QString run)
{
    // Decisions are taken on the position within the line, so the drawing pass breaks every line
    // where the measuring pass did, whatever its alignment.
    const int width = m_rectRight - m_rectLeft;
    while (!run.isEmpty())
    {
        if (!m_lineOpen && !OpenLine())
            return;
        const int blank = run.indexOf(QLatin1Char(' '));
        const QString word = blank < 0 ? run : run.left(blank);
        const int offset = m_x - m_lineStart;
        // The blank after a word is not counted in the test but is output with it, so it may hang
        // over the edge. With width 100, a word of 25 at offset 70 fits, even if its blank takes
        // the position to 105. The wider type keeps the sum from overflowing.
        if (static_cast<long long>(offset) + TextWidth(word) <= width)
        {
            const int take = blank < 0 ? static_cast<int>(run.size()) : blank + 1;
            OutputRun(run.left(take));
            run.remove(0, take);
            continue;
        }
        // When something already stands on the line, nothing is output here; the line ends and the
        // word is tried again at the start of the next one.
        if (offset <= 0)
        {
            // The word alone is too wide for a line: as many characters as fit, at least one.
            int take = 0;
            if (word.isEmpty())
                take = 1; // the blank itself
            else
            {
                // Binary search for the longest start that fits. With 8 characters of 10 units and
                // width 50 it tries 4 (fits), 6 (too wide) and 5 (fits), so 5 are taken. Starting
                // from 1 makes the loop advance even when no character fits.
                int low = 1;
                int high = static_cast<int>(word.size());
                take = 1;
                while (low <= high)
                {
                    const int mid = (low + high) / 2;
                    if (TextWidth(word.left(mid)) <= width)
                    {
                        take = mid;
                        low = mid + 1;
                    }
                    else
                        high = mid - 1;
                }
                // A surrogate pair stays together.
                if (take < word.size() && word[take - 1].isHighSurrogate())
                    ++take;
            }
            OutputRun(run.left(take));
            run.remove(0, take);
        }
        NewLine();
    }
}

// Places a run without checking the width; OutputText has already decided that it belongs on this
// line. Both passes advance m_x alike, but only the drawing pass touches the painter.
void CHtmlTextRenderer::OutputRun(const QString& word)
{
    const QFontMetrics& metrics = m_cache->metrics;
    const int width = TextWidth(word);
    if (!m_measuring)
    {
        m_dc->setFont(m_font);
        m_dc->setPen(QColor(GetRValue(m_style.color), GetGValue(m_style.color), GetBValue(m_style.color)));
        if (m_direction < 0)
        {
            // Upright glyphs on a painter whose y axis points upwards.
            m_dc->save();
            m_dc->translate(m_x, m_y);
            m_dc->scale(1, -1);
            m_dc->drawText(QPoint(0, 0), word);
            m_dc->restore();
        }
        else
            m_dc->drawText(QPoint(m_x, m_y), word);
        // Link areas are gathered only while drawing, when positions are final. Each run adds its
        // own rectangle, so a link may span several lines.
        if (m_buildingLink)
        {
            // With the y axis upwards, baseline 100, ascent 12 and descent 3 give 112 and 97; the
            // smaller value and the distance of 15 make a proper rectangle.
            const int top = m_y - metrics.ascent() * m_direction;
            const int bottom = m_y + metrics.descent() * m_direction;
            m_linkRegion += QRect(QPoint(m_x, std::min(top, bottom)), QSize(width, std::abs(bottom - top)));
        }
    }
    m_x += width;
    // Height and ascent are taken together from the tallest font on the line, which then sets the
    // baseline for all its runs.
    if (metrics.height() > m_lineHeight)
    {
        m_lineHeight = metrics.height();
        m_lineAscent = metrics.ascent();
    }
}

// Ends the open line or, when none is open, adds a blank line as high as the last one; before the
// first line there is no height to repeat, so nothing is added. The drawing pass only closes the
// line, as m_lines already contains the effect of blank lines.
void CHtmlTextRenderer::NewLine()
{
    if (m_lineOpen && m_measuring)
    {
        m_widest = std::max(m_widest, m_x);
        int left = m_rectLeft;
        if (m_style.align == HTML_ALIGN_RIGHT)
            left = m_rectRight - m_x;
        else if (m_style.align == HTML_ALIGN_CENTER)
            left = (m_rectLeft + m_rectRight - m_x) / 2;
        HtmlLine line;
        line.left = left;
        line.top = m_nextTop;
        line.right = left + m_x;
        line.bottom = m_nextTop + m_lineHeight * m_direction;
        line.baseline = m_nextTop + m_lineAscent * m_direction;
        m_lines.append(line);
        m_nextTop = line.bottom;
        m_lineOpen = false;
    }
    else if (m_lineOpen)
        m_lineOpen = false;
    else if (m_measuring && !m_lines.isEmpty())
        m_nextTop += m_lines.last().bottom - m_lines.last().top;
}

void CHtmlTextRenderer::ProcessTag(const QString& tag)
{
    const QString lower = AsciiLower(tag);
    QString value;
    if (lower == QLatin1String("br"))
    {
        // A break leaves the style alone, so the font needs no update.
        NewLine();
        return;
    }
    if (lower == QLatin1String("b"))
    {
        PushStyle();
        m_style.weight = 700;
    }
    else if (lower == QLatin1String("i"))
    {
        PushStyle();
        m_style.italic = true;
    }
    else if (lower == QLatin1String("u"))
    {
        PushStyle();
        m_style.underline = true;
    }
    else if (lower == QLatin1String("s"))
    {
        PushStyle();
        m_style.strikeOut = true;
    }
    else if (lower == QLatin1String("/b") || lower == QLatin1String("/i") || lower == QLatin1String("/u") ||
             lower == QLatin1String("/s") || lower == QLatin1String("/font"))
        PopStyle();
    else if (lower.startsWith(QLatin1Char('p')))
    {
        // The open line ends before the style changes and so keeps the old alignment. After "</p>"
        // no line is open, so a following "<p>" adds a blank line between the paragraphs.
        NewLine();
        PushStyle();
        if (Attribute(tag, lower, "align", value))
        {
            const QString align = AsciiLower(value);
            if (align == QLatin1String("left"))
                m_style.align = HTML_ALIGN_LEFT;
            else if (align == QLatin1String("right"))
                m_style.align = HTML_ALIGN_RIGHT;
            else if (align == QLatin1String("center"))
                m_style.align = HTML_ALIGN_CENTER;
        }
    }
    else if (lower == QLatin1String("/p"))
    {
        // The line ends before the style is restored; the other order would align the paragraph's
        // last line by the outer style.
        NewLine();
        PopStyle();
    }
    else if (lower.startsWith(QLatin1Char('a')))
    {
        PushStyle();
        m_style.underline = true;
        m_style.color = m_linkColor;
        // Without a target the text still looks like a link, but no area is recorded for it.
        if (Attribute(tag, lower, "href", value))
        {
            m_linkTarget = value;
            m_linkRegion = QRegion();
            m_buildingLink = true;
        }
    }
    else if (lower == QLatin1String("/a"))
    {
        if (m_buildingLink)
        {
            m_links.append({m_linkRegion, m_linkTarget});
            m_buildingLink = false;
            m_linkRegion = QRegion();
            m_linkTarget.clear();
        }
        PopStyle();
    }
    else if (lower.startsWith(QLatin1String("font")))
    {
        PushStyle();
        if (Attribute(tag, lower, "size", value))
        {
            // At least one character must come before "pt". "12pt" is taken as 12 points, while a
            // bare "3" picks the third table entry, also 12; bare numbers outside 1 to 7 keep the
            // current height.
            if (value.size() >= 3 && AsciiLower(value).endsWith(QLatin1String("pt")))
                m_style.height = PointsToHeight(ParseLeadingInt(value));
            else
            {
                static const int kSizes[] = {8, 10, 12, 14, 16, 20, 26};
                const int size = ParseLeadingInt(value);
                if (size >= 1 && size <= 7)
                    m_style.height = PointsToHeight(kSizes[size - 1]);
            }
        }
        // Only values of seven characters, the length of "#rrggbb", are parsed; any other length
        // keeps the current colour.
        if (Attribute(tag, lower, "color", value) && value.size() == 7)
            m_style.color = ParseHtmlColor(value);
        if (Attribute(tag, lower, "face", value) && value.size() >= 2 && value.size() <= 31)
            m_style.faceName = value;
        // A font tag also switches off bold, italics, underline and strike-out, even inside "<b>",
        // until the closing tag restores the saved style.
        m_style.weight = 400;
        m_style.italic = false;
        m_style.underline = false;
        m_style.strikeOut = false;
    }
    else
        return;
    // Reached by every tag that may have changed the style, so the next run is measured in the
    // right font; unknown tags have returned above.
    UpdateFont();
}
