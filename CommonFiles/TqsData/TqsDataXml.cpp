#include "TqsDataXml.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "DoubleFormat.h"
#include "FileNumber.h"
#include "TqsData.h"
#include "TraceLog.h"

#include <QFile>

#include <tinyxml.h>

#include <climits>

namespace
{
const char* const kRoot = "Mirentol32";
const char* const kVersion = "0.3";
const char* const kAutoSaveName = "AutoSave.xml";
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";
// More result rows than any core delivers: a larger "NumData" is a damaged file.
constexpr long long kMaxResultRows = 100000;
const char* const kPhysicalNames[] = {"Temperature", "Pressure", "Density", "Viscosity", "MaxFlow"};

CTraceLogger DocumentLogger()
{
    CTraceLog* root = CTraceLog::GetInstance();
    return root ? root->GetLogger("CTqsData", LOG_PARENT) : CTraceLogger();
}

// ---- writing -------------------------------------------------------------------------------------

class Out
{
public:
    explicit Out(TiXmlElement& element) : m_e(element) {}
    Out& Text(const char* name, const QString& value)
    {
        m_e.SetAttribute(name, value.toUtf8().constData());
        return *this;
    }
    Out& Int(const char* name, long long value)
    {
        m_e.SetAttribute(name, QByteArray::number(value).constData());
        return *this;
    }
    Out& Number(const char* name, double value)
    {
        m_e.SetAttribute(name, FormatFileNumber(value).constData());
        return *this;
    }
    Out& Bool(const char* name, int value)
    {
        m_e.SetAttribute(name, value ? "TRUE" : "FALSE");
        return *this;
    }

private:
    TiXmlElement& m_e;
};

void WriteSubstance(TiXmlElement& calculation, const char* name, const CalculationData& c, int j)
{
    const SubstanceData& s = c.Substance[j];
    const FlowData& f = c.Flow[j];
    TiXmlElement e(name);
    Out(e).Int("Aggregate", s.Aggregate)
        .Text("Name", s.Name)
        .Text("Formula", s.Formula)
        .Number("Concentration", s.Concentration)
        .Number("CompressibilityFactor", s.CompressibilityFactor)
        .Int("FlowType", f.FlowType)
        .Int("VolumeReference", f.VolumeReference)
        .Number("Ruppel", c.Results.Ruppel[j])
        .Number("AlphaM", c.Results.AlphaM[j])
        .Number("qMin", c.Results.qMin[j])
        .Number("qMax", c.Results.qMax[j]);
    const PhysicalValue* values[] = {&s.Temperature, &s.Pressure, &s.Density, &s.Viscosity, &f.MaxFlow};
    for (int k = 0; k < 5; ++k)
    {
        TiXmlElement v("value");
        WritePhysicalValue(&v, *values[k], QString::fromLatin1(kPhysicalNames[k]));
        if (k == 1)
            Out(v).Int("Reference", s.PressureReference);
        else if (k == 2)
            Out(v).Int("Reference", s.DensityReference);
        else if (k == 4)
            Out(v).Number("MinFlow", f.MinFlow);
        e.InsertEndChild(v);
    }
    calculation.InsertEndChild(e);
}

void WriteCalculation(TiXmlElement& root, const CalculationData& c)
{
    TiXmlElement e("Calculation");
    Out(e).Text("Name", c.Name)
        .Int("Type", c.Type)
        .Text("Version", c.Version)
        .Text("CoreVersion", c.CoreVersion)
        .Text("DbVersion", c.DbVersion)
        .Text("SubstDbVersion", c.SubstDbVersion)
        .Number("IoConversionFactor", c.IoConversionFactor)
        .Int("IoMassFlowUnitId", c.IoMassFlowUnitId)
        .Int("IoVolumeFlowUnitId", c.IoVolumeFlowUnitId);
    WriteSubstance(e, "Substance", c, 0);
    WriteSubstance(e, "Reference", c, 1);

    const CalculationResults& r = c.Results;
    TiXmlElement results("Results");
    Out(results)
        .Int("NumData", r.ResultData.size())
        .Int("ScaleType", r.ScaleType)
        .Int("ErrorCode", r.ErrorCode)
        .Int("WarningCode", r.WarningCode)
        .Bool("WasTemperatureCorrectionApplied", r.WasTemperatureCorrectionApplied)
        .Number("PressureDrop", r.PressureDrop);
    for (const ResultRow& row : r.ResultData)
    {
        TiXmlElement d("ResultData");
        Out(d).Number("FlowSubstance", row.FlowSubstance)
            .Number("FlowSubstanceCorrected", row.FlowSubstanceCorrected)
            .Number("FlowReference", row.FlowReference)
            .Number("FlowReferenceUncorrected", row.FlowReferenceUncorrected)
            .Number("Delta", row.Delta)
            .Number("AlphaSubstance", row.AlphaSubstance)
            .Number("AlphaReference", row.AlphaReference)
            .Number("OutputMa", row.OutputMa)
            .Number("ScaleLength", row.ScaleLength);
        results.InsertEndChild(d);
    }
    e.InsertEndChild(results);
    root.InsertEndChild(e);
}

void WriteDeviceData(TiXmlElement& root, const DeviceData& d)
{
    TiXmlElement e("DeviceData");
    Out(e).Int("DeviceTypeId", d.DeviceTypeId)
        .Text("DeviceTypeName", d.DeviceTypeName)
        .Int("ConeSize", d.ConeSize)
        .Text("ConeSizeName", d.ConeSizeName)
        .Int("ConeId", d.ConeId)
        .Text("ConeName", d.ConeName)
        .Int("FloatId", d.FloatId)
        .Text("FloatName", d.FloatName)
        .Bool("DampingManually", d.DampingManually)
        .Int("DampingType", d.DampingType)
        .Text("DampingTypeName", d.DampingTypeName)
        .Int("FloatMaterialId", d.FloatMaterialId)
        .Text("FloatMaterialName", d.FloatMaterialName)
        .Int("IndicatorId", d.IndicatorId)
        .Text("IndicatorName", d.IndicatorName)
        .Int("OutputSignalId", d.OutputSignalId)
        .Text("OutputSignalName", d.OutputSignalName)
        .Int("DeviceDataId", d.DeviceDataId)
        .Int("TenPercentScale", d.TenPercentScale)
        .Int("UseStandardData", d.UseStandardData)
        .Text("AlphaRuTable", d.AlphaRuTable)
        .Number("FloatDiameter", d.FloatDiameter)
        .Number("FloatMass", d.FloatMass)
        .Number("FloatDensity", d.FloatDensity)
        .Bool("IsFloatHorizontal", d.IsFloatHorizontal)
        .Bool("DoTemperatureCorrection", d.DoTemperatureCorrection);
    root.InsertEndChild(e);
}

void WriteScale(TiXmlElement& device, const ScaleSettings& s)
{
    TiXmlElement scale("scale");
    Out(scale)
        .Text("scaledefinitionfile", s.ScaleDefinitionFile)
        .Int("scaledefinitionid", s.ScaleDefinitionId)
        .Int("autoselectsubdivisions", s.AutoSelectSubdivisions);

    TiXmlElement layers("scalelayers");
    for (const ScaleLayer& l : s.Layers)
    {
        TiXmlElement e("layer");
        Out(e).Int("id", l.LayerId).Int("visible", l.IsVisible).Int("printable", l.IsPrintable);
        layers.InsertEndChild(e);
    }
    scale.InsertEndChild(layers);

    TiXmlElement variables("scalevariables");
    for (auto it = s.Variables.cbegin(); it != s.Variables.cend(); ++it)
    {
        TiXmlElement e("variable");
        Out(e).Text("name", it.key()).Text("value", it.value());
        variables.InsertEndChild(e);
    }
    scale.InsertEndChild(variables);

    TiXmlElement properties("scaleproperties");
    for (const ScaleProperty& p : s.Properties)
    {
        TiXmlElement e("property");
        Out(e).Int("layerid", p.LayerId).Int("objectid", p.ObjectId);
        for (const ScalePropertyItem& item : p.Items)
        {
            if (item.Name.isEmpty() || item.Value.isEmpty())
                continue;
            TiXmlElement i("propertyitem");
            Out(i).Text("name", item.Name).Text("value", item.Value);
            e.InsertEndChild(i);
        }
        if (e.FirstChildElement())
            properties.InsertEndChild(e);
    }
    scale.InsertEndChild(properties);

    for (int idx = 0; idx < 2; ++idx)
    {
        const ScaleData& d = s.ScaleData[idx];
        TiXmlElement e("scaledata");
        Out(e).Int("idx", idx).Int("calculation", d.CalculationIdx).Int("subdivisions", d.NumSubdivisions);
        const qsizetype points = qMin(d.FlowValues.size(), d.SktValues.size());
        for (qsizetype i = 0; i < points; ++i)
        {
            TiXmlElement p("point");
            Out(p).Number("q", d.FlowValues[i]).Number("skt", d.SktValues[i]);
            e.InsertEndChild(p);
        }
        scale.InsertEndChild(e);
    }
    device.InsertEndChild(scale);
}

// ---- reading -------------------------------------------------------------------------------------

// Reads attributes of one element; the first fault is kept with the element's place in the file.
class In
{
public:
    In(const TiXmlElement* element, QString place, QString& error)
        : m_e(element), m_place(std::move(place)), m_error(error)
    {
    }

