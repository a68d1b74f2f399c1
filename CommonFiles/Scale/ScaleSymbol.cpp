/*
 * Turns a symbol file into drawing objects that already lie in scale coordinates, and writes back
 * only the reference to that file. ReadXml runs the whole chain: it clears the old content and
 * takes the attributes, then LoadSymbolFile reads the child objects, has Place convert them and
 * keeps them through AddSubObject. The conversion happens once, at loading, with the angle, zoom
 * and position held at that moment, so these must be set before the file is loaded.
 */
#include "ScaleSymbol.h"

#include "ScaleCircle.h"
#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"

#include "TraceLog.h"
#include "CodePage.h"
#include "RegularFile.h"
#include "XmlText.h"


#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace
{
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 10000.0;

CTraceLogger& SymbolLogger()
{
    static CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CScaleSymbol", LOG_PARENT);
    return logger;
}

// The negated comparison also catches NaN: NaN, 0 and -2 all become 0.1, while 20000 becomes
// 10000.
double ClampZoom(double zoom)
{
    if (!(zoom > 0.0))
        return kMinZoom;
    return zoom > kMaxZoom ? kMaxZoom : zoom;
}
} // namespace

CScaleSymbol::CScaleSymbol(const QString& filename, int x, int y, double angle, double zoomfactor)
    : CScaleObject("SYMBOL"), m_fileName(filename), m_symbolX(x), m_symbolY(y), m_angle(angle),
      m_zoomFactor(zoomfactor)
{
}

CScaleSymbol::~CScaleSymbol() = default;

BOOL CScaleSymbol::WriteXml(TiXmlElement& element) const
{
    // The sub-objects are not written; they come from the named file again at the next ReadXml.
    element.SetAttribute("type", "SYMBOL");
    element.SetAttribute("filename", m_fileName.toUtf8().constData());
    element.SetAttribute("sortorder", GetSortOrder());
    element.SetAttribute("x", m_symbolX);
    element.SetAttribute("y", m_symbolY);
    element.SetAttribute("angle", ScaleXml::FormatReal(m_angle).constData());
    element.SetAttribute("zoomfactor", ScaleXml::FormatReal(m_zoomFactor).constData());
    return TRUE;
}

BOOL CScaleSymbol::ReadXml(const TiXmlElement* element, const QString& folder, BOOL sort)
{
    if (!element)
        return FALSE;
    // Needed before loading, since LoadSymbolFile appends to what is there.
    Clear();
    m_fileName = ScaleXml::Text(element, "filename");
    SetSortOrder(ScaleXml::Int(element, "sortorder"));
    m_symbolX = ScaleXml::Int(element, "x");
    m_symbolY = ScaleXml::Int(element, "y");
    m_angle = ScaleXml::Double(element, "angle");
    m_zoomFactor = ClampZoom(ScaleXml::Double(element, "zoomfactor"));
    // Place uses the angle, zoom and position read above. A failed load keeps these attributes, so
    // the reference can still be written.
    const BOOL loaded = LoadSymbolFile(m_fileName, folder, sort);
    if (sort)
        m_subObjects.Sort();
    UpdateHitRegion();
    return loaded;
}

// Halves go upward and the result stays in the int range: at zoom 0.5, 3 gives 2 and -3 gives -1.
int CScaleSymbol::Zoom(double value) const
{
    return ScaleXml::RoundHalfUp(value * m_zoomFactor);
}

// Works with the distance r, rounded to a whole number, and the direction b in degrees. With angle
// 90, zoom 2 and the symbol at (100, 100), the point (3, 4) has r = 5 and b = 53.13; the turn
// gives (-4, 3), the zoom (-8, 6), and the result is (92, 106).
QPoint CScaleSymbol::TransformPoint(int x, int y) const
{
    // Multiplied as double because x * x could overflow an int.
    const double r = std::floor(std::sqrt(double(x) * x + double(y) * y) + 0.5);
    if (r == 0.0)
        return QPoint(m_symbolX, m_symbolY);
    // The direction of (|x|, y): points left of the origin are mirrored onto the right.
    const double b = 90.0 - std::acos(std::clamp(y / r, -1.0, 1.0)) * 180.0 / kScalePi;
    const double t = (b + m_angle) * kScalePi / 180.0;
    return QPoint(ScaleXml::Add(Zoom(std::floor(std::cos(t) * r + 0.5)), m_symbolX),
                  ScaleXml::Add(Zoom(std::floor(std::sin(t) * r + 0.5)), m_symbolY));
}

