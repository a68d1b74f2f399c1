/*
 * Puts a bitmap-drawn frame, with caption and buttons, around top-level Qt widgets. A skin is
 * parsed from an XML definition and a bitmap file's bytes into m_skins; AddWindow then makes a
 * window frameless, widens its contents margins by the frame and watches it as an event filter.
 * From then on painting, hit testing, the window mask and the size limits are worked out from the
 * skin and the window's entry in m_windows. Entries hold plain pointers to skins, so a skin must
 * be loaded before windows use it, and they are detached before it goes.
 */
#include "SkinManager.h"

#include "HtmlColor.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include <tinyxml.h>

#include <algorithm>

// Expands to a use of m_log, so it works just where that member is in reach. The format is joined
// to a literal and must be one itself, and at least one argument has to follow it because the
// comma before __VA_ARGS__ stays.
#define SKIN_TRACE(format, ...)                                                                                   \
    do                                                                                                            \
    {                                                                                                             \
        if (m_log)                                                                                                \
            m_log->Trace("%s[%d] " format, TRACE_FILE, __LINE__, __VA_ARGS__);                                    \
    } while (0)

// Set by the first GetInstance and reset by DestroyInstance, so a later GetInstance starts with a
// new manager that has no skins or windows.
CSkinManager* CSkinManager::s_instance = nullptr;

namespace
{
// A name's position here becomes its index in skin.borders, so the order has to stay in step with
// SKIN_TOPLEFT, SKIN_TOPRIGHT and the rest.
const char* const kSkinBorderNames[SKIN_BORDER_COUNT] = {"TOPLEFT", "TOPRIGHT", "BOTTOMLEFT", "BOTTOMRIGHT",
                                                         "LEFT",    "RIGHT",    "TOP",        "BOTTOM"};
// A name's position becomes its index in skin.buttons, and kSkinButtonCodes uses the same order;
// reordering one table alone would give a button another one's hit code.
const char* const kSkinButtonNames[SKIN_BUTTON_COUNT] = {"ICON", "CLOSE", "MIN", "MAX",
                                                         "RESTORE", "PIN1", "PIN2", "ROLLUP"};
// Rows follow the image index (active, inactive, hover, pressed) and the two columns are the x and
// y attribute names that ParseSkinElements reads for it.
const char* const kSkinImageAttributes[SKIN_IMAGE_COUNT][2] = {
    {"activex", "activey"}, {"inactivex", "inactivey"}, {"hooverx", "hoovery"}, {"pressedx", "pressedy"}};
// Hit codes of the buttons, by index.
constexpr int kSkinButtonCodes[SKIN_BUTTON_COUNT] = {SKIN_HTSYSMENU, SKIN_HTCLOSE, SKIN_HTMINBUTTON,
                                                     SKIN_HTMAXBUTTON, SKIN_HTRESTORE, SKIN_HTPIN1,
                                                     SKIN_HTPIN2, SKIN_HTROLLUP};
// The colour that marks see-through pixels, with full alpha; pixels are compared after their alpha
// is forced to 0xFF too.
constexpr QRgb kSkinMagenta = 0xFFFF00FFu;

// The frame's widths around the content: the side pieces, the caption with the menu bar, the bottom.
QMargins SkinFrameMargins(const SkinDefinition& skin, const SkinnedWindow& entry)
{
    const auto& b = skin.borders;
    return QMargins(b[SKIN_LEFT].width, b[SKIN_TOP].height + entry.menuHeight, b[SKIN_RIGHT].width,
                    b[SKIN_BOTTOM].height);
}

QString SkinAttribute(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}

// A missing or non-numeric attribute gives 0, because toInt returns 0 when it fails; callers
// therefore can't tell "absent" from "0".
int SkinIntAttribute(const TiXmlElement* element, const char* name)
{
    return SkinAttribute(element, name).trimmed().toInt();
}

// Matches without regard to case and returns the position in the table, or -1 for an unknown name,
// which the parsers skip.
int SkinIndexOf(const QString& name, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A COLORREF keeps red in its low byte while a QRgb keeps blue there, so the channels are taken
// out one by one instead of passing the number on.
QColor SkinColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The opaque pixels of a piece: one-pixel-high runs of colours other than magenta.
QRegion SkinOpaqueRegion(const QImage& piece)
{
    QRegion region;
    for (int y = 0; y < piece.height(); ++y)
    {
        // Reading the row as QRgb needs four bytes per pixel; the pieces are copied from
        // skin.pixels, which ToImage delivers as a 32-bit image.
        const QRgb* line = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
        int x = 0;
        while (x < piece.width())
        {
            while (x < piece.width() && (line[x] | 0xFF000000u) == kSkinMagenta)
                ++x;
            // For a row of magenta, magenta, red, red, magenta the run starts at 2 and ends at 4,
            // which adds a rectangle 2 wide at x = 2.
            const int start = x;
            while (x < piece.width() && (line[x] | 0xFF000000u) != kSkinMagenta)
                ++x;
            // After trailing magenta both loops stop at the row's end with x equal to start, and
            // no empty rectangle is added.
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

// One edge's tiles: each call gets the place of a tile along the span (from its far end back to
// its start, as painted) and how much of the tile is used (the last one may be partial).
template <typename Place>
void SkinTileSpan(int span, int tile, Place place)
{
    // Without this a tile of size 0 would never shorten the span and the loop would not end; an
    // edge piece absent from the skin is simply not drawn.
    if (tile <= 0)
        return;
    while (span > 0)
    {
        // A span of 25 with tiles of 10 calls place(15, 10), place(5, 10) and place(0, 5). A zero
        // or negative span, as when the corners meet, makes no call.
        const int used = std::min(span, tile);
        place(span - used, used);
        span -= tile;
    }
}
} // namespace

// Turns a definition's position, counted from the picture's top, into the row order of the stored
// bitmap. In a bottom-up bitmap 100 high, a piece at y = 10 with height 20 gets top 70 and bottom
// 90.
SkinRect SkinSourceRect(int x, int y, int width, int height, int bitmapHeight, bool bottomUp)
{
    const int top = bottomUp ? bitmapHeight - (y + height) : y;
    return SkinRect{x, top, x + width, top + height};
}

// Skins are stored, found and removed under this shortened name, so two names that agree in their
// first kMaxNameLength characters mean the same skin.
QString SkinEntryName(const QString& name)
{
    return name.left(SkinnedWindow::kMaxNameLength);
}

// The inverse of SkinSourceRect: pixels has its top row first, so a bottom-up rectangle is flipped
// back. With a picture 100 high, top 70 and bottom 90 give y = 100 - 90 = 10 and height 20.
QRect SkinDefinition::ImageRect(const SkinRect& source) const
{
    const int h = source.bottom - source.top;
    const int top = bottomUp ? pixels.height() - source.bottom : source.top;
    return QRect(source.left, top, source.right - source.left, h);
}

CSkinManager::CSkinManager() = default;

CSkinManager::~CSkinManager()
{
    // Windows get their own flags, margins and limits back while the manager and its skins still
    // exist, since DetachWindow reads the skin and removes this object as event filter.
    RemoveAllSkins();
    m_windows.clear();
}

CSkinManager* CSkinManager::GetInstance()
{
    if (!s_instance)
        s_instance = new CSkinManager();
    return s_instance;
}

void CSkinManager::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

// The returned pointer is borrowed from m_skins and is good until that skin is removed or loaded
// again; an unknown name gives null.
const SkinDefinition* CSkinManager::FindSkin(const QString& name) const
{
    const auto it = m_skins.constFind(SkinEntryName(name));
    return it == m_skins.constEnd() ? nullptr : it->get();
}

BOOL CSkinManager::LoadSkinResource(const QString& name, int definitionId, int bitmapId,
                                    const Platform::CModuleResources& module)
{
    // The old skin goes before anything is read, so a failed load leaves no skin under this name
    // and its former windows unskinned. The windows are not attached again after a successful load
    // either; that takes a new AddWindow.
    RemoveSkin(name);
    const QByteArray definition = module.LoadData(definitionId);
    QByteArray bitmap = module.LoadBitmap(bitmapId);
    // The picture may also be stored as a plain data resource; that is tried when LoadBitmap
    // yields nothing.
    if (bitmap.isEmpty())
        bitmap = module.LoadData(bitmapId);
    if (definition.isEmpty() || bitmap.isEmpty())
        return FALSE;
    return LoadSkinData(name, definition, bitmap);
}

BOOL CSkinManager::LoadSkinFile(const QString& name, const QString& path)
{
    RemoveSkin(name);
    QByteArray definition;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, definition))
        return FALSE;
    // This first parse serves to learn the bitmap's file name. LoadSkinData parses the same text
    // again into a fresh definition, and this one is dropped.
    auto skin = std::make_shared<SkinDefinition>();
    if (!ParseSkinDefinition(*skin, definition, path) || skin->bitmapFile.isEmpty())
        return FALSE;
    QByteArray bitmap;
    // The picture's name is resolved against the directory of the definition file, not the current
    // directory.
    if (!Platform::ReadWholeRegularFile(QFileInfo(path).dir().filePath(skin->bitmapFile), Platform::MaxPictureFileBytes,
                                        bitmap))
        return FALSE;
    return LoadSkinData(name, definition, bitmap);
}

// The common end of both loaders. The order matters: root attributes, then the picture, then the
// pieces, whose rectangles need the picture's height and row order. The skin is inserted last, so
// a definition that fails half-way is never found by FindSkin.
BOOL CSkinManager::LoadSkinData(const QString& name, const QByteArray& definition, const QByteArray& bitmap)
{
    RemoveSkin(name);
    auto skin = std::make_shared<SkinDefinition>();
    if (!ParseSkinDefinition(*skin, definition, name))
        return FALSE;
    // The pixels are read at the file header's offset; a bitmap whose parts do not fit its bytes
    // is refused.
    if (!skin->bitmap.SetBitmapFromFileData(bitmap))
        return FALSE;
    skin->pixels = skin->bitmap.ToImage();
    // In a bitmap header a positive height means that the lowest row is stored first, a negative
    // one that the top row is.
    skin->bottomUp = skin->bitmap.GetBitmapInfo().header.height > 0;
    if (!ParseSkinElements(*skin, definition))
        return FALSE;
    m_skins.insert(SkinEntryName(name), skin);
    return TRUE;
}

// Reads the root element's attributes and nothing that depends on the picture, which is why
// LoadSkinFile can call it before the bitmap is known.
BOOL CSkinManager::ParseSkinDefinition(SkinDefinition& skin, const QByteArray& text, const QString& source)
{
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text, source, nullptr))
        return FALSE;
    const TiXmlElement* root = document.FirstChildElement("skindefinition");
    if (!root)
        return FALSE;
    skin.bitmapFile = SkinAttribute(root, "bmpfile");
    skin.activeCaption = ParseHtmlColor(SkinAttribute(root, "activecaption"));
    skin.shadeCaption = ParseHtmlColor(SkinAttribute(root, "shadecaption"));
    skin.inactiveCaption = ParseHtmlColor(SkinAttribute(root, "inactivecaption"));
    skin.captionOffsetX = SkinIntAttribute(root, "captionoffsetx");
    skin.captionOffsetY = SkinIntAttribute(root, "captionoffsety");
    QFont font(SkinAttribute(root, "captionfont"));
    font.setStyleHint(QFont::SansSerif);
    const int pixelSize = SkinIntAttribute(root, "captionfontsizepx");
    // Qt accepts pixel sizes above 0; a missing or zero attribute leaves the font at its default
    // size.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setWeight(SkinAttribute(root, "captionbold").compare("TRUE", Qt::CaseInsensitive) == 0 ? QFont::Bold
                                                                                                 : QFont::Normal);
    skin.captionFont = font;
    return TRUE;
}

