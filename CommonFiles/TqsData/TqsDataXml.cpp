/*
 * Turns a CTqsData document into XML text and back, and moves that text to and from disk. Writing
 * walks the document once through a CXmlTextWriter; reading parses the text into a TinyXML tree
 * and walks it with In objects that share one error string. Flat records are described by field
 * tables that both directions use, so attribute name, form and member are stated in one place.
 * Reading fills a fresh document and hands its content to the target only when the whole tree was
 * accepted. The CTqsData methods at the end wrap these conversions with revision entries,
 * snapshots, logging and the message to the operator.
 */
#include "TqsDataXml.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "DoubleFormat.h"
#include "FileNumber.h"
#include "ProgramEnvironment.h"
#include "RegularFile.h"
#include "TqsData.h"
#include "TraceLog.h"
#include "XmlTextWriter.h"
#include "XmlText.h"

#include <QFile>

#include <tinyxml.h>

#include <algorithm>
#include <climits>

namespace
{
// Written as the root element and demanded by ReadDocument, so changing it makes existing files
// unreadable.
const char* const kRoot = "Mirentol32";
// Compared as text, not as a number: "0.30" or "0.3 " is refused.
const char* const kVersion = "0.3";
const char* const kAutoSaveName = "AutoSave.xml";
// String ids: "Die Datei konnte nicht geladen werden, da das Dateiformat ungültig ist." and "Fehler".
constexpr int kInvalidFileTextId = 93;
constexpr int kErrorCaptionTextId = 92;
// Used for writing only. ParseRevisionDate spells the same format in two halves, so a change here
// needs one there too.
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";
// More result rows than any core delivers: a larger "NumData" is a damaged file.
constexpr long long kMaxResultRows = 100000;
// The order is shared with the values arrays in WriteSubstance and ReadSubstance. The positions
// count as well: 1, 2 and 4 are the elements that carry one additional attribute.
const char* const kPhysicalNames[] = {"Temperature", "Pressure", "Density", "Viscosity", "MaxFlow"};

// One attribute of a record: its name, its form in the file and the member it holds.
template <class Record> struct Field
{
    // The numeric values matter: IntField defaults to 1 for Int, and kBool and kFlag repeat 3 and
    // 4. A form inserted in the middle would silently shift them.
    enum Form
    {
        Number, // shortest exact decimal text
        Int,    // decimal integer
        Text,
        Bool, // "TRUE" or "FALSE"
        Flag  // an integer read as a truth value
    };
    const char* name;
    Form form;
    // Just one of the three member pointers is set, the one that fits the form; the others stay
    // null. WriteFields and ReadFields pick the pointer by form alone, so a mismatch would
    // dereference a null member pointer.
    double Record::*number = nullptr;
    int Record::*integer = nullptr;
    QString Record::*text = nullptr;
};

template <class Record> constexpr Field<Record> NumberField(const char* name, double Record::*member)
{
    return {name, Field<Record>::Number, member};
}
// An int member can be stored in three ways, so the form is a parameter here: 1 is Int, kBool
// gives "TRUE" or "FALSE", kFlag is written as an integer and read back as 0 or 1.
template <class Record> constexpr Field<Record> IntField(const char* name, int Record::*member, int form = 1)
{
    return {name, static_cast<typename Field<Record>::Form>(form), nullptr, member};
}
template <class Record> constexpr Field<Record> TextField(const char* name, QString Record::*member)
{
    return {name, Field<Record>::Text, nullptr, nullptr, member};
}
// Must stay equal to Field::Bool, as kFlag must to Field::Flag; the cast in IntField checks
// nothing.
constexpr int kBool = 3;
constexpr int kFlag = 4;

// The physical value attributes, in written order.
const Field<PhysicalValue> kPhysicalFields[] = {
    NumberField("Value", &PhysicalValue::Value),
    NumberField("MinRange", &PhysicalValue::MinRange),
    NumberField("MaxRange", &PhysicalValue::MaxRange),
    NumberField("NormValue", &PhysicalValue::NormValue),
    TextField("UnitName", &PhysicalValue::UnitName),
    IntField("UnitIndex", &PhysicalValue::UnitIndex),
    IntField("ConversionFlags", &PhysicalValue::ConversionFlags),
    NumberField("ConversionFactor", &PhysicalValue::ConversionFactor),
    NumberField("ConversionOffset", &PhysicalValue::ConversionOffset),
};

// "ResultData": the file writes ScaleLength last.
const Field<ResultRow> kResultFields[] = {
    NumberField("FlowSubstance", &ResultRow::FlowSubstance),
    NumberField("FlowSubstanceCorrected", &ResultRow::FlowSubstanceCorrected),
    NumberField("FlowReference", &ResultRow::FlowReference),
    NumberField("FlowReferenceUncorrected", &ResultRow::FlowReferenceUncorrected),
    NumberField("Delta", &ResultRow::Delta),
    NumberField("AlphaSubstance", &ResultRow::AlphaSubstance),
    NumberField("AlphaReference", &ResultRow::AlphaReference),
    NumberField("OutputMa", &ResultRow::OutputMa),
    NumberField("ScaleLength", &ResultRow::ScaleLength),
};

// Table order is the order of the attributes in the file; reading looks them up by name and does
// not depend on it. The form decides the text: a DampingManually of 1 is written as "TRUE", a
// TenPercentScale of 1 as "1".
const Field<DeviceData> kDeviceDataFields[] = {
    IntField("DeviceTypeId", &DeviceData::DeviceTypeId),
    TextField("DeviceTypeName", &DeviceData::DeviceTypeName),
    IntField("ConeSize", &DeviceData::ConeSize),
    TextField("ConeSizeName", &DeviceData::ConeSizeName),
    IntField("ConeId", &DeviceData::ConeId),
    TextField("ConeName", &DeviceData::ConeName),
    IntField("FloatId", &DeviceData::FloatId),
    TextField("FloatName", &DeviceData::FloatName),
    IntField("DampingManually", &DeviceData::DampingManually, kBool),
    IntField("DampingType", &DeviceData::DampingType),
    TextField("DampingTypeName", &DeviceData::DampingTypeName),
    IntField("FloatMaterialId", &DeviceData::FloatMaterialId),
    TextField("FloatMaterialName", &DeviceData::FloatMaterialName),
    IntField("IndicatorId", &DeviceData::IndicatorId),
    TextField("IndicatorName", &DeviceData::IndicatorName),
    IntField("OutputSignalId", &DeviceData::OutputSignalId),
    TextField("OutputSignalName", &DeviceData::OutputSignalName),
    IntField("DeviceDataId", &DeviceData::DeviceDataId),
    IntField("TenPercentScale", &DeviceData::TenPercentScale, kFlag),
    IntField("UseStandardData", &DeviceData::UseStandardData, kFlag),
    TextField("AlphaRuTable", &DeviceData::AlphaRuTable),
    NumberField("FloatDiameter", &DeviceData::FloatDiameter),
    NumberField("FloatMass", &DeviceData::FloatMass),
    NumberField("FloatDensity", &DeviceData::FloatDensity),
    IntField("IsFloatHorizontal", &DeviceData::IsFloatHorizontal, kBool),
    IntField("DoTemperatureCorrection", &DeviceData::DoTemperatureCorrection, kBool),
};

CTraceLogger DocumentLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CTqsData", LOG_PARENT);
}

