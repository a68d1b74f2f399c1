/*
 * Turns a scale into marking commands and hands them to the laser program as one string. Begin
 * creates the automation object, and Output then renders, checks, writes a copy, loads and runs.
 * Rendering goes through RenderScale, which empties the buffer before the line, circle and text
 * methods append to it. Texts, font names and the parameter set pass through AppendValue, which
 * remembers the first one with a "*" so that Output can refuse the whole scale. A failed call ends
 * in End, after which Begin is needed again.
 */
#include "ScaleRendererFoba.h"

#include "CodePage.h"
#include "ProgramEnvironment.h"
#include "Scale.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleOutput.h"
#include "ScaleText.h"
#include "ScaleTexts.h"
#include "WinAppEx.h"

#include <QFileInfo>

namespace
{
// The keyword brings its own leading "*" and "="; the "*" added here closes the command.
QByteArray FobaPoint(const char* keyword, double x, double y)
{
    return QByteArray(keyword) + ScaleOutput::Fixed(x, 2) + ',' + ScaleOutput::Fixed(y, 2) + "*\n";
}

QString FobaStarMessage(const QString& value)
{
    // The placeholder is filled in after ScaleMessage, so that call gets a constant text. The
    // replacement is case-sensitive and leaves the word "Text" alone.
    return ScaleMessage(QStringLiteral("Der Text 'TEXT' enthält das Zeichen '*', das die Laserbefehle beendet.\n"
                                      "Die Skale wurde nicht an den Laser übergeben."))
        .replace(QLatin1String("TEXT"), value);
}

// The call named as the program's interface names it, with its dispatch number: "17 (LoadCommands)".
QString FobaCallMessage(int dispId, const char* call, HRESULT hr)
{
    return ScaleMessage(QStringLiteral("Der Aufruf der Methode METHOD des Laserprogramms ist fehlgeschlagen (Fehler "
                                      "CODE).\nDie Skale wurde nicht gelasert. Beim nächsten Ausgeben wird das "
                                      "Laserprogramm neu gestartet."))
        .replace(QLatin1String("METHOD"), QStringLiteral("%1 (%2)").arg(dispId).arg(QLatin1String(call)))
        .replace(QLatin1String("CODE"), QString::asprintf("0x%08X", static_cast<unsigned>(hr)));
}
} // namespace

CScaleRendererFoba::CScaleRendererFoba()
    : CScaleOutputRenderer(17500, 17500), m_log(CTraceLog::GetInstance()->GetLogger("CScaleRendererFoba", LOG_PARENT))
{
    // The zero point is minus half of the 17500 given to the base class, on both axes.
    SetZeroPoint(-8750, -8750);
}

CScaleRendererFoba::~CScaleRendererFoba()
{
    End();
}

// The state is reset first, so a failed start leaves the renderer closed with an empty command
// text. A success code without an object counts as a failure too.
BOOL CScaleRendererFoba::Begin()
{
    m_open = FALSE;
    m_commandText.clear();
    const HRESULT hr = IFobaDocument::Create(m_document);
    if (FAILED(hr) || !m_document)
    {
        m_log.Error("%s[%d] the automation object '%s' could not be created (0x%08X)", TRACE_FILE, __LINE__,
                    IFobaDocument::kProgId, static_cast<unsigned>(hr));
        m_document.reset();
        return FALSE;
    }
    m_open = TRUE;
    return TRUE;
}

// May be called repeatedly: Output calls it after a failed call and the destructor calls it again,
// when resetting the empty pointer does nothing.
BOOL CScaleRendererFoba::End()
{
    m_document.reset();
    m_open = FALSE;
    return TRUE;
}

QPoint CScaleRendererFoba::PlacementShift(const CScale& scale) const
{
    return ScaleOutput::LaserPlacement(scale, m_beamWidth, m_maxWidth, m_maxHeight, m_horizontalAlign,
                                       m_verticalAlign);
}

// The value is appended even when it holds a "*". Rendering runs to its end and Output decides
// afterwards, so whoever uses the command text directly gets no such check.
void CScaleRendererFoba::AppendValue(const QString& value)
{
    if (m_starValue.isEmpty() && value.contains(u'*'))
        m_starValue = value;
    m_commandText += Platform::EncodeWindows1252(value);
}