// Needs skin.pixels and skin.bottomUp to be set already. Elements with unknown names are skipped,
// and when a name occurs twice the later element overwrites the earlier one.
BOOL CSkinManager::ParseSkinElements(SkinDefinition& skin, const QByteArray& text)
{
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text))
        return FALSE;
    const TiXmlElement* root = document.FirstChildElement("skindefinition");
    if (!root)
        return FALSE;
    const int bitmapHeight = skin.pixels.height();
    for (const TiXmlElement* e = root->FirstChildElement("borderelement"); e; e = e->NextSiblingElement("borderelement"))
    {
        const int index = SkinIndexOf(SkinAttribute(e, "name"), kSkinBorderNames, SKIN_BORDER_COUNT);
        if (index < 0)
            continue;
        SkinBorderElement& piece = skin.borders[index];
        piece.width = SkinIntAttribute(e, "width");
        piece.height = SkinIntAttribute(e, "height");
        piece.active = SkinSourceRect(SkinIntAttribute(e, "activex"), SkinIntAttribute(e, "activey"), piece.width,
                                      piece.height, bitmapHeight, skin.bottomUp);
        piece.inactive = SkinSourceRect(SkinIntAttribute(e, "inactivex"), SkinIntAttribute(e, "inactivey"),
                                        piece.width, piece.height, bitmapHeight, skin.bottomUp);
        // The window's shape comes from the active picture alone, so activating a window needs no
        // new mask. The region is relative to the piece's own corner. The size test matters
        // because QImage::copy takes a rectangle of zero width and height to mean the whole image.
        piece.opaque = piece.width > 0 && piece.height > 0
                           ? SkinOpaqueRegion(skin.pixels.copy(skin.ImageRect(piece.active)))
                           : QRegion();
    }
    for (const TiXmlElement* e = root->FirstChildElement("button"); e; e = e->NextSiblingElement("button"))
    {
        const int index = SkinIndexOf(SkinAttribute(e, "name"), kSkinButtonNames, SKIN_BUTTON_COUNT);
        if (index < 0)
            continue;
        SkinButton& button = skin.buttons[index];
        button.width = SkinIntAttribute(e, "width");
        button.height = SkinIntAttribute(e, "height");
        // 0 places the button from the left edge, 1 from the right; a missing or unknown value
        // means right.
        button.align = SkinAttribute(e, "align").compare("LEFT", Qt::CaseInsensitive) == 0 ? 0 : 1;
        button.offsetX = SkinIntAttribute(e, "offsetx");
        button.offsetY = SkinIntAttribute(e, "offsety");
        for (int i = 0; i < SKIN_IMAGE_COUNT; ++i)
        {
            const int x = SkinIntAttribute(e, kSkinImageAttributes[i][0]);
            const int y = SkinIntAttribute(e, kSkinImageAttributes[i][1]);
            // A negative x marks a picture the skin does not have. GetButtonRect hides most
            // buttons whose normal picture is empty, and ComposeFrame draws nothing for an empty
            // hover or pressed picture.
            button.images[i] = x < 0 ? SkinRect()
                                     : SkinSourceRect(x, y, button.width, button.height, bitmapHeight, skin.bottomUp);
        }
    }
    return TRUE;
}

