/*
 * Shows the start-up window with its bitmap, version and two status lines, and follows the
 * progress of a file download. CSplashWnd holds all state, while the nested CWindow just passes
 * its paint events back to Draw. Status text comes either from SetText or from registered window
 * messages, which event() offers to the message map first. The window is built at the first Show,
 * so a bitmap set before that decides its size and shape.
 */
#include "SplashWnd.h"

#include "BitmapRegion.h"
#include "WinAppEx.h"

#include "ModuleResources.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace
{
// Size of the window when no bitmap could be loaded: room for the version and both status lines.
constexpr QSize kSizeWithoutBitmap(400, 130);

// COLORREF holds red in its lowest byte, so 0x000000FF becomes pure red.
QColor ToColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

QString Field(const QString& text)
{
    return text.left(CSplashWnd::kMaxText);
}
} // namespace

// The window itself: frameless, a tool window without task-bar entry, drawn by its owner. It is
// brought to the front when shown but does not stay on top, so that the questions and the login of
// the start-up come in front of it.
class CSplashWnd::CWindow : public QDialog
{
public:
    explicit CWindow(const CSplashWnd& owner)
        : QDialog(nullptr, Qt::FramelessWindowHint | Qt::Tool), m_owner(owner)
    {
        setWindowTitle(QStringLiteral("SplashScreen"));
        setModal(false);
    }

protected:
    // Painting reads the owner's members through a reference, so the owner must outlive this
    // window.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_owner.Draw(painter);
    }
    // Enter and Escape would end the dialog: the splash window stays.
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key())
        {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
        }
    }

private:
    const CSplashWnd& m_owner;
};

