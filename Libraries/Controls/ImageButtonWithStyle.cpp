/*
 * Paints a push button with an icon or bitmap in place of its text. The style bits decide which
 * image counts and where it goes. Painting tries the themed look first and falls back to the Qt
 * style's bevel, and both ways share DrawImage for the picture. A button without a matching image
 * is left to QPushButton.
 */
#include "ImageButtonWithStyle.h"

#include "DialogTemplate.h"
#include "UxTheme.h"
#include "WinStyles.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace
{
constexpr int BP_PUSHBUTTON = 1;
constexpr uint32_t kHorizontalAlignment = 0x0300;
constexpr uint32_t kVerticalAlignment = 0x0C00;
} // namespace

CImageButtonWithStyle::CImageButtonWithStyle(QWidget* parent) : QPushButton(parent)
{
    // In a dialog Qt makes push buttons auto-default, so the focused one would turn into the
    // default button. Here the style bits decide that.
    setAutoDefault(false);
}

uint32_t CImageButtonWithStyle::GetButtonStyle() const
{
    return Controls::ControlStyle(this);
}

void CImageButtonWithStyle::SetButtonStyle(uint32_t style)
{
    setProperty("winStyle", static_cast<qulonglong>(style));
    setDefault((style & WinStyle::BS_TYPEMASK) == WinStyle::BS_DEFPUSHBUTTON);
    update();
}

void CImageButtonWithStyle::SetBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    update();
}

// The style bit and its image must both be present: BS_BITMAP with only an icon set counts as no
// image.
bool CImageButtonWithStyle::HasImage() const
{
    const uint32_t style = GetButtonStyle();
    return ((style & BS_BITMAP) && !m_bitmap.isNull()) || ((style & BS_ICON) && !icon().isNull());
}

QSize CImageButtonWithStyle::ImageSize() const
{
    if (GetButtonStyle() & BS_BITMAP)
        return m_bitmap.size();
    // An icon at the largest size it has.
    QSize size;
    // The largest area wins: of 16x16, 48x48 and 32x32 it is 48x48. An icon that lists no sizes
    // leaves the size invalid, and iconSize() is used.
    for (const QSize& available : icon().availableSizes())
        if (available.width() * available.height() > size.width() * size.height())
            size = available;
    return size.isValid() ? size : iconSize();
}

// The order is the priority: a pressed button usually has the mouse over it too and must show as
// pressed, and a hot default button shows as hot.
int CImageButtonWithStyle::GetThemeState() const
{
    if (!isEnabled())
        return PBS_DISABLED;
    if (isDown())
        return PBS_PRESSED;
    if (underMouse())
        return PBS_HOT;
    if (isDefault())
        return PBS_DEFAULTED;
    return PBS_NORMAL;
}

// For content 100x20 at (0, 0), a 32x32 image with BS_RIGHT gets x = 68, height 20 and y = 0. The
// width is never reduced, so a wide image reaches past the right edge and DrawImage has to clip
// it. Left and right bits together equal BS_CENTER and fall to the last branch.
QRect CImageButtonWithStyle::PlaceImage(const QSize& image, const QRect& content, uint32_t style)
{
    int x;
    if (image.width() > content.width())
        x = content.left();
    else if ((style & kHorizontalAlignment) == BS_LEFT)
        x = content.left();
    else if ((style & kHorizontalAlignment) == BS_RIGHT)
        x = content.left() + content.width() - image.width();
    else
        x = content.left() + (content.width() - image.width()) / 2;
    const int height = qMin(image.height(), content.height());
    int y;
    if ((style & kVerticalAlignment) == BS_TOP)
        y = content.top();
    else if ((style & kVerticalAlignment) == BS_BOTTOM)
        y = content.top() + content.height() - height;
    else
        y = content.top() + (content.height() - height) / 2;
    return QRect(x, y, image.width(), height);
}

void CImageButtonWithStyle::paintEvent(QPaintEvent* event)
{
    if (!HasImage())
    {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (!DrawThemed(painter, GetUxTheme()))
        DrawClassic(painter);
}

// The handle is closed before the image is drawn, and no return lies between opening and closing
// it. A false result makes paintEvent draw the classic way over whatever is there.
bool CImageButtonWithStyle::DrawThemed(QPainter& painter, const CUxTheme& theme)
{
    if (!theme.IsAppThemed() || !theme.IsThemeActive())
        return false;
    RECT item{0, 0, width(), height()};
    theme.DrawThemeParentBackground(this, &painter, &item);
    HTHEME data = theme.OpenThemeData(this, u"BUTTON");
    if (!data)
        return false;
    const int state = GetThemeState();
    theme.DrawThemeBackground(data, &painter, BP_PUSHBUTTON, state, &item, nullptr);
    RECT content = item;
    theme.GetThemeBackgroundContentRect(data, &painter, BP_PUSHBUTTON, state, &item, &content);
    theme.CloseThemeData(data);

    // RECT excludes its right and bottom edges while QRect's corner points are included: 0 to 80
    // becomes 0 to 79, still 80 pixels wide.
    const QRect contentRect(QPoint(content.left, content.top), QPoint(content.right - 1, content.bottom - 1));
    DrawImage(painter, contentRect);
    if (hasFocus())
    {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = contentRect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    return true;
}

void CImageButtonWithStyle::DrawClassic(QPainter& painter)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style gets neither text nor icon, since DrawImage places the picture by the button's own
    // alignment bits.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    DrawImage(painter, style()->subElementRect(QStyle::SE_PushButtonContents, &option, this));
    if (hasFocus())
    {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CImageButtonWithStyle::DrawImage(QPainter& painter, const QRect& content)
{
    const QSize size = ImageSize();
    const QRect place = PlaceImage(size, content, GetButtonStyle());
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    QPixmap image;
    if (GetButtonStyle() & BS_BITMAP)
    {
        image = m_bitmap;
        if (mode == QIcon::Disabled)
        {
            // QIcon supplies a disabled picture itself; a plain bitmap has to be greyed by the
            // style.
            QStyleOption option;
            option.initFrom(this);
            image = style()->generatedIconPixmap(QIcon::Disabled, m_bitmap, &option);
        }
    }
    else
    {
        image = icon().pixmap(size, mode);
    }
    painter.save();
    // The pixmap is drawn unscaled, so the clip cuts what exceeds the content: of a 32 pixel high
    // image in 20 pixels the upper 20 rows show. The restore lifts the clip again for the focus
    // frame.
    painter.setClipRect(place.intersected(content));
    painter.drawPixmap(place.topLeft(), image);
    painter.restore();
}
