// A transmitter plug-in for the shell's tests. Its device type is the text of the file beside it
// named after the library with ".type" appended ("TRANSMITTER-HART-ShellTest" without one), so that
// one library copied under several names plays several plug-ins. It writes what the host does to
// it, one line per call, to the file MIRENTOL_SHELL_PLUGIN_RECORD names: the words lent at each
// step, the language, the edition flag and, when it is released, what it still reads of the
// host's document and settings. It attaches its trace log to the host's and writes one error line
// "released <name>" when it is released.
//
// Built with SHELL_TEST_NO_DESTROY it lacks DestroyExtension; with SHELL_TEST_NO_CREATE it exports
// nothing the host looks for.
#include "ProgramSettings.h"
#include "TqsData.h"
#include "TraceLog.h"
#include "TransmitterExtension.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
QString OwnPath()
{
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(&OwnPath), &info);
    return QFile::decodeName(info.dli_fname ? info.dli_fname : "");
}

QString OwnName() { return OwnPath().section(QLatin1Char('/'), -1); }

void Record(const QString& line)
{
    const char* path = std::getenv("MIRENTOL_SHELL_PLUGIN_RECORD");
    if (!path || !*path)
        return;
    if (FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s %s\n", qUtf8Printable(OwnName()), qUtf8Printable(line));
        std::fclose(file);
    }
}

class CShellTestExtension final : public CTransmitterExtension
{
public:
    CShellTestExtension()
    {
        QFile typeFile(OwnPath() + QStringLiteral(".type"));
        m_type = typeFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(typeFile.readAll()).trimmed()
                                                    : QStringLiteral("TRANSMITTER-HART-ShellTest");
    }
    ~CShellTestExtension() = default;

    int SetLanguage(const QString& language) override
    {
        Record(QStringLiteral("language %1 words %2").arg(language, Words()));
        if (GetTraceLog())
            CTraceLog::GetInstance()->AttachToHost(GetTraceLog());
        return 1;
    }
    void SetEditionFlag(int flag) override { Record(QStringLiteral("edition %1 words %2").arg(flag).arg(Words())); }
    QString GetInterfaceVersion(int) override { return QStringLiteral("1.0"); }
    QString GetVersion(int) override { return QStringLiteral("0.1.0.0"); }
    QString GetDeviceType(int) override { return m_type; }
    CTransmitterHartModule* CreateModule(int) override { return nullptr; }
    void DestroyModule(CTransmitterHartModule*) override {}

    void Release()
    {
        Record(QStringLiteral("destroy words %1 user %2 language %3")
                   .arg(Words(), GetData() ? GetData()->m_UserName : QStringLiteral("-"),
                        GetSettings() ? GetSettings()->m_general.Language : QStringLiteral("-")));
        CTraceLog::GetInstance()->GetLogger("CShellTestPlugin", LOG_PARENT).Error("released %s", qUtf8Printable(OwnName()));
    }

private:
    // Which of the five words are set, as five digits.
    QString Words() const
    {
        return QStringLiteral("%1%2%3%4%5")
            .arg(GetData() ? 1 : 0)
            .arg(GetProgramDb() ? 1 : 0)
            .arg(GetSubstanceDb() ? 1 : 0)
            .arg(GetTraceLog() ? 1 : 0)
            .arg(GetSettings() ? 1 : 0);
    }

    QString m_type;
};
} // namespace

#ifndef SHELL_TEST_NO_CREATE
MIRENTOL_EXTENSION_EXPORT CTransmitterExtension* CreateExtension()
{
    auto* extension = new CShellTestExtension();
    Record(QStringLiteral("create %1").arg(extension->GetDeviceType(0)));
    return extension;
}
#else
MIRENTOL_EXTENSION_EXPORT int NotAPlugIn() { return 0; }
#endif

#if !defined(SHELL_TEST_NO_DESTROY) && !defined(SHELL_TEST_NO_CREATE)
MIRENTOL_EXTENSION_EXPORT void DestroyExtension(CTransmitterExtension* extension)
{
    auto* own = static_cast<CShellTestExtension*>(extension);
    own->Release();
    delete own;
}
#endif
