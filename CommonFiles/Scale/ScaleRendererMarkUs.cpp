/*
 * Turns a scale into an XML mark job, writes it to a file and has the laser controller load it.
 * Output runs the whole path: RenderScale puts the template's lines up to the insertion point into
 * m_job, the render methods append their elements, and the held-back rest of the template follows.
 * The elements therefore stand in the file in the order of the calls. Output writes a job file
 * only between Begin and End. Failures are gathered in m_errorText and go to the trace log.
 * Coordinates are hundredths until they are written, when they are divided by 100.
 */
#include "ScaleRendererMarkUs.h"

#include "DoubleFormat.h"
#include "MarkUsSocket.h"
#include "RegularFile.h"
#include "Scale.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleOutput.h"
#include "ScaleText.h"
#include "ScaleTexts.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <chrono>

namespace
{
// The template's name as the scale gives it must name a file inside the template folder.
bool IsPlainTemplateName(const QString& name)
{
    // A colon is refused as well, because on Windows "C:name" would leave the template folder even
    // without a separator.
    return !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(u':');
}

// A folder with its separator: "\" when it is written with backslashes, "/" otherwise.
QString WithSeparator(const QString& folder)
{
    // An empty folder stays empty, so a file name put behind it is a relative path and not one at
    // the root.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    // For example "D:\jobs" gets "\", while "/srv/jobs", a mixed path and a bare "jobs" get "/".
    return folder + (folder.contains(u'\\') && !folder.contains(u'/') ? u'\\' : u'/');
}

QByteArray MarkUsNumber(double value)
{
    return ScaleOutput::Fixed(value, 12);
}

QByteArray MarkUsTransformValue(double value)
{
    return FormatSignificantPoint(value, -1, false).toLatin1();
}
} // namespace

CScaleRendererMarkUs::CScaleRendererMarkUs()
    : CScaleOutputRenderer(17500, 17500), m_log(CTraceLog::GetInstance()->GetLogger("CScaleRendererMarkUs", LOG_PARENT))
{
    // Minus half of the 17500 passed to the base class, in both directions; the values belong
    // together.
    SetZeroPoint(-8750, -8750);
}

CScaleRendererMarkUs::~CScaleRendererMarkUs()
{
    End();
}

// Opens nothing outside the object: it only empties the job and the errors and sets the flag that
// Output checks. The connection is made anew for each job in SendJob.
BOOL CScaleRendererMarkUs::Begin()
{
    m_job.clear();
    m_errorText.clear();
    m_open = TRUE;
    return TRUE;
}

BOOL CScaleRendererMarkUs::End()
{
    m_open = FALSE;
    return TRUE;
}

// Without append the new text replaces what was gathered; with it the texts are joined by a line
// feed, and the first one gets none in front.
void CScaleRendererMarkUs::AddError(const QString& text, BOOL append)
{
    if (!append || m_errorText.isEmpty())
        m_errorText = text;
    else
        m_errorText += u'\n' + text;
}

// The caller passes its own __LINE__, so the log entry points to the place of the failure and not
// to this method.
void CScaleRendererMarkUs::Fail(const QString& message, int line)
{
    AddError(message, TRUE);
    m_log.Error("%s[%d] %s", TRACE_FILE, line, qUtf8Printable(message));
}

void CScaleRendererMarkUs::AppendLine(const QByteArray& line, int indentation, BOOL lineFeed)
{
    m_job.append(std::max(0, indentation), '\t');
    m_job += line;
    if (lineFeed)
        m_job += '\n';
}

QByteArray CScaleRendererMarkUs::Latin1ToUtf8(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            break;
        if (byte < 0x80)
            out += c;
        else
        {
            // The upper two bits go into the first byte and the lower six into the second: 0xE4
            // gives 0xC0 + 3 = 0xC3 and 0x80 + 0x24 = 0xA4.
            out += static_cast<char>(0xC0 + (byte >> 6));
            out += static_cast<char>(0x80 + (byte & 0x3F));
        }
    }
    return out;
}