    const char* Raw(const char* name) const { return m_e->Attribute(name); }
    QString Text(const char* name) const { return QString::fromUtf8(Raw(name)); }
    bool IsTrue(const char* name) const
    {
        const char* v = Raw(name);
        return v && qstricmp(v, "TRUE") == 0;
    }
    // A number; missing or empty gives 0, anything else that is no number is a fault.
    double Number(const char* name) const
    {
        double value = 0.0;
        const char* v = Raw(name);
        if (v && *v && !ParseFileNumber(v, value))
            Fault(name, v, "is not a number");
        return value;
    }
    // An integer within the range; missing or empty gives 0.
    long long Int(const char* name, long long minimum = INT_MIN, long long maximum = INT_MAX) const
    {
        long long value = 0;
        const char* v = Raw(name);
        if (v && *v && !ParseFileInt(v, minimum, maximum, value))
            Fault(name, v, "is not an integer in its range");
        return value;
    }
    int Int32(const char* name) const { return static_cast<int>(Int(name)); }
    // An integer when the attribute holds one; otherwise the fallback (no fault).
    int IntOr(const char* name, int fallback) const
    {
        long long value = 0;
        return ParseFileInt(Raw(name), INT_MIN, INT_MAX, value) ? static_cast<int>(value) : fallback;
    }
    int Flag(const char* name) const { return Int32(name) != 0 ? 1 : 0; }

