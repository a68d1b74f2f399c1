// Lays out, measures and draws a short text with a small subset of HTML on a painter: b, i, u, s,
// p (align='left|right|center'), br, a href='...', font (size, color, face). Tag and attribute names
// compare without regard to case; attribute values are taken as written, in single quotes. Line
// feeds break lines, carriage returns are dropped, entities are not decoded.
//
// Coordinates are the painter's logical units. The layout rectangle is taken as left, top,
// right = left + width, bottom = top + height. When the painter's transformation turns the y axis
// upwards, lines run downwards the page all the same (the vertical direction becomes -1).
//
// Each Draw lays the text out from scratch in two passes (measuring, then drawing) that both start
// from the painter's font and the window text colour with an empty style stack, and records the
// regions of the links of that drawing for HitTestLink.
#pragma once

#include "WinTypes.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>

#include <vector>

class QPainter;

enum HtmlAlign
{
    HTML_ALIGN_LEFT = 0,
    HTML_ALIGN_RIGHT = 1,
    HTML_ALIGN_CENTER = 2
};

// The text style in force, and each saved entry of the style stack.
struct HtmlStyle
{
    // Font height in logical units: negative, the character height; positive, the cell height
    // (ascent plus descent); 0, a default of 12 points.
    int height = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // At most 31 characters.
    QString faceName;
    COLORREF color = 0;
    HtmlAlign align = HTML_ALIGN_LEFT;
};

// One laid-out line, in logical units.
struct HtmlLine
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int baseline = 0;
};

// One link: the area its text covers and its target, as written.
struct HtmlLink
{
    QRegion region;
    QString target;
};

class CHtmlTextRenderer
{
public:
    explicit CHtmlTextRenderer(const QString& text = QString());
    virtual ~CHtmlTextRenderer();
    CHtmlTextRenderer(const CHtmlTextRenderer&) = delete;
    CHtmlTextRenderer& operator=(const CHtmlTextRenderer&) = delete;

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }

    // Font sizes in points then follow the device's physical resolution rather than its logical one
    // (printing).
    void SetPhysicalResolution(BOOL physical) { m_physicalResolution = physical != FALSE; }
    // Factor applied to every font size given in points.
    void SetScale(double scale) { m_scale = scale; }
    double GetScale() const { return m_scale; }

    // Lays the text out within the rectangle's width. Drawing: draws it, clipped to the rectangle.
    // Measure only: draws nothing and sets the rectangle to (0, 0, width needed, height needed);
    // an empty rectangle (all 0) measures within the device's width. A null or inactive painter
    // does nothing. The painter's state is as before when Draw returns.
    void Draw(QPainter* dc, QRect& rect, BOOL measureOnly = FALSE);

    // Index of the first link of the last drawing whose region holds the point, or -1.
    int HitTestLink(int x, int y) const;
    // A copy of a link; an index outside the links gives an empty one.
    HtmlLink GetLink(int index) const;

    // The lines of the last layout (tests and callers that align other content with the text).
    const QList<HtmlLine>& GetLines() const { return m_lines; }

private:
    void RunPass();
    void OutputText(QString run);
    void OutputRun(const QString& word);
    void NewLine();
    bool OpenLine();
    void ProcessTag(const QString& tag);
    void PushStyle();
    void PopStyle();
    void UpdateFont();
    int PointsToHeight(int points) const;
    int TextWidth(const QString& text) const;

    QString m_text;
    double m_scale = 1.0;
    double m_dpiX = 72.0;
    double m_dpiY = 72.0;
    bool m_physicalResolution = false;
    COLORREF m_linkColor;

    // Layout state of one Draw.
    QPainter* m_dc = nullptr;
    bool m_measuring = false;
    int m_direction = 1;
    int m_rectLeft = 0;
    int m_rectTop = 0;
    int m_rectRight = 0;
    HtmlStyle m_baseStyle;
    HtmlStyle m_style;
    QList<HtmlStyle> m_stack;
    QFont m_font;
    // The fonts of one Draw with their metrics on the painter's device and the widths measured in
    // them (the drawing pass measures the same runs as the measuring pass).
    struct FontCache
    {
        QFont font;
        QFontMetrics metrics;
        QHash<QString, int> widths;
    };
    std::vector<FontCache> m_fontCaches;
    FontCache* m_cache = nullptr;
    QList<HtmlLine> m_lines;
    int m_lineIndex = -1;
    bool m_lineOpen = false;
    int m_x = 0;
    int m_y = 0;
    int m_lineStart = 0;
    int m_lineHeight = 0;
    int m_lineAscent = 0;
    int m_nextTop = 0;
    int m_widest = 0;

    QList<HtmlLink> m_links;
    bool m_buildingLink = false;
    QRegion m_linkRegion;
    QString m_linkTarget;
};