// ---- writing -------------------------------------------------------------------------------------

// Attributes of the element that the writer has open.
class Out
{
public:
    // Holds nothing but a reference to the writer, so it can be made on the spot and copied
    // freely. Each call returns the object itself, which lets the calls be chained in attribute
    // order.
    explicit Out(CXmlTextWriter& writer) : m_w(writer) {}
    Out& Text(const char* name, const QString& value)
    {
        m_w.Attribute(name, value);
        return *this;
    }
    Out& Int(const char* name, long long value)
    {
        m_w.Attribute(name, value);
        return *this;
    }
    Out& Number(const char* name, double value)
    {
        m_w.NumberAttribute(name, value);
        return *this;
    }
    // Any non-zero value becomes "TRUE", so a 2 held in memory comes back as 1 after a round trip.
    Out& Bool(const char* name, int value)
    {
        m_w.Attribute(name, value ? "TRUE" : "FALSE");
        return *this;
    }

private:
    CXmlTextWriter& m_w;
};

// Neither opens nor closes an element: the caller does both, and can therefore add attributes of
// its own after the table's.
template <class Record, size_t N> void WriteFields(CXmlTextWriter& w, const Record& r, const Field<Record> (&fields)[N])
{
    Out out(w);
    for (const Field<Record>& f : fields)
        switch (f.form)
        {
        case Field<Record>::Number:
            out.Number(f.name, r.*f.number);
            break;
        case Field<Record>::Text:
            out.Text(f.name, r.*f.text);
            break;
        case Field<Record>::Bool:
            out.Bool(f.name, r.*f.integer);
            break;
        // Int and Flag both land here and are written as the plain integer. A Flag is reduced to 0
        // or 1 only on reading, so a stored 5 is written as "5" and read as 1.
        default:
            out.Int(f.name, r.*f.integer);
        }
}

// An element whose content the callback writes; the writer's element is closed after it.
template <class Content> void Element(CXmlTextWriter& w, const char* name, Content content)
{
    w.StartElement(name);
    // Runs while the element is open, so whatever the callback writes belongs to it. The callback
    // must close only elements it started itself.
    content(Out(w));
    w.EndElement();
}

// The index j selects one side in three parallel places: Substance[j], Flow[j] and the arrays in
// Results. WriteCalculation passes 0 for "Substance" and 1 for "Reference", and ReadSubstance is
// called with the same pairs.
void WriteSubstance(CXmlTextWriter& w, const char* name, const CalculationData& c, int j)
{
    const SubstanceData& s = c.Substance[j];
    const FlowData& f = c.Flow[j];
    w.StartElement(name);
    Out(w).Int("Aggregate", s.Aggregate)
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
    // Must follow the order of kPhysicalNames. The first four values belong to the substance, the
    // fifth to the flow data, yet all become children of the same element.
    const PhysicalValue* values[] = {&s.Temperature, &s.Pressure, &s.Density, &s.Viscosity, &f.MaxFlow};
    for (int k = 0; k < 5; ++k)
    {
        // Leaves its element open so that the extra attribute can still join it: k = 1 adds the
        // pressure reference to "Pressure", k = 4 adds MinFlow to "MaxFlow", while k = 0 and k = 3
        // add nothing.
        WritePhysicalValue(w, *values[k], kPhysicalNames[k]);
        if (k == 1)
            Out(w).Int("Reference", s.PressureReference);
        else if (k == 2)
            Out(w).Int("Reference", s.DensityReference);
        else if (k == 4)
            Out(w).Number("MinFlow", f.MinFlow);
        // Closes the element that WritePhysicalValue started.
        w.EndElement();
    }
    w.EndElement();
}