    const TiXmlElement* Child(const char* name) const { return m_e->FirstChildElement(name); }
    // A child that must exist.
    const TiXmlElement* Required(const char* name) const
    {
        const TiXmlElement* child = Child(name);
        if (!child && m_error.isEmpty())
            m_error = QStringLiteral("%1: element '%2' is missing").arg(m_place, QLatin1String(name));
        return child;
    }
    const QString& Place() const { return m_place; }
    bool Failed() const { return !m_error.isEmpty(); }

private:
    void Fault(const char* name, const char* value, const char* what) const
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1: attribute '%2' %3: '%4'")
                          .arg(m_place, QLatin1String(name), QLatin1String(what), QString::fromUtf8(value));
    }

    const TiXmlElement* m_e;
    QString m_place;
    QString& m_error;
};

void ReadPhysical(const In& in, PhysicalValue& v)
{
    v.Value = in.Number("Value");
    v.MinRange = in.Number("MinRange");
    v.MaxRange = in.Number("MaxRange");
    v.NormValue = in.Number("NormValue");
    v.UnitName = in.Text("UnitName");
    v.UnitIndex = in.Int32("UnitIndex");
    v.ConversionFlags = in.Int32("ConversionFlags");
    v.ConversionFactor = in.Number("ConversionFactor");
    v.ConversionOffset = in.Number("ConversionOffset");
}

