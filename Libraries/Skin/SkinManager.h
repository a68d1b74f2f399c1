// Skins for top-level windows: an XML definition with one bitmap that holds all image pieces of a
// frame (border corners and tiles, caption buttons in four states), drawn around a window instead
// of the system's frame. The manager is one process-wide object; the application object loads
// skins by name and attaches windows to them.
//
// The definition's root "skindefinition" carries the caption settings, its "borderelement" and
// "button" children the pieces with their places in the bitmap (x from the left, y from the top).
// The source rectangles keep the bitmap's own line order: for the usual bottom-up bitmap y counts
// from the bottom line (see SkinSourceRect), as the drawing code of bitmap files expects.
#pragma once

#include "DibSection.h"
#include "ModuleResources.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <memory>

class QMouseEvent;
class QWidget;

// A rectangle as left, top, right and bottom (right and bottom exclusive).
struct SkinRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const SkinRect&) const = default;
};

enum SkinBorderIndex
{
    SKIN_TOPLEFT, SKIN_TOPRIGHT, SKIN_BOTTOMLEFT, SKIN_BOTTOMRIGHT, SKIN_LEFT, SKIN_RIGHT, SKIN_TOP, SKIN_BOTTOM,
    SKIN_BORDER_COUNT
};
enum SkinButtonIndex
{
    SKIN_ICON, SKIN_CLOSE, SKIN_MIN, SKIN_MAX, SKIN_RESTORE, SKIN_PIN1, SKIN_PIN2, SKIN_ROLLUP, SKIN_BUTTON_COUNT
};
enum SkinButtonImage
{
    SKIN_NORMAL_ACTIVE, SKIN_NORMAL_INACTIVE, SKIN_HOVER, SKIN_PRESSED, SKIN_IMAGE_COUNT
};

// Hit codes of the frame: the system's codes and those of the pin and roll-up buttons.
enum SkinHitCode
{
    SKIN_HTNOWHERE = 0, SKIN_HTCLIENT = 1, SKIN_HTCAPTION = 2, SKIN_HTSYSMENU = 3, SKIN_HTRESTORE = 4, SKIN_HTMINBUTTON = 8,
    SKIN_HTMAXBUTTON = 9, SKIN_HTLEFT = 10, SKIN_HTRIGHT = 11, SKIN_HTTOP = 12, SKIN_HTTOPLEFT = 13,
    SKIN_HTTOPRIGHT = 14, SKIN_HTBOTTOM = 15, SKIN_HTBOTTOMLEFT = 16, SKIN_HTBOTTOMRIGHT = 17, SKIN_HTBORDER = 18,
    SKIN_HTCLOSE = 20, SKIN_HTPIN1 = 100, SKIN_HTPIN2 = 101, SKIN_HTROLLUP = 102
};

struct SkinBorderElement
{
    SkinRect active;
    SkinRect inactive;
    int width = 0;
    int height = 0;
    QRegion opaque; // the piece's pixels that are not magenta, in its own coordinates
};

struct SkinButton
{
    std::array<SkinRect, SKIN_IMAGE_COUNT> images{};
    int width = 0;
    int height = 0;
    int align = 0; // 0 left, 1 right
    int offsetX = 0;
    int offsetY = 0;
};

struct SkinDefinition
{
    CDibSection bitmap;
    QImage pixels;          // the bitmap, top line first
    bool bottomUp = true;   // the bitmap's lines are stored bottom line first
    COLORREF activeCaption = 0;
    COLORREF shadeCaption = 0;
    COLORREF inactiveCaption = 0;
    int captionOffsetX = 0;
    int captionOffsetY = 0;
    QFont captionFont;
    std::array<SkinBorderElement, SKIN_BORDER_COUNT> borders{};
    std::array<SkinButton, SKIN_BUTTON_COUNT> buttons{};
    QString bitmapFile;

    // The part of pixels that a source rectangle of this definition names.
    QRect ImageRect(const SkinRect& source) const;
};

// What a window's frame shows: taken from the window's flags and state when it is attached.
struct SkinWindowStyle
{
    bool border = true;
    bool caption = true;
    bool sysMenu = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool thickFrame = true;
    bool maximized = false;
};

// What attaching changes on a window, put back when it is detached.
struct SkinPreviousState
{
    Qt::WindowFlags flags;
    QMargins margins;
    QSize minimumSize;
    QSize maximumSize;
    QRegion mask;
    bool mouseTracking = false;
};

// The entry of one attached window.
struct SkinnedWindow
{
    static constexpr int kMaxNameLength = 63;
    SkinPreviousState previous;
    QString skinName; // at most kMaxNameLength characters
    SkinDefinition* skin = nullptr;
    bool active = true;
    bool pinButtons = false;
    bool pinned = false;
    bool rollupButton = false;
    bool rolledUp = false;
    bool dragging = false;
    QPoint dragOffset;
    int heightBeforeRollup = 0;
    int menuHeight = 0;
    std::array<int, SKIN_BUTTON_COUNT> buttonStates{}; // 0 normal, 1 hover, 2 pressed
    // Sizing by the frame's edges where the window system does not size the window itself: the
    // hit code of the edge, the window's geometry and the cursor's screen position at the press.
    int sizingCode = 0;
    QRect sizingStart;
    QPoint sizingOrigin;
    bool cursorSet = false;
    QList<QPointer<QWidget>> hiddenByRollup; // the content, hidden while rolled up
};

