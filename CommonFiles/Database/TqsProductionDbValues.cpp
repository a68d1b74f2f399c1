// Physical values of an order revision and the calibration points of its devices.
#include "DoubleFormat.h"
#include "FileNumber.h"
#include "LinearizationSeries.h"
#include "ProductionTransaction.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include <cmath>
#include <limits>

namespace
{
// Points of a transmitter's linearisation that a load of the calibration points names (0 to 12).
constexpr int LinearizationPoints = 13;

// A number written by an operator or a page, with a decimal point or a decimal comma; the leading
// number counts, 0 without one.
double ReadNumber(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    double value = 0.0;
    LeadingFileNumber(text.toUtf8().constData(), value);
    return value;
}

QString ReferencePointName(int scale) { return QStringLiteral("_RP%1_SKT_").arg(scale + 1); }

QString LinearizationName(const char* quantity, int point)
{
    return QStringLiteral("Linearization.%1_%2").arg(QLatin1String(quantity)).arg(point, 2, 10, QLatin1Char('0'));
}

// A point in the list being built, with whether it stands for a mark of the scale (a scale value
// or the reference point) rather than a place only grown to carry a current or a flow.
struct PointEntry
{
    CalibrationPoint point;
    bool isMark = false;
};

PointEntry& PointAt(QList<PointEntry>& points, int index)
{
    while (points.size() <= index)
        points.append(PointEntry());
    return points[index];
}
} // namespace

QString CTqsProductionDb::FormatDbDouble(double value)
{
    if (!std::isfinite(value))
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Could not format double=%f format=%s", value, qUtf8Printable(QString::number(value)));
        return QStringLiteral("0");
    }
    return QString::fromLatin1(FormatFileNumber(value));
}

PhysicalValue CTqsProductionDb::ReadPhysicalValue(const CDynamicRecordSetOleDb& rs)
{
    PhysicalValue value;
    value.Value = rs.GetDoubleByName(QStringLiteral("ValueValue"));
    value.MinRange = rs.GetDoubleByName(QStringLiteral("MinRange"));
    value.MaxRange = rs.GetDoubleByName(QStringLiteral("MaxRange"));
    value.NormValue = rs.GetDoubleByName(QStringLiteral("NormValue"));
    value.UnitIndex = rs.GetLongByName(QStringLiteral("UnitIdx"));
    value.ConversionFactor = rs.GetDoubleByName(QStringLiteral("StdConversionFactor"));
    value.ConversionOffset = rs.GetDoubleByName(QStringLiteral("StdConversionOffset"));
    value.ConversionFlags = rs.GetLongByName(QStringLiteral("StdConversionFlags"));
    value.UnitName = rs.GetStringByName(QStringLiteral("UnitName")).trimmed();
    return value;
}

int CTqsProductionDb::GetPhysicalValue(const TqsOrderKey& key, int valueId, PhysicalValue* value)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    QVariantList params = where.params;
    params << valueId;
    CDynamicRecordSetOleDb rs;
    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_physical_values WHERE %1 AND ValueId=?").arg(where.sql), params))
        return 0;
    if (value)
        *value = ReadPhysicalValue(rs);
    return 1;
}

int CTqsProductionDb::SetPhysicalValue(const TqsOrderKey& key, int valueId, const PhysicalValue& value)
{
    return InsertRow(__LINE__, "tqs_orders_physical_values", PhysicalValueColumns, key, PhysicalValueRow(valueId, value)) ? 1 : 0;
}

int CTqsProductionDb::SaveCalibrationData(CTqsData* data)
{
    if (!data)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("pData==NULL");
        return 0;
    }
    // The points of one save go in together (a failing point is reported and the rest written):
    // without the transaction nothing is written.
    m_Conflict = false;
    m_Error.clear();
    CProductionTransaction transaction(m_Session, m_Logger);
    if (!transaction.IsActive())
    {
        m_Error = transaction.ErrorText();
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("calibration points of %s not saved: their transaction did not begin (%s)",
                   qUtf8Printable(DescribeKey(MakeOrderKey(*data), 1)), qUtf8Printable(m_Error));
        return 0;
    }
    const int result = SaveCalibrationPoints(*data);
    return !m_Conflict && transaction.Commit() ? result : 0;
}