QByteArray CScaleRendererMarkUs::XmlContent(const QString& text)
{
    // Without a zero character indexOf gives -1, and left takes a negative length as the whole
    // text.
    QString escaped = text.left(text.indexOf(QChar(0)));
    // The ampersand has to go first: replaced later, it would damage the entities that the other
    // replacements insert.
    escaped.replace(u'&', QLatin1String("&amp;"));
    escaped.replace(u'>', QLatin1String("&gt;"));
    escaped.replace(u'<', QLatin1String("&lt;"));
    escaped.replace(u'"', QLatin1String("&quot;"));
    escaped.replace(u'\'', QLatin1String("&apos;"));
    // Every Latin-1 character gives the bytes Latin1ToUtf8 gives; the others are kept as well.
    return escaped.toUtf8();
}

QPoint CScaleRendererMarkUs::PlacementShift(const CScale& scale) const
{
    return ScaleOutput::LaserPlacement(scale, m_beamWidth, m_maxWidth, m_maxHeight, m_horizontalAlign,
                                       m_verticalAlign);
}

// Splits the template at the first "<MarkContent " line inside the mark set "Scale". That line
// still goes into m_job and everything after it into tail, so the rendered elements land directly
// behind it. The search works line by line: the set's tag and its name must stand on the same
// line.
BOOL CScaleRendererMarkUs::ReadTemplate(const CScale& scale, QByteArray& tail)
{
    const QString name =
        scale.GetMarkingTemplate().isEmpty() ? QString::fromLatin1(kDefaultTemplate) : scale.GetMarkingTemplate();
    const QString path = WithSeparator(m_templatePath) + name;
    QByteArray content;
    if (!IsPlainTemplateName(name) || !Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, content))
    {
        QString message = ScaleString(kTextMarkUsTemplate);
        message.replace(QLatin1String("TEMPLATE"), QDir::toNativeSeparators(path));
        Fail(message, __LINE__);
        return FALSE;
    }
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    bool inScaleSet = false;
    bool inTail = false;
    while (!file.atEnd())
    {
        QByteArray line = file.readLine();
        // Line ends of either kind become a single line feed, and a last line without one gets it
        // too.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        line += '\n';
        if (inTail)
        {
            tail += line;
            continue;
        }
        // Leaving the set clears the flag, so a "<MarkContent " line in another mark set is not
        // taken for the insertion point.
        if (line.contains("<MarkSet ") && line.contains("Name=\"Scale\""))
            inScaleSet = true;
        else if (line.contains("</MarkSet>"))
            inScaleSet = false;
        else if (inScaleSet && line.contains("<MarkContent "))
            inTail = true;
        m_job += line;
    }
    return TRUE;
}

BOOL CScaleRendererMarkUs::RenderScale(const CScale* scale)
{
    if (!scale)
        return FALSE;
    // The next job is about as long as the last one: keep the room.
    m_job.resize(0);
    m_job.reserve(std::max<qsizetype>(m_job.capacity(), 1024 * 1024));
    // The first stroke of each job builds it again.
    m_polylineHead.clear();
    QByteArray tail;
    if (!ReadTemplate(*scale, tail))
        return FALSE;
    // The elements are appended to m_job while the base class renders, so the tail can only follow
    // afterwards.
    CScaleRenderer::RenderScale(scale);
    m_job += '\n';
    m_job += tail;
    return TRUE;
}

// Shared by strokes and texts: the caller has written the opening tag at depth d, and these lines
// go one and two levels deeper. Strokes ask for the outline step alone, texts for the fill step as
// well.
void CScaleRendererMarkUs::AppendMarkSteps(int d, bool fill)
{
    AppendLine("<VectorLength>0.1</VectorLength>", d + 1, TRUE);
    AppendLine("<RotationReference Type=\"Center\" />", d + 1, TRUE);
    AppendLine("<PositionReference Type=\"Center\" />", d + 1, TRUE);
    AppendLine("<ReferencePoint>1</ReferencePoint>", d + 1, TRUE);
    AppendLine("<MarkStepList>", d + 1, TRUE);
    AppendLine("<OutlineMarkStep IsMarked=\"True\" Passes=\"1\" MarkParameter=\"Default\" />", d + 2, TRUE);
    if (fill)
        AppendLine("<FillMarkStep IsMarked=\"True\" Passes=\"1\" MarkParameter=\"Default\" FillParameter=\"TQS\" />",
                   d + 2, TRUE);
    AppendLine("</MarkStepList>", d + 1, TRUE);
}

