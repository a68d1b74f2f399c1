// The dynamic mark sets: flow marks with their labels, intermediate marks and the rest-point mark of
// each data set, built into the layers "_DYNAMIC1_" and "_DYNAMIC2_", and the separation of labels
// that overlap.
#include "Scale.h"

#include "FittedFont.h"
#include "ProgramEnvironment.h"
#include "ScaleDivisionCalculator.h"
#include "ScaleLine.h"
#include "ScaleTexts.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Set 1 gives "_DYNAMIC1_". BuildSet and CheckOverlaps find the layer by this name, so both must
// use this function.
QString DynamicLayerName(int setNumber)
{
    return QStringLiteral("_DYNAMIC%1_").arg(setNumber);
}

// The set counts from 1 but the point from 0: the first point of set 1 is "Q1_0". After the
// sorting in BuildSet that is the largest flow.
QString FlowVariableName(int setNumber, int point)
{
    return QStringLiteral("Q%1_%2").arg(setNumber).arg(point);
}

QString FlowFriendlyName(int point)
{
    QString text = ScaleString(kTextFlowValue);
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    // Only the first "%d" is replaced, by the point counted from 1, so point 0 reads as 1. A text
    // without the placeholder is returned unchanged, and several points then share one name.
    if (at >= 0)
        text.replace(at, 2, QString::number(point + 1));
    return text;
}

QString RestFriendlyName(int setNumber)
{
    return QStringLiteral("%1 %2").arg(ScaleString(kTextRestPoint)).arg(setNumber);
}

QString RestSktFriendlyName(int setNumber)
{
    return QStringLiteral("%1-%2 %3").arg(ScaleString(kTextRestPoint), ScaleString(kTextSkt)).arg(setNumber);
}

// A scale position typed by the operator or taken from the order: a decimal point or comma.
double ParsePosition(QString text)
{
    // "12,5" becomes "12.5" before it is parsed.
    text.replace(u',', u'.');
    return ScaleXml::ParseDouble(text.toUtf8(), 0.0);
}

// Edges are held as long long, so that adding a width or height to an int position cannot
// overflow. With y pointing upwards, bottom is the smaller y value.
struct Box
{
    long long left;
    long long bottom;
    long long right;
    long long top;
};

Box LabelBox(const CScaleText& label)
{
    return {label.GetX(), label.GetY(), static_cast<long long>(label.GetX()) + label.GetWidth(),
            static_cast<long long>(label.GetY()) + label.GetHeight()};
}

// A mark line may run in either direction, so its ends are sorted to keep left <= right and bottom
// <= top, which Overlaps relies on. A horizontal line gives a box of height 0.
Box LineBox(const CScaleLine& line)
{
    return {std::min(line.GetX(), line.GetX2()), std::min(line.GetY(), line.GetY2()),
            std::max(line.GetX(), line.GetX2()), std::max(line.GetY(), line.GetY2())};
}

// Label a overlaps box b when one of its horizontal edges lies within b's height and one of its
// vertical edges within b's width (bounds included).
bool Overlaps(const Box& a, const Box& b)
{
    auto within = [](long long v, long long low, long long high) { return v >= low && v <= high; };
    return (within(a.top, b.bottom, b.top) || within(a.bottom, b.bottom, b.top)) &&
           (within(a.left, b.left, b.right) || within(a.right, b.left, b.right));
}

void MoveLabel(CScaleText& label, long long dx, long long dy)
{
    // The move starts from the stored position, because GetX already contains the move offset and
    // would add it twice. With 100 stored and an offset of 20, dx 10 stores 110 and GetX returns
    // 130. The hit shape is cached, so it has to be dropped after the move.
    label.SetX(ScaleXml::Add(label.GetStoredX(), dx));
    label.SetY(ScaleXml::Add(label.GetStoredY(), dy));
    label.UpdateHitRegion();
}
} // namespace

// Set 2 is built only when set 1 succeeds; a failure in set 1 leaves the layer of set 2 as it was
// before the call.
bool CScale::BuildDynamicLayers(bool autoSubdivisions, bool resolveOverlaps, const QMap<QString, QString>* defaults)
{
    for (int setNumber = 1; setNumber <= 2; ++setNumber)
        if (!BuildSet(setNumber, autoSubdivisions, resolveOverlaps, defaults))
            return false;
    return true;
}