int CTqsProductionDb::SaveCalibrationPoints(CTqsData& data)
{
    m_Logger.SetLocation(__LINE__, TRACE_FILE).Debug("entering SaveCalibrationData");
    const TqsOrderKey key = MakeOrderKey(data);
    if (!CheckPrimaryKeys(__LINE__, key))
        return 0;
    const int calibrationRevision = GetLatestCalibrationRevision(&data) + 1;
    int result = 1;
    for (int deviceNo = 0; deviceNo < data.m_Devices.size(); ++deviceNo)
    {
        const DeviceEntry& device = data.m_Devices[deviceNo];
        for (int scale = 0; scale < 2; ++scale)
        {
            QList<PointEntry> points;
            for (double skt : device.Scale.ScaleData[scale].SktValues)
                points.append({{0.0, skt, 0.0}, true});
            // A reference point without a text is none: it would stand as a mark at SKT 0.
            const QString rpName = ReferencePointName(scale);
            const auto rp = device.Scale.Variables.constFind(rpName);
            if (rp != device.Scale.Variables.constEnd() && !rp.value().trimmed().isEmpty())
                points.append({{0.0, ReadNumber(rp.value()), 0.0}, true});
            else
                m_Logger.SetLocation(__LINE__, TRACE_FILE).Warn("no %s variable found", qUtf8Printable(rpName));
            // The transmitter's currents go to the marks their table was measured at: the table's
            // row at the flow of a mark's calculated row (in the unit the table stores, wherever the
            // row stands) gives that mark its current, the rest point's current goes to the rest
            // point. A table at other flows (linearised elsewhere) gives none, also no rest point; a
            // table written shorter, or with a row left out, gives the marks of the rows it has.
            if (scale == 0)
            {
                const int marks = static_cast<int>(device.Scale.ScaleData[scale].SktValues.size());
                LinearizationSeries::SeriesFlows flows;
                if (!data.m_Calculations.isEmpty())
                {
                    flows = LinearizationSeries::CalculationFlows(data.m_Calculations[0]);
                    flows.flows = flows.flows.mid(0, marks);
                }
                // A mark without a calculated flow has none a table row could stand at.
                while (flows.flows.size() < marks)
                    flows.flows.append(std::numeric_limits<double>::quiet_NaN());
                const LinearizationSeries::TableCurrents table = LinearizationSeries::ReadTableCurrents(
                    LinearizationSeries::TableOf(device.Transmitter.GetRecordVariables(), QString(), true), flows, m_FlowUnits,
                    LinearizationSeries::PointsOf(device));
                for (int k = 0; k < marks; ++k)
                    if (!table.atFlows[k].isEmpty())
                        points[k].point.Current = ReadNumber(table.atFlows[k]);
                if (!table.atRestPoint.isEmpty())
                    PointAt(points, marks).point.Current = ReadNumber(table.atRestPoint);
            }
            // A flow belongs to the mark of its row: a row beyond the scale's marks makes no point,
            // which the load would take for a mark or the rest point.
            if (scale < data.m_Calculations.size())
            {
                const QList<ResultRow>& rows = data.m_Calculations[scale].Results.ResultData;
                const qsizetype marks = device.Scale.ScaleData[scale].SktValues.size();
                for (int k = 0; k < rows.size() && k < marks; ++k)
                    points[k].point.Flow = rows[k].FlowReference;
            }
            // Places grown only to carry a flow lead no scale: they go, the scale's own marks stay
            // (a first mark at SKT 0 is a real point).
            while (!points.isEmpty() && !points.first().isMark && points.first().point.IsEmpty())
            {
                const CalibrationPoint& p = points.first().point;
                m_Logger.SetLocation(__LINE__, TRACE_FILE)
                    .Warn("skipping empty calibration point scale[%d][%d] q=%f skt=%f mA=%f", scale, 0, p.Flow, p.Skt, p.Current);
                points.removeFirst();
            }
            QList<QVariantList> rows;
            for (int dataNo = 0; dataNo < points.size(); ++dataNo)
            {
                const CalibrationPoint& p = points[dataNo].point;
                // A point whose current nobody measured stores none, not a 0 mA that another reader
                // of the points would take for a current.
                const QVariant current = LinearizationSeries::IsRecordedCurrent(p.Current)
                                             ? BindDouble(p.Current)
                                             : QVariant(QMetaType(QMetaType::Double));
                rows.append({calibrationRevision, deviceNo, scale, dataNo, BindDouble(p.Flow), BindDouble(p.Skt), current});
            }
            if (!SavePointRows(key, rows))
                result = 0;
            // The server ended the transaction: nothing more goes into it.
            if (m_Conflict)
                return 0;
        }
    }
    return result;
}