void WriteCalculation(CXmlTextWriter& w, const CalculationData& c)
{
    w.StartElement("Calculation");
    Out(w).Text("Name", c.Name)
        .Int("Type", c.Type)
        .Text("Version", c.Version)
        .Text("CoreVersion", c.CoreVersion)
        .Text("DbVersion", c.DbVersion)
        .Text("SubstDbVersion", c.SubstDbVersion)
        .Number("IoConversionFactor", c.IoConversionFactor)
        .Int("IoMassFlowUnitId", c.IoMassFlowUnitId)
        .Int("IoVolumeFlowUnitId", c.IoVolumeFlowUnitId);
    WriteSubstance(w, "Substance", c, 0);
    WriteSubstance(w, "Reference", c, 1);

    const CalculationResults& r = c.Results;
    w.StartElement("Results");
    // The reader sizes its rows from NumData before it looks at a single "ResultData" and reads no
    // more than that many, so the count must match the elements written below.
    Out(w).Int("NumData", r.ResultData.size())
        .Int("ScaleType", r.ScaleType)
        .Int("ErrorCode", r.ErrorCode)
        .Int("WarningCode", r.WarningCode)
        .Bool("WasTemperatureCorrectionApplied", r.WasTemperatureCorrectionApplied)
        .Number("PressureDrop", r.PressureDrop);
    for (const ResultRow& row : r.ResultData)
    {
        w.StartElement("ResultData");
        WriteFields(w, row, kResultFields);
        w.EndElement();
    }
    w.EndElement();
    w.EndElement();
}

void WriteDeviceData(CXmlTextWriter& w, const DeviceData& d)
{
    w.StartElement("DeviceData");
    WriteFields(w, d, kDeviceDataFields);
    w.EndElement();
}

// Element and attribute names are lower case here, unlike the rest of the file. XML names are
// case-sensitive and ReadScale looks for exactly these.
void WriteScale(CXmlTextWriter& w, const ScaleSettings& s)
{
    w.StartElement("scale");
    Out(w).Text("scaledefinitionfile", s.ScaleDefinitionFile)
        .Int("scaledefinitionid", s.ScaleDefinitionId)
        .Int("autoselectsubdivisions", s.AutoSelectSubdivisions);

    w.StartElement("scalelayers");
    for (const ScaleLayer& l : s.Layers)
        Element(w, "layer", [&](Out out) {
            out.Int("id", l.LayerId).Int("visible", l.IsVisible).Int("printable", l.IsPrintable);
        });
    w.EndElement();

    w.StartElement("scalevariables");
    for (auto it = s.Variables.cbegin(); it != s.Variables.cend(); ++it)
        Element(w, "variable", [&](Out out) { out.Text("name", it.key()).Text("value", it.value()); });
    w.EndElement();

    w.StartElement("scaleproperties");
    for (const ScaleProperty& p : s.Properties)
    {
        // An item counts only with both a name and a value. ReadScale applies the same test, so
        // what is left out here would not have been read back either.
        const auto written = [](const ScalePropertyItem& item) { return !item.Name.isEmpty() && !item.Value.isEmpty(); };
        // Checked before the element is started, so that a property without a usable item leaves
        // no empty "property" element behind.
        if (std::none_of(p.Items.cbegin(), p.Items.cend(), written))
            continue;
        w.StartElement("property");
        Out(w).Int("layerid", p.LayerId).Int("objectid", p.ObjectId);
        for (const ScalePropertyItem& item : p.Items)
            if (written(item))
                Element(w, "propertyitem", [&](Out out) { out.Text("name", item.Name).Text("value", item.Value); });
        w.EndElement();
    }
    w.EndElement();

    // Both slots are written, even one without points. The idx attribute, not the position in the
    // file, tells the reader which slot an element belongs to.
    for (int idx = 0; idx < 2; ++idx)
    {
        const ScaleData& d = s.ScaleData[idx];
        w.StartElement("scaledata");
        Out(w).Int("idx", idx).Int("calculation", d.CalculationIdx).Int("subdivisions", d.NumSubdivisions);
        // A point needs both coordinates, so the shorter list sets the count: 5 flow values and 4
        // scale values give 4 points.
        const qsizetype points = qMin(d.FlowValues.size(), d.SktValues.size());
        for (qsizetype i = 0; i < points; ++i)
            Element(w, "point", [&](Out out) { out.Number("q", d.FlowValues[i]).Number("skt", d.SktValues[i]); });
        w.EndElement();
    }
    w.EndElement();
}

// ---- reading -------------------------------------------------------------------------------------

// Reads attributes of one element; the first fault is kept with the element's place in the file
// ("Calculation 2/Substance/Density"), which is put together only then.
class In
{
public:
    // The element is the index-th (from 1; 0: the only one) of its name below the parent's element.
    In(const TiXmlElement* element, QString& error, const In* parent = nullptr, const char* name = nullptr,
       int index = 0)
        : m_e(element), m_error(error), m_parent(parent), m_name(name), m_index(index)
    {
    }