// Finds the one width that all labels of the set share: the wider of the rest-point text and the
// first flow text, plus a tenth. Texts measuring 180 and 205 give 225.5 before the conversion to a
// whole number. BuildSet must have sorted the points by then, so that the first flow is the
// largest.
int CScale::LabelWidth(const DynamicDataSet& set, int setNumber, const QMap<QString, QString>* defaults) const
{
    const QPaintDevice* device = ScaleMeasuringDevice();
    QFont font;
    // Without a fitted font the device's own font measures.
    CreateFittedFont(device, &font, set.textSize, 0, set.fontName);
    const QString restName = QStringLiteral("RP%1").arg(setNumber);
    QString restText = GetVariableText(restName);
    // A rest text of "?" is not measured; the default for "RP1" takes its place, or the name "RP1"
    // itself when there is no default.
    if (restText == QLatin1String("?"))
        restText = defaults && defaults->contains(restName) ? defaults->value(restName) : restName;
    const double width = std::max(MeasureTextWidth(device, font, restText),
                                  MeasureTextWidth(device, font, GetVariableText(FlowVariableName(setNumber, 0))));
    return ScaleXml::Trunc(width * 1.1);
}

// Rebuilds one set from scratch: empties or creates its layer, sorts the points, measures the
// label width, then adds the rest point, the flow marks and the intermediate marks, refreshes the
// texts and finally separates labels. The number must be 1 or 2, since it indexes m_dataSet
// directly. An undefined base counts as success with an empty layer; flows that do not fall
// strictly return false, with a visible rest point already handled.
bool CScale::BuildSet(int setNumber, bool autoSubdivisions, bool resolveOverlaps,
                      const QMap<QString, QString>* defaults)
{
    DynamicDataSet& set = m_dataSet[setNumber - 1];
    const QString layerName = DynamicLayerName(setNumber);
    CScaleLayer* layer = FindLayer(layerName);
    if (layer)
        layer->Clear();
    else
        layer = AddLayer(layerName);

    // Largest flow first; free points (q -1) at the end. Equal flow values fail the check.
    CScalePointArray points;
    for (const ScalePoint& point : set.points)
        points.Add(point);
    points.Sort(false);
    bool rising = true;
    for (int p = 0; p < DynamicDataSet::kPointCount; ++p)
    {
        // The sorted order is written back into the data set, because the label width, the
        // division and the marks all read the points from there. The flows 100, 80, 80, -1 fail at
        // the third point; the free point is not compared.
        set.points[p] = points.GetAt(p);
        if (p > 0 && set.points[p].q >= 0.0 && !(set.points[p].q < set.points[p - 1].q))
            rising = false;
    }

    if (set.baseType == DynamicDataSet::kBaseUndefined)
    {
        m_log.Trace("%s[%d] BASELINE_UNDEFINED", TRACE_FILE, __LINE__);
        return true;
    }

    // This has to come before the first AddMark, which takes the label box from it, and before the
    // line lengths below that grow with it.
    set.labelWidth = LabelWidth(set, setNumber, defaults);

    if (set.restVisible)
    {
        const QString restName = QStringLiteral("RP%1").arg(setNumber);
        bool drawn = false;
        double position = 0.0;
        if (set.restType == DynamicDataSet::kRestFixed)
        {
            drawn = true;
            position = set.restSkt;
        }
        else if (set.restType == DynamicDataSet::kRestVariable)
        {
            const QString sktName = QStringLiteral("_RP%1_SKT_").arg(setNumber);
            CScaleVariable skt;
            // An unknown position variable is created from the defaults, or empty without one, and
            // stored so that it exists from now on. An empty or blank value means that no rest
            // point is drawn.
            if (!FindVariable(sktName, skt))
            {
                skt = CScaleVariable(sktName, defaults ? defaults->value(sktName) : QString(),
                                     RestSktFriendlyName(setNumber));
                StoreVariable(skt, sktName);
            }
            drawn = !skt.m_value.trimmed().isEmpty();
            position = ParsePosition(skt.m_value);
        }
        int length = set.restLineLength;
        // A line that can grow is made long enough for label width plus text size: length 400,
        // width 350 and size 100 give 450.
        if (set.restLineCanGrow)
            length = std::max(length, ScaleXml::Add(set.labelWidth, set.textSize));
        if (drawn)
            AddMark(*layer, set, setNumber, position, length, set.restLineWidth, set.restLineOffset, restName,
                    RestFriendlyName(setNumber), QStringLiteral("RP"), 20000);
        else
        {
            // The flow marks keep the ids they have with a drawn rest point.
            layer->AdvanceNextId(1);
            CScaleVariable rest;
            // The variable exists even without a drawn mark; a value that is already there and not
            // empty is kept.
            if (!FindVariable(restName, rest) || rest.m_value.isEmpty())
                StoreVariable(CScaleVariable(restName, QStringLiteral("RP"), RestFriendlyName(setNumber)), restName);
        }
    }

    if (!rising)
    {
        // A largest flow of 0 means that no flow above zero is entered, so the operator gets no
        // message and only the log records the failure.
        if (set.points[0].q != 0.0)
            ShowProgramMessage(ScaleString(kTextFlowNotRising), ScaleCaption(kTextWarning), kPromptWarningStyle);
        m_log.LogAt(LOG_WARN, __LINE__, TRACE_FILE, "flow values of scale data %d do not fall strictly: no marks",
                    setNumber);
        return false;
    }

    for (int p = 0; p < DynamicDataSet::kPointCount; ++p)
    {
        if (!(set.points[p].q >= 0.0))
            continue;
        int length = set.bigLine.length;
        if (set.canGrow)
            length = std::max(length, ScaleXml::Add(set.labelWidth, set.textSize));
        AddMark(*layer, set, setNumber, set.points[p].skt, length, set.bigLine.width, set.bigLine.offset,
                FlowVariableName(setNumber, p), FlowFriendlyName(p), QString(), p * 1000);
    }
    AddIntermediateMarks(autoSubdivisions, *layer, set, setNumber);

    // All layers are refreshed, not just this one, because a text in any layer may show a variable
    // that was stored above.
    for (const auto& each : m_layers)
        if (each)
            for (const auto& object : each->GetObjects())
                if (auto* text = dynamic_cast<CScaleText*>(object.get()); text && !text->GetVariable().isEmpty())
                    text->SetText(GetText(text->GetVariable()));
    // The overlap check counts sets from 0, the names and variables from 1.
    if (resolveOverlaps)
        ResolveOverlaps(setNumber - 1);
    return true;
}

