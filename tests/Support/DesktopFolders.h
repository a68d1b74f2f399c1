// The desktop's folders (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS) moved into
// a temporary folder for a test's time, so that file associations and desktop entries are the
// test's own. The system's file-type database is read before they move (it is read once per
// process and lies in the data folders).
#pragma once

#include "TestSupport.h"

#include <QFile>
#include <QList>
#include <QMimeDatabase>

#include <cstdlib>

namespace TestSupport
{
class DesktopFolders
{
public:
    DesktopFolders()
    {
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf"));
        for (const char* name : kDesktopVariables)
        {
            m_saved << qgetenv(name);
            m_had << qEnvironmentVariableIsSet(name);
        }
        Set("XDG_CONFIG_HOME", QStringLiteral("/config"));
        Set("XDG_CONFIG_DIRS", QStringLiteral("/etc"));
        Set("XDG_DATA_HOME", QStringLiteral("/data"));
        Set("XDG_DATA_DIRS", QStringLiteral("/share"));
    }
    ~DesktopFolders()
    {
        for (int i = 0; i < 4; ++i)
        {
            if (m_had[i])
                ::setenv(kDesktopVariables[i], m_saved[i].constData(), 1);
            else
                ::unsetenv(kDesktopVariables[i]);
        }
    }
    DesktopFolders(const DesktopFolders&) = delete;
    DesktopFolders& operator=(const DesktopFolders&) = delete;

    // A file below the temporary folder ("config/mimeapps.list", "share/applications/x.desktop").
    QString Write(const QString& name, const QByteArray& text) const { return m_dir.Write(name, text); }

private:
    void Set(const char* name, const QString& folder)
    {
        ::setenv(name, QFile::encodeName(m_dir.Path() + folder).constData(), 1);
    }

    static constexpr const char* kDesktopVariables[4] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                                          "XDG_DATA_DIRS"};
    TempDir m_dir;
    QList<QByteArray> m_saved;
    QList<bool> m_had;
};
} // namespace TestSupport
