/*
 * Pairs the rows of a device's stored linearisation table with the flows of a calculation, and
 * splits SKT values into marks and a rest point. TableOf first gathers the values of a single
 * model, UnitsFor loads the units if that table states one, and CalculationFlows supplies the
 * flows to compare with. ReadTableCurrents then converts each table flow into the calculation's
 * unit and accepts the table as a whole or not at all. The SKT side brings both kinds of table
 * into a list of places, which ReadSktSeries cuts into marks and rest point.
 */
#include "LinearizationSeries.h"

#include "DoubleFormat.h"
#include "FileNumber.h"
#include "NormValues.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace LinearizationSeries
{
std::optional<double> SeriesNumber(const QString& text)
{
    QString file = text.trimmed();
    // The number reader knows only the point, so "12,5" has to become "12.5"; otherwise it would
    // stop at the comma and give 12.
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
    // Rounding comes before the comparison, so 3.9996 counts as 4.000 and passes, while 3.9994
    // becomes 3.999 and fails.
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

// The table's flows: whether it names any, its rows with a flow above 0 and the last of them.
struct TableFlows
{
    bool named = false;
    QList<int> rows;
    int last = -1;
};

TableFlows ReadTableFlows(const std::function<QString(const QString& name)>& row)
{
    TableFlows flows;
    for (int k = 0; k < TableRows; ++k)
    {
        const QString text = row(TableRowName("Q", k));
        if (text.trimmed().isEmpty())
            continue;
        // Any text that is not blank makes the table one that names flows, even "0.0". Such a row
        // still stays out of rows and last, so a table with nothing but zero flows has named set
        // and last at -1.
        flows.named = true;
        const std::optional<double> flow = SeriesNumber(text);
        if (!flow || *flow <= 0.0)
            continue;
        flows.rows.append(k);
        flows.last = k;
    }
    return flows;
}

// The kinds of flow a unit measures; only flows of one kind compare without a density.
enum class FlowKind
{
    Volume,
    StandardVolume,
    Mass,
    Other
};

FlowKind KindOf(const FlowRateUnit& unit)
{
    // Mass is tested first, so a flow type containing both letters counts as mass.
    if (unit.flowType.contains(QLatin1Char('M')))
        return FlowKind::Mass;
    if (unit.flowType.contains(QLatin1Char('V')))
        return unit.normVolume ? FlowKind::StandardVolume : FlowKind::Volume;
    return FlowKind::Other;
}

// The density (kg/l) that turns a flow of the kind in its base unit into kg/h; none for a kind
// without one.
std::optional<double> DensityOf(FlowKind kind, const SeriesFlows& series)
{
    switch (kind)
    {
    case FlowKind::Mass:
        // Mass is already in kg/h, so its factor is 1 and the same formula in InSeriesUnit serves
        // both directions between volume and mass.
        return 1.0;
    case FlowKind::Volume:
        return series.operatingDensity > 0.0 ? std::optional<double>(series.operatingDensity) : std::nullopt;
    case FlowKind::StandardVolume:
        return series.normalDensity > 0.0 ? std::optional<double>(series.normalDensity) : std::nullopt;
    case FlowKind::Other:
        break;
    }
    return std::nullopt;
}

// The series' unit: its row of the unit table, or for a unit the table does not have (a user
// unit) the maximum's own factor and offset with the calculation's flow type.
std::optional<FlowRateUnit> SeriesUnit(const SeriesFlows& series, const FlowUnits& units)
{
    // An id without a row in the table does not end the search; the maximum's own factor is tried
    // next. A factor of 0 means no usable unit, since InSeriesUnit divides by it.
    if (series.unit.UnitIndex > 0)
        if (const FlowRateUnit* unit = units.ById(series.unit.UnitIndex))
            return *unit;
    if (series.unit.ConversionFactor == 0.0)
        return std::nullopt;
    FlowRateUnit unit;
    unit.factor = series.unit.ConversionFactor;
    unit.offset = series.unit.ConversionOffset;
    unit.flowType = series.flowType == 1 ? QStringLiteral("M") : series.flowType == 2 ? QStringLiteral("V") : QString();
    unit.normVolume = series.flowType == 2 && series.volumeReference == 1;
    return unit;
}
} // namespace

FlowUnits FlowUnits::Read(CUnitTableReader* reader)
{
    QList<FlowRateUnit> units;
    if (!reader || !reader->ReadFlowRateUnits(TransmitterModels(), units))
        return FlowUnits();
    return FlowUnits(std::move(units));
}

// The pointer leads into m_units, so it holds only as long as this FlowUnits object lives and is
// not assigned to.
const FlowRateUnit* FlowUnits::ById(int id) const
{
    for (const FlowRateUnit& unit : m_units)
        if (unit.id == id)
            return &unit;
    return nullptr;
}

const FlowRateUnit* FlowUnits::OfCode(const QString& model, int code) const
{
    for (const FlowRateUnit& unit : m_units)
        if (const auto found = unit.codes.constFind(model); found != unit.codes.constEnd() && *found == code)
            return &unit;
    return nullptr;
}

const QStringList& TransmitterModels()
{
    static const QStringList models = {QStringLiteral("TavorDX"), QStringLiteral("TavorD"), QStringLiteral("TavorBX"),
                                       QStringLiteral("TavorB"), QStringLiteral("Lumo")};
    return models;
}

std::function<QString(const QString& name)> StoredTable::Rows() const
{
    // The function carries its own copy of the values, so it may outlive the table it came from.
    return [values = values](const QString& name) { return values.value(name); };
}

StoredTable TableOf(const QList<TransmitterVariable>& variables, const QString& model, bool workingCopy)
{
    static const QString workingCopyModel = QStringLiteral("TEMP");
    static const QString group = QStringLiteral("Linearization.");
    // The model of a value of a table, and its name in the table ("Q_03", "FlowUnit").
    const auto split = [](const QString& name, QString& of, QString& row) {
        // "TavorDX.Linearization.Q_03" splits into "TavorDX" and "Q_03". A name without a model
        // before the first point, or of another group, is refused.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0 || name.mid(dot + 1, group.size()) != group)
            return false;
        of = name.left(dot);
        row = name.mid(dot + 1 + group.size());
        return true;
    };
    // A row of the table: a flow, a recorded current, a mark.
    const auto holdsRow = [](const QString& row, const QString& value) {
        static const QRegularExpression rowName(QStringLiteral("^(Q|I|SKT)_\\d\\d$"));
        if (!rowName.match(row).hasMatch())
            return false;
        // A current filled in as "0.0" does not prove that a table exists, whereas a flow or a
        // mark counts with any text that is not blank.
        return row.startsWith(QLatin1Char('I')) ? IsRecordedCurrent(value) : !value.trimmed().isEmpty();
    };
    QString chosen;
    bool copyHoldsRows = false;
    for (const TransmitterVariable& v : variables)
    {
        QString of;
        QString row;
        if (!split(v.name, of, row) || !holdsRow(row, v.value))
            continue;
        // The working copy is only noted here and never chosen in this loop, so a model's table
        // wins even when its values stand later in the list.
        if (of == workingCopyModel)
            copyHoldsRows = true;
        else if (chosen.isEmpty() && (model.isEmpty() || of == model))
            chosen = of;
    }
    if (chosen.isEmpty() && workingCopy && copyHoldsRows)
        chosen = workingCopyModel;
    StoredTable table;
    table.model = chosen;
    if (chosen.isEmpty())
        return table;
    for (const TransmitterVariable& v : variables)
    {
        QString of;
        QString row;
        // When a name occurs twice, its first value in the list stays.
        if (split(v.name, of, row) && of == chosen && !table.values.contains(row))
            table.values.insert(row, v.value);
    }
    return table;
}

FlowUnits UnitsFor(const StoredTable& table, CUnitTableReader* reader)
{
    // The reader is not asked at all for a table without a unit text; ReadTableCurrents then finds
    // no unit for the table's flows.
    return table.Row(QStringLiteral("FlowUnit")).trimmed().isEmpty() ? FlowUnits() : FlowUnits::Read(reader);
}

SeriesFlows CalculationFlows(const CalculationData& calculation)
{
    SeriesFlows series;
    for (const ResultRow& row : calculation.Results.ResultData)
        series.flows.append(row.FlowSubstance);
    const FlowData& flow = calculation.Flow[0];
    series.unit = flow.MaxFlow;
    series.flowType = flow.FlowType;
    series.volumeReference = flow.VolumeReference;
    series.operatingDensity = GetOperatingDensity(&calculation.Substance[0]);
    series.normalDensity = GetNormalDensity(&calculation.Substance[0]);
    return series;
}

std::optional<double> InSeriesUnit(double flow, const FlowRateUnit& unit, const SeriesFlows& series,
                                   const FlowUnits& units)
{
    const std::optional<FlowRateUnit> target = SeriesUnit(series, units);
    if (!target || target->factor == 0.0 || unit.factor == 0.0)
        return std::nullopt;
    // Table flow to base unit, across the kinds if needed, then to the series' unit. With factor
    // 1000, offset 0 and a density of 0.8 kg/l, a volume flow of 5 gives 5000 l/h, then 4000 kg/h
    // for a mass series whose factor is 1.
    double base = flow * unit.factor + unit.offset;
    const FlowKind from = KindOf(unit);
    const FlowKind to = KindOf(*target);
    if (from != to)
    {
        // A volume and a mass of the operating fluid meet through its density, kg/l: l/h to kg/h.
        const std::optional<double> fromDensity = DensityOf(from, series);
        const std::optional<double> toDensity = DensityOf(to, series);
        if (!fromDensity || !toDensity)
            return std::nullopt;
        base = base * *fromDensity / *toDensity;
    }
    return (base - target->offset) / target->factor;
}

RecordPoints PointsOf(const DeviceEntry& device)
{
    RecordPoints points;
    points.marks = static_cast<int>(device.Scale.ScaleData[0].SktValues.size());
    // The rest point counts as present by its text alone, so a rest point of "0" is one too.
    points.restPoint = !device.Scale.Variables.value(QStringLiteral("_RP1_SKT_")).trimmed().isEmpty();
    return points;
}

SktSeries ReadTableSkts(const std::function<QString(const QString& name)>& row, const std::optional<double>& restPoint)
{
    const TableFlows flows = ReadTableFlows(row);
    if (flows.named)
    {
        QList<std::optional<double>> places;
        // Reading ends at the row after the last flow, the rest point's place, so values left in
        // later rows cannot be taken for it. If that row is empty, the last mark before it becomes
        // the rest point in ReadSktSeries.
        for (int k = 0; k <= flows.last + 1; ++k)
            places.append(SeriesNumber(row(TableRowName("SKT", k))));
        return ReadSktSeries(places, true);
    }
    QList<double> skts;
    for (int k = 0; k < TableRows; ++k)
        skts.append(SeriesNumber(row(TableRowName("SKT", k))).value_or(0.0));
    return ReadSktSeries(CalibrationSktPlaces(skts, restPoint), restPoint.has_value());
}

bool SameTableFlow(double table, double written)
{
    // The tolerance is relative to the larger amount: 1000 and 1000.1 are the same flow, 1000 and
    // 1000.2 are not. Two zeros compare equal.
    return std::fabs(table - written) <= 1e-4 * std::max(std::fabs(table), std::fabs(written));
}

TableCurrents ReadTableCurrents(const StoredTable& table, const SeriesFlows& flows, const FlowUnits& units,
                                const RecordPoints& points)
{
    const auto current = [&](int k) {
        const QString text = table.Row(TableRowName("I", k));
        return IsRecordedCurrent(text) ? text : QString();
    };
    const TableFlows tableFlows = ReadTableFlows(table.Rows());
    TableCurrents result;
    result.namesFlows = tableFlows.named;
    result.rowAt = QList<int>(flows.flows.size(), -1);
    int paired = 0;
    if (tableFlows.named)
    {
        // The table's unit as it stores it: the code of its model's column.
        const QString code = table.Row(QStringLiteral("FlowUnit")).trimmed();
        bool isCode = false;
        const int unitCode = code.toInt(&isCode);
        const FlowRateUnit* unit = isCode ? units.OfCode(table.model, unitCode) : nullptr;
        for (int k : tableFlows.rows)
        {
            // Without a unit nothing is paired and the table does not fit. A flow that cannot be
            // converted ends the loop below as well, leaving paired short of the number of rows.
            if (!unit)
                break;
            const std::optional<double> flow = InSeriesUnit(*SeriesNumber(table.Row(TableRowName("Q", k))), *unit, flows, units);
            if (!flow)
                break;
            // Each flow of the series is taken by one row at most. A second row at the same flow
            // needs a second equal flow in the series, else the counts differ and the table is
            // refused.
            for (qsizetype j = 0; j < flows.flows.size(); ++j)
                if (result.rowAt[j] < 0 && std::isfinite(flows.flows[j]) && SameTableFlow(*flow, flows.flows[j]))
                {
                    result.rowAt[j] = k;
                    ++paired;
                    break;
                }
        }
        // A row at a flow the calculation does not have makes it another range's table: none of
        // its rows counts, not even one whose flow happens to be the calculation's.
        result.fits = paired > 0 && paired == tableFlows.rows.size();
        // Table flows 100, 50 and 25 against the series 100, 75, 50 and 25 fit: rowAt becomes 0,
        // -1, 1, 2 and the rest point is row 3. With 60 in place of 50 only two of three rows
        // pair, and the pairs already made are cleared.
        if (result.fits)
            result.restRow = tableFlows.last + 1;
        else
            result.rowAt.fill(-1);
    }
    else if (!table.model.isEmpty())
    {
        // Stored against the record's own points: the marks by their places, then the rest point.
        for (qsizetype j = 0; j < flows.flows.size() && j < points.marks; ++j)
            result.rowAt[j] = static_cast<int>(j);
        paired = static_cast<int>(std::min<qsizetype>(flows.flows.size(), points.marks));
        result.fits = paired > 0;
        if (points.restPoint)
            result.restRow = points.marks;
    }
    // A flow can have a row and still an empty text here, when the row holds no recorded current;
    // rowAt alone tells whether the table has the flow.
    for (qsizetype j = 0; j < flows.flows.size(); ++j)
        result.atFlows.append(result.rowAt[j] >= 0 ? current(result.rowAt[j]) : QString());
    if (result.restRow >= 0)
        result.atRestPoint = current(result.restRow);
    return result;
}

SktSeries ReadSktSeries(const QList<std::optional<double>>& places, bool endsInRestPoint)
{
    qsizetype last = places.size() - 1;
    while (last >= 0 && !places[last])
        --last;
    SktSeries series;
    for (qsizetype k = 0; k <= last; ++k)
        series.marks.append(places[k].value_or(0.0));
    // Places 10, none, 30, none give the marks 10 and 0 and the rest point 30. endsInRestPoint
    // matters only for a lone value; from two values on, the last one is taken as the rest point.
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
