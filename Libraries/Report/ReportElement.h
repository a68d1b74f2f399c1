// Base of every part of a report definition (the page and its drawing elements): a type name that is
// also the element's XML tag, a sort order kept for writing back, and a display condition.
#pragma once

#include "WinTypes.h"

#include <QString>

#include <memory>

class QPainter;
class TiXmlElement;

class CReportElement
{
public:
    explicit CReportElement(const char* typeName = "base");
    virtual ~CReportElement();
    CReportElement(const CReportElement&) = delete;
    CReportElement& operator=(const CReportElement&) = delete;

    // Writes the attributes into the element (whose tag the caller chose).
    virtual BOOL Write(TiXmlElement* element) const;
    // Reads the attributes; fails when the element is null or its tag is not exactly the type name.
    virtual BOOL Read(const TiXmlElement* element);
    // Draws on a painter set up in tenths of a millimetre (see CReportDocument::PrintPage): print
    // at scale 1.0 with both designer aids off.
    virtual void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline);
    // Copies every setting into an element of the same type.
    virtual void CopyTo(CReportElement* target) const;
    // A new element of the same type with the same settings.
    virtual std::unique_ptr<CReportElement> Clone() const;

    const QString& GetTypeName() const { return m_typeName; }
    int GetSortOrder() const { return m_sortOrder; }
    void SetSortOrder(int sortOrder) { m_sortOrder = sortOrder; }
    const QString& GetDisplayCondition() const { return m_displayCondition; }
    void SetDisplayCondition(const QString& condition) { m_displayCondition = condition; }

protected:
    QString m_typeName;
    int m_sortOrder = -1;
    QString m_displayCondition;
};

// Clone() of an element whose type is known.
template <class T> std::unique_ptr<T> CloneElement(const T& element)
{
    return std::unique_ptr<T>(static_cast<T*>(element.Clone().release()));
}