bool ReadSubstance(const In& calc, const char* name, CalculationData& c, int j, QString& error)
{
    const TiXmlElement* e = calc.Required(name);
    if (!e)
        return false;
    const In in(e, calc.Place() + QLatin1Char('/') + QLatin1String(name), error);
    SubstanceData& s = c.Substance[j];
    FlowData& f = c.Flow[j];
    s.Aggregate = in.Int32("Aggregate");
    s.Name = in.Text("Name");
    s.Formula = in.Text("Formula");
    s.Concentration = in.Number("Concentration");
    PhysicalValue* values[] = {&s.Temperature, &s.Pressure, &s.Density, &s.Viscosity, &f.MaxFlow};
    for (int k = 0; k < 5; ++k)
    {
        const TiXmlElement* v = in.Required(kPhysicalNames[k]);
        if (!v)
            return false;
        const In value(v, in.Place() + QLatin1Char('/') + QLatin1String(kPhysicalNames[k]), error);
        ReadPhysical(value, *values[k]);
        if (k == 1)
            s.PressureReference = value.Int32("Reference");
        else if (k == 2)
            s.DensityReference = value.Int32("Reference");
        else if (k == 4)
            f.MinFlow = value.Number("MinFlow");
    }
    s.CompressibilityFactor = in.Number("CompressibilityFactor");
    f.FlowType = in.Int32("FlowType");
    f.VolumeReference = in.Int32("VolumeReference");
    c.Results.Ruppel[j] = in.Number("Ruppel");
    c.Results.AlphaM[j] = in.Number("AlphaM");
    c.Results.qMin[j] = in.Number("qMin");
    c.Results.qMax[j] = in.Number("qMax");
    return !in.Failed();
}

bool ReadResults(const In& calc, CalculationResults& r, QString& error)
{
    const TiXmlElement* e = calc.Child("Results");
    if (!e)
        return true;
    const In in(e, calc.Place() + QStringLiteral("/Results"), error);
    const long long rows = in.Int("NumData", INT_MIN, kMaxResultRows);
    r.ScaleType = in.Int32("ScaleType");
    r.ErrorCode = in.Int32("ErrorCode");
    r.WarningCode = in.Int32("WarningCode");
    r.WasTemperatureCorrectionApplied = in.IsTrue("WasTemperatureCorrectionApplied") ? 1 : 0;
    r.PressureDrop = in.Number("PressureDrop");
    if (in.Failed())
        return false;
    if (rows <= 0)
        return true;
    InitResultRows(&r, static_cast<int>(rows));
    int i = 0;
    for (const TiXmlElement* d = e->FirstChildElement("ResultData"); d && i < rows;
         d = d->NextSiblingElement("ResultData"), ++i)
    {
        const In row(d, in.Place() + QStringLiteral("/ResultData %1").arg(i + 1), error);
        ResultRow& x = r.ResultData[i];
        x.FlowSubstance = row.Number("FlowSubstance");
        x.FlowSubstanceCorrected = row.Number("FlowSubstanceCorrected");
        x.FlowReference = row.Number("FlowReference");
        x.FlowReferenceUncorrected = row.Number("FlowReferenceUncorrected");
        x.Delta = row.Number("Delta");
        x.AlphaSubstance = row.Number("AlphaSubstance");
        x.AlphaReference = row.Number("AlphaReference");
        x.OutputMa = row.Number("OutputMa");
        x.ScaleLength = row.Number("ScaleLength");
        if (row.Failed())
            return false;
    }
    return true;
}

