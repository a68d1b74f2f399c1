/*
 * Loads a picture from a program resource or from a file in the definition's folder, then fits,
 * aligns and draws it in a box. Read stores the attributes, calls Load to decode the image and
 * then builds the outline. GetDrawRect is the shared step: Draw and UpdateRegion both pass it
 * copies of the box, so the picture and its outline agree on the place. An element whose picture
 * fails to load stays on the page and draws nothing.
 */
#include "ReportPicture.h"

#include "ModuleResources.h"
#include "RegularFile.h"
#include "ReportDocument.h"
#include "ReportValues.h"

#include <QPainter>

namespace
{
// The position of a keyword in this list is the stored mode number, so the order must not change.
const QStringList& ModeKeywords()
{
    static const QStringList keywords = {QStringLiteral("STRETCH"), QStringLiteral("BEST_FIT")};
    return keywords;
}
// The position of a keyword is the value of m_alignX.
const QStringList& AlignXKeywords()
{
    static const QStringList keywords = {QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
                                         QStringLiteral("CENTER")};
    return keywords;
}
// Index i of the keyword gives the anchor value 3, 2, 4 (top, centre, bottom).
const QStringList& AlignYKeywords()
{
    static const QStringList keywords = {QStringLiteral("TOP"), QStringLiteral("CENTER"),
                                         QStringLiteral("BOTTOM")};
    return keywords;
}
const int kAlignYValues[] = {3, 2, 4};
} // namespace

CReportPicture::CReportPicture() : CReportPlacedElement("picture") {}

BOOL CReportPicture::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "height", m_height);
    SetReportAttribute(element, "filename", m_fileName);
    // Any mode other than 0 is written as BEST_FIT, as GetDrawRect treats it.
    SetReportAttribute(element, "mode", ModeKeywords()[m_mode == 0 ? 0 : 1]);
    // An alignment outside the list is written as LEFT.
    SetReportAttribute(element, "alignx", AlignXKeywords().value(m_alignX, AlignXKeywords()[0]));
    // Reverses kAlignYValues: 2 gives CENTER, 4 gives BOTTOM and anything else TOP.
    SetReportAttribute(element, "aligny", AlignYKeywords()[m_alignY == 2 ? 1 : (m_alignY == 4 ? 2 : 0)]);
    return TRUE;
}

BOOL CReportPicture::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_height = ParseReportNumber(ReportAttribute(element, "height"));
    m_fileName = ReportAttribute(element, "filename");
    m_mode = ParseReportKeyword(ReportAttribute(element, "mode"), ModeKeywords(), 1);
    m_alignX = ParseReportKeyword(ReportAttribute(element, "alignx"), AlignXKeywords(), 0);
    m_alignY = kAlignYValues[ParseReportKeyword(ReportAttribute(element, "aligny"), AlignYKeywords(), 0)];
    // Loading needs the file name and must precede UpdateRegion, whose best fit uses the decoded
    // size. The result is ignored, so a missing picture does not fail the element.
    Load();
    UpdateRegion(1.0);
    return TRUE;
}

BOOL CReportPicture::Load()
{
    // Cleared first, so a failed load can't leave an earlier picture behind.
    m_picture = QImage();
    if (m_fileName.startsWith(QLatin1Char('$')))
    {
        QString name = m_fileName;
        // All leading "$" signs are dropped: "$$logo" names the resource "logo".
        while (name.startsWith(QLatin1Char('$')))
            name.remove(0, 1);
        const CReportDocument* document = GetDocument();
        const QByteArray data =
            (document ? document->GetResourceModule() : CReportDocument::ProgramResources())
                .LoadNamedData(name);
        return !data.isEmpty() && LoadFromMemory(data);
    }
    // Definitions name files in their folder; a "\" of a definition written elsewhere is a "/". The
    // name follows the folder's text directly, and whatever it names must lie in the folder, also
    // where a link leads.
    const CReportDocument* document = GetDocument();
    QString path = (document ? document->GetDefinitionFolder() : QString()) + m_fileName;
    // One character replaces one, so the folder's length still marks the right place in the path
    // below.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype folderEnd = document ? document->GetDefinitionFolder().size() : 0;
    // The split is made at the last "/" within the folder's text. Folder "/data/reports/" with
    // "img/a.png" splits into "/data/reports/" and "img/a.png"; if the folder lacks the final "/",
    // its last part becomes the start of the file name.
    const qsizetype slash = path.left(folderEnd).lastIndexOf(QLatin1Char('/'));
    path = Platform::RealPathInsideFolder(path.mid(slash + 1), path.left(slash + 1));
    QByteArray data;
    if (m_fileName.isEmpty() || path.isEmpty() ||
        !Platform::ReadWholeRegularFile(path, Platform::MaxPictureFileBytes, data))
        return FALSE;
    return LoadFromMemory(data);
}

