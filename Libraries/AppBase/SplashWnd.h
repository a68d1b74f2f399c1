// The start-up window of a program: a frameless window in the shape of a bitmap (pure green cut
// away), centred on the screen, showing the program's file version and two status lines. The
// application object owns one (CWinAppEx::ShowSplash and the other splash operations); the auto
// update posts its download progress to it ("AUTOUPDATE_DOWNLOAD_FILE" with the file name in the
// message's payload, "AUTOUPDATE_SET_FILESIZE" with the size in KB as second parameter,
// "AUTOUPDATE_DOWNLOADED_1KB").
//
// The object holds the texts, positions, colours and the bitmap from construction on; its window
// is made by the first Show and lives until the object is deleted. Texts and counters change also
// while there is no window; they show at its first painting.
#pragma once

#include "RegisteredMessages.h"
#include "WinTypes.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

namespace Platform
{
class CModuleResources;
}

class CSplashWnd : public QObject
{
public:
    // Texts of the fixed-size fields are cut to this many characters.
    static constexpr int kMaxText = 255;
    // Font height in pixels; each status line takes one.
    static constexpr int kFontHeight = 13;

    // resources: the module whose bitmap resources SetBitmap loads (none: SetBitmap loads nothing).
    explicit CSplashWnd(const Platform::CModuleResources* resources = nullptr);
    ~CSplashWnd() override;
    CSplashWnd(const CSplashWnd&) = delete;
    CSplashWnd& operator=(const CSplashWnd&) = delete;

    // Shows the window, creating it on the first call.
    void Show();
    void Hide();
    // Loads the bitmap resource; false (and no bitmap) when it cannot be loaded.
    bool SetBitmap(int resourceId);
    // The version line; a position with a 0 coordinate hides it.
    void SetVersionLinePos(int x, int y);
    void SetVersionLineColor(COLORREF colour);
    // The two status lines (line 1 one font height below line 0); a position with a 0 coordinate
    // hides them.
    void SetStatusLinesPos(int x, int y);
    void SetStatusLinesColor(COLORREF colour);
    // Sets status line 0 or 1 and, when the window exists, paints it at once (handles the waiting
    // events, so the line shows even while the caller keeps the thread busy).
    void SetText(const QString& text, int line);

    // The window; none before the first Show.
    QWidget* GetWindow() const;

    // What the window shows.
    QString GetStatusLine(int line) const
    {
        return line == 0 ? m_statusLine0 : line == 1 ? m_statusLine1 : QString();
    }
    const QString& GetVersionText() const { return m_versionText; }
    // Area repainted for a change of the status lines.
    QRect GetStatusArea() const;
    bool HasBitmap() const { return m_bitmapLoaded; }
    const QImage& GetBitmap() const { return m_bitmap; }

    // Draws the picture: the bitmap (when there is one) and the texts whose positions are set.
    void Draw(class QPainter& painter) const;

protected:
    bool event(QEvent* event) override;

private:
    class CWindow;
    void CreateWindow();
    void InvalidateStatusArea() const;
    LRESULT OnDownloadFile(const QByteArray& fileName);
    LRESULT OnSetFileSize(LPARAM kilobytes);
    LRESULT OnDownloaded1Kb();

    const Platform::CModuleResources* m_resources;
    Platform::CMessageMap m_messageMap;
    int m_versionX = 0;
    int m_versionY = 0;
    COLORREF m_versionColour = 0;
    QString m_versionText;
    int m_statusX = 0;
    int m_statusY = 0;
    QString m_statusLine0;
    QString m_statusLine1;
    COLORREF m_statusColour = 0;
    QFont m_font;
    QString m_downloadFile;
    int m_downloadedKb = 0;
    int m_fileSizeKb = 0;
    bool m_shaped = false;
    QRgb m_transparent = 0;
    bool m_bitmapLoaded = false;
    bool m_bitmapDrawn = false;
    QImage m_bitmap;
    int m_bitmapId = 0;
    QPointer<QWidget> m_window;
};