BOOL CScaleRendererFoba::RenderScale(const CScale* scale)
{
    if (!scale)
        return FALSE;
    // Text and star note are cleared before the base class renders the objects; otherwise commands
    // or a refusal from the previous scale would carry over. The parameter command has to be
    // appended before that call to stand first.
    m_commandText.clear();
    m_commandText.reserve(256 * 1024);
    m_starValue.clear();
    if (!scale->GetParameterSet().isEmpty())
    {
        m_commandText += "*param=";
        AppendValue(scale->GetParameterSet());
        m_commandText += "*\n";
    }
    return CScaleRenderer::RenderScale(scale);
}

void CScaleRendererFoba::AddStrokes(QPoint start, QPoint end, int width)
{
    // Each stroke is a pair of its own, a start point and a line to the end point, so no stroke
    // depends on where the last one ended. Dividing by 100 turns hundredths of a millimetre into
    // millimetres.
    for (const ScaleOutput::Stroke& stroke : ScaleOutput::Strokes(start, end, width, m_beamWidth, true))
    {
        m_commandText += FobaPoint("*po=", stroke.from.x() / 100, stroke.from.y() / 100);
        m_commandText += FobaPoint("*li=", stroke.to.x() / 100, stroke.to.y() / 100);
    }
}

BOOL CScaleRendererFoba::RenderLine(const CScaleLine* line)
{
    if (!line)
        return FALSE;
    // A pen width that is 0, or becomes 0 through the zoom, still counts as 1, so a thin line is
    // not lost.
    AddStrokes(QPoint(TransformX(line->GetX()), TransformY(line->GetY())),
               QPoint(TransformX(line->GetX2()), TransformY(line->GetY2())),
               std::max(1, ScaleLength(line->GetPenWidth())));
    return TRUE;
}

BOOL CScaleRendererFoba::RenderCircle(const CScaleCircle* circle)
{
    if (!circle)
        return FALSE;
    const int width = std::max(1, ScaleLength(circle->GetPenWidth()));
    m_commandText += FobaPoint("*mi=", TransformX(circle->GetX()) / 100.0, TransformY(circle->GetY()) / 100.0);
    const int n = ScaleOutput::StrokeCount(width, m_beamWidth);
    // A thick circle is built from 2n + 1 concentric arcs. With n = 1 and a beam width of 8 the
    // radii are r - 8, r and r + 8.
    for (int k = -n; k <= n; ++k)
    {
        const CScaleCircle arc(circle->GetX(), circle->GetY(), circle->GetRadius() + k * m_beamWidth,
                               circle->GetAlpha1(), circle->GetAlpha2(), 0, 1);
        const QList<QPoint>& points = arc.GetPoints();
        // Starting at 1 joins each point to the one before it, and a list with fewer than two
        // points adds nothing. The width is 1 because the concentric arcs already make up the
        // thickness.
        for (qsizetype i = 1; i < points.size(); ++i)
            AddStrokes(QPoint(TransformX(points[i - 1].x()), TransformY(points[i - 1].y())),
                       QPoint(TransformX(points[i].x()), TransformY(points[i].y())), 1);
    }
    return TRUE;
}