// Detaches the windows that use the skin; an empty name stands for every window, which
// RemoveAllSkins relies on.
void CSkinManager::RemoveSkinWindows(const QString& name)
{
    const QString key = SkinEntryName(name);
    // The windows are collected first because RemoveWindow takes entries out of m_windows, which
    // must not happen while it is being iterated.
    QList<QWidget*> windows;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        if (key.isEmpty() || it->skinName == key)
            windows.append(it.key());
    for (QWidget* window : windows)
        RemoveWindow(window);
}

void CSkinManager::RemoveSkin(const QString& name)
{
    // The windows come first: their entries point at the skin, and DetachWindow still needs its
    // border sizes to work out the content's size.
    RemoveSkinWindows(name);
    m_skins.remove(SkinEntryName(name));
}

void CSkinManager::RemoveAllSkins()
{
    RemoveSkinWindows(QString());
    m_skins.clear();
}

// Returns FALSE for a null or child widget or an unknown skin. A window that was skinned before
// has lost that skin by then.
BOOL CSkinManager::AddWindow(QWidget* window, const QString& skinName, bool pinButtons, bool rollupButton)
{
    // Undoes an earlier skin first; otherwise the frameless flag and widened margins of the
    // skinned window would be saved below as its own state.
    RemoveWindow(window);
    if (!window || !window->isWindow())
        return FALSE;
    const auto it = m_skins.constFind(SkinEntryName(skinName));
    if (it == m_skins.constEnd())
        return FALSE;
    SkinnedWindow entry;
    entry.skinName = SkinEntryName(skinName);
    // A plain pointer into m_skins, kept valid by RemoveSkin detaching the windows before it drops
    // the skin.
    entry.skin = it->get();
    entry.pinButtons = pinButtons;
    entry.rollupButton = rollupButton;
    entry.active = true;
    // The menu bar stays inside the window's content, drawn by Qt.
    entry.menuHeight = 0;
    // Saved before anything is changed; DetachWindow puts these values back, and WindowStyle and
    // ApplySizeLimits work from them in the meantime.
    entry.previous.flags = window->windowFlags();
    entry.previous.margins = window->contentsMargins();
    entry.previous.minimumSize = window->minimumSize();
    entry.previous.maximumSize = window->maximumSize();
    entry.previous.mask = window->mask();
    entry.previous.mouseTracking = window->hasMouseTracking();
    const SkinDefinition& skin = *entry.skin;
    const QMargins frame = SkinFrameMargins(skin, entry);

    // The content keeps its size inside the skin's borders; a window that was never sized gets
    // its size from its layout, which counts the borders as margins, when it is shown.
    const bool visible = window->isVisible();
    const bool sized = window->testAttribute(Qt::WA_Resized);
    const QSize content = window->size();
    // Changing window flags hides a visible widget in Qt, hence the show() at the end for a window
    // that was on screen.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setContentsMargins(entry.previous.margins + frame);
    // Without tracking, moves arrive just while a button is held, and neither hover pictures nor
    // sizing cursors would appear.
    window->setMouseTracking(true);
    // Inserted before the event filter is installed, so that the events set off by the calls below
    // already find their entry.
    const auto stored = m_windows.insert(window, entry);
    window->installEventFilter(this);
    // By the time destroyed is emitted the widget part is gone, so the pointer serves purely as a
    // key here; RemoveWindow would call into the dead widget.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        m_windows.remove(static_cast<QWidget*>(gone));
    });
    // The limits must grow before the resize, or a window of fixed size would be held at its old
    // size and the frame would eat into its content.
    ApplySizeLimits(window, *stored);
    // With side pieces 4 wide, a caption 24 high and a bottom piece 4 high, content of 300 x 200
    // makes a window of 308 x 228.
    if (sized)
        window->resize(content.grownBy(frame));
    UpdateWindowRegion(window, *stored);
    if (visible)
        window->show();
    window->update();
    SKIN_TRACE("menuHeight=%d", entry.menuHeight);
    return TRUE;
}

BOOL CSkinManager::RemoveWindow(QWidget* window)
{
    if (!window || !m_windows.contains(window))
        return FALSE;
    // The entry is taken out first, so events raised while the window is being restored no longer
    // reach the skin code through eventFilter.
    SkinnedWindow entry = m_windows.take(window);
    // Drops the destroyed connection, which would otherwise pile up each time the window is
    // skinned again.
    QObject::disconnect(window, nullptr, this, nullptr);
    DetachWindow(window, entry);
    return TRUE;
}

// Undoes AddWindow, a roll-up and pinning. The entry is the caller's copy and is no longer in
// m_windows.
void CSkinManager::DetachWindow(QWidget* window, SkinnedWindow& entry)
{
    window->removeEventFilter(this);
    const QMargins frame = SkinFrameMargins(*entry.skin, entry);
    for (const QPointer<QWidget>& child : std::as_const(entry.hiddenByRollup))
        if (child)
            child->show();
    // A rolled-up window has just the height of its frame, so the height remembered by SetRolledUp
    // is used instead.
    const int height = entry.rolledUp && entry.heightBeforeRollup > 0 ? entry.heightBeforeRollup : window->height();
    const bool visible = window->isVisible();
    const bool sized = window->testAttribute(Qt::WA_Resized);
    // Brings back the window system's frame, also ends a pinned window's stay on top unless it had
    // that flag itself, and hides the window until the show() below.
    window->setWindowFlags(entry.previous.flags);
    window->setContentsMargins(entry.previous.margins);
    window->setMouseTracking(entry.previous.mouseTracking);
    window->setMinimumSize(entry.previous.minimumSize);
    window->setMaximumSize(entry.previous.maximumSize);
    // An empty saved mask means the window had none, which is restored by clearing rather than by
    // setting an empty region.
    if (entry.previous.mask.isEmpty())
        window->clearMask();
    else
        window->setMask(entry.previous.mask);
    if (entry.cursorSet)
        window->unsetCursor();
    // Takes off the margins that AddWindow added, so 308 x 228 becomes 300 x 200 again. It comes
    // after the size limits are restored, as the skinned minimum could be larger than this.
    if (sized)
        window->resize(QSize(window->width(), height).shrunkBy(frame));
    if (visible)
        window->show();
}

// The pointer leads into m_windows itself, so changes made through it last, but it must not be
// kept across an insertion or removal.
SkinnedWindow* CSkinManager::FindWindow(QWidget* window)
{
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : &*it;
}

