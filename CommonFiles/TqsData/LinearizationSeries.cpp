#include "LinearizationSeries.h"

#include "DoubleFormat.h"
#include "FileNumber.h"

#include <algorithm>
#include <cmath>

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

QString TableRowName(const char* column, int k)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(k, 2, 10, QLatin1Char('0'));
}

namespace
{
// The rows a device's table has (a table's thirteen rows and more than any table holds).
constexpr int TableRows = 16;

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
        const QString text = row(TableRowName("Q", k));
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
            places.append(SeriesNumber(row(TableRowName("SKT", k))));
        return ReadSktSeries(places, true);
    }
    QList<double> skts;
    for (int k = 0; k < TableRows; ++k)
        skts.append(SeriesNumber(row(TableRowName("SKT", k))).value_or(0.0));
    return ReadSktSeries(CalibrationSktPlaces(skts, restPoint), restPoint.has_value());
}

namespace
{
// The write keeps the calculation's flows where the transmitter's maximum is the calculation's to
// four significant digits (or none, or 0).
bool InOtherUnit(double maximum, const std::optional<double>& tableMaximum)
{
    return tableMaximum && *tableMaximum != 0.0 && maximum != 0.0 &&
           RoundSignificant(std::fabs(maximum - *tableMaximum), 4) > 0.0;
}
} // namespace

double TableFlow(const QList<double>& flows, qsizetype k, double maximum, const std::optional<double>& tableMaximum)
{
    // In another unit the first row is the table's maximum and the others follow by the ratio.
    if (!InOtherUnit(maximum, tableMaximum))
        return flows[k];
    return k == 0 ? *tableMaximum : flows[k] * *tableMaximum / maximum;
}

bool SameTableFlow(double table, double written)
{
    return std::fabs(table - written) <= 1e-4 * std::max(std::fabs(table), std::fabs(written));
}

QList<double> CalculationFlows(const QList<ResultRow>& rows)
{
    QList<double> flows;
    for (const ResultRow& row : rows)
        flows.append(row.FlowSubstance);
    return flows;
}

TableCurrents ReadTableCurrents(const std::function<QString(const QString& name)>& row, const QList<double>& flows,
                                double maximum)
{
    const auto current = [&](int k) {
        const QString text = row(TableRowName("I", k));
        return IsRecordedCurrent(text) ? text : QString();
    };
    const TableFlows tableFlows = ReadTableFlows(row);
    const std::optional<double> tableMaximum = SeriesNumber(row(QStringLiteral("FlowMax")));
    TableCurrents table;
    table.fits = !tableFlows.gap && (!tableFlows.named || tableFlows.count == flows.size());
    const auto standsAt = [&](qsizetype k) {
        if (!tableFlows.named)
            return true;
        const std::optional<double> flow = SeriesNumber(row(TableRowName("Q", static_cast<int>(k))));
        return flow && *flow > 0.0 && SameTableFlow(*flow, TableFlow(flows, k, maximum, tableMaximum));
    };
    // In another unit the first row is the table's maximum whatever its range: only the row after
    // it shows that the ratio of the maxima gives its flows (a table of another range does not).
    const bool otherUnit = InOtherUnit(maximum, tableMaximum);
    for (qsizetype k = 0; k < flows.size(); ++k)
    {
        const bool atFlow = standsAt(k) && (k > 0 || !otherUnit || flows.size() == 1 || standsAt(1));
        table.fits = table.fits && atFlow;
        table.atFlow.append(atFlow);
        table.atFlows.append(atFlow ? current(static_cast<int>(k)) : QString());
    }
    if (!tableFlows.gap)
    {
        table.restRow = tableFlows.named ? tableFlows.count : static_cast<int>(flows.size());
        table.atRestPoint = current(table.restRow);
    }
    return table;
}

std::function<QString(const QString& name)> TableRowsOf(const QList<TransmitterVariable>& variables,
                                                        const QString& model)
{
    static const QString workingCopy = QStringLiteral("TEMP.");
    return [variables, model](const QString& name) {
        const QString suffix = QStringLiteral("Linearization.") + name;
        const bool current = name.startsWith(QLatin1Char('I'));
        QString ofWorkingCopy;
        for (const TransmitterVariable& v : variables)
        {
            if (!v.name.endsWith(suffix) || !(current ? IsRecordedCurrent(v.value) : !v.value.trimmed().isEmpty()))
                continue;
            if (v.name.startsWith(workingCopy))
            {
                if (ofWorkingCopy.isNull())
                    ofWorkingCopy = v.value;
            }
            else if (model.isEmpty() || v.name == model + QLatin1Char('.') + suffix)
                return v.value;
        }
        return ofWorkingCopy.isNull() ? QString() : ofWorkingCopy;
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