BOOL CScaleRendererFoba::RenderText(const CScaleText* text)
{
    if (!text)
        return FALSE;
    // The character height is at least 10, which is 0.10 mm in the command. An empty text succeeds
    // without adding a command.
    const int h = std::max(10, ScaleLength(text->GetTextSize()));
    if (text->GetText().isEmpty())
        return TRUE;
    const double W = text->GetWidth() / 100.0 * GetZoom();
    const double H = text->GetHeight() / 100.0 * GetZoom();
    const double X = TransformX(text->GetX()) / 100.0;
    const double Y = TransformY(text->GetY()) / 100.0;
    const double hm = h / 100.0;
    const int orientation = text->GetOrientation();
    const int align = text->GetAlign();

    QString font;
    // Without a font file the name from the text is used as it stands. An ending ".ttf" is cut off
    // in either case, so "arial.ttf" goes out as "arial".
    if (!CScaleRenderer::FindFontFile(text->GetFontName(), font))
        font = text->GetFontName();
    if (font.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive))
        font.chop(4);

    m_commandText += "*tt=";
    AppendValue(font);
    m_commandText += " ho=" + ScaleOutput::Fixed(hm, 2);
    m_commandText += align == CScaleText::kRight ? " fr" : align == CScaleText::kCenter ? " fm" : " fl";
    double px = X;
    double py = Y;
    // A turned text needs another reference point of its box. At 180 degrees with X = 5, Y = 2, W
    // = 20 and hm = 3 the point is (25, 5).
    switch (orientation)
    {
    case 90:
        px = X + hm;
        py = align == CScaleText::kCenter ? Y + (hm - W) / 2 : Y;
        break;
    case 180:
        px = X + W;
        py = Y + hm;
        break;
    case 270:
        py = Y + H;
        break;
    default:
        break;
    }
    m_commandText += " po=" + ScaleOutput::Fixed(px, 2) + ',' + ScaleOutput::Fixed(py, 2);
    // The angle is sent as 360 minus the orientation, so 90 becomes 270. The end of the command
    // sends an angle of 0 again.
    if (orientation != 0)
        m_commandText += " wi=" + QByteArray::number(360 - orientation);
    // A text turned by 90 or 270 degrees runs along the height of its box, so H takes the place of
    // W.
    m_commandText += " fbe=" + ScaleOutput::Fixed(orientation == 90 || orientation == 270 ? H : W, 2) + '*';
    QString value = text->GetText();
    // Each slash is doubled, so "1/2" goes out as "1//2". This works on a copy and leaves the
    // scale's text unchanged.
    value.replace(QLatin1String("/"), QLatin1String("//"));
    AppendValue(value);
    m_commandText += "*fba";
    m_commandText += orientation != 0 ? " wi=0*\n" : "*\n";
    return TRUE;
}

BOOL CScaleRendererFoba::Output(CScale* scale, int)
{
    m_failure.clear();
    if (!scale)
        return FALSE;
    // The refusal can be decided only after rendering, because AppendValue collects the star note
    // on the way. It comes before the copy is written, so a refused scale leaves no new copy.
    RenderScale(scale);
    if (!m_starValue.isEmpty())
    {
        // Nothing is handed over: the rest of the value would reach the laser as commands. The
        // caller tells the operator (GetFailure).
        m_failure = FobaStarMessage(m_starValue);
        m_log.Error("%s[%d] output refused: '%s' holds a '*'", TRACE_FILE, __LINE__, qUtf8Printable(m_starValue));
        return FALSE;
    }
    QString copy;
    QString error;
    // A copy that cannot be written is logged and does not stop the marking.
    if (!ScaleOutput::WriteTempCopy(QString::fromLatin1(kCopyFileName), m_commandText, &copy, &error))
        m_log.Error("%s[%d] the copy '%s' could not be written: %s", TRACE_FILE, __LINE__, qUtf8Printable(copy),
                    qUtf8Printable(error));
    if (!m_open || !m_document)
        return FALSE;
    short result = 0;
    // These two name the call in progress, so the shared failure branch reports the right method.
    // Run is reached only when LoadCommands succeeded.
    int dispId = IFobaDocument::kDispIdLoadCommands;
    const char* call = "LoadCommands";
    // The bytes are decoded again instead of keeping a second string, so the program gets the same
    // characters that went into the copy.
    HRESULT hr = m_document->LoadCommands(Platform::DecodeWindows1252(m_commandText), 1, result);
    if (SUCCEEDED(hr))
    {
        dispId = IFobaDocument::kDispIdRun;
        call = "Run";
        hr = m_document->Run(1);
    }
    if (FAILED(hr))
    {
        // The object is of no further use (a program that went away answers every later call the
        // same): the next output starts the program again.
        m_log.Error("%s[%d] method %d (%s) of the laser program failed (0x%08X)", TRACE_FILE, __LINE__, dispId, call,
                    static_cast<unsigned>(hr));
        // End leaves m_failure alone, so the message is still there for the caller after the
        // object is released.
        m_failure = FobaCallMessage(dispId, call, hr);
        End();
        return FALSE;
    }
    return TRUE;
}
