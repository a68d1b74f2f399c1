// The splash operations of the application object: each forwards to its splash window.
#include "WinAppEx.h"

#include "SplashWnd.h"

void CWinAppEx::ShowSplash()
{
    m_splash->Show();
}

void CWinAppEx::HideSplash()
{
    m_splash->Hide();
}

bool CWinAppEx::SetSplashBitmap(int resourceId)
{
    return m_splash->SetBitmap(resourceId);
}

void CWinAppEx::SetSplashLine1Pos(int x, int y)
{
    m_splash->SetVersionLinePos(x, y);
}

void CWinAppEx::SetSplashLine1Color(COLORREF colour)
{
    m_splash->SetVersionLineColor(colour);
}

void CWinAppEx::SetSplashLine2Pos(int x, int y)
{
    m_splash->SetStatusLinesPos(x, y);
}

void CWinAppEx::SetSplashLine2Color(COLORREF colour)
{
    m_splash->SetStatusLinesColor(colour);
}

void CWinAppEx::SetSplashText(const QString& text, int line)
{
    m_splash->SetText(text, line);
}

// Prepares the splash without showing it; ShowSplash is a separate call. The return value reports
// the bitmap alone: positions, colours and text are set even when loading failed.
bool CWinAppEx::SetUpStartSplash(int bitmapId, QPoint versionLine, QPoint statusLines, const QString& status)
{
    const bool loaded = SetSplashBitmap(bitmapId);
    SetSplashLine1Pos(versionLine.x(), versionLine.y());
    SetSplashLine1Color(RGB(64, 64, 255));
    SetSplashLine2Pos(statusLines.x(), statusLines.y());
    SetSplashLine2Color(RGB(32, 32, 128));
    SetSplashText(status, 0);
    return loaded;
}