    // Null when the attribute is missing, which the callers must tell apart from an empty text
    // where it matters.
    const char* Raw(const char* name) const { return m_e->Attribute(name); }
    QString Text(const char* name) const { return Platform::DecodeUtf8(Raw(name)); }
    // Ignores case and never faults: "true" and "TRUE" are true, while "1", any other text and a
    // missing attribute are false.
    bool IsTrue(const char* name) const
    {
        const char* v = Raw(name);
        return v && qstricmp(v, "TRUE") == 0;
    }
    // A number; missing or empty gives 0, anything else that is no number is a fault.
    double Number(const char* name) const
    {
        // A fault does not stop the reading. The caller still gets a value and must ask Failed()
        // before it relies on what was read.
        double value = 0.0;
        const char* v = Raw(name);
        if (v && *v && !ParseFileNumber(v, value))
            Fault(name, v, "is not a number");
        return value;
    }
    // An integer within the range; missing or empty gives 0.
    long long Int(const char* name, long long minimum = INT_MIN, long long maximum = INT_MAX) const
    {
        // Calculated in long long so that callers can set limits narrower than int, as for
        // PositionNo with 0 to 65535.
        long long value = 0;
        const char* v = Raw(name);
        if (v && *v && !ParseFileInt(v, minimum, maximum, value))
            Fault(name, v, "is not an integer in its range");
        return value;
    }
    // The default range of Int is that of int, so the cast cuts nothing off.
    int Int32(const char* name) const { return static_cast<int>(Int(name)); }
    // An integer when the attribute holds one; otherwise the fallback (no fault).
    int IntOr(const char* name, int fallback) const
    {
        long long value = 0;
        return ParseFileInt(Raw(name), INT_MIN, INT_MAX, value) ? static_cast<int>(value) : fallback;
    }
    // Any non-zero integer becomes 1, for example "7". Text that is no integer is still a fault,
    // because the value goes through Int.
    int Flag(const char* name) const { return Int32(name) != 0 ? 1 : 0; }

    const TiXmlElement* Child(const char* name) const { return m_e->FirstChildElement(name); }
    // A child that must exist.
    const TiXmlElement* Required(const char* name) const
    {
        // Null means that the caller has to stop, since there is no element to go on with. An
        // earlier fault keeps its text; the missing element is then reported by the null alone.
        const TiXmlElement* child = Child(name);
        if (!child && m_error.isEmpty())
            m_error = QStringLiteral("%1: element '%2' is missing").arg(Place(), QLatin1String(name));
        return child;
    }
    // Walks up the parents first and appends its own part last. With "Calculation" at index 2 as
    // parent and the name "Substance" it gives "Calculation 2/Substance". An object without a name
    // adds nothing.
    QString Place() const
    {
        QString place = m_parent ? m_parent->Place() : QString();
        if (!m_name)
            return place;
        if (!place.isEmpty())
            place += QLatin1Char('/');
        place += QLatin1String(m_name);
        if (m_index > 0)
            place += QLatin1Char(' ') + QString::number(m_index);
        return place;
    }
    // Asks the shared string, not this element: a fault found through any other In on the same
    // string counts too. So a check on the parent also covers the children read before it.
    bool Failed() const { return !m_error.isEmpty(); }

private:
    // Can be called from const readers because the string is held by reference. Later faults are
    // dropped, so the message names the first one in reading order.
    void Fault(const char* name, const char* value, const char* what) const
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1: attribute '%2' %3: '%4'")
                          .arg(Place(), QLatin1String(name), QLatin1String(what), QString::fromUtf8(value));
    }

    // Not owned: the TiXmlDocument must outlive this object.
    const TiXmlElement* m_e;
    QString& m_error;
    // Points at the caller's object, which must live as long as this one, because Place() follows
    // it when a fault occurs.
    const In* m_parent;
    const char* m_name;
    int m_index;
};

// Goes through the whole table even after a fault, so the caller checks Failed() afterwards. A
// missing number or integer sets its member to 0 rather than leaving the old value.
template <class Record, size_t N> void ReadFields(const In& in, Record& r, const Field<Record> (&fields)[N])
{
    for (const Field<Record>& f : fields)
        switch (f.form)
        {
        case Field<Record>::Number:
            r.*f.number = in.Number(f.name);
            break;
        case Field<Record>::Int:
            r.*f.integer = in.Int32(f.name);
            break;
        case Field<Record>::Text:
            r.*f.text = in.Text(f.name);
            break;
        case Field<Record>::Bool:
            r.*f.integer = in.IsTrue(f.name) ? 1 : 0;
            break;
        case Field<Record>::Flag:
            r.*f.integer = in.Flag(f.name);
            break;
        }
}

void ReadPhysical(const In& in, PhysicalValue& v)
{
    ReadFields(in, v, kPhysicalFields);
}

