/*
 * Builds PostScript text in m_document and writes it to a file. RenderScale resets the buffer and
 * the stroke record, then leaves the run to the base class; BeginScale writes the header, the
 * Render methods append drawing commands and EndScale closes the document. The header leaves a gap
 * for the bounding box, which can be filled only at the end because it depends on the widest
 * stroke. Begin clears the file name, so the name has to be set after Begin and before Output.
 */
#include "ScaleRendererEps.h"

#include "Scale.h"
#include "ScaleCircle.h"
#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScaleOutput.h"
#include "ScaleSymbol.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"
#include "TqsData.h"
#include "TraceLog.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace
{
CTraceLogger& EpsLogger()
{
    static CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CScaleRendererEps", LOG_PARENT);
    return logger;
}

// Font names of the texts, those inside symbols included, in the order met.
void CollectEpsFonts(const CScaleObject& object, QList<QByteArray>& fonts)
{
    // The type string alone justifies the casts below, so it must match the object's real class.
    if (object.GetType() == QLatin1String("TEXT"))
    {
        // Compared in the cleaned form: "Arial Narrow" and "ArialNarrow" count as one font and are
        // defined once.
        const QByteArray name =
            CScaleRendererEps::PostScriptFontName(static_cast<const CScaleText&>(object).GetFontName());
        if (!fonts.contains(name))
            fonts.append(name);
    }
    else if (object.GetType() == QLatin1String("SYMBOL"))
    {
        // Recursion reaches symbols nested inside symbols.
        for (const auto& sub : static_cast<const CScaleSymbol&>(object).GetSubObjects())
            CollectEpsFonts(*sub, fonts);
    }
}

// A colour byte as PostScript wants it: 0 to 1.
QByteArray EpsColorComponent(int value)
{
    if (value <= 0)
        return QByteArrayLiteral("0");
    if (value >= 255)
        return QByteArrayLiteral("1");
    // For example 128 gives 0.5020 and, without the trailing zero, 0.502. Values from 1 to 254
    // round to neither 0.0000 nor 1.0000, so no bare decimal point can remain.
    QByteArray text = QByteArray::number(value / 255.0, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    return text;
}

// The command brings its own leading blank and line end; nothing is put between it and the second
// number.
void AppendEpsPoint(QByteArray& document, int x, int y, const char* command)
{
    document += QByteArray::number(x);
    document += ' ';
    document += QByteArray::number(y);
    document += command;
}

// Takes the old and the new font name from the stack. The font dictionary is copied without its
// FID entry, which belongs to the original font, then gets the Latin-1 encoding and is registered
// under the new name. Without this, accented letters would depend on the encoding built into the
// font.
constexpr const char* kEpsReencodeProcedure = "/Expand-to-ISOLatin1 % org-fontname new-fontname ==> ---\n"
                                              "{\n"
                                              "\texch findfont\n"
                                              "\tdup length dict begin\n"
                                              "\t{\n"
                                              "\t\t1 index /FID ne\n"
                                              "\t\t{def}\n"
                                              "\t\t{pop pop}\n"
                                              "\t\tifelse\n"
                                              "\t} forall\n"
                                              "\t/Encoding ISOLatin1Encoding def\n"
                                              "\tcurrentdict\n"
                                              "\tend\n"
                                              "\tdefinefont pop\n"
                                              "} def\n"
                                              "\n";
} // namespace

// 21000 by 29700 hundredths of a millimetre is 210 by 297 mm, an A4 sheet.
CScaleRendererEps::CScaleRendererEps()
    : CScaleOutputRenderer(21000, 29700)
{
    SetZeroPoint(0, 0);
}

CScaleRendererEps::~CScaleRendererEps() = default;

BOOL CScaleRendererEps::Begin()
{
    m_fileName.clear();
    m_document.clear();
    return TRUE;
}

BOOL CScaleRendererEps::End()
{
    // Nothing is left to write here, since Output writes the file itself; the document stays
    // readable until the next Begin or RenderScale.
    return TRUE;
}

QString CScaleRendererEps::MakeFileName(const QString& pattern, const CTqsData& document)
{
    // Applied to the inserted order numbers only, so separators in the pattern itself still choose
    // the folder.
    const auto plain = [](QString value) {
        value.replace(u'/', u'_');
        value.replace(u'\\', u'_');
        return value;
    };
    QString name = pattern;
    // Position 7 becomes "0007"; a number with more than four digits is not cut.
    name.replace(QLatin1String("[POS]"), QStringLiteral("%1").arg(document.m_Commission.PositionNo, 4, 10, QChar(u'0')));
    name.replace(QLatin1String("[PA]"), plain(document.m_Commission.PaNo));
    name.replace(QLatin1String("[VK]"), plain(document.m_Commission.VkNo));
    name.replace(QLatin1String("[NR]"), QString::number(document.m_CurrentDevice + 1));
    return name;
}

QByteArray CScaleRendererEps::PostScriptFontName(const QString& faceName)
{
    QByteArray name;
    for (const char c : faceName.toLatin1())
    {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes from 0x21 to 0x7E outside the listed delimiters are kept, so an umlaut simply
        // drops out. A name made up entirely of dropped characters also ends as Helvetica.
        if (byte <= 0x20 || byte >= 0x7F || QByteArrayView("()<>[]{}/%").contains(c))
            continue;
        name += c;
    }
    return name.isEmpty() ? QByteArrayLiteral("Helvetica") : name;
}

QByteArray CScaleRendererEps::PostScriptString(const QString& text)
{
    QByteArray out;
    const QByteArray latin1 = text.toLatin1();
    out.reserve(latin1.size() + 8);
    for (const char c : latin1)
    {
        const auto byte = static_cast<unsigned char>(c);
        // An unescaped parenthesis could end the string early, and a backslash would start an
        // escape sequence.
        if (c == '(' || c == ')' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20 || byte == 0x7F)
        {
            // Room for the backslash, three octal digits and the terminator: a tab becomes \011.
            // The fixed three digits keep a digit that follows in the text from being read as part
            // of the code. Bytes from 0x80 go out unchanged and rely on the re-encoded font.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        }
        else
            out += c;
    }
    return out;
}

QPoint CScaleRendererEps::PlacementShift(const CScale& scale) const
{
    return ScaleOutput::AreaPlacement(scale, m_maxWidth, m_maxHeight, m_horizontalAlign, m_verticalAlign);
}

void CScaleRendererEps::AppendHeader(const CScale& scale)
{
    m_document += "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: MIRENTOL\n%%Title: ";
    m_document += m_fileName.toLatin1();
    m_document += "\n%%CreationDate: ";
    m_document += QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toLatin1();
    m_document += "\n%%Pages: 1\n%%BoundingBox:";
    // Filled in by EndScale, when the widest stroke is known.
    m_boundingBoxAt = m_document.size();
    m_document += "\n%%LanguageLevel: 1\n%%EndComments\n%%Page: 1 1\n\n";
    m_document += kEpsReencodeProcedure;

    QList<QByteArray> fonts;
    for (int i = 0; i < scale.GetLayerCount(); ++i)
    {
        const CScaleLayer* layer = scale.GetLayer(i);
        // Fonts used only on layers that are not shown are not defined.
        if (!layer || !ShowsLayer(*layer))
            continue;
        for (const auto& object : layer->GetObjects())
            CollectEpsFonts(*object, fonts);
    }
    // RenderText looks fonts up under exactly this "-ISOLatin1" name, so both places must form it
    // alike, and the definitions must precede the first text.
    for (const QByteArray& font : fonts)
        m_document += '/' + font + " /" + font + "-ISOLatin1 Expand-to-ISOLatin1\n";
    // Paired with the grestore in EndScale. Inside the pair 2540 units measure 72 points, which is
    // one inch.
    m_document += "\n\ngsave\n";
    m_document += kPointsPerUnit;
    m_document += ' ';
    m_document += kPointsPerUnit;
    m_document += " scale\n\n";
}

BOOL CScaleRendererEps::RenderScale(const CScale* scale)
{
    if (!scale)
        return FALSE;
    // Emptied by resizing rather than clearing, to keep the memory for the next run; at least 256
    // KiB is reserved because the document grows by many small appends.
    m_document.resize(0);
    m_document.reserve(std::max<qsizetype>(m_document.capacity(), 256 * 1024));
    m_widestStroke = 0;
    // Taken before the base class runs, because placement moves the zero point and EndScale needs
    // the one the caller set.
    m_callerZeroPoint = GetZeroPoint();
    return CScaleRenderer::RenderScale(scale);
}

void CScaleRendererEps::BeginScale(const CScale& scale)
{
    AppendHeader(scale);
}

void CScaleRendererEps::EndScale(const CScale& scale)
{
    m_document += "grestore\n\n%%Trailer\n%%EOF\n";
    // The output area (from the origin: the maximum size less the zero point the caller set) and
    // the scale where it is placed (offsets and placement in the area moved it; it may lie partly
    // outside the area), in points rounded outwards, grown by half the widest stroke: whatever
    // places the file keeps the scale's place on the area and cuts no ink.
    const QPoint zero = m_callerZeroPoint;
    // The sign of the zero point does not matter: a width of 21000 with a zero point of 500 or
    // -500 leaves 20500.
    const double areaRight = static_cast<double>(m_maxWidth) - std::abs(static_cast<double>(zero.x()));
    const double areaTop = static_cast<double>(m_maxHeight) - std::abs(static_cast<double>(zero.y()));
    // Minimum and maximum make the result independent of the direction in which the transformation
    // maps the scale.
    const double scaleLeft = std::min(TransformX(0), TransformX(scale.GetWidth()));
    const double scaleRight = std::max(TransformX(0), TransformX(scale.GetWidth()));
    const double scaleBottom = std::min(TransformY(0), TransformY(scale.GetHeight()));
    const double scaleTop = std::max(TransformY(0), TransformY(scale.GetHeight()));
    const double pad = m_widestStroke / 2.0;
    const auto points = [](double units) { return units * 72.0 / 2540.0; };
    // The 1e-9 absorbs floating-point noise, so that a value meant to be exactly 72 points does
    // not round up to 73. With a widest stroke of 20 the pad is 10: a left edge at 0 gives -0.28
    // and so -1, a right edge at 21000 gives 595.56 and so 596.
    const auto down = [&](double units) { return static_cast<long long>(std::floor(points(units - pad) + 1e-9)); };
    const auto up = [&](double units) { return static_cast<long long>(std::ceil(points(units + pad) - 1e-9)); };
    // Including 0 keeps the origin in the box even when the scale lies entirely to the right of
    // it.
    const long long left = down(std::min(0.0, scaleLeft));
    const long long bottom = down(std::min(0.0, scaleBottom));
    const long long right = up(std::max(areaRight, scaleRight));
    const long long top = up(std::max(areaTop, scaleTop));
    m_document.insert(m_boundingBoxAt, QByteArray::number(left) + ' ' + QByteArray::number(bottom) + ' ' +
                                           QByteArray::number(right) + ' ' + QByteArray::number(top));
}

void CScaleRendererEps::AppendColorAndWidth(COLORREF color, int penWidth)
{
    // Starts an empty path, which both callers need: without it, arc would first draw a line from
    // an earlier current point to the start of the circle.
    m_document += "newpath\n";
    m_document += EpsColorComponent(GetRValue(color)) + ' ' + EpsColorComponent(GetGValue(color)) + ' ' +
                  EpsColorComponent(GetBValue(color)) + " setrgbcolor\n";
    // At least one unit, because PostScript takes width 0 as the thinnest line the device can
    // draw. The record below uses the scaled width, the same units as the bounding box.
    const int width = std::max(1, ScaleLength(penWidth));
    m_widestStroke = std::max(m_widestStroke, width);
    m_document += QByteArray::number(width) + " setlinewidth\n";
}

BOOL CScaleRendererEps::RenderLine(const CScaleLine* line)
{
    if (!line)
        return FALSE;
    AppendColorAndWidth(line->GetColor(), line->GetPenWidth());
    AppendEpsPoint(m_document, TransformX(line->GetX()), TransformY(line->GetY()), " moveto\n");
    AppendEpsPoint(m_document, TransformX(line->GetX2()), TransformY(line->GetY2()), " lineto \nstroke\n\n");
    return TRUE;
}

BOOL CScaleRendererEps::RenderCircle(const CScaleCircle* circle)
{
    if (!circle)
        return FALSE;
    AppendColorAndWidth(circle->GetColor(), circle->GetPenWidth());
    AppendEpsPoint(m_document, TransformX(circle->GetX()), TransformY(circle->GetY()), " ");
    m_document += QByteArray::number(std::max(0, ScaleLength(circle->GetRadius()))) + ' ';
    m_document += ScaleOutput::Fixed(circle->GetAlpha1(), 6) + ' ' + ScaleOutput::Fixed(circle->GetAlpha2(), 6);
    m_document += " arc\nstroke\n\n";
    return TRUE;
}

BOOL CScaleRendererEps::RenderText(const CScaleText* text)
{
    if (!text)
        return FALSE;
    // An empty text counts as success and leaves no trace in the document.
    if (text->GetText().isEmpty())
        return TRUE;
    const QByteArray string = PostScriptString(text->GetText());
    const int size = std::max(10, ScaleLength(text->GetTextSize()));
    const COLORREF color = text->GetColor();
    // Font, colour, position and rotation last only until the grestore at the end of this text;
    // otherwise the rotation would turn everything drawn later.
    m_document += "gsave newpath\n/";
    m_document += PostScriptFontName(text->GetFontName());
    m_document += "-ISOLatin1 findfont\n";
    m_document += QByteArray::number(size) + " scalefont setfont\n";
    m_document += EpsColorComponent(GetRValue(color)) + ' ' + EpsColorComponent(GetGValue(color)) + ' ' +
                  EpsColorComponent(GetBValue(color)) + " setrgbcolor\n";

    const int x = text->GetX();
    const int y = text->GetY();
    const int w = text->GetWidth();
    const int h = text->GetHeight();
    const int orientation = text->GetOrientation();
    QPoint start(x, y);
    // The string's width is known only to the PostScript interpreter, so right and centred texts
    // are shifted by commands in the document. The shift runs before the rotation, along the
    // unrotated axes, which is why the orientations need their own axis and sign.
    const char* move = nullptr; // the relative move, "%s" standing for the string
    switch (text->GetAlign())
    {
    case CScaleText::kRight:
        switch (orientation)
        {
        case 90: start = {x + w, y + h}; move = "0 (%s) stringwidth pop neg rmoveto"; break;
        case 180: start = {x, y + h}; move = "(%s) stringwidth pop 0 rmoveto"; break;
        case 270: start = {x, y}; move = "0 (%s) stringwidth pop rmoveto"; break;
        // With x = 100 and w = 400 the start is 500; a string 150 wide moves back to 350 and ends
        // at the right edge.
        default: start = {x + w, y}; move = "(%s) stringwidth pop neg 0 rmoveto"; break;
        }
        break;
    case CScaleText::kCenter:
        switch (orientation)
        {
        case 90: start = {x + w, y + h / 2}; move = "0 (%s) stringwidth pop 2 div neg rmoveto"; break;
        case 180: start = {x + w, y + h}; move = "(%s) stringwidth pop 2 div neg 0 rmoveto"; break;
        case 270: start = {x, y + h / 2}; move = "0 (%s) stringwidth pop 2 div rmoveto"; break;
        // With the same box the start is 300; the string moves back by 75 and covers 225 to 375.
        default: start = {x + w / 2, y}; move = "(%s) stringwidth pop 2 div neg 0 rmoveto"; break;
        }
        break;
    default:
        switch (orientation)
        {
        // Text turned by 90 degrees runs upwards with its baseline on the right edge of the box,
        // hence x + w.
        case 90: start = {x + w, y}; break;
        case 180: start = {x + w, y + h}; break;
        case 270: start = {x, y + h}; break;
        default: break;
        }
        break;
    }
    AppendEpsPoint(m_document, TransformX(start.x()), TransformY(start.y()), " moveto\n");
    if (move)
    {
        QByteArray line(move);
        // The string is already escaped, and this is a plain replacement, so a percent sign in the
        // text has no special meaning.
        line.replace("%s", string);
        m_document += line + '\n';
    }
    // Has to follow the moves: the current point keeps its place on the page while the axes turn.
    // Angles other than 90, 180 and 270 are turned too, but start where an unrotated text does.
    if (orientation != 0)
        m_document += QByteArray::number(orientation) + " rotate\n";
    m_document += '(' + string + ") show\nclosepath grestore\n\n";
    return TRUE;
}

BOOL CScaleRendererEps::Output(CScale* scale, int)
{
    // Checked before rendering, so a call without a file name leaves the previous document
    // untouched.
    if (!scale || m_fileName.isEmpty())
        return FALSE;
    RenderScale(scale);
    QString error;
    if (!ScaleOutput::WriteTextFile(m_fileName, m_document, &error))
    {
        EpsLogger().Error("%s[%d] the EPS file '%s' could not be written: %s", TRACE_FILE, __LINE__,
                          qUtf8Printable(m_fileName), qUtf8Printable(error));
        return FALSE;
    }
    return TRUE;
}
