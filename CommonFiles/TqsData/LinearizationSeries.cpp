#include "LinearizationSeries.h"

#include "DoubleFormat.h"
#include "FileNumber.h"

namespace LinearizationSeries
{
std::optional<double> SeriesNumber(const QString& text)
{
    QString file = text.trimmed();
    file.replace(QLatin1Char(','), QLatin1Char('.'));
    double value = 0.0;
    if (file.isEmpty() || !LeadingFileNumber(file.toUtf8().constData(), value))
        return std::nullopt;
    return value;
}

bool IsRecordedCurrent(double mA) { return mA > 0.0; }

bool IsRecordedCurrent(const QString& text)
{
    const std::optional<double> mA = SeriesNumber(text);
    return mA && IsRecordedCurrent(*mA);
}

QString CurrentText(double mA) { return IsRecordedCurrent(mA) ? FormatSignificantPoint(mA, -1, false) : QString(); }

bool IsCalibratedCurrent(const QString& text)
{
    const std::optional<double> mA = SeriesNumber(text);
    return mA && IsRecordedCurrent(*mA) && RoundSignificant(*mA, 4) >= LoopMinimum;
}

SktSeries ReadSktSeries(const QList<std::optional<double>>& places, bool endsInRestPoint)
{
    qsizetype last = places.size() - 1;
    while (last >= 0 && !places[last])
        --last;
    SktSeries series;
    for (qsizetype k = 0; k <= last; ++k)
        series.marks.append(places[k].value_or(0.0));
    if (series.marks.size() > 1 || (series.marks.size() == 1 && endsInRestPoint))
        series.restPoint = series.marks.takeLast();
    return series;
}

QList<std::optional<double>> CalibrationSktPlaces(const QList<double>& skts, const std::optional<double>& restPoint)
{
    qsizetype last = skts.size() - 1;
    while (last >= 0 && skts[last] == 0.0)
        --last;
    // A rest point at 0 stands right after the marks.
    if (restPoint && *restPoint == 0.0 && last + 1 < skts.size())
        ++last;
    QList<std::optional<double>> places;
    for (qsizetype k = 0; k < skts.size(); ++k)
        places.append(k <= last ? std::optional<double>(skts[k]) : std::nullopt);
    return places;
}
} // namespace LinearizationSeries
