// What the file and device outputs of a scale share: the placement of the scale in the output area,
// the parallel strokes that lay a wide line with a thin pen or beam, numbers with a decimal point
// whatever the locale, and the files they write (CR LF line ends, the copies in the user's own folder).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>

class CScale;

namespace ScaleOutput
{
// The alignment codes of the output settings (those of a text's alignment).
enum Align
{
    kLeft = 0,
    kRight = 1,
    kTop = 2,
    kBottom = 3,
    kCenter = 4
};

// The scale inside an output area: RIGHT (TOP) moves it by the free width (height), CENTER by half
// of it (integer division), anything else leaves it where it is.
QPoint AreaPlacement(const CScale& scale, int maxWidth, int maxHeight, int horizontal, int vertical);
// The scale in a laser field: as AreaPlacement, but RIGHT and TOP keep one beam width from the
// edge, and LEFT (BOTTOM) moves the scale by one beam width when its own offset is less than that.
QPoint LaserPlacement(const CScale& scale, int beamWidth, int maxWidth, int maxHeight, int horizontal,
                      int vertical);

struct Stroke
{
    QPointF from;
    QPointF to;
};
// A line of the given width laid as parallel strokes `spacing` apart: n = trunc(width / 2 /
// spacing), strokes -n .. n, shifted across the line (along x for a vertical line, along y for a
// horizontal one). With `alternate` every second stroke runs backwards. A spacing below 1 gives
// the single middle stroke.
QList<Stroke> Strokes(QPoint start, QPoint end, int width, int spacing, bool alternate);
// The number of strokes on each side of the middle one.
int StrokeCount(int width, int spacing);

// A number with a decimal point and a fixed number of decimals.
QByteArray Fixed(double value, int decimals);
void AppendFixed(QByteArray& text, double value, int decimals);

// Line feeds turned into CR LF.
QByteArray WithCrLf(const QByteArray& text);
// Where an output keeps the copy of what it sent ("TQS_PLOT.hgl", "TQS_MARKUS.mjb",
// "TQS_FOBA.bia"): the user's own runtime folder, which nobody else can write, so that no other
// user can plant the name. Empty when that folder is refused.
QString TempFilePath(const QString& name);
// Writes such a copy as WriteTextFile does, never through a symbolic link at its name. False with
// the reason in *error; *path (when given) gets where it went or was meant to go.
bool WriteTempCopy(const QString& name, const QByteArray& text, QString* path = nullptr, QString* error = nullptr);
// Writes the text with CR LF line ends so that readers never see half a file; false with the
// reason in *error.
bool WriteTextFile(const QString& path, const QByteArray& text, QString* error = nullptr);

// Waits that long while the window keeps its paint and timer events (user input waits).
void PauseKeepingWindowAlive(int milliseconds);
} // namespace ScaleOutput