bool ReadCalculation(const In& in, CalculationData& c, QString& error)
{
    c.Name = in.Text("Name");
    c.Type = in.IntOr("Type", 0);
    if (c.Type < 0 || c.Type > 2)
        c.Type = 0;
    c.Version = in.Text("Version");
    c.CoreVersion = in.Text("CoreVersion");
    c.DbVersion = in.Text("DbVersion");
    c.SubstDbVersion = in.Text("SubstDbVersion");
    c.IoConversionFactor = in.Number("IoConversionFactor");
    c.IoMassFlowUnitId = in.IntOr("IoMassFlowUnitId", 0);
    c.IoVolumeFlowUnitId = in.IntOr("IoVolumeFlowUnitId", 0);
    return !in.Failed() && ReadSubstance(in, "Substance", c, 0, error) &&
           ReadSubstance(in, "Reference", c, 1, error) && ReadResults(in, c.Results, error);
}

void ReadDeviceData(const In& in, DeviceData& d)
{
    d.DeviceTypeId = in.Int32("DeviceTypeId");
    d.DeviceTypeName = in.Text("DeviceTypeName");
    d.ConeSize = in.Int32("ConeSize");
    d.ConeSizeName = in.Text("ConeSizeName");
    d.ConeId = in.Int32("ConeId");
    d.ConeName = in.Text("ConeName");
    d.FloatId = in.Int32("FloatId");
    d.FloatName = in.Text("FloatName");
    d.DampingManually = in.IsTrue("DampingManually") ? 1 : 0;
    d.DampingType = in.Int32("DampingType");
    d.DampingTypeName = in.Text("DampingTypeName");
    d.FloatMaterialId = in.Int32("FloatMaterialId");
    d.FloatMaterialName = in.Text("FloatMaterialName");
    d.IndicatorId = in.Int32("IndicatorId");
    d.IndicatorName = in.Text("IndicatorName");
    d.OutputSignalId = in.Int32("OutputSignalId");
    d.OutputSignalName = in.Text("OutputSignalName");
    d.DeviceDataId = in.Int32("DeviceDataId");
    d.TenPercentScale = in.Flag("TenPercentScale");
    d.UseStandardData = in.Flag("UseStandardData");
    d.AlphaRuTable = in.Text("AlphaRuTable");
    d.FloatDiameter = in.Number("FloatDiameter");
    d.FloatMass = in.Number("FloatMass");
    d.FloatDensity = in.Number("FloatDensity");
    d.IsFloatHorizontal = in.IsTrue("IsFloatHorizontal") ? 1 : 0;
    d.DoTemperatureCorrection = in.IsTrue("DoTemperatureCorrection") ? 1 : 0;
}

bool IsExactly(const char* value, const char* word)
{
    return value && qstrcmp(value, word) == 0;
}

