// A host for transmitter plug-ins in tests: it binds extensions as the calibration program does
// (words 1 to 4, the language, the edition flag, word 5, then the device type; a device type with
// "DEBUG" unloads the plug-in at once), releases them through DestroyExtension, and as the
// transmitter page stores the named values that pages and modules send with
// "HART_COMMAND_HOLDER_SET_ELEMENT" in the current device's transmitter values.
#pragma once

#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TransmitterExtension.h"

#include <QString>
#include <QWidget>

#include <vector>

class CExtensionTestHost : public QWidget
{
public:
    struct Plugin
    {
        void* library = nullptr; // null for an extension bound in-process
        CTransmitterExtension* extension = nullptr;
        DestroyExtensionFunction destroy = nullptr;
        QString deviceType;
    };

    CExtensionTestHost();
    ~CExtensionTestHost() override;

    // Loads the library and binds its extension; false with the reason in *error.
    bool Load(const QString& path, QString* error = nullptr);
    // Binds an extension made by the given factory (the library's exports or a test's).
    bool Bind(CreateExtensionFunction create, DestroyExtensionFunction destroy, void* library = nullptr);
    void UnloadAll();

    const std::vector<Plugin>& Plugins() const { return m_plugins; }
    // The extension of a HART transmitter whose module name is given; null when none.
    CTransmitterExtension* FindHartExtension(const QString& moduleName) const;

    // The objects the host lends.
    CTqsData m_data;
    CProgramSettings m_settings;
    Tqs32Db* m_programDb = nullptr;
    CSubstanceDb* m_substanceDb = nullptr;
    QString m_language = QStringLiteral("de");
    int m_editionFlag = 0;
    // How many named values arrived, the last one, and all in order.
    int m_valuesReceived = 0;
    TransmitterVariable m_lastValue;
    std::vector<TransmitterVariable> m_received;
    // The last value received under the name ("<none>" when none came), and how many came.
    QString Received(const QString& name) const;
    int ReceivedCount(const QString& name) const;
    // What the current device's transmitter values hold under the key; "<none>" when nothing.
    QString Stored(const QString& key) const;

protected:
    bool event(QEvent* event) override;

private:
    LRESULT OnSetElement(WPARAM wParam, LPARAM lParam);

    std::vector<Plugin> m_plugins;
};