// Writes one element of two points per beam stroke; ScaleOutput::Strokes works out the strokes
// from the line's width and the beam width.
void CScaleRendererMarkUs::AddPolylines(QPoint start, QPoint end, int width)
{
    const int d = m_indentation;
    if (m_polylineHead.isEmpty())
    {
        // The same for every stroke: built once.
        const QByteArray job = std::exchange(m_job, QByteArray());
        // AppendLine can only write to m_job, so the job is set aside, the head is built in its
        // place and then taken out as the job is put back.
        AppendLine("<MarkPolyline Version=\"2\" Name=\"Polyline 3\">", d, TRUE);
        AppendLine("<Transform>1 0 0 1 0 0</Transform>", d + 1, TRUE);
        AppendMarkSteps(d, false);
        AppendLine("<PointList>", d + 1, TRUE);
        m_polylineHead = std::exchange(m_job, job);
    }
    const QByteArray pointIndent(d + 2, '\t');
    for (const ScaleOutput::Stroke& stroke : ScaleOutput::Strokes(start, end, width, m_beamWidth, true))
    {
        m_job += m_polylineHead;
        for (const QPointF& point : {stroke.from, stroke.to})
        {
            m_job += pointIndent;
            m_job += "<Point X=\"";
            // Hundredths become whole units: an x of 1250 is written as 12.5.
            ScaleOutput::AppendFixed(m_job, point.x() / 100, 12);
            m_job += "\" Y=\"";
            ScaleOutput::AppendFixed(m_job, point.y() / 100, 12);
            m_job += "\" />\n";
        }
        AppendLine("</PointList>", d + 1, TRUE);
        AppendLine("</MarkPolyline>", d, TRUE);
    }
}

BOOL CScaleRendererMarkUs::RenderLine(const CScaleLine* line)
{
    if (!line)
        return FALSE;
    // Both ends are transformed first, so AddPolylines works in output coordinates. A pen width
    // that scales down to 0 still counts as 1.
    AddPolylines(QPoint(TransformX(line->GetX()), TransformY(line->GetY())),
                 QPoint(TransformX(line->GetX2()), TransformY(line->GetY2())),
                 std::max(1, ScaleLength(line->GetPenWidth())));
    return TRUE;
}

BOOL CScaleRendererMarkUs::RenderCircle(const CScaleCircle* circle)
{
    if (!circle)
        return FALSE;
    // A thick arc is made of 2n + 1 concentric arcs, one beam width apart. With n = 2, a beam of 8
    // and a radius of 1000 the radii are 984, 992, 1000, 1008 and 1016.
    const int n = ScaleOutput::StrokeCount(std::max(1, ScaleLength(circle->GetPenWidth())), m_beamWidth);
    for (int k = -n; k <= n; ++k)
    {
        const CScaleCircle arc(circle->GetX(), circle->GetY(), circle->GetRadius() + k * m_beamWidth,
                               circle->GetAlpha1(), circle->GetAlpha2(), 0, 1);
        const QList<QPoint>& points = arc.GetPoints();
        // Each pair of neighbouring points becomes a line of width 1, because the thickness
        // already comes from the concentric arcs. Fewer than two points give no line.
        for (qsizetype i = 1; i < points.size(); ++i)
            AddPolylines(QPoint(TransformX(points[i - 1].x()), TransformY(points[i - 1].y())),
                         QPoint(TransformX(points[i].x()), TransformY(points[i].y())), 1);
    }
    return TRUE;
}

