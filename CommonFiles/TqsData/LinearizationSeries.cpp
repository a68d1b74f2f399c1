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

namespace
{
// The rows a device's table has (a table's thirteen rows and more than any table holds).
constexpr int TableRows = 16;

QString RowName(const char* column, int k)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(k, 2, 10, QLatin1Char('0'));
}

// The table's flows: whether it names any, and how many rows from row 0 on have one (above 0); gap
// when a row with a flow follows a row without one.
struct TableFlows
{
    bool named = false;
    int count = 0;
    bool gap = false;
};

TableFlows ReadTableFlows(const std::function<QString(const QString& name)>& row)
{
    TableFlows flows;
    for (int k = 0; k < TableRows; ++k)
    {
        const QString text = row(RowName("Q", k));
        if (text.trimmed().isEmpty())
            continue;
        flows.named = true;
        const std::optional<double> flow = SeriesNumber(text);
        if (!flow || *flow <= 0.0)
            continue;
        // A flow after a row without one stands at no place of a series.
        flows.gap = flows.gap || flows.count != k;
        ++flows.count;
    }
    return flows;
}
} // namespace

SktSeries ReadTableSkts(const std::function<QString(const QString& name)>& row, const std::optional<double>& restPoint)
{
    const TableFlows flows = ReadTableFlows(row);
    if (flows.named)
    {
        QList<std::optional<double>> places;
        for (int k = 0; k <= flows.count; ++k)
            places.append(SeriesNumber(row(RowName("SKT", k))));
        return ReadSktSeries(places, true);
    }
    QList<double> skts;
    for (int k = 0; k < TableRows; ++k)
        skts.append(SeriesNumber(row(RowName("SKT", k))).value_or(0.0));
    return ReadSktSeries(CalibrationSktPlaces(skts, restPoint), restPoint.has_value());
}

TableCurrents ReadTableCurrents(const std::function<QString(const QString& name)>& row, qsizetype rowCount)
{
    const auto current = [&](int k) {
        const QString text = row(RowName("I", k));
        return IsRecordedCurrent(text) ? text : QString();
    };
    const TableFlows flows = ReadTableFlows(row);
    TableCurrents table;
    table.fits = !flows.named || (!flows.gap && flows.count == rowCount);
    for (qsizetype k = 0; k < rowCount; ++k)
        table.atFlows.append(table.fits ? current(static_cast<int>(k)) : QString());
    if (!flows.gap)
        table.atRestPoint = current(flows.named ? flows.count : static_cast<int>(rowCount));
    return table;
}

std::function<QString(const QString& name)> TableRowsOf(const QList<TransmitterVariable>& variables, bool last)
{
    return [variables, last](const QString& name) {
        const QString suffix = QStringLiteral("Linearization.") + name;
        const bool current = name.startsWith(QLatin1Char('I'));
        QString found;
        for (const TransmitterVariable& v : variables)
            if (v.name.endsWith(suffix) && (current ? IsRecordedCurrent(v.value) : !v.value.trimmed().isEmpty()))
            {
                found = v.value;
                if (!last)
                    break;
            }
        return found;
    };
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
