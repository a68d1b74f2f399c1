/*
 * Answers the host's questions about versions and device type from a profile, and makes and
 * deletes the device module. ForModel leaves createModule unset, and CreateModule returns null
 * until a maker is there, which ForModule supplies. The host objects must be set before
 * CreateModule, since they are handed to the module only there.
 */
#include "HartExtension.h"

#include "TraceLog.h"
#include "TransmitterApp.h"
#include "TransmitterHartModule.h"

HartExtensionProfile HartExtensionProfile::ForModel(const QString& model, const QString& deviceType,
                                                    const QString& editionDeviceType,
                                                    const QByteArray& revision,
                                                    const QByteArray& revisionDate)
{
    HartExtensionProfile profile;
    profile.deviceType = deviceType;
    profile.editionDeviceType = editionDeviceType;
    profile.interfaceVersion = QStringLiteral("0.1.0.0");
    profile.version = QStringLiteral("0.1.0.0");
    profile.loggerName = QByteArray("C") + model.toLatin1() + "Extension";
    profile.revisions = {{"CommonFiles", "2079", "04/12/19 09:24:39"},
                         {model.toLatin1(), revision, revisionDate}};
    return profile;
}

// The application is kept as a plain pointer and never deleted here; it must not be null and must
// outlive the calls that use it.
CHartExtension::CHartExtension(CTransmitterApp* application, HartExtensionProfile profile)
    : m_application(application), m_profile(std::move(profile))
{
}

CHartExtension::~CHartExtension() = default;

int CHartExtension::SetLanguage(const QString& language) { return m_application->SetLanguage(language); }

void CHartExtension::SetEditionFlag(int flag) { m_application->SetEditionFlag(flag); }

QString CHartExtension::GetInterfaceVersion(int) { return m_profile.interfaceVersion; }

QString CHartExtension::GetVersion(int) { return m_profile.version; }

QString CHartExtension::GetDeviceType(int)
{
    // The flag is asked for on every call, so the reported type can change during the extension's
    // life.
    return m_application->GetEditionFlag() ? m_profile.editionDeviceType : m_profile.deviceType;
}

CTransmitterHartModule* CHartExtension::CreateModule(int)
{
    if (!GetData() || !m_profile.createModule)
        return nullptr;
    // Attached before the revision lines are written, so that they can reach the host's log.
    if (GetTraceLog())
        CTraceLog::GetInstance()->AttachToHost(GetTraceLog());
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger(m_profile.loggerName.constData(), LOG_PARENT);
    svVersionInfo(m_profile.loggerName.constData(), LOG_INFO);
    for (const HartExtensionProfile::Revision& line : m_profile.revisions)
        logger.Info("#%s\tRevision: %s\tDate:%s", line.name.constData(), line.revision.constData(), line.date.constData());
    CTransmitterHartModule* module = m_profile.createModule();
    // The maker from ForModule uses a non-throwing new, so a failed allocation shows up as null
    // here.
    if (!module)
        return nullptr;
    // The cast keeps the low 32 bits of the address. DestroyModule logs the same value, which lets
    // the two lines be paired.
    if (!m_profile.moduleTraceSource.isEmpty())
        logger.Debug("%s[%d] CreateModule(0x%08x)", m_profile.moduleTraceSource.constData(), __LINE__,
                     static_cast<unsigned>(reinterpret_cast<quintptr>(module)));
    // The maker takes no arguments, so the module's constructor cannot rely on any of these host
    // objects.
    module->SetHostData(GetData());
    module->SetProgramDb(GetProgramDb());
    module->SetSubstanceDb(GetSubstanceDb());
    module->SetProgramSettings(GetSettings());
    return module;
}

void CHartExtension::DestroyModule(CTransmitterHartModule* module)
{
    if (!m_profile.moduleTraceSource.isEmpty())
        CTraceLog::GetInstance()
            ->GetLogger(m_profile.loggerName.constData(), LOG_PARENT)
            .Debug("%s[%d] DestroyModule(0x%08x)", m_profile.moduleTraceSource.constData(), __LINE__,
                   static_cast<unsigned>(reinterpret_cast<quintptr>(module)));
    // Deleting a null module has no effect. The trace line above only uses the address, while the
    // module still exists.
    delete module;
}