LRESULT CSkinManager::CallPreviousWndProc(QWidget*, unsigned, WPARAM, LPARAM)
{
    return 0;
}

// Decides in one place whether a button is present and where. Painting, hit testing, releasing and
// the minimum width ask here, so they agree; a hidden button gives an invalid rectangle.
QRect CSkinManager::GetButtonRect(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                                  int windowWidth, int index)
{
    if (index < 0 || index >= SKIN_BUTTON_COUNT || !style.caption || !style.border)
        return QRect();
    const SkinButton& b = skin.buttons[index];
    bool shown = false;
    // The icon and the close button depend on the system menu alone and need no picture in the
    // skin; the others need a normal picture for the present active state.
    if ((index == SKIN_ICON || index == SKIN_CLOSE) && style.sysMenu)
        shown = true;
    else if (index == SKIN_CLOSE)
        shown = false;
    else if (!b.images[entry.active ? SKIN_NORMAL_ACTIVE : SKIN_NORMAL_INACTIVE].IsEmpty())
    {
        // Maximise and restore exclude each other through style.maximized, and the two pin buttons
        // through entry.pinned, so a skin can put both of a pair in the same place.
        switch (index)
        {
        case SKIN_MIN: shown = style.minimizeBox; break;
        case SKIN_MAX: shown = style.maximizeBox && !style.maximized; break;
        case SKIN_RESTORE: shown = (style.minimizeBox || style.maximizeBox) && style.maximized; break;
        case SKIN_PIN1: shown = entry.pinButtons && !entry.pinned; break;
        case SKIN_PIN2: shown = entry.pinButtons && entry.pinned; break;
        case SKIN_ROLLUP: shown = entry.rollupButton; break;
        default: shown = false; break;
        }
    }
    if (!shown)
        return QRect();
    // Right-aligned offsets run from the window's right edge to the button's right side: in a
    // window 300 wide, offset 6 and width 18 give x = 276.
    const int x = b.align == 0 ? b.offsetX : windowWidth - (b.offsetX + b.width);
    return QRect(x, b.offsetY, b.width, b.height);
}

// Refines the code found by FrameHitCode according to the window's state, then lets the buttons
// override it.
int CSkinManager::HitTest(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                          QSize window, QPoint at, int frameCode)
{
    int code = frameCode;
    // The range test relies on the eight sizing codes being consecutive, from SKIN_HTLEFT to
    // SKIN_HTBOTTOMRIGHT.
    const bool sizing = code >= SKIN_HTLEFT && code <= SKIN_HTBOTTOMRIGHT;
    if (style.maximized && sizing)
        code = SKIN_HTBORDER;
    else if (entry.rolledUp)
    {
        // A rolled-up window has a fixed height, so its corners size the width alone and its upper
        // and lower edges act as caption.
        switch (code)
        {
        case SKIN_HTTOP: case SKIN_HTBOTTOM: code = SKIN_HTCAPTION; break;
        case SKIN_HTTOPLEFT: case SKIN_HTBOTTOMLEFT: code = SKIN_HTLEFT; break;
        case SKIN_HTTOPRIGHT: case SKIN_HTBOTTOMRIGHT: code = SKIN_HTRIGHT; break;
        default: break;
        }
    }
    // Checked last so that a button reaching into a sizing edge is pressed instead of starting a
    // resize.
    if (style.caption)
        for (int i = 0; i < SKIN_BUTTON_COUNT; ++i)
        {
            const QRect place = GetButtonRect(skin, entry, style, window.width(), i);
            if (place.isValid() && place.contains(at))
                return kSkinButtonCodes[i];
        }
    return code;
}

QSize CSkinManager::GetMinTrackSize(const SkinDefinition& skin, const SkinnedWindow& entry,
                                    const SkinWindowStyle& style, QSize window) const
{
    // The extra 1 keeps at least one row of content between caption and bottom piece.
    const int height = skin.borders[SKIN_TOP].height + skin.borders[SKIN_BOTTOM].height + entry.menuHeight + 1;
    // maxLeft grows to the right end of the left-hand buttons and maxRight shrinks to the left end
    // of the right-hand ones; the space between them is what the window can give up.
    int maxLeft = std::max(skin.borders[SKIN_LEFT].width, skin.captionOffsetX);
    int maxRight = window.width() - skin.borders[SKIN_RIGHT].width;
    for (int i = 0; i < SKIN_BUTTON_COUNT; ++i)
    {
        const QRect place = GetButtonRect(skin, entry, style, window.width(), i);
        if (!place.isValid())
            continue;
        if (skin.buttons[i].align == 0)
            maxLeft = std::max(maxLeft, place.x() + place.width());
        else
            maxRight = std::min(maxRight, place.x());
    }
    SKIN_TRACE("maxLeft:%d maxRight:%d windowRect.Width():%d", maxLeft, maxRight, window.width());
    // For a window 300 wide with maxLeft 24 and maxRight 240 this is 84. Right-hand positions move
    // with the width, so the result is the same whatever the present width is.
    return QSize(window.width() + maxLeft - maxRight, height);
}

// The corner of the calculation for a window without content: menu height is left out, matching
// WindowRegion, which drops it when rolled up.
int CSkinManager::RolledUpHeight(const SkinDefinition& skin)
{
    return skin.borders[SKIN_TOP].height + skin.borders[SKIN_BOTTOM].height;
}

// Builds the mask in window coordinates from the content size cw x ch: a solid rectangle for
// content and menu, plus the opaque pixels of corners and edges. Its tiling has to match
// ComposeFrame's, or the mask would cut through the painted frame.
QRegion CSkinManager::WindowRegion(const SkinDefinition& skin, const SkinnedWindow& entry, int cw, int ch) const
{
    const int m = entry.rolledUp ? 0 : entry.menuHeight;
    if (entry.rolledUp)
        ch = 0;
    const auto& b = skin.borders;
    const int lw = b[SKIN_LEFT].width, rw = b[SKIN_RIGHT].width, th = b[SKIN_TOP].height, bh = b[SKIN_BOTTOM].height;
    const int w = lw + rw + cw;
    // The frame's full height: the side strips span the height between the corners, menu included.
    const int h = th + m + ch + bh;
    QRegion region(lw, th, cw, ch + m);
    region += b[SKIN_TOPLEFT].opaque;
    region += b[SKIN_TOPRIGHT].opaque.translated(w - b[SKIN_TOPRIGHT].width, 0);
    region += b[SKIN_BOTTOMLEFT].opaque.translated(0, h - b[SKIN_BOTTOMLEFT].height);
    region += b[SKIN_BOTTOMRIGHT].opaque.translated(w - b[SKIN_BOTTOMRIGHT].width, h - b[SKIN_BOTTOMRIGHT].height);
    const auto horizontal = [&](const SkinBorderElement& tile, int start, int span, int y) {
        SkinTileSpan(span, tile.width, [&](int at, int used) {
            // The last tile shows its right end, so that end is cut out and moved to its place.
            // With a tile 10 wide, 4 used, start 20 and at 0, columns 6 to 9 are shifted by 14 to
            // 20 to 23.
            const QRegion part = tile.opaque.intersected(QRect(tile.width - used, 0, used, tile.height));
            region += part.translated(start + at - (tile.width - used), y);
        });
    };
    horizontal(b[SKIN_TOP], b[SKIN_TOPLEFT].width, w - b[SKIN_TOPLEFT].width - b[SKIN_TOPRIGHT].width, 0);
    horizontal(b[SKIN_BOTTOM], b[SKIN_BOTTOMLEFT].width, w - b[SKIN_BOTTOMLEFT].width - b[SKIN_BOTTOMRIGHT].width,
               h - bh);
    // Side tiles are placed from the lower end upwards; the last, partial tile is cut at its top.
    const auto vertical = [&](const SkinBorderElement& tile, int x, int start, int span) {
        SkinTileSpan(span, tile.height, [&](int at, int used) {
            const QRegion part = tile.opaque.intersected(QRect(0, tile.height - used, tile.width, used));
            region += part.translated(x, start + at - (tile.height - used));
        });
    };
    vertical(b[SKIN_LEFT], 0, b[SKIN_TOPLEFT].height, h - b[SKIN_TOPLEFT].height - b[SKIN_BOTTOMLEFT].height);
    vertical(b[SKIN_RIGHT], lw + cw, b[SKIN_TOPRIGHT].height, h - b[SKIN_TOPRIGHT].height - b[SKIN_BOTTOMRIGHT].height);
    SKIN_TRACE("clientRect=%d x %d", cw, ch);
    return region;
}

