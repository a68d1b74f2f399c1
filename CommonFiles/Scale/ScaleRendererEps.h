// The scale as an Encapsulated PostScript file for engraving and layout software. RenderScale builds
// the whole document in memory; Output writes it in one go (CR LF line ends).
//
// Drawing commands are in hundredths of a millimetre times the zoom; the document scales them to
// points with 72/2540. The bounding box holds the output area (from the origin, maximum size less
// the zero point) and the scale where it is placed, in points rounded outwards. Texts are shown in
// their font re-encoded to ISO Latin-1; characters outside Latin-1 become "?".
#pragma once

#include "ScaleOutputRenderer.h"

#include <QByteArray>
#include <QSet>
#include <QString>

class CTqsData;

class CScaleRendererEps : public CScaleOutputRenderer
{
public:
    CScaleRendererEps();
    ~CScaleRendererEps() override;

    // Empties the file name and the document.
    BOOL Begin() override;
    BOOL End() override;
    BOOL RenderScale(const CScale* scale) override;
    BOOL RenderLine(const CScaleLine* line) override;
    BOOL RenderCircle(const CScaleCircle* circle) override;
    BOOL RenderText(const CScaleText* text) override;
    // Renders the scale and writes the document to the file name; FALSE without a scale, without a
    // file name or when the file cannot be written (an existing file then stays as it was).
    BOOL Output(CScale* scale, int flag) override;

    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    const QString& GetFileName() const { return m_fileName; }
    // The pattern with "[POS]" replaced by the order position ("%04d"), "[PA]" and "[VK]" by the
    // order numbers and "[NR]" by the current device counted from 1. Path separators inside the
    // inserted values become "_", so that order numbers never lead into another folder.
    static QString MakeFileName(const QString& pattern, const CTqsData& document);

    // The document of the last RenderScale (Latin-1, line feeds).
    const QByteArray& GetDocument() const { return m_document; }

    // Points per hundredth of a millimetre (72 / 2540), as the document writes it.
    static constexpr const char* kPointsPerUnit = "0.0283464567";
    // The PostScript name of a font: blanks and the characters that end a name left out; an empty
    // name gives Helvetica.
    static QByteArray PostScriptFontName(const QString& faceName);
    // A PostScript string literal's content: "(", ")" and "\" escaped, control characters in octal.
    static QByteArray PostScriptString(const QString& text);

protected:
    QPoint PlacementShift(const CScale& scale) const override;
    void BeginScale(const CScale& scale) override;
    void EndScale(const CScale& scale) override;

private:
    void AppendHeader(const CScale& scale);
    void AppendColorAndWidth(COLORREF color, int penWidth);

    QByteArray m_document;
    QString m_fileName;
    // Where the bounding box goes, and the widest stroke drawn (output units).
    qsizetype m_boundingBoxAt = 0;
    int m_widestStroke = 0;
    QPoint m_callerZeroPoint;
};
