// A symbol of a scale: the lines, circles and texts of a symbol file (root element "scalesymbol"),
// turned by the symbol's angle, zoomed by its zoom factor and moved to its position when they are
// loaded. The symbol's own position is kept apart from the base position, which stays (0, 0).
#pragma once

#include "ScaleObject.h"
#include "ScaleObjectArray.h"

#include <QString>

#include <memory>

class CScaleSymbol : public CScaleObject
{
public:
    CScaleSymbol(const QString& filename, int x, int y, double angle, double zoomfactor);
    ~CScaleSymbol() override;

    const QString& GetFileName() const { return m_fileName; }
    int GetSymbolX() const { return m_symbolX; }
    int GetSymbolY() const { return m_symbolY; }
    double GetAngle() const { return m_angle; }
    double GetZoomFactor() const { return m_zoomFactor; }
    const CScaleObjectArray& GetSubObjects() const { return m_subObjects; }

    // "type" "SYMBOL", "filename", "sortorder", "x", "y", "angle", "zoomfactor" (no "accesslevel").
    BOOL WriteXml(TiXmlElement& element) const override;
    // Reads the attributes, loads the symbol file from the folder and, when sort is set, orders the
    // sub-objects by sortorder; the result is that of the file loading.
    BOOL ReadXml(const TiXmlElement* element, const QString& folder, BOOL sort);
    // Loads folder + filename ('\' counts as a folder separator). A name that is absolute or leads
    // out of the folder is refused with a log line, as is a file that does not parse or has no root
    // "scalesymbol".
    BOOL LoadSymbolFile(const QString& filename, const QString& folder, BOOL sort);
    // Numbers the object as a layer does (its own counter) and keeps it; the object's id, or kNoId
    // for no object.
    uint16_t AddSubObject(std::unique_ptr<CScaleObject> object);
    void Clear();
    // The hit shape is the union of the sub-objects' shapes.
    void UpdateHitRegion() override;

    // Where a sub-object's point lands: turned by the angle about the symbol's origin (points left
    // of the origin are mirrored onto the right first), zoomed, moved to the symbol's position.
    QPoint TransformPoint(int x, int y) const;
    int Zoom(double value) const;

protected:
    QList<QPolygon> BuildHitShape() const override;

private:
    using CScaleObject::ReadXml;
    void Place(CScaleObject& object) const;

    uint16_t m_nextSubId = 0;
    CScaleObjectArray m_subObjects;
    QString m_fileName;
    int m_symbolX = 0;
    int m_symbolY = 0;
    double m_angle = 0.0;
    double m_zoomFactor = 1.0;
};
