/*
 * Places a scale in an output area, splits wide lines into parallel strokes, formats numbers
 * without regard to the locale and writes output files. The functions share no state.
 * WriteTempCopy takes its path from TempFilePath and hands the text to WriteTextFile, which
 * converts the line ends before the atomic write.
 */
#include "ScaleOutput.h"

#include "Scale.h"
#include "ScaleXmlValues.h"

#include "AtomicFile.h"
#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <charconv>
#include <cmath>

namespace ScaleOutput
{
QPoint AreaPlacement(const CScale& scale, int maxWidth, int maxHeight, int horizontal, int vertical)
{
    // The free space is negative when the scale is larger than the area, and the shift then points
    // the other way. The wider type keeps the subtraction from overflowing.
    const long long freeX = static_cast<long long>(maxWidth) - scale.GetWidth();
    const long long freeY = static_cast<long long>(maxHeight) - scale.GetHeight();
    QPoint shift;
    if (horizontal == kRight)
        shift.setX(ScaleXml::Add(freeX, 0));
    else if (horizontal == kCenter)
        shift.setX(ScaleXml::Add(freeX / 2, 0));
    if (vertical == kTop)
        shift.setY(ScaleXml::Add(freeY, 0));
    else if (vertical == kCenter)
        shift.setY(ScaleXml::Add(freeY / 2, 0));
    return shift;
}

QPoint LaserPlacement(const CScale& scale, int beamWidth, int maxWidth, int maxHeight, int horizontal, int vertical)
{
    QPoint shift;
    switch (horizontal)
    {
    case kLeft:
        // The shift is the whole beam width, not the missing part: an offset of 30 with a beam of
        // 50 shifts by 50, not 20.
        if (scale.GetOffsetX() < beamWidth)
            shift.setX(beamWidth);
        break;
    case kRight:
        // With a field of 10000, a scale width of 8000 and a beam of 50, the shift is 1950.
        shift.setX(ScaleXml::Add(static_cast<long long>(maxWidth) - scale.GetWidth(), -static_cast<long long>(beamWidth)));
        break;
    case kCenter:
        shift.setX(ScaleXml::Add((static_cast<long long>(maxWidth) - scale.GetWidth()) / 2, 0));
        break;
    default:
        break;
    }
    switch (vertical)
    {
    case kBottom:
        if (scale.GetOffsetY() < beamWidth)
            shift.setY(beamWidth);
        break;
    case kTop:
        shift.setY(ScaleXml::Add(static_cast<long long>(maxHeight) - scale.GetHeight(), -static_cast<long long>(beamWidth)));
        break;
    case kCenter:
        shift.setY(ScaleXml::Add((static_cast<long long>(maxHeight) - scale.GetHeight()) / 2, 0));
        break;
    default:
        break;
    }
    return shift;
}

int StrokeCount(int width, int spacing)
{
    if (spacing < 1 || width < 1)
        return 0;
    // A width of 100 with spacing 30 gives 1.67, cut to 1, so Strokes lays three strokes.
    return static_cast<int>(width / 2.0 / spacing);
}

QList<Stroke> Strokes(QPoint start, QPoint end, int width, int spacing, bool alternate)
{
    const int n = StrokeCount(width, spacing);
    const double dx = static_cast<double>(end.x()) - start.x();
    const double dy = static_cast<double>(end.y()) - start.y();
    QPointF step;
    // This test comes first so that dy / dx below never divides by zero; a line of zero length is
    // therefore spread along x.
    if (dx == 0)
        step = QPointF(spacing, 0);
    else if (dy == 0)
        step = QPointF(0, spacing);
    else
    {
        // (-sin a, cos a) is the unit vector across the line, so neighbouring strokes lie exactly
        // one spacing apart. At 45 degrees and spacing 10 the step is about (-7.07, 7.07).
        const double a = std::atan(dy / dx);
        step = QPointF(-std::sin(a) * spacing, std::cos(a) * spacing);
    }
    QList<Stroke> strokes;
    strokes.reserve(2 * n + 1);
    bool forward = true;
    for (int k = -n; k <= n; ++k)
    {
        const QPointF shift = step * k;
        const QPointF a = QPointF(start) + shift;
        const QPointF b = QPointF(end) + shift;
        // Reversing every second stroke starts it beside the end of the previous one. The first
        // stroke runs forward, so the middle one runs backwards when n is odd.
        strokes.append(forward ? Stroke{a, b} : Stroke{b, a});
        if (alternate)
            forward = !forward;
    }
    return strokes;
}

QByteArray Fixed(double value, int decimals)
{
    QByteArray text;
    AppendFixed(text, value, decimals);
    return text;
}

void AppendFixed(QByteArray& text, double value, int decimals)
{
    // Many decimals (mark jobs write twelve) in whole numbers: the rounded value times 10^decimals
    // split into its whole and its decimal digits. Differs from printf at most on an exact tie in
    // the last decimal.
    static constexpr double kPowers[] = {1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    if (decimals >= 6 && decimals <= 12 && std::isfinite(value))
    {
        const double scaled = std::abs(value) * kPowers[decimals - 6];
        // The limit keeps llround inside the range of long long; larger values take the general
        // path below.
        if (scaled < 9e18)
        {
            auto digits = static_cast<unsigned long long>(std::llround(scaled));
            unsigned long long unit = 1;
            for (int i = 0; i < decimals; ++i)
                unit *= 10;
            char buffer[48];
            char* p = buffer;
            // The sign bit is tested rather than value < 0, so negative zero keeps its minus sign.
            if (std::signbit(value))
                *p++ = '-';
            p = std::to_chars(p, buffer + 24, digits / unit).ptr;
            *p++ = '.';
            unsigned long long rest = digits % unit;
            // Filling from the last place backwards keeps leading zeros: a rest of 50 with six
            // decimals becomes 000050.
            for (int i = decimals - 1; i >= 0; --i)
            {
                p[i] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            }
            text.append(buffer, p + decimals - buffer);
            return;
        }
    }
    // to_chars never looks at the locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A very large value does not fit into the 64 characters; the fallback allocates what it
    // needs.
    if (result.ec == std::errc())
        text.append(buffer, result.ptr - buffer);
    else
        text += QByteArray::number(value, 'f', decimals);
}

QByteArray WithCrLf(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.count('\n'));
    for (const char c : text)
    {
        // The input must hold bare line feeds, as an existing CR LF would become CR CR LF.
        if (c == '\n')
            out.append('\r');
        out.append(c);
    }
    return out;
}

QString TempFilePath(const QString& name)
{
    const QString folder = Platform::RuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

bool WriteTempCopy(const QString& name, const QByteArray& text, QString* path, QString* error)
{
    QString why;
    const QString file = TempFilePath(name);
    // Set before anything can fail, so the caller can name the file in an error message.
    if (path)
        *path = file;
    if (file.isEmpty())
        Platform::RuntimeFolder(&why);
    else if (QFileInfo(file).isSymLink())
        why = QStringLiteral("a symbolic link stands at its name");
    else if (WriteTextFile(file, text, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

bool WriteTextFile(const QString& path, const QByteArray& text, QString* error)
{
    return Platform::WriteFileAtomically(path, WithCrLf(text), error);
}

void PauseKeepingWindowAlive(int milliseconds)
{
    // A negative time is raised to 0, because QDeadlineTimer takes -1 as never expiring.
    QDeadlineTimer deadline(std::max(0, milliseconds));
    while (!deadline.hasExpired())
    {
        // Paint and timer handlers run inside this call, so callers must expect their own state to
        // change during the pause.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Sleeps of at most 20 ms keep the window responsive, and the last one is cut to the time
        // left.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, std::max<qint64>(0, deadline.remainingTime()))));
    }
}
} // namespace ScaleOutput
