/*
 * Keeps the drawing objects of one layer, hands out their ids and converts the layer to and from
 * XML. ReadXml empties the layer, lets ReadObject build an object for each child by its type, and
 * passes the result to AddObject, which settles the id. The layer owns its objects; FindObject
 * only lends a pointer. A caller that adds without sorting has to sort afterwards.
 */
#include "ScaleLayer.h"

#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleSymbol.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"

#include <tinyxml.h>

CScaleLayer::CScaleLayer() = default;

CScaleLayer::~CScaleLayer() = default;

CScaleObject* CScaleLayer::FindObject(uint16_t id) const
{
    for (const auto& object : m_objects)
        if (object->GetId() == id)
            return object.get();
    return nullptr;
}

uint16_t CScaleLayer::AddObject(std::unique_ptr<CScaleObject> object, BOOL sort)
{
    if (!object)
        return CScaleObject::kNoId;
    // An id that is missing or already used in this layer is replaced, so callers should go on
    // with the returned id, not the one they set.
    if (object->GetId() == CScaleObject::kNoId || FindObject(object->GetId()))
        object->SetId(m_nextObjectId++);
    // The id is read first because the pointer is empty after the move.
    const uint16_t id = object->GetId();
    m_objects.Add(std::move(object));
    if (sort)
        m_objects.Sort();
    return id;
}

BOOL CScaleLayer::RemoveObject(uint16_t id)
{
    for (int i = 0; i < m_objects.GetSize(); ++i)
        if (m_objects.GetAt(i)->GetId() == id)
        {
            m_objects.TakeAt(i);
            // Returning at once matters, since the removal shifts the later indices.
            return TRUE;
        }
    return FALSE;
}

void CScaleLayer::Clear()
{
    m_objects.RemoveAll();
    // Numbering starts again from 0 with the empty layer.
    m_nextObjectId = 0;
}

void CScaleLayer::AdvanceNextId(int count)
{
    // The sum wraps at 16 bits: 65535 advanced by 2 gives 1.
    m_nextObjectId = static_cast<uint16_t>(m_nextObjectId + count);
}

BOOL CScaleLayer::WriteXml(TiXmlElement& element) const
{
    element.SetAttribute("id", m_id);
    element.SetAttribute("name", m_name.toUtf8().constData());
    element.SetAttribute("sortorder", m_sortOrder);
    element.SetAttribute("visible", ScaleXml::FlagText(m_visible));
    element.SetAttribute("printable", ScaleXml::FlagText(m_printable));
    element.SetAttribute("isscaleborder", ScaleXml::FlagText(m_isScaleBorder));
    for (const auto& object : m_objects)
    {
        auto child = std::make_unique<TiXmlElement>("scaleobject");
        // An object that declines to be written is left out, and the unique_ptr frees its unused
        // element.
        if (object->WriteXml(*child))
            element.LinkEndChild(child.release());
    }
    return TRUE;
}

BOOL CScaleLayer::ReadXml(const TiXmlElement* element, const QString& folder, const QString& language, BOOL sort)
{
    if (!element)
        return FALSE;
    Clear();
    const QString id = ScaleXml::Text(element, "id");
    // A missing or unreadable id becomes 0, which CScale::ReadXml takes as a request for a new
    // one.
    m_id = id.isEmpty() ? 0 : static_cast<uint16_t>(ScaleXml::ParseInt(id.toUtf8(), 0));
    // Files written by this program carry the plain attribute only; a language form always wins.
    const QByteArray name = "name_" + language.toUtf8();
    // For language "de" the attribute "name_de" is preferred to "name".
    m_name = ScaleXml::Text(element, ScaleXml::Has(element, name.constData()) ? name.constData() : "name");
    if (m_name.isEmpty())
        m_name = QStringLiteral("?");
    m_sortOrder = ScaleXml::Int(element, "sortorder");
    m_visible = ScaleXml::Flag(element, "visible");
    m_printable = ScaleXml::Flag(element, "printable");
    m_isScaleBorder = ScaleXml::Flag(element, "isscaleborder");

    for (const TiXmlElement* child = element->FirstChildElement("scaleobject"); child;
         child = child->NextSiblingElement("scaleobject"))
        if (std::unique_ptr<CScaleObject> object = ReadObject(child, folder, language, sort, true))
            AddObject(std::move(object), sort);
    return TRUE;
}

// Returns null for an unknown type or a failed read, and the caller skips that child. With symbols
// false, SYMBOL counts as unknown.
std::unique_ptr<CScaleObject> CScaleLayer::ReadObject(const TiXmlElement* element, const QString& folder,
                                                      const QString& language, BOOL sort, bool symbols)
{
    const char* attribute = element->Attribute("type");
    // A string_view must not be built from null, so a missing type becomes an empty one.
    const std::string_view type(attribute ? attribute : "");
    std::unique_ptr<CScaleObject> object;
    BOOL read = FALSE;
    if (type == "LINE")
    {
        object = std::make_unique<CScaleLine>(0, 0, 0, 0, 0, 1);
        read = object->ReadXml(element);
    }
    else if (type == "CIRCLE")
    {
        object = std::make_unique<CScaleCircle>(0, 0, 0, 0.0, 360.0, 0, 1);
        read = object->ReadXml(element);
    }
    else if (type == "TEXT")
    {
        auto text = std::make_unique<CScaleText>(0, 0, 0, 0, 0, QString(), QString(), QString(), QString(), 0);
        // The language is not part of the base ReadXml, so the text is read through its own type
        // before it moves into object.
        read = text->ReadXml(element, language);
        object = std::move(text);
    }
    else if (type == "SYMBOL" && symbols)
    {
        auto symbol = std::make_unique<CScaleSymbol>(QString(), 0, 0, 0.0, 1.0);
        read = symbol->ReadXml(element, folder, sort);
        object = std::move(symbol);
    }
    return read ? std::move(object) : nullptr;
}