BOOL CScaleRendererMarkUs::RenderText(const CScaleText* text)
{
    if (!text)
        return FALSE;
    // An empty text adds no element and is not a failure.
    if (text->GetText().isEmpty())
        return TRUE;
    // A text size below 10 after the zoom is raised to 10, so hm is at least 0.1.
    const double h = std::max(10.0, text->GetTextSize() * GetZoom());
    const double W = text->GetWidth() / 100.0 * GetZoom();
    const double H = text->GetHeight() / 100.0 * GetZoom();
    const double X = TransformX(text->GetX()) / 100.0;
    const double Y = TransformY(text->GetY()) / 100.0;
    const double hm = h / 100;
    const int orientation = text->GetOrientation();
    const int align = text->GetAlign();
    double px = X;
    double py = Y;
    // The anchor has to sit where the alignment counts from in the turned text. Unturned, X = 10
    // and W = 30 give 10 for left, 25 for centre and 40 for right; at 180 degrees the direction is
    // reversed, so left gives 40 and right 10. At 90 and 270 degrees the same holds along Y with
    // H. Any other orientation is placed like 0.
    switch (orientation)
    {
    case 90:
        px = X + hm;
        py = align == CScaleText::kRight ? Y + H : align == CScaleText::kCenter ? Y + H / 2 : Y;
        break;
    case 180:
        px = align == CScaleText::kRight ? X : align == CScaleText::kCenter ? X + W / 2 : X + W;
        py = Y + hm;
        break;
    case 270:
        px = X;
        py = align == CScaleText::kRight ? Y : align == CScaleText::kCenter ? Y + H / 2 : Y + H;
        break;
    default:
        px = align == CScaleText::kRight ? X + W : align == CScaleText::kCenter ? X + W / 2 : X;
        py = Y;
        break;
    }
    // The first four transform values are the matrix of the quarter turn; px and py follow as the
    // shift. An orientation other than these keeps the identity, in step with the default case
    // above.
    int a = 1, b = 0, c = 0, dd = 1;
    if (orientation == 90)
        a = 0, b = -1, c = 1, dd = 0;
    else if (orientation == 180)
        a = -1, b = 0, c = 0, dd = -1;
    else if (orientation == 270)
        a = 0, b = 1, c = -1, dd = 0;
    // An unknown value is logged but the text is still marked: the switch has placed it like left,
    // and "Left" stands here already.
    QByteArray alignment = "Left";
    if (align == CScaleText::kRight)
        alignment = "Right";
    else if (align == CScaleText::kCenter)
        alignment = "Center";
    else if (align != CScaleText::kLeft)
        m_log.Error("%s[%d] unknown text align value %d", TRACE_FILE, __LINE__, align);

    const int d = m_indentation;
    AppendLine("<MarkText Version=\"2\" Name=\"Text 1\" Type=\"Freeform\">", d, TRUE);
    AppendLine("<Transform>" + MarkUsTransformValue(a) + ' ' + MarkUsTransformValue(b) + ' ' + MarkUsTransformValue(c) +
                   ' ' + MarkUsTransformValue(dd) + ' ' + MarkUsTransformValue(px) + ' ' + MarkUsTransformValue(py) +
                   "</Transform>",
               d + 1, TRUE);
    AppendMarkSteps(d, true);
    AppendLine("<Size Width=\"" + MarkUsNumber(W) + "\" Height=\"" + MarkUsNumber(H) + "\" />", d + 1, TRUE);
    // The font name and the content may hold "&" or quotation marks, so both pass through
    // XmlContent; unescaped they would break the XML.
    AppendLine("<Font Type=\"TrueType\" Name=\"" + XmlContent(text->GetFontName()) +
                   "\" Encoding=\"Unicode\" Size=\"" + ScaleOutput::Fixed(hm, 2) + "\" Style=\"Regular\" />",
               d + 1, TRUE);
    AppendLine("<HAlignment>" + alignment + "</HAlignment>", d + 1, TRUE);
    AppendLine("<VAlignment>Top</VAlignment>", d + 1, TRUE);
    AppendLine("<MaxWidthEnabled>False</MaxWidthEnabled>", d + 1, TRUE);
    AppendLine("<CharSpacing>0</CharSpacing>", d + 1, TRUE);
    AppendLine("<LineSpacing>100</LineSpacing>", d + 1, TRUE);
    AppendLine("<CharSlant>0</CharSlant>", d + 1, TRUE);
    AppendLine("<ContourMerge>False</ContourMerge>", d + 1, TRUE);
    AppendLine("<ComplexScripting>False</ComplexScripting>", d + 1, TRUE);
    AppendLine("<MaxAngleEnabled>False</MaxAngleEnabled>", d + 1, TRUE);
    AppendLine("<Content>" + XmlContent(text->GetText()) + "</Content>", d + 1, TRUE);
    AppendLine("</MarkText>", d, TRUE);
    return TRUE;
}

