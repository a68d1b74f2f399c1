// The extension object of a HART transmitter plug-in, configured per library: the device types it
// reports (with and without the partner-edition flag), its versions, the revision lines it writes
// to the host's trace log, and how it makes its device module. The library's two exports create
// and delete it.
#pragma once

#include "TransmitterExtension.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <new>

class CTransmitterApp;

struct HartExtensionProfile
{
    QString deviceType;
    QString editionDeviceType;
    QString interfaceVersion;
    QString version;
    // Logger of the extension ("CTavorDXExtension").
    QByteArray loggerName;
    // Revision lines written at info level when a module is made: a name, revision and date each.
    struct Revision
    {
        QByteArray name;
        QByteArray revision;
        QByteArray date;
    };
    QList<Revision> revisions;
    // Makes the module (the extension hands it the host objects).
    std::function<CTransmitterHartModule*()> createModule;
    // Source name of the debug lines that trace each module made and destroyed ("TavorBExtension");
    // empty: no such lines.
    QByteArray moduleTraceSource;

    // A family's profile: the device types it reports without and with the partner-edition flag,
    // the logger "C<model>Extension", version 0.1.0.0, the revision lines of the shared files and
    // of the family's own, and the module made as Module.
    template <class Module>
    static HartExtensionProfile ForModule(const QString& model, const QString& deviceType,
                                          const QString& editionDeviceType, const QByteArray& revision,
                                          const QByteArray& revisionDate)
    {
        HartExtensionProfile profile = ForModel(model, deviceType, editionDeviceType, revision, revisionDate);
        profile.createModule = []() -> CTransmitterHartModule* { return new (std::nothrow) Module(); };
        return profile;
    }
    static HartExtensionProfile ForModel(const QString& model, const QString& deviceType,
                                         const QString& editionDeviceType, const QByteArray& revision,
                                         const QByteArray& revisionDate);
};

// The bodies of a plug-in's two exports: the extension made as its own class, and deleted as it.
template <class Extension> CTransmitterExtension* NewExtension()
{
    return new (std::nothrow) Extension();
}

template <class Extension> void DeleteExtension(CTransmitterExtension* extension)
{
    delete static_cast<Extension*>(extension);
}

class CHartExtension : public CTransmitterExtension
{
public:
    CHartExtension(CTransmitterApp* application, HartExtensionProfile profile);
    ~CHartExtension();

    int SetLanguage(const QString& language) override;
    void SetEditionFlag(int flag) override;
    QString GetInterfaceVersion(int reserved) override;
    QString GetVersion(int reserved) override;
    QString GetDeviceType(int reserved) override;
    // Null while the host has not lent its calibration document.
    CTransmitterHartModule* CreateModule(int reserved) override;
    void DestroyModule(CTransmitterHartModule* module) override;

private:
    CTransmitterApp* m_application;
    HartExtensionProfile m_profile;
};
