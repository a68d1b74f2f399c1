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
