// A push button that shows an icon (style BS_ICON) or a bitmap (BS_BITMAP), placed by the button's
// alignment styles and greyed while the button is disabled. When the visual-styles library reports
// a themed application with an active theme (CUxTheme), the button draws the themed push-button
// background for its state with the image on top; otherwise, and for a button without image, the
// Qt style draws it the classic way.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <cstdint>

class CUxTheme;

class CImageButtonWithStyle : public QPushButton
{
    Q_OBJECT

public:
    // Button styles of the image and its alignment.
    static constexpr uint32_t BS_ICON = 0x0040;
    static constexpr uint32_t BS_BITMAP = 0x0080;
    static constexpr uint32_t BS_LEFT = 0x0100;
    static constexpr uint32_t BS_RIGHT = 0x0200;
    static constexpr uint32_t BS_CENTER = 0x0300;
    static constexpr uint32_t BS_TOP = 0x0400;
    static constexpr uint32_t BS_BOTTOM = 0x0800;
    static constexpr uint32_t BS_VCENTER = 0x0C00;

    // Push-button part and its theme states.
    enum ThemeState
    {
        PBS_NORMAL = 1,
        PBS_HOT = 2,
        PBS_PRESSED = 3,
        PBS_DISABLED = 4,
        PBS_DEFAULTED = 5
    };

    explicit CImageButtonWithStyle(QWidget* parent = nullptr);

    // The button's style bits (kept where the dialog template's factory keeps them).
    uint32_t GetButtonStyle() const;
    void SetButtonStyle(uint32_t style);
    // The image: with BS_ICON the button's icon (setIcon), with BS_BITMAP its bitmap.
    void SetBitmap(const QPixmap& bitmap);
    const QPixmap& GetBitmap() const { return m_bitmap; }

    // The theme state of the button as it is now.
    int GetThemeState() const;
    // Where an image of that size goes in the content rectangle: at the left edge when wider than
    // the rectangle, else by the horizontal alignment; its height counts at most as the
    // rectangle's, then by the vertical alignment; centred where no alignment is set.
    static QRect PlaceImage(const QSize& image, const QRect& content, uint32_t style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool HasImage() const;
    QSize ImageSize() const;
    // Themed drawing; false when the default drawing is to be used.
    bool DrawThemed(QPainter& painter, const CUxTheme& theme);
    void DrawClassic(QPainter& painter);
    void DrawImage(QPainter& painter, const QRect& content);

    QPixmap m_bitmap;
};
