// A picture from a file in the definition's folder or from a resource of the program ("$name"),
// decoded once when the element is read (bitmap, JPEG, GIF, PNG, icon) and shared by its copies.
// Metafiles do not decode here: such an element draws nothing.
#pragma once

#include "ReportPlacedElement.h"

#include <QByteArray>
#include <QImage>

class CReportPicture : public CReportPlacedElement
{
public:
    CReportPicture();

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    void UpdateRegion(double scale) override;
    void Clamp(int left, int top, int right, int bottom) override;

    // Loads the picture named by the file name; FALSE (and no picture) when it is missing or does
    // not decode.
    BOOL Load();
    BOOL LoadFromMemory(const QByteArray& data);
    bool HasPicture() const { return !m_picture.isNull(); }
    // The picture's size in pixels, taken as definition units.
    void GetNaturalSize(int& width, int& height) const;
    // Where the picture is drawn for a box at (x, y): the box size (stretch) or the natural size
    // fitted into the box keeping its proportions (best fit), and x, y moved so that they name the
    // point of the picture given by the anchors.
    void GetDrawRect(int& x, int& y, int& width, int& height) const;

    QString m_fileName;
    int m_width = 0;
    int m_height = 0;
    // 0 stretch, 1 best fit.
    int m_mode = 1;
    // 0 left, 1 right, 2 centre.
    int m_alignX = 0;
    // 3 top, 2 centre, 4 bottom.
    int m_alignY = 3;

private:
    QImage m_picture;
};