BOOL CReportPicture::LoadFromMemory(const QByteArray& data)
{
    // Decoded into a local image, so the member is only ever set to a complete picture or to none.
    QImage picture;
    if (data.isEmpty() || !picture.loadFromData(data) || picture.isNull())
    {
        m_picture = QImage();
        return FALSE;
    }
    m_picture = picture;
    return TRUE;
}

void CReportPicture::GetNaturalSize(int& width, int& height) const
{
    width = m_picture.width();
    height = m_picture.height();
}

void CReportPicture::GetDrawRect(int& x, int& y, int& width, int& height) const
{
    if (m_mode != 0)
    {
        int naturalWidth = 0;
        int naturalHeight = 0;
        GetNaturalSize(naturalWidth, naturalHeight);
        if (naturalWidth > 0 && naturalHeight > 0)
        {
            // Box 400 x 300 and picture 200 x 100 give factors 2 and 3; the smaller one keeps the
            // picture inside, at 400 x 200. The natural size is used when one factor is exactly 1
            // and the other is not below 1. Without a natural size the box size stays.
            const double fx = static_cast<double>(width) / naturalWidth;
            const double fy = static_cast<double>(height) / naturalHeight;
            if (fx < 1 || fy < 1 || (fx > 1 && fy > 1))
            {
                const double f = std::min(fx, fy);
                width = TruncToInt(f * naturalWidth);
                height = TruncToInt(f * naturalHeight);
            }
            else
            {
                width = naturalWidth;
                height = naturalHeight;
            }
        }
    }
    // Uses the fitted size, so it must follow the fitting: x = 500 with width 200 gives 300 for a
    // right anchor and 400 for a centred one.
    if (m_alignX == 1)
        x = AddSat(x, -width);
    else if (m_alignX == 2)
        x = AddSat(x, -(width / 2));
    if (m_alignY == 2)
        y = AddSat(y, -(height / 2));
    else if (m_alignY == 4)
        y = AddSat(y, -height);
}

void CReportPicture::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    if (!dc || !EvaluateCondition() || m_picture.isNull() || m_width <= 0 || m_height <= 0)
        return;
    int x = m_x;
    int y = m_y;
    int width = m_width;
    int height = m_height;
    GetDrawRect(x, y, width, height);
    const int left = ToDeviceX(x, scale);
    const int top = ToDeviceY(y, scale);
    const int drawnWidth = TruncToInt(scale * width + 0.5);
    // Negative because drawing units run upwards; the bottom markers use it as it is, and
    // drawImage negates it again.
    const int drawnHeight = -TruncToInt(scale * height + 0.5);
    // Upright: the painter's y runs downwards, so the picture's height is counted downwards too.
    dc->drawImage(QRect(ToPainter(left, top), QSize(drawnWidth, -drawnHeight)), m_picture);
    if (markers)
        DrawBoxMarkers(dc, left, top, AddSat(left, drawnWidth), AddSat(top, drawnHeight));
    if (outline)
        DrawOutline(dc, scale);
}

void CReportPicture::CopyTo(CReportElement* target) const
{
    auto* picture = static_cast<CReportPicture*>(target);
    picture->m_fileName = m_fileName;
    picture->m_width = m_width;
    picture->m_height = m_height;
    picture->m_mode = m_mode;
    picture->m_alignX = m_alignX;
    picture->m_alignY = m_alignY;
    picture->m_picture = m_picture; // shared, not copied
    // Last, because the base rebuilds the target's outline from the box, mode, anchors and picture
    // copied above.
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportPicture::Clone() const
{
    auto picture = std::make_unique<CReportPicture>();
    CopyTo(picture.get());
    return picture;
}

void CReportPicture::UpdateRegion(double scale)
{
    int x = m_x;
    int y = m_y;
    int width = m_width;
    int height = m_height;
    GetDrawRect(x, y, width, height);
    SetOutlineBox(x, y, width, height, scale);
}

void CReportPicture::Clamp(int left, int top, int right, int bottom)
{
    CReportPlacedElement::Clamp(left, top, right, bottom);
    // Works on the position already clamped by the base, so the order of the two calls matters.
    ClampSize(m_x, m_y, m_width, m_height, left, top, right, bottom);
}