// Adds the mark line and its label to the layer and makes sure that the label's variable exists.
// Without a line, for example when skt is out of range, nothing is added or stored and the result
// is false.
bool CScale::AddMark(CScaleLayer& layer, DynamicDataSet& set, int setNumber, double skt, int length, int width,
                     int offset, const QString& variable, const QString& friendlyName, const QString& text,
                     int sortorder)
{
    std::unique_ptr<CScaleLine> line = CreateMarkLine(skt, length, offset, setNumber);
    if (!line)
        return false;
    line->SetPenWidth(width);
    line->UpdateHitRegion();
    line->SetSortOrder(sortorder);
    // The reference is taken before the move, as the pointer is empty afterwards; the line itself
    // lives on in the layer and still serves as the label's anchor.
    CScaleLine& mark = *line;
    const uint16_t lineId = layer.AddObject(std::move(line), TRUE);

    // For text turned by 90 or 270 degrees the box changes sides: width 350 and size 100 become a
    // box 100 wide and 350 high.
    const bool upright = set.labelOrientation == 90 || set.labelOrientation == 270;
    const long long boxWidth = upright ? set.textSize : set.labelWidth;
    const long long boxHeight = upright ? set.labelWidth : set.textSize;

    // The label hangs on the outer end of its mark line, or of a line the label offset further out.
    std::unique_ptr<CScaleLine> anchorLine;
    // This second line only supplies coordinates; it is never added to the layer and so is not
    // drawn.
    if (set.labelLineOffset != 0)
        anchorLine = CreateMarkLine(skt, length, ScaleXml::Add(offset, set.labelLineOffset), setNumber);
    const CScaleLine& anchor = anchorLine ? *anchorLine : mark;
    const long long x1 = anchor.GetX();
    const long long y1 = anchor.GetY();
    const long long x2 = anchor.GetX2();
    const long long y2 = anchor.GetY2();

    const long long dx = set.labelOffsetX;
    long long left = 0;
    // (x1, y1) is the outer end and the label offset leads further away from the base. With x1 =
    // 900, x2 = 600, dx = 20 and a box width of 100, kLeft gives 820 and kRight gives 920. On a
    // vertical mark x1 equals x2 and the offset is added.
    if (set.textPosX == DynamicDataSet::kLeft)
        left = (x2 > x1 ? x1 - dx : x1 + dx) - boxWidth;
    else if (set.textPosX == DynamicDataSet::kRight)
        left = x2 > x1 ? x1 - dx : x1 + dx;
    else
        left = x1 - boxWidth / 2;
    const long long dy = set.labelOffsetY;
    long long bottom = 0;
    if (set.textPosY == DynamicDataSet::kTop)
        bottom = y2 > y1 ? y1 - dy : y1 + dy;
    else if (set.textPosY == DynamicDataSet::kBottom)
        bottom = (y2 > y1 ? y1 - dy : y1 + dy) - boxHeight;
    else
        bottom = y1 + boxHeight / 2 - boxHeight;

    auto label = std::make_unique<CScaleText>(ScaleXml::Add(left, 0), ScaleXml::Add(bottom, 0),
                                              ScaleXml::Add(boxWidth, 0), ScaleXml::Add(boxHeight, 0), set.textSize,
                                              set.fontName, text, variable, friendlyName, 0);
    label->SetAlign(set.labelAlign);
    label->SetOrientation(set.labelOrientation);
    label->SetId(static_cast<uint16_t>(lineId + 1000));
    // One less than the line, so the label comes directly before its line in the sorted list.
    label->SetSortOrder(ScaleXml::Add(sortorder, -1));
    layer.AddObject(std::move(label), TRUE);

    CScaleVariable existing;
    // An existing variable is left alone, so a rebuild does not overwrite its value.
    if (!FindVariable(variable, existing))
        StoreVariable(CScaleVariable(variable, text, friendlyName), variable);
    return true;
}

