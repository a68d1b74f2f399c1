// A text of a scale: its box has the lower-left corner (x, y) and the given width and height. A text
// bound to a variable shows that scale variable's text; the friendly name is the label under which
// the editor lists it.
#pragma once

#include "ScaleObject.h"

#include <QString>

class CScaleText : public CScaleObject
{
public:
    enum Align
    {
        kLeft = 0,
        kRight = 1,
        kTop = 2,
        kBottom = 3,
        kCenter = 4
    };

    CScaleText(int x, int y, int width, int height, int textsize, const QString& fontname, const QString& text,
               const QString& variable, const QString& friendlyname, COLORREF color);
    ~CScaleText() override;

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    const QString& GetVariable() const { return m_variable; }
    void SetVariable(const QString& variable) { m_variable = variable; }
    const QString& GetFriendlyName() const { return m_friendlyName; }
    void SetFriendlyName(const QString& name) { m_friendlyName = name; }
    int GetAlign() const { return m_align; }
    void SetAlign(int align) { m_align = align; }
    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int degrees) { m_orientation = degrees; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    int GetTextSize() const { return m_textSize; }
    void SetTextSize(int size) { m_textSize = size; }
    const QString& GetFontName() const { return m_fontName; }
    void SetFontName(const QString& name) { m_fontName = name; }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }

    // "LEFT", "RIGHT", "TOP", "BOTTOM", "CENTER"; the word of an alignment and back (exact
    // comparison, anything else is LEFT).
    static const char* AlignText(int align);
    static int ParseAlign(const QString& text);

    // Base attributes, then "text", "variable", "friendlyname" (the current text and friendly
    // name), "width", "height", "textsize", "fontname", "align", "orientation", "color".
    BOOL WriteXml(TiXmlElement& element) const override;
    // The text from "text_<language>", or "text" when that attribute is absent; the friendly name
    // from "friendlyname_<language>", or "friendlyname" when that attribute is absent; "?" when
    // the one taken is empty.
    BOOL ReadXml(const TiXmlElement* element, const QString& language);
    // The box from (x, y) to (x + width, y + height).
    void UpdateHitRegion() override;

protected:
    QList<QPolygon> BuildHitShape() const override;

private:
    using CScaleObject::ReadXml;

    QString m_text;
    QString m_variable;
    QString m_friendlyName;
    int m_align = kLeft;
    int m_orientation = 0;
    int m_width = 0;
    int m_height = 0;
    int m_textSize = 0;
    QString m_fontName;
    COLORREF m_color = 0;
};