// A source rectangle from a position in the bitmap (y from the top) and a size: y counts from the
// bottom line in a bottom-up bitmap of the given height.
SkinRect SkinSourceRect(int x, int y, int width, int height, int bitmapHeight, bool bottomUp);
// The skin name as entries and the skin list keep it: cut to SkinnedWindow::kMaxNameLength.
QString SkinEntryName(const QString& name);

class CSkinManager : public QObject
{
public:
    static CSkinManager* GetInstance();
    static void DestroyInstance();

    // Lines are traced through the logger while one is set (not owned).
    void SetLogger(CTraceLogger* logger) { m_log = logger; }

    // A skin from numbered resources of a module: the definition as data resource, the bitmap as
    // bitmap or data resource. FALSE (and no skin of that name left) when a part is missing or bad.
    BOOL LoadSkinResource(const QString& name, int definitionId, int bitmapId, const Platform::CModuleResources& module);
    // A skin from a definition file; its "bmpfile" is looked for in the definition's folder.
    BOOL LoadSkinFile(const QString& name, const QString& path);
    // A skin from the definition's text and the bitmap file's bytes.
    BOOL LoadSkinData(const QString& name, const QByteArray& definition, const QByteArray& bitmap);
    void RemoveSkin(const QString& name);
    void RemoveAllSkins();
    const SkinDefinition* FindSkin(const QString& name) const;

    // Attaches a top-level window to a loaded skin; FALSE without window or skin, or for a widget
    // inside another window. The window loses the system's frame: its content moves inside the
    // skin's borders (its client area keeps its size), the manager paints the frame, gives the
    // window its shape and moves, sizes, pins and rolls it up by the frame's hit codes. A window
    // that is destroyed while attached is detached.
    BOOL AddWindow(QWidget* window, const QString& skinName, bool pinButtons, bool rollupButton);
    BOOL RemoveWindow(QWidget* window);
    SkinnedWindow* FindWindow(QWidget* window);
    int WindowCount() const { return static_cast<int>(m_windows.size()); }
    // Qt has no window procedure to call on: the call answers 0, as for a window not attached.
    LRESULT CallPreviousWndProc(QWidget* window, unsigned message, WPARAM wParam, LPARAM lParam);

    // The frame of an attached window as it is now: its style, and the hit code at a point in
    // window coordinates (SKIN_HTCLIENT inside the content; SKIN_HTNOWHERE when not attached).
    SkinWindowStyle WindowStyle(QWidget* window);
    int WindowHitTest(QWidget* window, QPoint at);

    // Geometry of a frame, in window coordinates.
    static QRect GetButtonRect(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                               int windowWidth, int index);
    // The code of the first visible button at the point, or the given code changed for a
    // maximised (no sizing) or rolled-up (only horizontal sizing) window.
    // The window system's code at a point of a frame (what the frame itself is there): the
    // content, a sizing edge or corner (a window that can be sized), the caption or the border.
    static int FrameHitCode(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                            QSize window, QPoint at);
    static int HitTest(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                       QSize window, QPoint at, int frameCode);
    QSize GetMinTrackSize(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                          QSize window) const;
    static int RolledUpHeight(const SkinDefinition& skin);
    // The window's shape for a client area of cw by ch: the client rectangle and the opaque parts
    // of the border pieces placed as they are painted.
    QRegion WindowRegion(const SkinDefinition& skin, const SkinnedWindow& entry, int cw, int ch) const;
    // The whole frame of a window of that size composed off screen (the client area left black).
    static QImage ComposeFrame(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                               QSize window, const QString& caption, const QIcon& icon);

    // Buttons: a left press on a button's hit code presses it; the release at a point (window
    // coordinates) acts on the pressed button that contains it and answers its hit code (0 when
    // released elsewhere); every button is normal again afterwards.
    static void PressButton(SkinnedWindow& entry, int hitCode);
    static int ReleaseButtons(const SkinDefinition& skin, SkinnedWindow& entry, const SkinWindowStyle& style,
                              int windowWidth, QPoint at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSkinManager();
    ~CSkinManager() override;
    void DetachWindow(QWidget* window, SkinnedWindow& entry);
    void UpdateWindowRegion(QWidget* window, SkinnedWindow& entry);
    void ApplySizeLimits(QWidget* window, SkinnedWindow& entry);
    void SetRolledUp(QWidget* window, SkinnedWindow& entry);
    void SetPinned(QWidget* window, SkinnedWindow& entry);
    void PaintFrame(QWidget* window, SkinnedWindow& entry, const QRegion& area);
    void SetButtonStates(QWidget* window, SkinnedWindow& entry, const std::array<int, SKIN_BUTTON_COUNT>& states);
    bool OnMousePress(QWidget* window, SkinnedWindow& entry, QMouseEvent* event);
    bool OnMouseMove(QWidget* window, SkinnedWindow& entry, QMouseEvent* event);
    bool OnMouseRelease(QWidget* window, SkinnedWindow& entry, QMouseEvent* event);
    void RemoveSkinWindows(const QString& name);
    BOOL ParseSkinDefinition(SkinDefinition& skin, const QByteArray& text, const QString& source);
    BOOL ParseSkinElements(SkinDefinition& skin, const QByteArray& text);

    CTraceLogger* m_log = nullptr;
    QHash<QString, std::shared_ptr<SkinDefinition>> m_skins;
    QHash<QWidget*, SkinnedWindow> m_windows;
    static CSkinManager* s_instance;
};