bool ReadScale(const In& device, ScaleSettings& s, QChar decimalSeparator, QString& error)
{
    const TiXmlElement* e = device.Child("scale");
    if (!e)
        return true;
    const In in(e, device.Place() + QStringLiteral("/scale"), error);
    s.ScaleDefinitionFile = in.Text("scaledefinitionfile");
    s.ScaleDefinitionId = in.IntOr("scaledefinitionid", -1);
    if (s.ScaleDefinitionId < 1)
        s.ScaleDefinitionId = -1;
    s.AutoSelectSubdivisions = IsExactly(in.Raw("autoselectsubdivisions"), "0") ? 0 : 1;

    if (const TiXmlElement* layers = in.Child("scalelayers"))
        for (const TiXmlElement* l = layers->FirstChildElement("layer"); l; l = l->NextSiblingElement("layer"))
        {
            const In layer(l, QString(), error);
            const int id = layer.IntOr("id", 0);
            if (id > 0)
                s.Layers.append(ScaleLayer{id, IsExactly(layer.Raw("visible"), "1") ? 1 : 0,
                                           IsExactly(layer.Raw("printable"), "1") ? 1 : 0});
        }

    if (const TiXmlElement* variables = in.Child("scalevariables"))
        for (const TiXmlElement* v = variables->FirstChildElement("variable"); v;
             v = v->NextSiblingElement("variable"))
        {
            const In variable(v, QString(), error);
            const QString name = variable.Text("name");
            QString value = variable.Text("value");
            // These two are held in the notation of the user's locale.
            if ((name == QLatin1String("_RP1_SKT_") || name == QLatin1String("_RP2_SKT_")) && !value.isEmpty())
                value.replace(QLatin1Char('.'), decimalSeparator).replace(QLatin1Char(','), decimalSeparator);
            s.Variables.insert(name, value);
        }

    if (const TiXmlElement* properties = in.Child("scaleproperties"))
        for (const TiXmlElement* p = properties->FirstChildElement("property"); p;
             p = p->NextSiblingElement("property"))
        {
            const In property(p, QString(), error);
            ScaleProperty sp;
            sp.LayerId = property.IntOr("layerid", -1);
            sp.ObjectId = property.IntOr("objectid", -1);
            if (sp.LayerId < 0 || sp.ObjectId < 0)
                continue;
            for (const TiXmlElement* i = p->FirstChildElement("propertyitem"); i;
                 i = i->NextSiblingElement("propertyitem"))
            {
                const In item(i, QString(), error);
                ScalePropertyItem x{item.Text("name"), item.Text("value")};
                if (!x.Name.isEmpty() && !x.Value.isEmpty())
                    sp.Items.append(x);
            }
            if (!sp.Items.isEmpty())
                s.Properties.append(sp);
        }

    int n = 0;
    for (const TiXmlElement* d = in.Child("scaledata"); d; d = d->NextSiblingElement("scaledata"), ++n)
    {
        const In data(d, in.Place() + QStringLiteral("/scaledata %1").arg(n + 1), error);
        const long long idx = data.Int("idx");
        const int calculation = data.Int32("calculation");
        const int subdivisions = data.Int32("subdivisions");
        if (data.Failed())
            return false;
        if (idx != 0 && idx != 1)
            continue;
        ScaleData& target = s.ScaleData[idx];
        target.CalculationIdx = calculation;
        target.NumSubdivisions = subdivisions;
        int i = 0;
        for (const TiXmlElement* p = d->FirstChildElement("point"); p; p = p->NextSiblingElement("point"), ++i)
        {
            const In point(p, data.Place() + QStringLiteral("/point %1").arg(i + 1), error);
            const double q = point.Number("q");
            const double skt = point.Number("skt");
            if (point.Failed())
                return false;
            target.FlowValues.append(q);
            target.SktValues.append(skt);
        }
    }
    return !in.Failed();
}

QDateTime ParseRevisionDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, QLatin1String(kDateFormat));
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return QDateTime();
    return QDateTime(date.date(), date.time(), Qt::UTC);
}

