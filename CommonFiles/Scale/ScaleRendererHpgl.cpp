/*
 * Turns a scale into HP-GL commands and sends them to a plotter over a serial port. Output resets
 * the remembered state, writes the set-up commands, has the base class render the scale and
 * appends the closing commands. Every command reaches m_dataBlocks through AppendCommand, which
 * never splits one across two blocks. The current pen, character size and direction mirror what
 * the plotter was last told, so a command is sent only on a change. The pen table must be filled
 * before Output, and SendToPort sends whatever blocks the last Output left.
 */
#include "ScaleRendererHpgl.h"

#include "Scale.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleOutput.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"

#include "SerialPort.h"

#include <QDir>

#include <cerrno>
#include <charconv>

namespace
{

// The label's bytes: Latin-1 ("?" for what it lacks) without control characters, which would end
// the label or reach the plotter as commands.
QByteArray HpglLabelText(const QString& text)
{
    QByteArray label = text.toLatin1();
    // The cast matters where char is signed: "ä" is 0xE4, which would compare as a negative
    // number, fall below 0x20 and be removed with the control characters.
    label.removeIf([](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return label;
}
} // namespace

CScaleRendererHpgl::CScaleRendererHpgl()
    : CScaleOutputRenderer(21000, 29700), m_log(CTraceLog::GetInstance()->GetLogger("CScaleRendererHpgl", LOG_PARENT))
{
    SetZeroPoint(0, 0);
}

CScaleRendererHpgl::~CScaleRendererHpgl()
{
    End();
}

BOOL CScaleRendererHpgl::Begin()
{
    m_dataBlocks.clear();
    return TRUE;
}

// The data blocks stay, so they can still be sent afterwards. The pen table does not: without new
// SetPen calls, every colour is drawn with pen 1.
BOOL CScaleRendererHpgl::End()
{
    m_currentPen = 0;
    m_currentCharSize = 0;
    m_currentDirection = 0;
    m_penTable.clear();
    return TRUE;
}

QByteArray CScaleRendererHpgl::GetDocument() const
{
    QByteArray document;
    for (const QByteArray& block : m_dataBlocks)
        document += block;
    return document;
}

void CScaleRendererHpgl::AddCommand(const QByteArray& command, BOOL removeBlanks)
{
    if (removeBlanks && command.contains(' '))
    {
        QByteArray text = command;
        text.replace(" ", "");
        AppendCommand(text.constData(), text.size());
    }
    else
        AppendCommand(command.constData(), command.size());
}

// A block may be filled exactly to the limit: with 128 bytes allowed and 120 used, a command of 8
// bytes still fits, while one of 9 starts a new block. An empty command, such as unset extra init
// commands, adds nothing.
void CScaleRendererHpgl::AppendCommand(const char* command, qsizetype size)
{
    if (size <= 0)
        return;
    if (m_dataBlocks.isEmpty() || m_dataBlocks.last().size() + size > m_maxDataBlockSize)
    {
        // The first block, or a command that does not fit into the last one (a command longer
        // than a block forms a block of its own).
        m_dataBlocks.append(QByteArray());
        m_dataBlocks.last().reserve(std::max<qsizetype>(m_maxDataBlockSize, size));
    }
    m_dataBlocks.last().append(command, size);
}

void CScaleRendererHpgl::AddMove(const char* command, int x, int y)
{
    // "PU" or "PD" with the point, as AddCommand would take it.
    char buffer[32] = {command[0], command[1]};
    // The longest result is 2 + 11 + 1 + 11 = 25 bytes, so the 32 suffice. The 12 bytes held back
    // from x are for the comma and y.
    char* const end = buffer + sizeof buffer;
    char* p = std::to_chars(buffer + 2, end - 12, x).ptr; // an int takes at most 11 characters
    *p = ',';
    p = std::to_chars(p + 1, end, y).ptr;
    AppendCommand(buffer, p - buffer);
}

void CScaleRendererHpgl::SelectPen(COLORREF color)
{
    const int pen = m_penTable.value(color, 1);
    if (pen == m_currentPen)
        return;
    m_currentPen = pen;
    AddCommand("SP" + QByteArray::number(pen), TRUE);
}

QPoint CScaleRendererHpgl::PlacementShift(const CScale& scale) const
{
    return ScaleOutput::AreaPlacement(scale, m_maxWidth, m_maxHeight, m_horizontalAlign, m_verticalAlign);
}

BOOL CScaleRendererHpgl::RenderScale(const CScale* scale)
{
    return CScaleRenderer::RenderScale(scale);
}

// Draws one line as one or more strokes. With firstMove false the first stroke continues from
// where the pen already stands, which keeps a polyline unbroken; each further stroke begins with a
// pen-up move. A spacing of 0 stands for no thick-pen emulation.
void CScaleRendererHpgl::AddStrokes(QPoint start, QPoint end, int width, bool firstMove)
{
    const int spacing = m_emulateThickPen ? m_penWidth : 0;
    bool first = true;
    for (const ScaleOutput::Stroke& stroke : ScaleOutput::Strokes(start, end, width, spacing, false))
    {
        if (!first || firstMove)
            AddMove("PU", ScaleXml::Trunc(stroke.from.x()), ScaleXml::Trunc(stroke.from.y()));
        AddMove("PD", ScaleXml::Trunc(stroke.to.x()), ScaleXml::Trunc(stroke.to.y()));
        first = false;
    }
}

BOOL CScaleRendererHpgl::RenderLine(const CScaleLine* line)
{
    if (!line)
        return FALSE;
    SelectPen(line->GetColor());
    AddStrokes(QPoint(TransformX(line->GetX()), TransformY(line->GetY())),
               QPoint(TransformX(line->GetX2()), TransformY(line->GetY2())), std::max(1, ScaleLength(line->GetPenWidth())),
               true);
    return TRUE;
}

BOOL CScaleRendererHpgl::RenderCircle(const CScaleCircle* circle)
{
    if (!circle)
        return FALSE;
    const int width = std::max(1, ScaleLength(circle->GetPenWidth()));
    // n extra arcs go on either side of the true radius. With n = 1, radius 1000 and pen width 50
    // the radii are 950, 1000 and 1050; without emulation n is 0 and the loop runs once.
    const int n = m_emulateThickPen ? ScaleOutput::StrokeCount(width, m_penWidth) : 0;
    SelectPen(circle->GetColor());
    for (int k = -n; k <= n; ++k)
    {
        const CScaleCircle arc(circle->GetX(), circle->GetY(), circle->GetRadius() + k * m_penWidth,
                               circle->GetAlpha1(), circle->GetAlpha2(), 0, 1);
        const QList<QPoint>& points = arc.GetPoints();
        // Joins neighbouring points with chords of width 1, since the thickness already comes from
        // the outer loop. Only the first chord lifts the pen to reach its start.
        for (qsizetype i = 1; i < points.size(); ++i)
            AddStrokes(QPoint(TransformX(points[i - 1].x()), TransformY(points[i - 1].y())),
                       QPoint(TransformX(points[i].x()), TransformY(points[i].y())), 1, i == 1);
    }
    return TRUE;
}

BOOL CScaleRendererHpgl::RenderText(const CScaleText* text)
{
    if (!text)
        return FALSE;
    // SI takes the character width and height in centimetres, while h is in 0.01 mm: h = 350 gives
    // a height of 0.35 and a width of 0.18375. Sizes below 10 are raised to 10.
    const int h = std::max(10, ScaleLength(text->GetTextSize()));
    if (h != m_currentCharSize)
    {
        m_currentCharSize = h;
        AddCommand("SI" + ScaleOutput::Fixed(0.525 * h / 1000, 6) + ',' + ScaleOutput::Fixed(h / 1000.0, 6), TRUE);
    }
    const QString& string = text->GetText();
    if (string.isEmpty())
        return TRUE;
    SelectPen(text->GetColor());

    const int x = text->GetX();
    const int y = text->GetY();
    const int W = text->GetWidth();
    const int H = text->GetHeight();
    const int orientation = text->GetOrientation();
    const int align = text->GetAlign();
    QPoint anchor(x, y);
    // The anchor lies on the text's baseline, which is the bottom edge of the box at 0 degrees,
    // the right edge at 90, the top at 180 and the left at 270. Along that edge it marks the
    // start, middle or end of the text, depending on the alignment. For x = 100, y = 200, W = 50,
    // H = 400, centred at 90 degrees, it is (150, 400). Other orientations are treated as
    // horizontal.
    switch (orientation)
    {
    case 90:
        anchor = align == CScaleText::kRight    ? QPoint(x + W, y + H)
                 : align == CScaleText::kCenter ? QPoint(x + W, y + H / 2)
                                                : QPoint(x + W, y);
        break;
    case 180:
        anchor = align == CScaleText::kRight    ? QPoint(x, y + H)
                 : align == CScaleText::kCenter ? QPoint(x + W / 2, y + H)
                                                : QPoint(x + W, y + H);
        break;
    case 270:
        anchor = align == CScaleText::kRight    ? QPoint(x, y)
                 : align == CScaleText::kCenter ? QPoint(x, y + H / 2)
                                                : QPoint(x, y + H);
        break;
    default:
        anchor = align == CScaleText::kRight    ? QPoint(x + W, y)
                 : align == CScaleText::kCenter ? QPoint(x + W / 2, y)
                                                : QPoint(x, y);
        break;
    }
    AddMove("PU", TransformX(anchor.x()), TransformY(anchor.y()));
    // Has to come before CP, which moves along the current text direction. The remembered 0
    // matches the horizontal direction that IN sets.
    if (orientation != m_currentDirection)
    {
        m_currentDirection = orientation;
        AddCommand(orientation == 90    ? "DI0,1"
                   : orientation == 180 ? "DI-1,0"
                   : orientation == 270 ? "DI0,-1"
                                        : "DI1,0",
                   TRUE);
    }
    // CP steps back from the anchor by whole or half character cells, with the pen still up: five
    // characters give CP-5,0 when right-aligned and CP-2.5,0 when centred.
    if (align == CScaleText::kRight)
        AddCommand("CP-" + QByteArray::number(string.size()) + ",0", TRUE);
    else if (align == CScaleText::kCenter)
        AddCommand("CP-" + ScaleOutput::Fixed(string.size() / 2.0, 1) + ",0", TRUE);
    QString label = string;
    // The replacements run in key order over the same text, so a later one also sees what an
    // earlier one inserted. Empty keys are skipped.
    for (auto it = m_charReplacement.constBegin(); it != m_charReplacement.constEnd(); ++it)
        if (!it.key().isEmpty())
            label.replace(it.key(), it.value());
    // Blanks are kept here because they are part of the label.
    AddCommand("LB" + HpglLabelText(label) + kLabelTerminator, FALSE);
    return TRUE;
}

BOOL CScaleRendererHpgl::Output(CScale* scale, int)
{
    if (!scale)
        return FALSE;
    // IN puts the plotter back to its defaults, so the remembered state must start afresh too;
    // otherwise a needed SP, SI or DI could be left out.
    m_currentPen = 0;
    m_currentCharSize = 0;
    m_currentDirection = 0;
    m_dataBlocks.clear();
    AddCommand("IN", TRUE);
    // IP counts in plotter units of 0.025 mm, hence the division by 2.5: a width of 21000 becomes
    // 8400. SC then lays the user units 0 to 21000 over the same 210 mm.
    AddCommand("IP0,0," + QByteArray::number(ScaleXml::Trunc(m_maxWidth / 2.5)) + ',' +
                   QByteArray::number(ScaleXml::Trunc(m_maxHeight / 2.5)),
               TRUE);
    AddCommand("SC0," + QByteArray::number(m_maxWidth) + ",0," + QByteArray::number(m_maxHeight), TRUE);
    AddCommand("VS1", TRUE);
    AddCommand(m_extraInitCommands.toLatin1(), FALSE);
    RenderScale(scale);
    // Puts the pen away, then moves the empty carriage to the far corner.
    AddCommand("SP0", TRUE);
    AddMove("PU", m_maxWidth, m_maxHeight);

    QString path;
    QString error;
    if (!ScaleOutput::WriteTempCopy(QString::fromLatin1(kPlotFileName), GetDocument(), &path, &error))
        m_log.Error("%s[%d] the plot file '%s' could not be written: %s", TRACE_FILE, __LINE__, qUtf8Printable(path),
                    qUtf8Printable(error));
    return TRUE;
}

BOOL CScaleRendererHpgl::SendToPort(int port, int baud, int dataBits, int stopBits, int parity)
{
    for (const QByteArray& block : m_dataBlocks)
        if (!SendBlock(block, port, baud, dataBits, stopBits, parity))
            return FALSE;
    return TRUE;
}

// Opens and closes the port for this block alone. The time limit follows from size and speed: 128
// bytes at 9600 baud give 1000 + 266 = 1266 ms, capped at ten minutes, and a baud rate below 1
// counts as 1 to avoid a division by zero.
BOOL CScaleRendererHpgl::SendBlock(const QByteArray& block, int port, int baud, int dataBits, int stopBits, int parity)
{
    const QString name = QStringLiteral("COM%1").arg(port);
    Platform::CSerialPort serial;
    int error = 0;
    if (!serial.Open(Platform::SerialDevicePath(port), &error))
    {
        m_log.Error("%s[%d] Open '%s' failed: %s", TRACE_FILE, __LINE__, qUtf8Printable(name),
                    qUtf8Printable(Platform::SystemErrorText(error)));
        return FALSE;
    }
    // Both directions start empty: stale input of the plotter, and output that nobody sent (the
    // previous block left before its port was closed).
    serial.Purge(true, true);
    // A setting the port did not take refuses the block before a byte of it is sent.
    if (!serial.Configure(baud, dataBits, parity, stopBits, &error))
    {
        m_log.Error("%s[%d] SetCommState failed lastError=%d (%s)", TRACE_FILE, __LINE__, error,
                    qUtf8Printable(Platform::SystemErrorText(error)));
        return FALSE;
    }
    // Time for the bytes at the port's speed (about ten bits each), twice over, and a second more.
    const int transferMs = static_cast<int>(std::min<qint64>(
        600000, 1000 + 2LL * block.size() * 10 * 1000 / std::max(1, baud)));
    const int written =
        serial.Write(reinterpret_cast<const uint8_t*>(block.constData()), static_cast<int>(block.size()), transferMs, &error);
    // A partial write counts as a failure and is not resumed, so the plotter may already hold the
    // first part of the block.
    if (written != block.size())
    {
        m_log.Error("%s[%d] writing to '%s' failed after %d of %d bytes: %s", TRACE_FILE, __LINE__,
                    qUtf8Printable(name), written, static_cast<int>(block.size()),
                    qUtf8Printable(Platform::SystemErrorText(error)));
        return FALSE;
    }
    if (!serial.WaitOutputDrained(transferMs))
    {
        m_log.Error("%s[%d] '%s' did not send the block in time", TRACE_FILE, __LINE__, qUtf8Printable(name));
        return FALSE;
    }
    // The pause starts once the output has drained, so the plotter gets the full delay to work
    // through the block.
    ScaleOutput::PauseKeepingWindowAlive(m_dataBlockDelay);
    serial.Close();
    return TRUE;
}