// The handlers capture this and are registered before any window exists, so download messages
// update the stored texts even while nothing is shown.
CSplashWnd::CSplashWnd(const Platform::CModuleResources* resources) : m_resources(resources)
{
    m_font.setFamily(QStringLiteral("MS Sans Serif"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(kFontHeight);
    m_font.setWeight(QFont::Normal);
    m_messageMap.OnWithPayload(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_DOWNLOAD_FILE")),
                               [this](WPARAM, LPARAM, const QByteArray& payload)
                               { return OnDownloadFile(payload); });
    m_messageMap.On(QStringLiteral("AUTOUPDATE_SET_FILESIZE"),
                    [this](WPARAM, LPARAM lParam) { return OnSetFileSize(lParam); });
    m_messageMap.On(QStringLiteral("AUTOUPDATE_DOWNLOADED_1KB"),
                    [this](WPARAM, LPARAM) { return OnDownloaded1Kb(); });
}

CSplashWnd::~CSplashWnd()
{
    // A window left after the application object of Qt is gone was taken down with it.
    if (m_window && QCoreApplication::instance())
        delete m_window.data();
}

QWidget* CSplashWnd::GetWindow() const { return m_window; }

bool CSplashWnd::event(QEvent* event)
{
    return m_messageMap.Dispatch(event) || QObject::event(event);
}

void CSplashWnd::Show()
{
    // Created once and then reused: showing again after Hide keeps the size, mask and version text
    // of the first time.
    if (!m_window)
        CreateWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CSplashWnd::Hide()
{
    if (m_window)
        m_window->hide();
}

void CSplashWnd::CreateWindow()
{
    auto* window = new CWindow(*this);
    m_window = window;
    // Centred on the screen with the bitmap's size.
    const QSize size = m_bitmapLoaded ? m_bitmap.size() : kSizeWithoutBitmap;
    // Without a primary screen the area equals the window itself, so both centring offsets become
    // 0 and the window sits at the origin.
    QRect desktop(0, 0, size.width(), size.height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        desktop = screen->geometry();
    window->setFixedSize(size);
    // On a screen 1920 wide starting at 0, a window 400 wide gets its left edge at (1920 - 400) /
    // 2 = 760. Adding the screen's own left and top keeps this right when the screen does not
    // start at 0.
    window->move(desktop.left() + (desktop.width() - size.width()) / 2,
                 desktop.top() + (desktop.height() - size.height()) / 2);
    // Shaped by the bitmap: its pure green is cut away.
    m_shaped = true;
    m_transparent = kCutAwayColour;
    // Without a bitmap there is nothing to cut, and the window stays a plain rectangle.
    if (m_shaped && m_bitmapLoaded)
        window->setMask(BitmapRegion(m_bitmap, size, m_transparent));
    int major, minor, build, revision;
    GetFileVersionParts(GetExePath(), major, minor, build, revision);
    m_versionText = Field(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision));
}

bool CSplashWnd::SetBitmap(int resourceId)
{
    // The old image goes first, so a failed load, or an object without resources, falls back to
    // the plain background. A window that already exists is repainted but keeps its size and mask.
    m_bitmap = QImage();
    m_bitmapLoaded = m_bitmapDrawn = false;
    m_bitmapId = resourceId;
    if (m_resources)
        m_bitmap = QImage::fromData(m_resources->LoadBitmap(resourceId));
    m_bitmapLoaded = m_bitmapDrawn = !m_bitmap.isNull();
    if (m_window)
        m_window->update();
    return m_bitmapLoaded;
}

void CSplashWnd::SetVersionLinePos(int x, int y)
{
    m_versionX = x;
    m_versionY = y;
}

void CSplashWnd::SetVersionLineColor(COLORREF colour)
{
    m_versionColour = colour;
}

void CSplashWnd::SetStatusLinesPos(int x, int y)
{
    m_statusX = x;
    m_statusY = y;
}

void CSplashWnd::SetStatusLinesColor(COLORREF colour)
{
    m_statusColour = colour;
}

QRect CSplashWnd::GetStatusArea() const
{
    const int right = m_window ? m_window->width() : m_bitmap.width();
    // The status position is the bottom of the first line, so the area reaches one font height up
    // and one down. QRect counts both corner points as inside, hence the two - 1.
    return QRect(QPoint(m_statusX, m_statusY - kFontHeight), QPoint(right - 1, m_statusY + kFontHeight - 1));
}

void CSplashWnd::InvalidateStatusArea() const
{
    if (m_window)
        m_window->update(GetStatusArea());
}

void CSplashWnd::SetText(const QString& text, int line)
{
    if (line == 0)
        m_statusLine0 = Field(text);
    else if (line == 1)
        m_statusLine1 = Field(text);
    else
        return;
    if (m_window)
    {
        InvalidateStatusArea();
        // Lets the new text appear while start-up work keeps the event loop from running. Other
        // pending events are handled here too, so callers must expect slots and handlers to run
        // inside this call.
        QCoreApplication::processEvents();
    }
}

void CSplashWnd::Draw(QPainter& painter) const
{
    if (m_bitmapDrawn)
        painter.drawImage(QPoint(0, 0), m_bitmap);
    else if (const QWidget* window = m_window)
        painter.fillRect(window->rect(), window->palette().window());
    painter.setFont(m_font);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Positions are the bottom left corners of the lines.
    const int descent = painter.fontMetrics().descent();
    // A 0 in either coordinate hides both status lines, so they cannot be placed at the very left
    // or top edge.
    if (m_statusX != 0 && m_statusY != 0)
    {
        painter.setPen(ToColour(m_statusColour));
        // drawText takes the baseline; subtracting the descent puts the bottom of the text on the
        // given position. With y 100 and a descent of 3 the baseline lies at 97.
        painter.drawText(QPoint(m_statusX, m_statusY - descent), m_statusLine0);
        painter.drawText(QPoint(m_statusX, m_statusY + kFontHeight - descent), m_statusLine1);
    }
    // The version line follows the same rule: it is drawn only when both coordinates are non-zero.
    if (m_versionX != 0 && m_versionY != 0)
    {
        painter.setPen(ToColour(m_versionColour));
        painter.drawText(QPoint(m_versionX, m_versionY - descent), m_versionText);
    }
}

// Starts the count for a new file. The lower line keeps its previous text until the first kilobyte
// is reported.
LRESULT CSplashWnd::OnDownloadFile(const QByteArray& fileName)
{
    m_statusLine0 = QStringLiteral("Aktualisiere Datei");
    m_downloadFile = Field(QString::fromUtf8(fileName));
    m_downloadedKb = 0;
    InvalidateStatusArea();
    return 0;
}

LRESULT CSplashWnd::OnSetFileSize(LPARAM kilobytes)
{
    // Only stored; the size becomes visible with the next progress message, so it should arrive
    // before the first kilobyte is counted.
    m_fileSizeKb = int(kilobytes);
    return 0;
}

// Each message stands for one more kilobyte. For a file "a.bin" of 120 KB the third one gives
// "a.bin 3 / 120 KB".
LRESULT CSplashWnd::OnDownloaded1Kb()
{
    ++m_downloadedKb;
    m_statusLine1 =
        Field(QStringLiteral("%1 %2 / %3 KB").arg(m_downloadFile).arg(m_downloadedKb).arg(m_fileSizeKb));
    // Only marks the area for repainting; unlike SetText, the message handlers leave the painting
    // to the running event loop.
    InvalidateStatusArea();
    return 0;
}