bool ReadDocument(const TiXmlDocument& doc, CTqsData& data, QString& error)
{
    const TiXmlElement* root = doc.FirstChildElement(kRoot);
    if (!root)
    {
        error = QStringLiteral("the root element '%1' is missing").arg(QLatin1String(kRoot));
        return false;
    }
    const In top(root, QLatin1String(kRoot), error);
    if (!IsExactly(top.Raw("Version"), kVersion))
    {
        error = QStringLiteral("the version '%1' is not '%2'").arg(top.Text("Version"), QLatin1String(kVersion));
        return false;
    }

    const TiXmlElement* commission = top.Required("Comission");
    if (!commission)
        return false;
    {
        const In in(commission, QStringLiteral("Comission"), error);
        CommissionData& c = data.m_Commission;
        c.PaNo = in.Text("PaNo");
        c.VkNo = in.Text("VkNo");
        c.PositionNo = static_cast<uint16_t>(in.Int("PositionNo", 0, 65535));
        c.YearIdx = static_cast<uint8_t>(in.Int("YearIdx", 0, 255));
        c.RevisionIndex = static_cast<uint16_t>(in.Int("RevisionIndex", 0, 65535));
        if (const TiXmlNode* first = commission->FirstChild(); first && first->ToText())
            c.Remarks = QString::fromUtf8(first->Value());
        if (in.Failed())
            return false;
    }

    int n = 0;
    for (const TiXmlElement* e = root->FirstChildElement("Calculation"); e;
         e = e->NextSiblingElement("Calculation"), ++n)
    {
        CalculationData& c = data.m_Calculations[data.AddCalculation(nullptr)];
        if (!ReadCalculation(In(e, QStringLiteral("Calculation %1").arg(n + 1), error), c, error))
            return false;
    }
    if (!data.m_Calculations.isEmpty())
        data.m_CurrentCalculation = 0;

    const TiXmlElement* deviceData = top.Required("DeviceData");
    if (!deviceData)
        return false;
    {
        const In in(deviceData, QStringLiteral("DeviceData"), error);
        ReadDeviceData(in, data.m_DeviceData);
        if (in.Failed())
            return false;
    }

    const QChar separator = GetDecimalSeparator();
    n = 0;
    for (const TiXmlElement* e = root->FirstChildElement("Device"); e; e = e->NextSiblingElement("Device"), ++n)
    {
        DeviceEntry& d = data.m_Devices[data.AddDevice(nullptr)];
        const In in(e, QStringLiteral("Device %1").arg(n + 1), error);
        d.TagNo = in.Text("TagNo");
        d.LifetimeSerialNo = in.Text("LifetimeSerialNo");
        if (!ReadScale(in, d.Scale, separator, error))
            return false;
        d.Transmitter.ReadXml(e);
    }

    const TiXmlElement* security = top.Required("Security");
    if (!security)
        return false;
    const In in(security, QStringLiteral("Security"), error);
    SecurityData& s = data.m_Security;
    s.OverrideRuMin = in.Flag("OverrideRuMin");
    s.OverrideRuMax = in.Flag("OverrideRuMax");
    s.OverrideRuTableMin = in.Flag("OverrideRuTableMin");
    s.OverrideDeltaLimits = in.Flag("OverrideDeltaLimits");
    s.OverrideSmallScaleLength = in.Flag("OverrideSmallScaleLength");
    for (const TiXmlElement* r = security->FirstChildElement("Revision"); r; r = r->NextSiblingElement("Revision"))
    {
        const In revision(r, QString(), error);
        data.AddRevision(revision.Text("User"), ParseRevisionDate(revision.Text("Date")), revision.Text("Version"));
    }
    return !in.Failed();
}
} // namespace

void WritePhysicalValue(TiXmlElement* element, const PhysicalValue& v, const QString& name)
{
    if (!element)
        return;
    element->Clear();
    element->SetValue(name.toUtf8().constData());
    Out(*element)
        .Number("Value", v.Value)
        .Number("MinRange", v.MinRange)
        .Number("MaxRange", v.MaxRange)
        .Number("NormValue", v.NormValue)
        .Text("UnitName", v.UnitName)
        .Int("UnitIndex", v.UnitIndex)
        .Int("ConversionFlags", v.ConversionFlags)
        .Number("ConversionFactor", v.ConversionFactor)
        .Number("ConversionOffset", v.ConversionOffset);
}

int ReadPhysicalValue(const TiXmlElement* element, PhysicalValue* value)
{
    if (!element || !value)
        return 0;
    QString error;
    ReadPhysical(In(element, QString(), error), *value);
    return 1;
}