// Overwrites the object's file coordinates, so it must run once per object; a second call would
// turn and zoom it again.
void CScaleSymbol::Place(CScaleObject& object) const
{
    const QPoint anchor = TransformPoint(object.GetStoredX(), object.GetStoredY());
    object.SetX(anchor.x());
    object.SetY(anchor.y());
    if (auto* line = dynamic_cast<CScaleLine*>(&object))
    {
        const QPoint end = TransformPoint(line->GetStoredX2(), line->GetStoredY2());
        line->SetX2(end.x());
        line->SetY2(end.y());
        line->SetPenWidth(Zoom(line->GetPenWidth()));
    }
    else if (auto* circle = dynamic_cast<CScaleCircle*>(&object))
    {
        circle->SetAlpha1(circle->GetAlpha1() + m_angle);
        circle->SetAlpha2(circle->GetAlpha2() + m_angle);
        circle->SetRadius(Zoom(circle->GetRadius()));
        circle->SetPenWidth(Zoom(circle->GetPenWidth()));
    }
    else if (auto* text = dynamic_cast<CScaleText*>(&object))
    {
        text->SetTextSize(Zoom(text->GetTextSize()));
        // Read before any setter runs, since the quarter turns swap the two.
        const int width = text->GetWidth();
        const int height = text->GetHeight();
        // A text box stays upright; for these three turns its corner is shifted so that it covers
        // the turned text. A 40 x 10 text at 90 degrees and zoom 2 becomes 20 wide and 80 high and
        // moves 20 to the left. The angle is rounded, so 89.6 counts as 90.
        switch (ScaleXml::RoundHalfUp(m_angle))
        {
        case 90:
            text->SetWidth(Zoom(height));
            text->SetHeight(Zoom(width));
            text->SetX(ScaleXml::Add(text->GetStoredX(), -static_cast<long long>(text->GetWidth())));
            break;
        case 180:
            text->SetWidth(Zoom(width));
            text->SetHeight(Zoom(height));
            text->SetX(ScaleXml::Add(text->GetStoredX(), -static_cast<long long>(text->GetWidth())));
            text->SetY(ScaleXml::Add(text->GetStoredY(), -static_cast<long long>(text->GetHeight())));
            break;
        case 270:
            text->SetWidth(Zoom(height));
            text->SetHeight(Zoom(width));
            text->SetY(ScaleXml::Add(text->GetStoredY(), -static_cast<long long>(text->GetHeight())));
            break;
        default:
            text->SetWidth(Zoom(width));
            text->SetHeight(Zoom(height));
            break;
        }
        text->SetOrientation(ScaleXml::Add(text->GetOrientation(), ScaleXml::Trunc(m_angle)));
    }
}

BOOL CScaleSymbol::LoadSymbolFile(const QString& filename, const QString& folder, BOOL sort)
{
    // The symbol file's path inside the scale's folder; empty when the name is absolute or leads out,
    // also through a link.
    const QString path = Platform::RealPathInsideFolder(filename, folder);
    if (path.isEmpty())
    {
        SymbolLogger().Warn("%s[%d] symbol file '%s' lies outside the scale folder '%s': symbol left out", TRACE_FILE,
                      __LINE__, qUtf8Printable(filename), qUtf8Printable(folder));
        return FALSE;
    }
    QByteArray text;
    QString why;
    int error = 0;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, text, &why, &error))
    {
        // A missing file is left out without a log line.
        if (error != ENOENT)
            SymbolLogger().Warn("%s[%d] symbol file '%s' %s: symbol left out", TRACE_FILE, __LINE__,
                                qUtf8Printable(path), qUtf8Printable(why));
        return FALSE;
    }
    TiXmlDocument doc;
    doc.SetTabSize(0); // no line and column bookkeeping
    if (!Platform::ParseXmlText(doc, Platform::LegacyTextToUtf8(text)))
        return FALSE;
    const TiXmlElement* root = doc.RootElement();
    // QByteArray makes this a comparison of contents, not of pointers.
    if (!root || QByteArray(root->Value()) != "scalesymbol")
        return FALSE;
    for (const TiXmlElement* child = root->FirstChildElement("scaleobject"); child;
         child = child->NextSiblingElement("scaleobject"))
    {
        // Texts of a symbol file carry no language: "text_" or else "text".
        std::unique_ptr<CScaleObject> object = CScaleLayer::ReadObject(child, folder, QString(), sort, false);
        // An element that yields no object is skipped and the rest still loads.
        if (!object)
            continue;
        Place(*object);
        // Has to follow Place, because setters such as CScaleText::SetWidth do not invalidate the
        // hit shape.
        object->UpdateHitRegion();
        AddSubObject(std::move(object));
    }
    return TRUE;
}

uint16_t CScaleSymbol::AddSubObject(std::unique_ptr<CScaleObject> object)
{
    if (!object)
        return kNoId;
    // An id the object brings along is kept unless a sub-object already has it; otherwise the
    // counter supplies one.
    bool taken = false;
    if (object->GetId() != kNoId)
        for (const auto& other : m_subObjects)
            taken = taken || other->GetId() == object->GetId();
    if (object->GetId() == kNoId || taken)
        object->SetId(m_nextSubId++);
    // Read before the move, which empties the pointer.
    const uint16_t id = object->GetId();
    m_subObjects.Add(std::move(object));
    return id;
}

void CScaleSymbol::Clear()
{
    m_subObjects.RemoveAll();
    m_nextSubId = 0;
    UpdateHitRegion();
}

void CScaleSymbol::UpdateHitRegion()
{
    InvalidateHitShape();
}

QList<QPolygon> CScaleSymbol::BuildHitShape() const
{
    // The sub-objects are already placed, so their polygons are collected without a
    // transformation.
    QList<QPolygon> shape;
    for (const auto& object : m_subObjects)
        shape.append(object->GetHitShape());
    return shape;
}