// A missing element ends the reading at once, while a faulty attribute is only noted and reported
// by the final check. All five physical values are required children.
bool ReadSubstance(const In& calc, const char* name, CalculationData& c, int j, QString& error)
{
    const TiXmlElement* e = calc.Required(name);
    if (!e)
        return false;
    const In in(e, error, &calc, name);
    SubstanceData& s = c.Substance[j];
    FlowData& f = c.Flow[j];
    s.Aggregate = in.Int32("Aggregate");
    s.Name = in.Text("Name");
    s.Formula = in.Text("Formula");
    s.Concentration = in.Number("Concentration");
    // Same order as in WriteSubstance and kPhysicalNames.
    PhysicalValue* values[] = {&s.Temperature, &s.Pressure, &s.Density, &s.Viscosity, &f.MaxFlow};
    for (int k = 0; k < 5; ++k)
    {
        const TiXmlElement* v = in.Required(kPhysicalNames[k]);
        if (!v)
            return false;
        const In value(v, error, &in, kPhysicalNames[k]);
        ReadPhysical(value, *values[k]);
        // Mirrors the extra attributes of WriteSubstance; they sit on the physical value's
        // element, hence the read through value and not through in.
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
    // These four results are kept per side and stand on the substance element, so they are read
    // here and not in ReadResults.
    c.Results.Ruppel[j] = in.Number("Ruppel");
    c.Results.AlphaM[j] = in.Number("AlphaM");
    c.Results.qMin[j] = in.Number("qMin");
    c.Results.qMax[j] = in.Number("qMax");
    return !in.Failed();
}

bool ReadResults(const In& calc, CalculationResults& r, QString& error)
{
    // Optional: a calculation without "Results" is accepted and keeps the results it was created
    // with.
    const TiXmlElement* e = calc.Child("Results");
    if (!e)
        return true;
    const In in(e, error, &calc, "Results");
    // Only the upper limit is narrowed: 100001 is a fault, while a negative count passes and is
    // treated as no rows below.
    const long long rows = in.Int("NumData", INT_MIN, kMaxResultRows);
    r.ScaleType = in.Int32("ScaleType");
    r.ErrorCode = in.Int32("ErrorCode");
    r.WarningCode = in.Int32("WarningCode");
    r.WasTemperatureCorrectionApplied = in.IsTrue("WasTemperatureCorrectionApplied") ? 1 : 0;
    r.PressureDrop = in.Number("PressureDrop");
    // Must come before InitResultRows, so that a refused count is not used to size the rows.
    if (in.Failed())
        return false;
    // Without a positive count any "ResultData" elements are ignored.
    if (rows <= 0)
        return true;
    InitResultRows(&r, static_cast<int>(rows));
    int i = 0;
    // The smaller number wins. NumData 5 with three elements leaves the last two rows as
    // InitResultRows made them; NumData 3 with five elements skips the last two elements and stays
    // inside the rows.
    for (const TiXmlElement* d = e->FirstChildElement("ResultData"); d && i < rows;
         d = d->NextSiblingElement("ResultData"), ++i)
    {
        const In row(d, error, &in, "ResultData", i + 1);
        ReadFields(row, r.ResultData[i], kResultFields);
        if (row.Failed())
            return false;
    }
    return true;
}

bool ReadCalculation(const In& in, CalculationData& c, QString& error)
{
    c.Name = in.Text("Name");
    // The type and the two unit ids fall back to 0 when they are missing or unreadable, whereas a
    // faulty IoConversionFactor refuses the file.
    c.Type = in.IntOr("Type", 0);
    // Only 0, 1 and 2 are kept: a 3 or a -1 becomes 0.
    if (c.Type < 0 || c.Type > 2)
        c.Type = 0;
    c.Version = in.Text("Version");
    c.CoreVersion = in.Text("CoreVersion");
    c.DbVersion = in.Text("DbVersion");
    c.SubstDbVersion = in.Text("SubstDbVersion");
    c.IoConversionFactor = in.Number("IoConversionFactor");
    c.IoMassFlowUnitId = in.IntOr("IoMassFlowUnitId", 0);
    c.IoVolumeFlowUnitId = in.IntOr("IoVolumeFlowUnitId", 0);
    // The chain stops at the first part that fails, so nothing more is read once the error text is
    // set.
    return !in.Failed() && ReadSubstance(in, "Substance", c, 0, error) &&
           ReadSubstance(in, "Reference", c, 1, error) && ReadResults(in, c.Results, error);
}

// Case-sensitive, unlike IsTrue, and false for a missing attribute.
bool IsExactly(const char* value, const char* word)
{
    return value && qstrcmp(value, word) == 0;
}

// Mostly lenient: a missing scale is accepted, and unusable layers and properties are skipped.
// Only faulty numbers in "scaledata" and its points refuse the file.
bool ReadScale(const In& device, ScaleSettings& s, QChar decimalSeparator, QString& error)
{
    const TiXmlElement* e = device.Child("scale");
    if (!e)
        return true;
    const In in(e, error, &device, "scale");
    s.ScaleDefinitionFile = in.Text("scaledefinitionfile");
    s.ScaleDefinitionId = in.IntOr("scaledefinitionid", -1);
    // Ids start at 1, so 0, negative numbers and unreadable text all end up as -1.
    if (s.ScaleDefinitionId < 1)
        s.ScaleDefinitionId = -1;
    // Only the exact text "0" switches it off; a missing attribute or "2" gives 1.
    s.AutoSelectSubdivisions = IsExactly(in.Raw("autoselectsubdivisions"), "0") ? 0 : 1;

    if (const TiXmlElement* layers = in.Child("scalelayers"))
        for (const TiXmlElement* l = layers->FirstChildElement("layer"); l; l = l->NextSiblingElement("layer"))
        {
            // Made without name or parent because the calls used on it record no fault, so its
            // place in the file is not needed.
            const In layer(l, error);
            const int id = layer.IntOr("id", 0);
            if (id > 0)
                s.Layers.append(ScaleLayer{id, IsExactly(layer.Raw("visible"), "1") ? 1 : 0,
                                           IsExactly(layer.Raw("printable"), "1") ? 1 : 0});
        }

    if (const TiXmlElement* variables = in.Child("scalevariables"))
        for (const TiXmlElement* v = variables->FirstChildElement("variable"); v;
             v = v->NextSiblingElement("variable"))
        {
            const In variable(v, error);
            const QString name = variable.Text("name");
            // For the two names below, both '.' and ',' are turned into the given separator, so
            // the notation in the file does not matter: with ',' as separator "1.5" becomes "1,5",
            // with '.' the text "1,5" becomes "1.5".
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
            const In property(p, error);
            ScaleProperty sp;
            // The fallback -1 marks a missing or unreadable id, and the check below then skips the
            // property. An id of 0 is valid here, unlike for layers.
            sp.LayerId = property.IntOr("layerid", -1);
            sp.ObjectId = property.IntOr("objectid", -1);
            if (sp.LayerId < 0 || sp.ObjectId < 0)
                continue;
            for (const TiXmlElement* i = p->FirstChildElement("propertyitem"); i;
                 i = i->NextSiblingElement("propertyitem"))
            {
                const In item(i, error);
                ScalePropertyItem x{item.Text("name"), item.Text("value")};
                if (!x.Name.isEmpty() && !x.Value.isEmpty())
                    sp.Items.append(x);
            }
            // A property whose items were all dropped is dropped too, matching what WriteScale
            // writes.
            if (!sp.Items.isEmpty())
                s.Properties.append(sp);
        }

    // Counts every "scaledata" element, skipped ones included, so that an error message points at
    // the right one in the file.
    int n = 0;
    for (const TiXmlElement* d = in.Child("scaledata"); d; d = d->NextSiblingElement("scaledata"), ++n)
    {
        const In data(d, error, &in, "scaledata", n + 1);
        const long long idx = data.Int("idx");
        const int calculation = data.Int32("calculation");
        const int subdivisions = data.Int32("subdivisions");
        // Comes before the check of idx: a faulty number refuses the file even in an element whose
        // idx would be skipped.
        if (data.Failed())
            return false;
        // Guards the access to the two slots: an idx of 2 is passed over without a fault. A
        // missing idx reads as 0 and means the first slot.
        if (idx != 0 && idx != 1)
            continue;
        ScaleData& target = s.ScaleData[idx];
        target.CalculationIdx = calculation;
        target.NumSubdivisions = subdivisions;
        int i = 0;
        for (const TiXmlElement* p = d->FirstChildElement("point"); p; p = p->NextSiblingElement("point"), ++i)
        {
            const In point(p, error, &data, "point", i + 1);
            const double q = point.Number("q");
            const double skt = point.Number("skt");
            // Checked before either value is appended, so the two lists grow together and an index
            // means the same point in both.
            if (point.Failed())
                return false;
            target.FlowValues.append(q);
            target.SktValues.append(skt);
        }
    }
    return !in.Failed();
}

// A revision date "yyyy-MM-dd HH:mm:ss"; invalid for any other text.
QDateTime ParseRevisionDate(const QString& text)
{
    // Splits at the first blank. Without one the whole text is taken as the date and the time
    // stays invalid, so a date alone gives an invalid result.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QDate date = QDate::fromString(text.left(space), QStringLiteral("yyyy-MM-dd"));
    const QTime time = space < 0 ? QTime() : QTime::fromString(text.mid(space + 1), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return RevisionDate(date, time);
}

// The remarks: the text of the element's leading text and character-data children.
QString ReadRemarks(const TiXmlElement* commission)
{
    // The raw bytes are joined first and decoded once at the end.
    QByteArray text;
    // Ends at the first child that is no text, such as a comment or an element; text after it is
    // not taken.
    for (const TiXmlNode* node = commission->FirstChild(); node && node->ToText(); node = node->NextSibling())
        text += node->Value();
    return Platform::DecodeUtf8(text);
}

// Finds each part by name, so the order of different kinds of elements in the file is free.
// "Comission", "DeviceData" and "Security" must exist, while "Calculation" and "Device" may be
// absent or repeated. On false, data may be partly filled, which is why Read passes a fresh
// document.
bool ReadDocument(const TiXmlDocument& doc, CTqsData& data, QString& error)
{
    const TiXmlElement* root = doc.FirstChildElement(kRoot);
    if (!root)
    {
        error = QStringLiteral("the root element '%1' is missing").arg(QLatin1String(kRoot));
        return false;
    }
    const In top(root, error);
    if (!IsExactly(top.Raw("Version"), kVersion))
    {
        error = QStringLiteral("the version '%1' is not '%2'").arg(top.Text("Version"), QLatin1String(kVersion));
        return false;
    }

    // The spelling with one m is part of the file format and must match the one in Write.
    const TiXmlElement* commission = top.Required("Comission");
    if (!commission)
        return false;
    {
        const In in(commission, error, nullptr, "Comission");
        CommissionData& c = data.m_Commission;
        c.PaNo = in.Text("PaNo");
        c.VkNo = in.Text("VkNo");
        // The limits equal the widths of the members, so the casts lose nothing: 65535 fits, 65536
        // is a fault.
        c.PositionNo = static_cast<uint16_t>(in.Int("PositionNo", 0, 65535));
        c.YearIdx = static_cast<uint8_t>(in.Int("YearIdx", 0, 255));
        c.RevisionIndex = static_cast<uint16_t>(in.Int("RevisionIndex", 0, 65535));
        c.Remarks = ReadRemarks(commission);
        if (in.Failed())
            return false;
    }

    int n = 0;
    for (const TiXmlElement* e = root->FirstChildElement("Calculation"); e;
         e = e->NextSiblingElement("Calculation"), ++n)
    {
        // The reference is fetched anew for each element, because adding an entry can move the
        // ones already in the list.
        CalculationData& c = data.m_Calculations[data.AddCalculation(nullptr)];
        // The temporary In lives until the call has returned, so the objects made inside may point
        // to it as their parent.
        if (!ReadCalculation(In(e, error, nullptr, "Calculation", n + 1), c, error))
            return false;
    }
    // Selects the first calculation; a file without any leaves the selection as the fresh document
    // has it.
    if (!data.m_Calculations.isEmpty())
        data.m_CurrentCalculation = 0;

    const TiXmlElement* deviceData = top.Required("DeviceData");
    if (!deviceData)
        return false;
    {
        const In in(deviceData, error, nullptr, "DeviceData");
        ReadFields(in, data.m_DeviceData, kDeviceDataFields);
        if (in.Failed())
            return false;
    }

    const QChar separator = GetDecimalSeparator();
    n = 0;
    for (const TiXmlElement* e = root->FirstChildElement("Device"); e; e = e->NextSiblingElement("Device"), ++n)
    {
        DeviceEntry& d = data.m_Devices[data.AddDevice(nullptr)];
        const In in(e, error, nullptr, "Device", n + 1);
        d.TagNo = in.Text("TagNo");
        d.LifetimeSerialNo = in.Text("LifetimeSerialNo");
        if (!ReadScale(in, d.Scale, separator, error))
            return false;
        // The transmitter takes its values from the same "Device" element into which its WriteXml
        // put them.
        d.Transmitter.ReadXml(e);
    }

    const TiXmlElement* security = top.Required("Security");
    if (!security)
        return false;
    const In in(security, error, nullptr, "Security");
    SecurityData& s = data.m_Security;
    s.OverrideRuMin = in.Flag("OverrideRuMin");
    s.OverrideRuMax = in.Flag("OverrideRuMax");
    s.OverrideRuTableMin = in.Flag("OverrideRuTableMin");
    s.OverrideDeltaLimits = in.Flag("OverrideDeltaLimits");
    s.OverrideSmallScaleLength = in.Flag("OverrideSmallScaleLength");
    for (const TiXmlElement* r = security->FirstChildElement("Revision"); r; r = r->NextSiblingElement("Revision"))
    {
        const In revision(r, error);
        data.AddRevision(revision.Text("User"), ParseRevisionDate(revision.Text("Date")), revision.Text("Version"));
    }
    // Also reports a fault in the override flags above, which is not looked at before the
    // revisions are read.
    return !in.Failed();
}
} // namespace

// Leaves the element open on purpose: the caller may add attributes and must then call EndElement
// itself.
void WritePhysicalValue(CXmlTextWriter& w, const PhysicalValue& v, const char* name)
{
    w.StartElement(name);
    WriteFields(w, v, kPhysicalFields);
}

// Returns 0 only for a null argument. The error text is local and ends with the call, so 1 means
// that the element was gone through, not that each attribute was a valid number.
int ReadPhysicalValue(const TiXmlElement* element, PhysicalValue* value)
{
    if (!element || !value)
        return 0;
    QString error;
    ReadPhysical(In(element, error), *value);
    return 1;
}

// The document is not const because the transmitters are handed takeSnapshots and may change with
// it. WriteXmlFile passes false and takes the snapshots later.
QByteArray CTqsDataXml::Write(CTqsData& data, bool takeSnapshots)
{
    CXmlTextWriter w;
    w.StartElement(kRoot);
    w.Attribute("Version", kVersion);

    const CommissionData& c = data.m_Commission;
    w.StartElement("Comission");
    Out(w).Text("PaNo", c.PaNo)
        .Text("VkNo", c.VkNo)
        .Int("PositionNo", c.PositionNo)
        .Int("YearIdx", c.YearIdx)
        .Int("RevisionIndex", c.RevisionIndex);
    // Character data keeps the remarks' line breaks and blanks as typed.
    w.CharacterData(c.Remarks.toUtf8());
    w.EndElement();

    // The const view keeps the loop from detaching the list, which would copy it if it is shared.
    for (const CalculationData& calculation : std::as_const(data.m_Calculations))
        WriteCalculation(w, calculation);
    WriteDeviceData(w, data.m_DeviceData);

    for (DeviceEntry& d : data.m_Devices)
    {
        w.StartElement("Device");
        Out(w).Text("TagNo", d.TagNo).Text("LifetimeSerialNo", d.LifetimeSerialNo);
        WriteScale(w, d.Scale);
        d.Transmitter.WriteXml(w, takeSnapshots);
        w.EndElement();
    }

    const SecurityData& s = data.m_Security;
    w.StartElement("Security");
    Out(w).Int("OverrideRuMin", s.OverrideRuMin ? 1 : 0)
        .Int("OverrideRuMax", s.OverrideRuMax ? 1 : 0)
        .Int("OverrideRuTableMin", s.OverrideRuTableMin ? 1 : 0)
        .Int("OverrideDeltaLimits", s.OverrideDeltaLimits ? 1 : 0)
        .Int("OverrideSmallScaleLength", s.OverrideSmallScaleLength ? 1 : 0);
    for (const RevisionEntry& r : s.Revisions)
        Element(w, "Revision", [&](Out out) {
            // An invalid date is written as empty text, which ParseRevisionDate turns back into an
            // invalid date.
            out.Text("User", r.User)
                .Text("Date", r.Date.isValid() ? r.Date.toString(QLatin1String(kDateFormat)) : QString())
                .Text("Version", r.Version);
        });
    w.EndElement();
    w.EndElement();
    return w.Text();
}

// Malformed means that the text is no XML, Refused that it is XML but not an acceptable document.
// ReadXml shows its message for the first only, so the two must stay apart.
CTqsDataXml::ReadResult CTqsDataXml::Read(const QByteArray& bytes, CTqsData& target, QString& error)
{
    // Files of older installations are in the Windows Western code page.
    const QByteArray text = Platform::LegacyTextToUtf8(bytes);
    TiXmlDocument doc;
    // Without a tab size the parser keeps no line and column on the way; a faulty file is parsed
    // again for the place of its fault.
    doc.SetTabSize(0);
    QString why;
    if (!Platform::ParseXmlText(doc, text, &why))
    {
        error = QStringLiteral("the file ") + why;
        return ReadResult::Malformed;
    }
    CTqsData fresh;
    // Needed before ReadDocument: In takes any text in this string for a fault, so a leftover from
    // the caller would refuse a good file.
    error.clear();
    if (!ReadDocument(doc, fresh, error))
        return ReadResult::Refused;
    // The only place where the target changes; every earlier return leaves its content untouched.
    target.TakeContentFrom(fresh);
    return ReadResult::Read;
}

int CTqsData::WriteXml(QString path, bool recordRevision, bool takeSnapshots, QString* error)
{
    // The save's entry stays only with the file it went into: a file that was not written leaves
    // the revisions (and the transmitter values' snapshots) as they were, so that no later save
    // stores an entry of a save that stored nothing.
    const QList<RevisionEntry> revisions = m_Security.Revisions;
    // Has to happen before the writing, so that the file contains the entry of its own save.
    if (recordRevision)
        AddRevision(nullptr);
    const int written = WriteXmlFile(path, takeSnapshots, error);
    if (!written)
        m_Security.Revisions = revisions;
    return written;
}

int CTqsData::WriteCopy(QString path, bool recordRevision, bool takeSnapshots, QString* error)
{
    // Without a new entry there is nothing to take back afterwards.
    if (!recordRevision)
        return WriteXmlFile(path, takeSnapshots, error);
    // The entry of this moment goes into the copy only: the document's revisions are those of the
    // record it came from and of the saves it went through.
    const QList<RevisionEntry> revisions = m_Security.Revisions;
    AddRevision(nullptr);
    const int written = WriteXmlFile(path, takeSnapshots, error);
    // Restored whether or not the writing succeeded, unlike in WriteXml, which keeps the entry
    // after a success.
    m_Security.Revisions = revisions;
    return written;
}

// The whole text is built in memory before the file is touched. A failure is logged, described in
// error if the caller passed one, and returned as 0.
int CTqsData::WriteXmlFile(const QString& path, bool takeSnapshots, QString* error)
{
    // The snapshots are taken once the file holds the values.
    const QByteArray text = CTqsDataXml::Write(*this, false);
    QString reason;
    if (Platform::WriteFileAtomically(path, text, &reason))
    {
        if (takeSnapshots)
            for (DeviceEntry& device : m_Devices)
                device.Transmitter.TakeSnapshot();
        return 1;
    }
    DocumentLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "Document not saved to '%s': %s",
                           QFile::encodeName(path).constData(), reason.toLocal8Bit().constData());
    if (error)
        *error = QStringLiteral("'%1' cannot be written: %2").arg(path, reason);
    return 0;
}