bool CTqsProductionDb::SavePointRows(const TqsOrderKey& key, const QList<QVariantList>& rows)
{
    const char* const columns = "CalibrationRevision, DeviceNo, ScaleNo, DataNo, FlowValue, SktValue, IValue";
    // The points of a scale go in few statements; when the database refuses one, the points of that
    // statement go one at a time, so that only a point that it refuses is missing (each logged),
    // and the points after them go on as before.
    bool all = true;
    for (qsizetype done = 0; done < rows.size();)
    {
        RowSpan refused;
        if (InsertRows(__LINE__, CalibrationTableName, columns, key, rows.mid(done), false, &refused))
            return all;
        if (refused.count <= 0)
            return false;
        for (const QVariantList& row : rows.mid(done + refused.first, refused.count))
        {
            if (m_Conflict)
                return false;
            if (InsertRows(__LINE__, CalibrationTableName, columns, key, {row}, false))
                continue;
            all = false;
            QStringList values;
            for (const QVariant& value : row)
                values << value.toString();
            m_Logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("error in SQL [0x%08x] '%s'\nvalues after the key: %s\n%s", static_cast<unsigned>(m_FailedHr),
                       qUtf8Printable(m_FailedSql), qUtf8Printable(values.join(QStringLiteral(", "))), qUtf8Printable(m_Error));
        }
        done += refused.first + refused.count;
    }
    return all;
}

int CTqsProductionDb::LoadCalibrationData(CTqsData* data)
{
    if (!data)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("pData==NULL");
        return 0;
    }
    return LoadCalibrationPoints(*data) == 1 ? 1 : 0;
}