// Paints the frame into an image of the full window size, so its coordinates are the window's. The
// middle stays black, and PaintFrame copies just the border strips out of it. Without a picture or
// a border the image is black throughout.
QImage CSkinManager::ComposeFrame(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                                  QSize window, const QString& caption, const QIcon& icon)
{
    QImage frame(window, QImage::Format_RGB32);
    frame.fill(Qt::black);
    if (skin.pixels.isNull() || !style.border)
        return frame;
    QPainter p(&frame);
    const int W = window.width(), H = window.height();
    const auto& b = skin.borders;
    // The active and inactive pictures of a piece share its size, so switching between them
    // changes the source rectangle and nothing in the layout.
    const auto source = [&](const SkinBorderElement& e) { return skin.ImageRect(entry.active ? e.active : e.inactive); };
    const auto piece = [&](const SkinBorderElement& e, int x, int y) {
        p.drawImage(QPoint(x, y), skin.pixels, source(e));
    };
    piece(b[SKIN_TOPLEFT], 0, 0);
    piece(b[SKIN_TOPRIGHT], W - b[SKIN_TOPRIGHT].width, 0);
    piece(b[SKIN_BOTTOMLEFT], 0, H - b[SKIN_BOTTOMLEFT].height);
    piece(b[SKIN_BOTTOMRIGHT], W - b[SKIN_BOTTOMRIGHT].width, H - b[SKIN_BOTTOMRIGHT].height);
    // Horizontal tiles: the last, partial tile shows the right end of the tile image.
    const auto horizontal = [&](const SkinBorderElement& tile, int start, int span, int y) {
        const QRect src = source(tile);
        SkinTileSpan(span, tile.width, [&](int at, int used) {
            p.drawImage(QPoint(start + at, y), skin.pixels, QRect(src.x() + tile.width - used, src.y(), used, src.height()));
        });
    };
    horizontal(b[SKIN_TOP], b[SKIN_TOPLEFT].width, W - b[SKIN_TOPLEFT].width - b[SKIN_TOPRIGHT].width, 0);
    horizontal(b[SKIN_BOTTOM], b[SKIN_BOTTOMLEFT].width, W - b[SKIN_BOTTOMLEFT].width - b[SKIN_BOTTOMRIGHT].width,
               H - b[SKIN_BOTTOM].height);
    // Vertical tiles from the lower end upwards; the last, partial tile shows the lower rows.
    const auto vertical = [&](const SkinBorderElement& tile, int x, int start, int span) {
        const QRect src = source(tile);
        SkinTileSpan(span, tile.height, [&](int at, int used) {
            p.drawImage(QPoint(x, start + at), skin.pixels,
                        QRect(src.x(), src.y() + tile.height - used, src.width(), used));
        });
    };
    vertical(b[SKIN_LEFT], 0, b[SKIN_TOPLEFT].height, H - b[SKIN_TOPLEFT].height - b[SKIN_BOTTOMLEFT].height);
    vertical(b[SKIN_RIGHT], W - b[SKIN_RIGHT].width, b[SKIN_TOPRIGHT].height,
             H - b[SKIN_TOPRIGHT].height - b[SKIN_BOTTOMRIGHT].height);

    if (style.caption)
    {
        p.setFont(skin.captionFont);
        // The caption ends before the top right corner piece, with the left offset repeated as a
        // gap: 300 wide, corner 30 and offset 8 give 262, so text may fill columns 8 to 261.
        const int right = W - b[SKIN_TOPRIGHT].width - skin.captionOffsetX;
        const int th = b[SKIN_TOP].height;
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        const QString text = caption.left(512);
        // Magenta as the shade colour means "no shade". The shade goes first, one pixel right and
        // down, so that the caption is drawn over it.
        if (entry.active && skin.shadeCaption != 0xFF00FFu)
        {
            p.setPen(SkinColor(skin.shadeCaption));
            p.drawText(QRect(QPoint(skin.captionOffsetX + 1, skin.captionOffsetY + 1), QPoint(right - 2, th - 1)), flags, text);
        }
        p.setPen(SkinColor(entry.active ? skin.activeCaption : skin.inactiveCaption));
        p.drawText(QRect(QPoint(skin.captionOffsetX, skin.captionOffsetY), QPoint(right - 1, th - 1)), flags, text);
        // The icon is the window's own and not a picture of the skin, so it is drawn here and left
        // out of the button loop.
        const QRect iconPlace = GetButtonRect(skin, entry, style, W, SKIN_ICON);
        if (iconPlace.isValid() && !icon.isNull())
            icon.paint(&p, iconPlace);
        for (int i : {SKIN_CLOSE, SKIN_RESTORE, SKIN_MIN, SKIN_MAX, SKIN_PIN1, SKIN_PIN2, SKIN_ROLLUP})
        {
            const QRect place = GetButtonRect(skin, entry, style, W, i);
            if (!place.isValid())
                continue;
            // 2 is pressed, 1 is hovered, and 0 falls back to the normal picture for an active or
            // inactive window.
            const int state = entry.buttonStates[i];
            const SkinRect& image = skin.buttons[i].images[state == 2   ? SKIN_PRESSED
                                                           : state == 1 ? SKIN_HOVER
                                                           : entry.active ? SKIN_NORMAL_ACTIVE
                                                                          : SKIN_NORMAL_INACTIVE];
            if (!image.IsEmpty())
                p.drawImage(place, skin.pixels, skin.ImageRect(image));
        }
    }
    return frame;
}

// Leaves at most the buttons with this code pressed; a code that belongs to no caption button
// clears the states. Starting at SKIN_CLOSE keeps the icon out.
void CSkinManager::PressButton(SkinnedWindow& entry, int hitCode)
{
    entry.buttonStates.fill(0);
    for (int i = SKIN_CLOSE; i < SKIN_BUTTON_COUNT; ++i)
        if (kSkinButtonCodes[i] == hitCode)
            entry.buttonStates[i] = 2;
}