int CTqsData::ReadXml(QString path, QString* error)
{
    QString reason;
    QByteArray content;
    // Preset so that a file that cannot be read at all takes the same path as malformed XML,
    // including the message.
    CTqsDataXml::ReadResult result = CTqsDataXml::ReadResult::Malformed;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, content, &reason))
        reason = QStringLiteral("the file ") + reason;
    else
        result = CTqsDataXml::Read(content, *this, reason);
    // A file that is missing or no XML at all is told to the operator here; the callers tell the
    // other refusals.
    if (result == CTqsDataXml::ReadResult::Malformed)
        ShowProgramMessage(ProgramText(kInvalidFileTextId), ProgramText(kErrorCaptionTextId), kPromptErrorStyle);
    // Both kinds of failure are logged and returned as 0; the document still holds what it held
    // before the call.
    if (result != CTqsDataXml::ReadResult::Read)
    {
        DocumentLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "Document '%s' not loaded: %s",
                               QFile::encodeName(path).constData(), reason.toUtf8().constData());
        if (error)
            *error = QStringLiteral("'%1': %2").arg(path, reason);
        return 0;
    }
    // Comes last because it works on the document that has just taken over the file's content.
    RegisterUserUnits();
    return 1;
}

int CTqsData::AutoSave(QString folder, QString name, bool recordRevision, QString* error)
{
    // An empty name is replaced before the check below. That check refuses "a/b", "a\b", "." and
    // "..", but accepts a name that merely contains dots, such as "1..2".
    if (name.isEmpty())
        name = QLatin1String(kAutoSaveName);
    // The name is made of order numbers from outside: it must not lead out of the folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
    {
        if (error)
            *error = QStringLiteral("'%1' is no file name").arg(name);
        DocumentLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "Document not saved: '%s' is no file name",
                               name.toUtf8().constData());
        return 0;
    }
    // Adds a separator only where one is missing: "out" and "a.xml" give "out/a.xml". An empty
    // folder stays empty, since a slash alone would point to the root directory.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    // Goes through WriteCopy without snapshots, so an automatic save changes neither the
    // document's revisions nor its snapshots.
    return WriteCopy(folder + name, recordRevision, false, error);
}