// Turns an SKT position into a mark line whose (x2, y2) lies at the offset from the base and whose
// (x1, y1) lies the length beyond it. Returns none for an unknown set, a position outside sktMin
// to sktMax, an unusable range, or a base that is neither a horizontal or vertical line nor a
// circle.
std::unique_ptr<CScaleLine> CScale::CreateMarkLine(double skt, int length, int offset, int setNumber) const
{
    if (setNumber != 1 && setNumber != 2)
        return nullptr;
    const DynamicDataSet& set = m_dataSet[setNumber - 1];
    // Written as a negated test so that a position that is not a number is refused as well.
    if (!(skt >= set.sktMin && skt <= set.sktMax))
        return nullptr;
    const double span = set.sktMax - set.sktMin;
    if (!(span > 0.0) || !std::isfinite(span))
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale data %d has no SKT range (%g to %g)", setNumber,
                    set.sktMin, set.sktMax);
        return nullptr;
    }
    // Along the base: (skt - sktMin) * (base length) / (SKT range), multiplied before dividing.
    auto along = [&](double length) { return (skt - set.sktMin) * length / span; };
    long long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (set.baseType == DynamicDataSet::kBaseLine)
    {
        if (set.yMin == set.yMax && set.xMin != set.xMax)
        {
            // With skt 25 in a range of 0 to 100 and x from 1000 to 9000, the mark stands at 25 *
            // 8000 / 100 + 1000 = 3000. For yMin 500, offset 20 and length 300, kTop gives y2 =
            // 520 and y1 = 820.
            x1 = x2 = ScaleXml::Trunc(along(double(set.xMax) - set.xMin) + set.xMin);
            const bool up = set.lineAlign == DynamicDataSet::kTop;
            y2 = up ? static_cast<long long>(set.yMin) + offset : static_cast<long long>(set.yMin) - offset;
            y1 = up ? y2 + length : y2 - length;
        }
        else if (set.xMin == set.xMax && set.yMin != set.yMax)
        {
            y1 = y2 = ScaleXml::Trunc(along(double(set.yMax) - set.yMin) + set.yMin);
            const bool right = set.lineAlign == DynamicDataSet::kRight;
            x2 = right ? static_cast<long long>(set.xMin) + offset : static_cast<long long>(set.xMin) - offset;
            x1 = right ? x2 + length : x2 - length;
        }
        else
        {
            m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "wrong linebase");
            return nullptr;
        }
    }
    else if (set.baseType == DynamicDataSet::kBaseCircle)
    {
        const bool inwards = set.lineAlign == DynamicDataSet::kIn;
        // Offset and length count away from the circle line, inwards or outwards. Radius 5000,
        // offset 100 and length 300 give 4900 and 4600 inwards, 5100 and 5400 outwards.
        const double r2 = inwards ? double(set.radius) - offset : double(set.radius) + offset;
        const double r1 = inwards ? r2 - length : r2 + length;
        // The angle may run either way: from 180 to 0 degrees, a quarter of the range gives -45 +
        // 180 = 135 degrees, which is then converted to radians.
        const double angle = (along(set.alphaMax - set.alphaMin) + set.alphaMin) * kScalePi / 180.0;
        x2 = ScaleXml::Trunc(set.centreX + std::cos(angle) * r2);
        y2 = ScaleXml::Trunc(set.centreY + std::sin(angle) * r2);
        x1 = ScaleXml::Trunc(set.centreX + std::cos(angle) * r1);
        y1 = ScaleXml::Trunc(set.centreY + std::sin(angle) * r1);
    }
    else
        return nullptr;
    using ScaleXml::Add;
    return std::make_unique<CScaleLine>(Add(x1, 0), Add(y1, 0), Add(x2, 0), Add(y2, 0), 0, 1);
}