// Returns the hit code of the button that was completed, or 0. It changes the flags in the entry
// but not the window; OnMouseRelease compares the flags before and after and applies the
// difference.
int CSkinManager::ReleaseButtons(const SkinDefinition& skin, SkinnedWindow& entry, const SkinWindowStyle& style,
                                 int windowWidth, QPoint at)
{
    int done = 0;
    for (int i = SKIN_CLOSE; i < SKIN_BUTTON_COUNT && !done; ++i)
    {
        // A press counts when the mouse is let go over the same button; moving off it before the
        // release cancels it. A button hidden meanwhile has an empty rectangle that contains no
        // point.
        if (entry.buttonStates[i] != 2 || !GetButtonRect(skin, entry, style, windowWidth, i).contains(at))
            continue;
        done = kSkinButtonCodes[i];
        if (i == SKIN_PIN1 || i == SKIN_PIN2)
            entry.pinned = !entry.pinned;
        else if (i == SKIN_ROLLUP)
            entry.rolledUp = !entry.rolledUp;
        else if (i == SKIN_MIN || i == SKIN_MAX || i == SKIN_RESTORE)
            entry.rolledUp = false;
    }
    entry.buttonStates.fill(0);
    entry.dragging = false;
    return done;
}

SkinWindowStyle CSkinManager::WindowStyle(QWidget* window)
{
    SkinWindowStyle style;
    const SkinnedWindow* entry = FindWindow(window);
    if (!entry)
        return style;
    // The saved flags are read because the live ones always carry the frameless hint while
    // skinned, which would mean "no border" here.
    const Qt::WindowFlags flags = entry->previous.flags;
    style.border = !flags.testFlag(Qt::FramelessWindowHint);
    // With this hint Qt shows exactly the caption parts that are named; without it the caption and
    // system menu keep the defaults of SkinWindowStyle.
    if (flags.testFlag(Qt::CustomizeWindowHint))
    {
        style.caption = flags.testFlag(Qt::WindowTitleHint);
        style.sysMenu = flags.testFlag(Qt::WindowSystemMenuHint);
        style.minimizeBox = flags.testFlag(Qt::WindowMinimizeButtonHint);
        style.maximizeBox = flags.testFlag(Qt::WindowMaximizeButtonHint);
    }
    else
    {
        // The window system's defaults: dialogs and tool windows have no minimise or maximise box.
        const Qt::WindowType type = window->windowType();
        const bool plain = type == Qt::Window || type == Qt::Widget;
        style.minimizeBox = plain || flags.testFlag(Qt::WindowMinimizeButtonHint);
        style.maximizeBox = plain || flags.testFlag(Qt::WindowMaximizeButtonHint);
    }
    // Equal minimum and maximum sizes mean a fixed window, which gets no sizing edges. The saved
    // sizes are compared, since ApplySizeLimits overwrites the live ones.
    style.thickFrame = !flags.testFlag(Qt::MSWindowsFixedSizeDialogHint) &&
                       entry->previous.minimumSize != entry->previous.maximumSize;
    style.maximized = window->isMaximized();
    return style;
}

int CSkinManager::WindowHitTest(QWidget* window, QPoint at)
{
    const SkinnedWindow* entry = FindWindow(window);
    if (!entry || !entry->skin)
        return SKIN_HTNOWHERE;
    const SkinWindowStyle style = WindowStyle(window);
    const int frame = FrameHitCode(*entry->skin, *entry, style, window->size(), at);
    // Points over the content or outside are settled before the buttons are tried, so a button
    // placed over the content takes no clicks there.
    if (frame == SKIN_HTCLIENT || frame == SKIN_HTNOWHERE)
        return frame;
    return HitTest(*entry->skin, *entry, style, window->size(), at, frame);
}

// Tests from the inside out: outside, content, corners, edges, caption, then plain border. Corners
// precede the edges they overlap, and the caption comes after the sizing strip at its top.
int CSkinManager::FrameHitCode(const SkinDefinition& skin, const SkinnedWindow& entry, const SkinWindowStyle& style,
                               QSize window, QPoint at)
{
    const int W = window.width(), H = window.height();
    if (!QRect(QPoint(0, 0), window).contains(at))
        return SKIN_HTNOWHERE;
    const QMargins frame = SkinFrameMargins(skin, entry);
    // A rolled-up window has no content area, so the point always falls to the frame tests.
    if (!entry.rolledUp && QRect(QPoint(0, 0), window).marginsRemoved(frame).contains(at))
        return SKIN_HTCLIENT;
    if (style.border && style.thickFrame)
    {
        // The edges are as thick as the side pieces (the top one as the bottom piece); a corner
        // reaches along its edges as far as the caption is high.
        const int grip = skin.borders[SKIN_TOP].height;
        // With sides and bottom 4 thick, a caption 24 high and a sizable window 300 wide, (2, 10)
        // is the top left corner, (2, 100) the left edge, (100, 2) the top edge and (100, 10) the
        // caption.
        const bool left = at.x() < frame.left(), right = at.x() >= W - frame.right();
        const bool top = at.y() < frame.bottom(), bottom = at.y() >= H - frame.bottom();
        if ((left && at.y() < grip) || (top && at.x() < grip))
            return SKIN_HTTOPLEFT;
        if ((right && at.y() < grip) || (top && at.x() >= W - grip))
            return SKIN_HTTOPRIGHT;
        if ((left && at.y() >= H - grip) || (bottom && at.x() < grip))
            return SKIN_HTBOTTOMLEFT;
        if ((right && at.y() >= H - grip) || (bottom && at.x() >= W - grip))
            return SKIN_HTBOTTOMRIGHT;
        if (left)
            return SKIN_HTLEFT;
        if (right)
            return SKIN_HTRIGHT;
        if (top)
            return SKIN_HTTOP;
        if (bottom)
            return SKIN_HTBOTTOM;
    }
    if (style.caption && style.border && at.y() < skin.borders[SKIN_TOP].height)
        return SKIN_HTCAPTION;
    return SKIN_HTBORDER;
}

// Has to run whenever the size or the rolled-up state changes, since the mask is built for one
// size. A window without a border keeps its mask as it is.
void CSkinManager::UpdateWindowRegion(QWidget* window, SkinnedWindow& entry)
{
    const QMargins frame = SkinFrameMargins(*entry.skin, entry);
    const QSize client = window->size().shrunkBy(frame);
    if (!WindowStyle(window).border)
        return;
    // A window smaller than its frame would give negative content sizes, so they are held at 0.
    window->setMask(WindowRegion(*entry.skin, entry, std::max(client.width(), 0), std::max(client.height(), 0)));
}