QByteArray CTqsDataXml::Write(CTqsData& data, bool takeSnapshots)
{
    TiXmlElement root(kRoot);
    root.SetAttribute("Version", kVersion);

    const CommissionData& c = data.m_Commission;
    TiXmlElement commission("Comission");
    Out(commission)
        .Text("PaNo", c.PaNo)
        .Text("VkNo", c.VkNo)
        .Int("PositionNo", c.PositionNo)
        .Int("YearIdx", c.YearIdx)
        .Int("RevisionIndex", c.RevisionIndex);
    if (!c.Remarks.isEmpty())
    {
        // Character data keeps the remarks' line breaks and blanks as typed.
        TiXmlText remarks(c.Remarks.toUtf8().constData());
        remarks.SetCDATA(!c.Remarks.contains(QLatin1String("]]>")));
        commission.InsertEndChild(remarks);
    }
    root.InsertEndChild(commission);

    for (const CalculationData& calculation : std::as_const(data.m_Calculations))
        WriteCalculation(root, calculation);
    WriteDeviceData(root, data.m_DeviceData);

    for (DeviceEntry& d : data.m_Devices)
    {
        TiXmlElement device("Device");
        Out(device).Text("TagNo", d.TagNo).Text("LifetimeSerialNo", d.LifetimeSerialNo);
        WriteScale(device, d.Scale);
        d.Transmitter.WriteXml(&device, takeSnapshots);
        root.InsertEndChild(device);
    }

    const SecurityData& s = data.m_Security;
    TiXmlElement security("Security");
    Out(security)
        .Int("OverrideRuMin", s.OverrideRuMin ? 1 : 0)
        .Int("OverrideRuMax", s.OverrideRuMax ? 1 : 0)
        .Int("OverrideRuTableMin", s.OverrideRuTableMin ? 1 : 0)
        .Int("OverrideDeltaLimits", s.OverrideDeltaLimits ? 1 : 0)
        .Int("OverrideSmallScaleLength", s.OverrideSmallScaleLength ? 1 : 0);
    for (const RevisionEntry& r : s.Revisions)
    {
        TiXmlElement revision("Revision");
        Out(revision)
            .Text("User", r.User)
            .Text("Date", r.Date.isValid() ? r.Date.toString(QLatin1String(kDateFormat)) : QString())
            .Text("Version", r.Version);
        security.InsertEndChild(revision);
    }
    root.InsertEndChild(security);

    TiXmlDocument doc;
    doc.InsertEndChild(root);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size()));
}

bool CTqsDataXml::Read(const QByteArray& bytes, CTqsData& target, QString& error)
{
    // Files of older installations are in the Windows Western code page.
    const QByteArray text = Platform::LegacyTextToUtf8(bytes);
    TiXmlDocument doc;
    doc.Parse(text.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error())
    {
        error = QStringLiteral("the file is not valid XML: %1 (line %2, column %3)")
                    .arg(QString::fromUtf8(doc.ErrorDesc()))
                    .arg(doc.ErrorRow())
                    .arg(doc.ErrorCol());
        return false;
    }
    CTqsData fresh;
    error.clear();
    if (!ReadDocument(doc, fresh, error))
        return false;
    target.Reset(false);
    target.TakeContentFrom(fresh);
    return true;
}

int CTqsData::WriteXml(QString path, bool recordRevision, bool takeSnapshots, QString* error)
{
    if (recordRevision)
        AddRevision(nullptr);
    const QByteArray text = CTqsDataXml::Write(*this, takeSnapshots);
    QString reason;
    if (Platform::WriteFileAtomically(path, text, &reason))
        return 1;
    DocumentLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "Document not saved to '%s': %s",
                           QFile::encodeName(path).constData(), reason.toLocal8Bit().constData());
    if (error)
        *error = QStringLiteral("'%1' cannot be written: %2").arg(path, reason);
    return 0;
}

int CTqsData::ReadXml(QString path, QString* error)
{
    QString reason;
    QFile file(path);
    bool read = false;
    if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else
        read = CTqsDataXml::Read(file.readAll(), *this, reason);
    if (!read)
    {
        DocumentLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "Document '%s' not loaded: %s",
                               QFile::encodeName(path).constData(), reason.toUtf8().constData());
        if (error)
            *error = QStringLiteral("'%1': %2").arg(path, reason);
        return 0;
    }
    RegisterUserUnits();
    return 1;
}

int CTqsData::AutoSave(QString folder, QString name, bool recordRevision, QString* error)
{
    if (name.isEmpty())
        name = QLatin1String(kAutoSaveName);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return WriteXml(folder + name, recordRevision, false, error);
}
