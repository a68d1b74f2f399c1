/*
 * Walks a scale's layers and hands each object to the drawing method for its kind, which the
 * concrete renderers supply. RenderScale moves the zero point for the duration of the walk, and
 * the transforms read it together with shift and zoom, so these must be set beforehand.
 * Separately, a table shared by all renderers maps font face names to files and is filled on
 * demand.
 */
#include "ScaleRenderer.h"

#include "Scale.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleSymbol.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"

#include <QMap>

namespace
{
struct FontFileMap
{
    CScaleRenderer::FontFileSource source;
    QMap<QString, QString> files;
};

FontFileMap& FontFiles()
{
    static FontFileMap map;
    return map;
}

// "Arial Bold (TrueType)" names the face "Arial Bold": the name is cut before its last '(' (one
// after the first character) and trimmed of blanks; a name without one is taken whole.
QString FaceOfValueName(const QString& valueName)
{
    // Taking the last bracket keeps earlier ones in the face name: "Foo (X) (TrueType)" gives "Foo
    // (X)".
    const qsizetype open = valueName.lastIndexOf(u'(');
    if (open <= 0)
        return valueName;
    qsizetype end = open;
    while (end > 0 && valueName[end - 1] == u' ')
        --end;
    qsizetype begin = 0;
    while (begin < end && valueName[begin] == u' ')
        ++begin;
    return valueName.mid(begin, end - begin);
}
} // namespace

CScaleRenderer::CScaleRenderer() = default;

CScaleRenderer::~CScaleRenderer() = default;

BOOL CScaleRenderer::RenderObject(const CScaleObject* object)
{
    if (!object)
        return FALSE;
    // The casts below are unchecked, so an object's type string must match its actual class.
    const QString type = object->GetType();
    if (type == QLatin1String("LINE"))
        return RenderLine(static_cast<const CScaleLine*>(object));
    if (type == QLatin1String("CIRCLE"))
        return RenderCircle(static_cast<const CScaleCircle*>(object));
    if (type == QLatin1String("TEXT"))
        return RenderText(static_cast<const CScaleText*>(object));
    if (type == QLatin1String("SYMBOL"))
        return RenderSymbol(static_cast<const CScaleSymbol*>(object));
    return FALSE;
}

BOOL CScaleRenderer::RenderSymbol(const CScaleSymbol* symbol)
{
    if (!symbol)
        return FALSE;
    // The results of the sub-objects are ignored, so one that cannot be drawn does not stop the
    // others. A symbol inside a symbol comes back here through RenderObject.
    for (const auto& object : symbol->GetSubObjects())
        RenderObject(object.get());
    return TRUE;
}

BOOL CScaleRenderer::RenderScale(const CScale* scale)
{
    if (!scale)
        return FALSE;
    SetScaleSize(scale->GetWidth(), scale->GetHeight());
    // Saved because the offsets are added to the members themselves; without the restore at the
    // end, a second run would add them again.
    const int zeroX = m_zeroPointX;
    const int zeroY = m_zeroPointY;
    const QPoint placement = PlacementShift(*scale);
    // A zero point of 100, an offset of 200 and a placement of 50 give 350.
    m_zeroPointX = ScaleXml::Add(ScaleXml::Add(m_zeroPointX, scale->GetOffsetX()), placement.x());
    m_zeroPointY = ScaleXml::Add(ScaleXml::Add(m_zeroPointY, scale->GetOffsetY()), placement.y());
    BeginScale(*scale);
    for (int i = 0; i < scale->GetLayerCount(); ++i)
    {
        const CScaleLayer* layer = scale->GetLayer(i);
        if (!layer || !ShowsLayer(*layer))
            continue;
        for (const auto& object : layer->GetObjects())
            RenderObject(object.get());
    }
    EndScale(*scale);
    m_zeroPointX = zeroX;
    m_zeroPointY = zeroY;
    return TRUE;
}

int CScaleRenderer::TransformX(int x) const
{
    // Summing in double avoids integer overflow. The shift is zoomed too: x 100, shift 50, zero
    // point 10 and zoom 0.5 give 80.
    return ScaleXml::Trunc((static_cast<double>(x) + m_shiftX + m_zeroPointX) * m_zoom);
}

int CScaleRenderer::TransformY(int y) const
{
    // Unlike in TransformX, the shift is added after the zoom, so it is in output units: y 100,
    // zero point 10, zoom 0.5 and shift 50 give 55 + 50 = 105.
    return ScaleXml::Add(ScaleXml::Trunc((static_cast<double>(y) + m_zeroPointY) * m_zoom), m_shiftY);
}

int CScaleRenderer::ScaleLength(int length) const
{
    return ScaleXml::Trunc(length * m_zoom);
}

void CScaleRenderer::SetScaleSize(int width, int height)
{
    m_scaleWidth = width;
    m_scaleHeight = height;
}

void CScaleRenderer::SetShift(int x, int y)
{
    m_shiftX = x;
    m_shiftY = y;
}

void CScaleRenderer::SetZeroPoint(int x, int y)
{
    m_zeroPointX = x;
    m_zeroPointY = y;
}

bool CScaleRenderer::ShowsLayer(const CScaleLayer& layer) const
{
    return layer.IsPrintable();
}

QPoint CScaleRenderer::PlacementShift(const CScale&) const
{
    return QPoint();
}

void CScaleRenderer::BeginScale(const CScale&) {}

void CScaleRenderer::EndScale(const CScale&) {}

BOOL CScaleRenderer::FindFontFile(const QString& faceName, QString& fileName)
{
    if (faceName.isEmpty())
        return FALSE;
    fileName.clear();
    FontFileMap& map = FontFiles();
    if (map.files.isEmpty())
    {
        // An empty table is read again on the next call.
        const QList<Platform::FontFileValue> values =
            map.source ? map.source() : Platform::InstalledFontFileValues();
        // Names that differ only in the bracketed part share one key, and the later entry replaces
        // the earlier.
        for (const Platform::FontFileValue& value : values)
            map.files.insert(FaceOfValueName(value.name), value.data);
    }
    const auto found = map.files.constFind(faceName);
    if (found == map.files.constEnd())
        return FALSE;
    fileName = found.value();
    return TRUE;
}

void CScaleRenderer::SetFontFileSource(FontFileSource source)
{
    FontFileMap& map = FontFiles();
    map.source = std::move(source);
    // Without this, lookups would go on answering from the old source's entries. An empty source
    // brings back the installed fonts.
    map.files.clear();
}