// Sets limits for the whole window, frame included, from the limits the window had by itself. It
// must run before a resize that the old limits would block.
void CSkinManager::ApplySizeLimits(QWidget* window, SkinnedWindow& entry)
{
    const SkinDefinition& skin = *entry.skin;
    const QMargins frame = SkinFrameMargins(skin, entry);
    const QSize track = GetMinTrackSize(skin, entry, WindowStyle(window), window->size());
    // An unlimited window already has QWIDGETSIZE_MAX as its maximum, and adding the frame would
    // exceed what Qt accepts.
    const auto limit = [](int value) { return std::min(value, QWIDGETSIZE_MAX); };
    QSize maximum(limit(entry.previous.maximumSize.width() + frame.left() + frame.right()),
                  limit(entry.previous.maximumSize.height() + frame.top() + frame.bottom()));
    QSize minimum = track;
    if (entry.rolledUp)
    {
        // Equal minimum and maximum heights keep a rolled-up window from being sized vertically.
        minimum.setHeight(RolledUpHeight(skin));
        maximum.setHeight(RolledUpHeight(skin));
    }
    else if (window->layout())
        minimum = minimum.expandedTo(window->layout()->totalMinimumSize());
    else
        minimum = minimum.expandedTo(entry.previous.minimumSize.grownBy(frame));
    window->setMinimumSize(minimum);
    // The maximum is never below the minimum; the clamps in OnMouseMove need that order.
    window->setMaximumSize(maximum.expandedTo(minimum));
}

// Applies a roll-up that ReleaseButtons has already switched in the entry, in either direction.
void CSkinManager::SetRolledUp(QWidget* window, SkinnedWindow& entry)
{
    if (entry.rolledUp)
    {
        // Read while the window still has its full height; the limits set below force it down.
        entry.heightBeforeRollup = window->height();
        // The content is hidden: only the caption and the bottom edge stay.
        entry.hiddenByRollup.clear();
        for (QObject* child : window->children())
        {
            QWidget* widget = qobject_cast<QWidget*>(child);
            // Children that are hidden already are not recorded, so unrolling does not bring them
            // up. Child windows such as dialogs stay open.
            if (widget && !widget->isWindow() && widget->isVisible())
            {
                entry.hiddenByRollup.append(widget);
                widget->hide();
            }
        }
        ApplySizeLimits(window, entry);
        window->resize(window->width(), RolledUpHeight(*entry.skin));
    }
    else
    {
        for (const QPointer<QWidget>& child : std::as_const(entry.hiddenByRollup))
            if (child)
                child->show();
        entry.hiddenByRollup.clear();
        // The rolled-up limits fix the height, so they have to be lifted before the old height can
        // be set.
        ApplySizeLimits(window, entry);
        if (entry.heightBeforeRollup > 0)
            window->resize(window->width(), entry.heightBeforeRollup);
        entry.heightBeforeRollup = 0;
    }
    UpdateWindowRegion(window, entry);
    window->update();
}

void CSkinManager::SetPinned(QWidget* window, SkinnedWindow& entry)
{
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, entry.pinned);
    // Changing the flag hides a visible window, so it is shown again.
    if (visible)
        window->show();
    window->update();
}