// Passes on only flows above zero, so neither free points nor a zero flow influence the step. The
// real flow step is step / factor.
void CScale::GetDivision(const DynamicDataSet& set, int& step, double& factor)
{
    QList<double> flows;
    for (const ScalePoint& point : set.points)
        if (point.q > 0.0)
            flows.append(point.q);
    CScaleDivisionCalculator::GetSeriesStep(&flows, step, factor);
}

// Divides the intervals between neighbouring flow marks into unlabelled small and medium marks.
// False means that no step was found; one subdivision or fewer is a success without marks. With
// autoSubdivisions the number found is kept in the data set.
bool CScale::AddIntermediateMarks(bool autoSubdivisions, CScaleLayer& layer, DynamicDataSet& set, int setNumber)
{
    int step = 0;
    double factor = 1.0;
    GetDivision(set, step, factor);
    if (step == 0)
        return false;
    if (autoSubdivisions)
        set.subdivisions = CScaleDivisionCalculator::SubdivisionsForStep(step);
    const int subdivisions = set.subdivisions;
    if (subdivisions <= 1)
        return true;
    const double flowStep = step / factor;
    const ScalePoint* pt = set.points;
    // Free points stand at the end after sorting, so the first negative flow ends the loop.
    for (int p = 0; p < DynamicDataSet::kPointCount - 1 && pt[p].q >= 0.0 && pt[p + 1].q >= 0.0; ++p)
    {
        const double dq = pt[p].q - pt[p + 1].q;
        if (dq == 0.0)
            continue;
        const double slope = (pt[p].skt - pt[p + 1].skt) / dq;
        for (int k = 1; k < subdivisions; ++k)
        {
            // A flow step of 20 in 4 parts gives x = 5, 10 and 15. From flow 80 at 40 SKT to flow
            // 60 at 30 SKT the slope is 0.5, so the marks stand at 37.5, 35 and 32.5.
            const double x = k * flowStep / subdivisions;
            double position = 0.0;
            if (p == 0)
            {
                // Below the largest flow value the marks count upwards from the next flow mark.
                position = pt[1].skt + slope * x;
                // The top interval may be shorter than a full step. With flow 110 at 55 SKT above
                // flow 100 at 50 SKT and x in steps of 5, the first mark stands at 52.5; the
                // second reaches 55 and ends the interval. Marks closer than 0.5 SKT to the flow
                // mark are dropped too.
                if (position >= pt[0].skt || std::fabs(position - pt[0].skt) < 0.5)
                    break;
            }
            else
            {
                position = pt[p].skt - slope * x;
                if (position <= pt[p + 1].skt || std::fabs(position - pt[p + 1].skt) < 0.5)
                    break;
            }
            // The middle mark of 4 or 10 parts gets the medium line; other divisions have small
            // lines only.
            const bool medium = (subdivisions == 4 && k == 2) || (subdivisions == 10 && k == 5);
            const DynamicDataSet::MarkLine& kind = medium ? set.mediumLine : set.smallLine;
            std::unique_ptr<CScaleLine> line = CreateMarkLine(position, kind.length, kind.offset, setNumber);
            if (!line)
                continue;
            line->SetPenWidth(kind.width);
            line->UpdateHitRegion();
            line->SetSortOrder(p * 1000 + k * 10);
            layer.AddObject(std::move(line), TRUE);
        }
    }
    return true;
}

