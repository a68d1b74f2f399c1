// The application object's skin operations: the skin manager is reached with this module's logger
// "CSkinManager" and its own data resources.
#include "WinAppEx.h"

#include "SkinManager.h"

BOOL CWinAppEx::LoadSkinFromFile(const QString& skinName, const QString& path)
{
    CSkinManager* manager = CSkinManager::GetInstance();
    manager->SetLogger(m_skinLog.get());
    return manager->LoadSkinFile(skinName, path);
}

BOOL CWinAppEx::LoadSkinFromResource(const QString& skinName, int definitionId, int bitmapId)
{
    CSkinManager* manager = CSkinManager::GetInstance();
    manager->SetLogger(m_skinLog.get());
    return manager->LoadSkinResource(skinName, definitionId, bitmapId, m_resources);
}

void CWinAppEx::UnloadSkin(const QString& skinName)
{
    CSkinManager* manager = CSkinManager::GetInstance();
    manager->SetLogger(m_skinLog.get());
    manager->RemoveSkin(skinName);
}

void CWinAppEx::UnloadAllSkins()
{
    CSkinManager* manager = CSkinManager::GetInstance();
    manager->SetLogger(m_skinLog.get());
    manager->RemoveAllSkins();
}

BOOL CWinAppEx::SkinWindow(QWidget* window, const QString& skinName, bool pinButtons, bool rollupButton)
{
    CSkinManager* manager = CSkinManager::GetInstance();
    manager->SetLogger(m_skinLog.get());
    return manager->AddWindow(window, skinName, pinButtons, rollupButton);
}

BOOL CWinAppEx::UnskinWindow(QWidget* window)
{
    CSkinManager* manager = CSkinManager::GetInstance();
    manager->SetLogger(m_skinLog.get());
    return manager->RemoveWindow(window);
}

void CWinAppEx::DestroySkinManager()
{
    // The manager outlives no application object: it goes, with its hold on the logger, first.
    CSkinManager::DestroyInstance();
}