// The copy is written before the checks for an open renderer and a save path, so it exists even
// when no job goes out. A failed copy is only logged. TRUE needs both the job file written and the
// job loaded by the controller.
BOOL CScaleRendererMarkUs::Output(CScale* scale, int)
{
    m_errorText.clear();
    m_lastJobFile.clear();
    if (!scale || !RenderScale(scale))
        return FALSE;

    QString error;
    QString copy;
    if (!ScaleOutput::WriteTempCopy(QString::fromLatin1(kCopyFileName), m_job, &copy, &error))
        m_log.Error("%s[%d] the copy '%s' could not be written: %s", TRACE_FILE, __LINE__, qUtf8Printable(copy),
                    qUtf8Printable(error));
    if (!m_open)
    {
        Fail(ScaleString(kTextMarkUsNotOpen), __LINE__);
        return FALSE;
    }
    if (m_savePath.isEmpty())
    {
        Fail(ScaleString(kTextMarkUsNoSavePath), __LINE__);
        return FALSE;
    }

    // A name of its own: the time, the milliseconds of the tick count, and a number when a job of
    // that name is there already.
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // The steady clock's milliseconds are unrelated to the time in front; they only make a clash
    // within one second unlikely. A remainder of 45 is written as "-045".
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) +
                         QStringLiteral("-%1").arg(static_cast<int>(ticks % 1000), 3, 10, QChar(u'0'));
    const QString folder = WithSeparator(m_savePath);
    QString fileName = stem + QStringLiteral(".mjb");
    QFile file;
    bool created = false;
    for (int n = 2; n < 1000 && !created; ++n)
    {
        file.setFileName(folder + fileName);
        // NewOnly refuses an existing file, so an earlier job is not overwritten and no gap lies
        // between checking and creating. After the plain name come "-2", "-3" and so on.
        created = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!created && (file.error() == QFileDevice::OpenError && !QFile::exists(folder + fileName)))
            break; // the folder cannot be written: no other name helps
        if (!created)
            fileName = stem + QStringLiteral("-%1.mjb").arg(n);
    }
    const QByteArray data = ScaleOutput::WithCrLf(m_job);
    // The test of created stands first so that nothing is written to an unopened file; flush
    // brings out errors that the buffered write does not report.
    if (!created || file.write(data) != data.size() || !file.flush())
    {
        // Only a file created here is removed, so that no half-written job stays in the folder.
        if (created)
        {
            file.close();
            file.remove();
        }
        QString message = ScaleString(kTextMarkUsFileNotWritten);
        message.replace(QLatin1String("FILE"), QDir::toNativeSeparators(folder + fileName));
        Fail(message, __LINE__);
        return FALSE;
    }
    // Closed before the controller is asked to load it, so the file is complete and no longer held
    // open here.
    file.close();
    m_lastJobFile = fileName;

    const BOOL result = SendJob(fileName);
    // The file goes whether or not the controller loaded it; a failed deletion is logged without
    // changing the result.
    if (m_deleteFileAfterJob && !QFile::remove(folder + fileName))
        m_log.Error("%s[%d] the job file '%s' could not be deleted", TRACE_FILE, __LINE__,
                    qUtf8Printable(folder + fileName));
    return result;
}

BOOL CScaleRendererMarkUs::SendJob(const QString& fileName)
{
    CMarkUsSocket socket;
    socket.SetTimeouts(m_connectTimeoutMs, m_replyTimeoutMs, 300);
    if (!socket.Create())
    {
        Fail(ScaleString(kTextMarkUsNoSocket), __LINE__);
        return FALSE;
    }
    if (!socket.Connect(m_laserAddress, CMarkUsSocket::kPort))
    {
        QString message = ScaleString(kTextMarkUsNoConnection);
        message.replace(QLatin1String("ADDRESS"), m_laserAddress);
        message.replace(QLatin1String("PORT"), QString::number(CMarkUsSocket::kPort));
        Fail(message, __LINE__);
        return FALSE;
    }
    // Output wrote the file under m_savePath, and the controller finds it under m_loadPath. Both
    // must lead to the same folder.
    const QString path = WithSeparator(m_loadPath) + fileName;
    if (!socket.LoadJob(path))
    {
        // The operator gets the socket's own text while the log gets the path, so Fail, which
        // sends one text to both, does not fit here.
        AddError(socket.GetErrorText(), TRUE);
        m_log.Error("%s[%d] failed to load laser job laser '%s'", TRACE_FILE, __LINE__, qUtf8Printable(path));
        return FALSE;
    }
    return TRUE;
}
