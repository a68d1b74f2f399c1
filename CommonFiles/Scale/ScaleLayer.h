// A layer of a scale: a named, numbered list of objects, drawn on screen when visible and printed
// when printable. The layer numbers its objects: an object without id, or with an id another object
// of the layer already has, gets the layer's next id.
#pragma once

#include "ScaleObjectArray.h"
#include "WinTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

class TiXmlElement;

class CScaleLayer
{
public:
    CScaleLayer();
    virtual ~CScaleLayer();
    CScaleLayer(const CScaleLayer&) = delete;
    CScaleLayer& operator=(const CScaleLayer&) = delete;

    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int GetSortOrder() const { return m_sortOrder; }
    void SetSortOrder(int sortOrder) { m_sortOrder = sortOrder; }
    BOOL IsVisible() const { return m_visible; }
    void SetVisible(BOOL visible) { m_visible = visible; }
    BOOL IsPrintable() const { return m_printable; }
    void SetPrintable(BOOL printable) { m_printable = printable; }
    BOOL IsScaleBorder() const { return m_isScaleBorder; }
    void SetScaleBorder(BOOL border) { m_isScaleBorder = border; }
    uint16_t GetNextObjectId() const { return m_nextObjectId; }

    const CScaleObjectArray& GetObjects() const { return m_objects; }
    int GetObjectCount() const { return m_objects.GetSize(); }
    CScaleObject* GetObjectAt(int index) const { return m_objects.GetAt(index); }
    // The first object with that id; none when no object has it.
    CScaleObject* FindObject(uint16_t id) const;

    // Numbers and appends the object, then orders the list by sortorder when sort is set; the
    // object's id, or CScaleObject::kNoId for no object.
    uint16_t AddObject(std::unique_ptr<CScaleObject> object, BOOL sort);
    // Deletes the first object with that id; FALSE when none has it.
    BOOL RemoveObject(uint16_t id);
    // Deletes every object; the next object id returns to 0.
    void Clear();
    // Reserves count object ids.
    void AdvanceNextId(int count);
    void SortObjects() { m_objects.Sort(); }

    // "id", "name", "sortorder", "visible", "printable", "isscaleborder", then one "scaleobject"
    // per object in list order.
    BOOL WriteXml(TiXmlElement& element) const;
    // Empties the layer and reads the element: the id (0 when empty or missing), the name from
    // "name_<language>" (or "name" when that attribute is absent; "?" when empty), the flags and
    // the objects of the kinds LINE, CIRCLE, TEXT and SYMBOL (others are skipped, an object that
    // fails to read is left out). Symbol files are looked up in the folder.
    BOOL ReadXml(const TiXmlElement* element, const QString& folder, const QString& language, BOOL sort);

    // One "scaleobject" element as a new object of its kind (LINE, CIRCLE, TEXT, and SYMBOL when
    // symbols are taken); none for another kind or when the object's reader fails.
    static std::unique_ptr<CScaleObject> ReadObject(const TiXmlElement* element, const QString& folder,
                                                    const QString& language, BOOL sort, bool symbols);

private:
    uint16_t m_nextObjectId = 0;
    CScaleObjectArray m_objects;
    uint16_t m_id = 0;
    QString m_name;
    int m_sortOrder = 0;
    BOOL m_visible = TRUE;
    BOOL m_printable = TRUE;
    BOOL m_isScaleBorder = FALSE;
};