void CSkinManager::PaintFrame(QWidget* window, SkinnedWindow& entry, const QRegion& area)
{
    const SkinDefinition& skin = *entry.skin;
    const SkinWindowStyle style = WindowStyle(window);
    if (skin.pixels.isNull() || !style.border)
        return;
    const QSize size = window->size();
    QString caption = window->windowTitle();
    // Qt titles use "[*]" as the place for a modified mark; it becomes a star or disappears, as on
    // a native caption.
    caption.replace(QStringLiteral("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
    // The image covers the whole window, so that each strip below serves both as the target place
    // and as the source rectangle.
    const QImage frame = ComposeFrame(skin, entry, style, size, caption, window->windowIcon());
    // Four strips, so that the content is never painted over.
    const QMargins margins = SkinFrameMargins(skin, entry);
    const int W = size.width(), H = size.height();
    const QRect strips[] = {QRect(0, 0, margins.left(), H), QRect(W - margins.right(), 0, margins.right(), H),
                            QRect(0, 0, W, margins.top()), QRect(0, H - margins.bottom(), W, margins.bottom())};
    QPainter painter(window);
    painter.setClipRegion(area);
    for (const QRect& strip : strips)
        if (area.intersects(strip))
            painter.drawImage(strip.topLeft(), frame, strip);
}

// Repaints just the buttons whose state differs, so a mouse move over the same button causes no
// drawing.
void CSkinManager::SetButtonStates(QWidget* window, SkinnedWindow& entry,
                                   const std::array<int, SKIN_BUTTON_COUNT>& states)
{
    const SkinWindowStyle style = WindowStyle(window);
    for (int i = 0; i < SKIN_BUTTON_COUNT; ++i)
    {
        if (entry.buttonStates[i] == states[i])
            continue;
        entry.buttonStates[i] = states[i];
        const QRect place = GetButtonRect(*entry.skin, entry, style, window->width(), i);
        if (place.isValid())
            window->update(place);
    }
}

namespace
{
// The button index of a hit code (the caption buttons only), or -1.
int SkinButtonOfCode(int code)
{
    for (int i = SKIN_CLOSE; i < SKIN_BUTTON_COUNT; ++i)
        if (kSkinButtonCodes[i] == code)
            return i;
    return -1;
}

// Gives no edges for any other code, which callers use as the test for "is this a sizing code"; a
// sizingCode of 0 thus means no sizing in progress.
Qt::Edges SkinSizingEdges(int code)
{
    switch (code)
    {
    case SKIN_HTLEFT: return Qt::LeftEdge;
    case SKIN_HTRIGHT: return Qt::RightEdge;
    case SKIN_HTTOP: return Qt::TopEdge;
    case SKIN_HTBOTTOM: return Qt::BottomEdge;
    case SKIN_HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case SKIN_HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case SKIN_HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case SKIN_HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

Qt::CursorShape SkinSizingCursor(int code)
{
    switch (code)
    {
    case SKIN_HTLEFT: case SKIN_HTRIGHT: return Qt::SizeHorCursor;
    case SKIN_HTTOP: case SKIN_HTBOTTOM: return Qt::SizeVerCursor;
    case SKIN_HTTOPLEFT: case SKIN_HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case SKIN_HTTOPRIGHT: case SKIN_HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}
} // namespace

// Returns true when the press belongs to the frame, which keeps it from the window; other buttons
// and presses on the content pass through.
bool CSkinManager::OnMousePress(QWidget* window, SkinnedWindow& entry, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint at = event->position().toPoint();
    const int code = WindowHitTest(window, at);
    if (code == SKIN_HTCLIENT || code == SKIN_HTNOWHERE)
        return false;
    std::array<int, SKIN_BUTTON_COUNT> states{};
    const int button = SkinButtonOfCode(code);
    if (button >= 0)
        states[button] = 2;
    SetButtonStates(window, entry, states);
    if (code == SKIN_HTCAPTION)
    {
        window->activateWindow();
        if (!window->isMaximized())
        {
            QWindow* handle = window->windowHandle();
            // The window system moves the window if it can. Otherwise the entry records a drag
            // that OnMouseMove carries out.
            if (!handle || !handle->startSystemMove())
            {
                entry.dragging = true;
                // The grip point inside the window stays under the mouse: pressed at (500, 300)
                // with the window at (450, 290), the offset is (50, 10), and a move to (510, 305)
                // puts the window at (460, 295).
                entry.dragOffset = event->globalPosition().toPoint() - window->pos();
            }
        }
    }
    else if (const Qt::Edges edges = SkinSizingEdges(code))
    {
        QWindow* handle = window->windowHandle();
        if (!handle || !handle->startSystemResize(edges))
        {
            entry.sizingCode = code;
            // The starting geometry and mouse position are kept, and each move is worked out from
            // them, so rounding or limits on the way do not add up.
            entry.sizingStart = window->geometry();
            entry.sizingOrigin = event->globalPosition().toPoint();
        }
    }
    return true;
}

// Carries on a drag or a resize if one is in progress; otherwise it updates the cursor and the
// hover state.
bool CSkinManager::OnMouseMove(QWidget* window, SkinnedWindow& entry, QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (entry.dragging)
    {
        window->move(global - entry.dragOffset);
        return true;
    }
    if (const Qt::Edges edges = SkinSizingEdges(entry.sizingCode))
    {
        const QPoint delta = global - entry.sizingOrigin;
        QRect r = entry.sizingStart;
        // With left 100, width 200 and widths from 80 to 400 allowed, the left edge may lie
        // between -100 and 220. Moving it by 150 stops at 220, where the width is 80 and the right
        // side has not moved.
        const QSize least = window->minimumSize(), most = window->maximumSize();
        // The edge that moves stops where the size reaches its limit; the opposite one stays.
        if (edges & Qt::LeftEdge)
            r.setLeft(std::clamp(r.left() + delta.x(), r.right() + 1 - most.width(), r.right() + 1 - least.width()));
        if (edges & Qt::RightEdge)
            r.setWidth(std::clamp(r.width() + delta.x(), least.width(), most.width()));
        if (edges & Qt::TopEdge)
            r.setTop(std::clamp(r.top() + delta.y(), r.bottom() + 1 - most.height(), r.bottom() + 1 - least.height()));
        if (edges & Qt::BottomEdge)
            r.setHeight(std::clamp(r.height() + delta.y(), least.height(), most.height()));
        window->setGeometry(r);
        return true;
    }
    const int code = WindowHitTest(window, event->position().toPoint());
    // Sizing cursors over the edges, the content's own elsewhere.
    if (SkinSizingEdges(code))
    {
        window->setCursor(SkinSizingCursor(code));
        // Remembers that the cursor was set here, so that a cursor the window set for itself is
        // not removed when the mouse is elsewhere.
        entry.cursorSet = true;
    }
    else if (entry.cursorSet)
    {
        window->unsetCursor();
        entry.cursorSet = false;
    }
    // While a mouse button is held the states stay as they are, so a pressed caption button
    // remains pressed until the release decides.
    if (event->buttons() != Qt::NoButton)
        return code != SKIN_HTCLIENT;
    std::array<int, SKIN_BUTTON_COUNT> states{};
    const int button = SkinButtonOfCode(code);
    if (button >= 0)
        states[button] = entry.buttonStates[button] == 2 ? 2 : 1;
    SetButtonStates(window, entry, states);
    return code != SKIN_HTCLIENT;
}

bool CSkinManager::OnMouseRelease(QWidget* window, SkinnedWindow& entry, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // True when the press began on the frame and is still being followed here; a release after a
    // press on the content goes on to the window.
    const bool framed = entry.dragging || entry.sizingCode != 0 ||
                        std::any_of(entry.buttonStates.begin(), entry.buttonStates.end(), [](int s) { return s == 2; });
    entry.sizingCode = 0;
    if (!framed)
        return false;
    const QPoint at = event->position().toPoint();
    SKIN_TRACE("LButtonUp x:%d y:%d", at.x(), at.y());
    // Kept because ReleaseButtons flips these flags, and the window needs changing just when they
    // differ.
    const bool wasPinned = entry.pinned, wasRolledUp = entry.rolledUp;
    const std::array<int, SKIN_BUTTON_COUNT> before = entry.buttonStates;
    const int done = ReleaseButtons(*entry.skin, entry, WindowStyle(window), window->width(), at);
    // The released buttons are drawn normal again.
    const std::array<int, SKIN_BUTTON_COUNT> after = entry.buttonStates;
    // The old states are put back so that SetButtonStates sees the difference and repaints the
    // buttons that were pressed.
    entry.buttonStates = before;
    SetButtonStates(window, entry, after);
    // Rolling out comes before the switch below, so the full height is back when the window is
    // minimised or maximised.
    if (entry.rolledUp != wasRolledUp)
        SetRolledUp(window, entry);
    if (entry.pinned != wasPinned)
        SetPinned(window, entry);
    switch (done)
    {
    case SKIN_HTCLOSE:
        // As a posted close: the window may go away with it.
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        break;
    case SKIN_HTMINBUTTON: window->showMinimized(); break;
    case SKIN_HTMAXBUTTON: window->showMaximized(); break;
    case SKIN_HTRESTORE: window->showNormal(); break;
    default: break;
    }
    return true;
}

// Returning true keeps an event from the window, false lets it through. Windows without an entry
// are left alone.
bool CSkinManager::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* window = qobject_cast<QWidget*>(watched);
    SkinnedWindow* entry = window ? FindWindow(window) : nullptr;
    if (!entry || !entry->skin)
        return false;
    switch (event->type())
    {
    case QEvent::Paint:
        // The content first, then the frame around it.
        static_cast<QObject*>(window)->event(event);
        // The window's event() has been called directly, which does not pass through event
        // filters, so this case isn't entered again. The call goes through QObject because QWidget
        // declares event() protected.
        PaintFrame(window, *entry, static_cast<QPaintEvent*>(event)->region());
        // The window has painted already; passing the event on would paint its content a second
        // time, over the frame.
        return true;
    case QEvent::Resize:
        UpdateWindowRegion(window, *entry);
        window->update();
        return false;
    case QEvent::WindowStateChange:
        // Maximised windows show the restore button in the maximise button's place.
        ApplySizeLimits(window, *entry);
        UpdateWindowRegion(window, *entry);
        window->update();
        return false;
    // The layout's minimum may have changed, and the window's minimum is derived from it.
    case QEvent::LayoutRequest:
        ApplySizeLimits(window, *entry);
        return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    {
        const bool active = event->type() == QEvent::WindowActivate;
        if (entry->active != active)
        {
            entry->active = active;
            window->update();
        }
        return false;
    }
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ModifiedChange:
        // The title, icon and modified mark appear in the caption, so the top strip is enough to
        // repaint.
        window->update(QRect(0, 0, window->width(), SkinFrameMargins(*entry->skin, *entry).top()));
        return false;
    case QEvent::Leave:
        // During a drag or resize the mouse may leave the window for a moment; the states are
        // cleared when no such action is running.
        if (!entry->dragging && entry->sizingCode == 0)
            SetButtonStates(window, *entry, std::array<int, SKIN_BUTTON_COUNT>{});
        return false;
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click; treating it as a press lets
    // fast clicks on a button count singly.
    case QEvent::MouseButtonDblClick:
        return OnMousePress(window, *entry, static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return OnMouseMove(window, *entry, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return OnMouseRelease(window, *entry, static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}