int CTqsProductionDb::LoadCalibrationPoints(CTqsData& data)
{
    m_Logger.SetLocation(__LINE__, TRACE_FILE).Debug("entering LoadCalibrationData");
    const TqsOrderKey key = MakeOrderKey(data);
    if (!CheckPrimaryKeys(__LINE__, key))
        return 0;
    const SqlPiece where = BuildKeyWhere(key, 1);
    // Every statement that fails ends the load with its reason: a load is whole or none.
    CDynamicRecordSetOleDb rs;
    int calibrationRevision = -1;
    if (!Query(__LINE__, rs,
               QStringLiteral("SELECT DISTINCT CalibrationRevision FROM tqs_calibration_data WHERE %1 ORDER BY CalibrationRevision DESC")
                   .arg(where.sql),
               where.params))
        return 0;
    if (rs.MoveNext())
        calibrationRevision = rs.GetLong(1);
    rs.Close();
    if (calibrationRevision == -1)
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Debug("no calibration points stored for %s", qUtf8Printable(DescribeKey(key, 1)));
        return -1;
    }

    QList<int> deviceNumbers;
    if (!Query(__LINE__, rs,
               QStringLiteral("SELECT DISTINCT DeviceNo FROM tqs_calibration_data WHERE %1 AND CalibrationRevision=?").arg(where.sql),
               QVariantList(where.params) << calibrationRevision))
        return 0;
    while (rs.MoveNext())
        deviceNumbers.append(rs.GetLong(1));
    rs.Close();

    for (int deviceNo : std::as_const(deviceNumbers))
    {
        if (deviceNo < 0 || deviceNo >= data.m_Devices.size())
        {
            m_Logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("wrong deviceNo=%d (0-%d)", deviceNo, static_cast<int>(data.m_Devices.size()));
            continue;
        }
        DeviceEntry& device = data.m_Devices[deviceNo];
        const QVariantList deviceParams = QVariantList(where.params) << deviceNo;

        QString prefix;
        {
            const QString sql = QStringLiteral("SELECT * FROM tqs_transmitters_variables WHERE %1 AND DeviceNo=? ").arg(where.sql);
            if (!Query(__LINE__, rs, sql, deviceParams))
                return 0;
            if (rs.MoveNext())
            {
                prefix = rs.GetStringByName(QStringLiteral("VariableName")).trimmed();
                const int dot = prefix.indexOf(QLatin1Char('.'));
                if (dot > 0)
                    prefix.truncate(dot + 1);
            }
            else
            {
                m_Logger.SetLocation(__LINE__, TRACE_FILE).Warn("no transmitter selected for '%s'", qUtf8Printable(sql));
                prefix = QStringLiteral("TEMP.");
            }
            rs.Close();
        }

        for (int scale = 0; scale < 2; ++scale)
        {
            bool copyScale = true;
            bool copyTransmitter = true;
            const QVariantList scaleParams = QVariantList(deviceParams) << scale;
            if (prefix == QLatin1String("Lumo."))
            {
                m_Logger.SetLocation(__LINE__, TRACE_FILE).Debug("not loading calibration skt-data for deviceNo=%d (Lumo)", deviceNo);
                copyScale = false;
            }
            else
            {
                if (!Query(__LINE__, rs,
                           QStringLiteral("SELECT SUM(SktValue) FROM tqs_scales_data WHERE %1 AND DeviceNo=? AND ScaleNo=?").arg(where.sql),
                           scaleParams))
                    return 0;
                if (rs.MoveNext())
                    copyScale = rs.GetLong(1) == 0;
                rs.Close();
            }
            if (!Query(__LINE__, rs,
                       QStringLiteral("SELECT COUNT(*) FROM tqs_transmitters_variables WHERE %1 AND DeviceNo=? AND "
                                      "(INSTR(VariableName, 'Linearization.I_')>0 OR INSTR(VariableName, 'Linearization.SKT_')>0) "
                                      "AND LENGTH(TRIM(VariableValue))>0")
                           .arg(where.sql),
                       deviceParams))
                return 0;
            if (rs.MoveNext())
                copyTransmitter = rs.GetLong(1) == 0;
            rs.Close();
            if (!copyScale && !copyTransmitter)
            {
                m_Logger.SetLocation(__LINE__, TRACE_FILE)
                    .Debug("transmitter- & scaledata exist already; loading skipped; %s DeviceNo=%d ScaleNo=%d",
                           qUtf8Printable(DescribeKey(key, 1)), deviceNo, scale);
                continue;
            }
            // The transmitter's linearisation comes from the points of scale 0 only, as they were saved.
            const bool setTransmitter = copyTransmitter && scale == 0;
            if (!Query(__LINE__, rs,
                       QStringLiteral("SELECT * FROM tqs_calibration_data WHERE %1 AND DeviceNo=? AND ScaleNo=? AND "
                                      "CalibrationRevision=? ORDER BY DataNo")
                           .arg(where.sql),
                       QVariantList(scaleParams) << calibrationRevision))
                return 0;
            // The SKT and the current of each point by its number (a gap reads as 0).
            QList<double> skts;
            QList<double> currents;
            while (rs.MoveNext())
            {
                const int dataNo = rs.GetLongByName(QStringLiteral("DataNo"));
                if (dataNo < 0)
                    continue;
                while (skts.size() <= dataNo)
                {
                    skts.append(0.0);
                    currents.append(0.0);
                }
                skts[dataNo] = rs.GetDoubleByName(QStringLiteral("SktValue"));
                currents[dataNo] = rs.GetDoubleByName(QStringLiteral("IValue"));
            }
            rs.Close();
            if (skts.isEmpty())
                continue;

            // The points are the scale's marks, then its rest point, then points that carry only a
            // current (or, as benches stored them before, a flow): read as one series with the rest
            // point the record holds.
            const QString rpName = ReferencePointName(scale);
            const QString recorded = device.Scale.Variables.value(rpName).trimmed();
            const std::optional<double> restPoint =
                recorded.isEmpty() ? std::nullopt : std::optional<double>(ReadNumber(recorded));
            const QList<std::optional<double>> places = LinearizationSeries::CalibrationSktPlaces(skts, restPoint);
            const LinearizationSeries::SktSeries series = LinearizationSeries::ReadSktSeries(places, restPoint.has_value());

            if (setTransmitter)
            {
                // A point's SKT where the series has one, its current where one was measured: a
                // place the save kept at 0 for none stays empty.
                const qsizetype seriesPlaces = series.marks.size() + (series.restPoint ? 1 : 0);
                for (int k = 0; k < std::max<int>(static_cast<int>(skts.size()), LinearizationPoints) && k < 100; ++k)
                {
                    const QString skt = k < seriesPlaces ? FormatSignificantPoint(places[k].value_or(0.0), -1, false) : QString();
                    device.Transmitter.SetString(prefix + LinearizationName("I", k),
                                                 LinearizationSeries::CurrentText(currents.value(k)));
                    device.Transmitter.SetString(prefix + LinearizationName("SKT", k), skt);
                }
                device.Transmitter.TakeSnapshot();
            }
            if (copyScale && (series.restPoint || !series.marks.isEmpty()))
            {
                device.Scale.ScaleData[scale].SktValues = series.marks;
                // The record's own rest point stays as it is.
                if (series.restPoint && recorded.isEmpty())
                {
                    const QString text = FormatSignificant(*series.restPoint, -1, false);
                    m_Logger.SetLocation(__LINE__, TRACE_FILE).Debug("setting %s=%s", qUtf8Printable(rpName), qUtf8Printable(text));
                    device.Scale.Variables.insert(rpName, text);
                }
            }
            else
            {
                m_Logger.SetLocation(__LINE__, TRACE_FILE)
                    .Debug("not setting RP; copyScaleData=%d; maxDataIdx=%d; pData->devices[%d].scale.scaleData[%d].skt=0x%08x; "
                           "pData->devices[%d].scale.scaleVariables=0x%08x",
                           copyScale ? 1 : 0, static_cast<int>(skts.size()) - 1, deviceNo, scale,
                           static_cast<unsigned>(reinterpret_cast<uintptr_t>(&device.Scale.ScaleData[scale].SktValues)), deviceNo,
                           static_cast<unsigned>(reinterpret_cast<uintptr_t>(&device.Scale.Variables)));
            }
        }
    }
    return 1;
}
