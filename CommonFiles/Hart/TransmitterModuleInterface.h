// The host's view of a transmitter plug-in's device module: its pages, language and defaults from
// the host's data. Every module of the system derives from CTransmitterHartModule, which adds the
// HART side. Host objects are only named here; the module never deletes them.
#pragma once

#include "WinTypes.h"

#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

class CDialogPage;
class CTqsProductionDb;
class CWinAppEx;

class CTransmitterModuleInterface
{
public:
    CTransmitterModuleInterface();
    virtual ~CTransmitterModuleInterface();
    CTransmitterModuleInterface(const CTransmitterModuleInterface&) = delete;
    CTransmitterModuleInterface& operator=(const CTransmitterModuleInterface&) = delete;

    // Slots 0 to 10.
    virtual BOOL CreatePages(QWidget* parent, const QRect& rect) = 0;
    virtual void DestroyPages() = 0;
    virtual int GetPageCount() = 0;
    virtual CDialogPage* GetPage(int index) = 0;
    virtual CDialogPage* GetDevicePage() = 0;
    virtual void SetLanguage(const QString& language);
    // Has no caller; keeps its place. The application object's help-file path is the application
    // base's business, so the default only remembers the text.
    virtual void SetRecordText(const QString& text, CWinAppEx* application);
    virtual BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) = 0;
    virtual BOOL PrepareProductionData(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) = 0;
    virtual BOOL LoadHostDefaults(int calculationIndex, QString& errorText, void* reserved) = 0;
    virtual BOOL HasHostDefaults() = 0;

    // The host window the pages were created in (the polling thread posts device events to it).
    QObject* GetWindow() const { return m_window.data(); }
    void SetWindow(QObject* window) { m_window = window; }
    const QString& GetRecordText() const { return m_recordText; }

    QPointer<QObject> m_window;
    // 1 for every device module with a HART side (the host restores write protection only then).
    int m_isHart = 0;

private:
    QString m_recordText;
};