// With resolve false this only asks: it returns at the first overlap and moves nothing. With
// resolve true it moves labels in a single pass, and the result tells whether overlaps were found,
// not whether some remain.
bool CScale::CheckOverlaps(int setIndex, bool resolve)
{
    if (setIndex != 0 && setIndex != 1)
        return false;
    const CScaleLayer* layer = FindLayer(DynamicLayerName(setIndex + 1));
    if (!layer)
        return false;
    const DynamicDataSet& set = m_dataSet[setIndex];
    QList<CScaleText*> labels;
    QList<const CScaleLine*> lines;
    for (const auto& object : layer->GetObjects())
    {
        // Labels may be moved and lines only read. Lines that are not horizontal take no part in
        // the check.
        if (auto* text = dynamic_cast<CScaleText*>(object.get()))
            labels.append(text);
        else if (const auto* line = dynamic_cast<const CScaleLine*>(object.get()); line && line->GetY() == line->GetY2())
            lines.append(line);
    }
    if (labels.size() < 2)
        return false;

    bool found = false;
    // Each pair is visited once, since j starts behind i.
    for (qsizetype i = 0; i + 1 < labels.size(); ++i)
    {
        const Box box = LabelBox(*labels[i]);
        for (qsizetype j = i + 1; j < labels.size(); ++j)
            if (Overlaps(box, LabelBox(*labels[j])))
            {
                if (!resolve)
                    return true;
                found = true;
                SeparateLabels(set, *labels[i], *labels[j]);
            }
    }
    // Lines come after the label pairs, so this pass sees the positions the labels have by then.
    for (CScaleText* label : labels)
    {
        const Box box = LabelBox(*label);
        for (const CScaleLine* line : lines)
            if (Overlaps(box, LineBox(*line)))
            {
                if (!resolve)
                    return true;
                found = true;
                MoveLabelOffLine(set, *label, *line);
            }
    }
    return found;
}

// Moves two overlapping labels apart as the set's correction scheme says. At equal heights a
// counts as the upper label, and at equal x as the left one.
void CScale::SeparateLabels(const DynamicDataSet& set, CScaleText& a, CScaleText& b) const
{
    CScaleText& upper = b.GetY() > a.GetY() ? b : a;
    CScaleText& lower = &upper == &a ? b : a;
    switch (set.textCorrectionScheme)
    {
    case DynamicDataSet::kSpreadX:
    {
        CScaleText& left = b.GetX() < a.GetX() ? b : a;
        CScaleText& right = &left == &a ? b : a;
        // Each label moves by half of the overlap plus a tenth of both heights. With the left
        // label from 0 to 300, the right one starting at 250 and heights of 100, d is (50 + 20) /
        // 2 = 35, which leaves a gap of 20.
        const long long d = (std::llabs(static_cast<long long>(left.GetX()) + left.GetWidth() - right.GetX()) +
                             (static_cast<long long>(left.GetHeight()) + right.GetHeight()) / 10) /
                            2;
        MoveLabel(left, -d, 0);
        MoveLabel(right, d, 0);
        break;
    }
    case DynamicDataSet::kJumpDown:
        // A jump moves one label by its full height plus twice the label offset, however small the
        // overlap: height 100 and offset 10 give 120. The other label stays where it is.
        MoveLabel(lower, 0, -(static_cast<long long>(lower.GetHeight()) + 2LL * set.labelOffsetY));
        break;
    case DynamicDataSet::kJumpUp:
        MoveLabel(upper, 0, static_cast<long long>(upper.GetHeight()) + 2LL * set.labelOffsetY);
        break;
    default:
    {
        // The same sum in the vertical direction: the upper label at 80 and the lower from 0 to
        // 100, both 100 high, give (20 + 20) / 2 = 20 and end with a gap of 20.
        const long long d =
            (std::llabs(static_cast<long long>(upper.GetY()) - (static_cast<long long>(lower.GetY()) + lower.GetHeight())) +
             (static_cast<long long>(upper.GetHeight()) + lower.GetHeight()) / 10) /
            2;
        MoveLabel(upper, 0, d);
        MoveLabel(lower, 0, -d);
        break;
    }
    }
}

void CScale::MoveLabelOffLine(const DynamicDataSet& set, CScaleText& label, const CScaleLine& line) const
{
    // Only the two jump schemes move a label off a line; under the other schemes it stays.
    if (line.GetY() != line.GetY2())
        return;
    if (set.textCorrectionScheme == DynamicDataSet::kJumpDown)
        MoveLabel(label, 0, -static_cast<long long>(label.GetHeight()) + 2LL * set.labelOffsetY);
    else if (set.textCorrectionScheme == DynamicDataSet::kJumpUp)
        MoveLabel(label, 0, static_cast<long long>(label.GetHeight()) + 2LL * set.labelOffsetY);
}
