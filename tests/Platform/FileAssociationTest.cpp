// The desktop's program for a file type, from associations and desktop entries in folders of the
// test's own.
#include "FileAssociation.h"

#include "TestSupport.h"

#include <QDir>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Points the desktop's folders into a temporary folder for the test's time.
class DesktopFolders
{
public:
    DesktopFolders()
    {
        // The file types come from the system's type database, read once per process: read it
        // before the folders move.
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf"));
        for (const char* name : kVariables)
        {
            m_saved << qgetenv(name);
            m_had << qEnvironmentVariableIsSet(name);
        }
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.Path() + QStringLiteral("/config")).constData(), 1);
        ::setenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.Path() + QStringLiteral("/etc")).constData(), 1);
        ::setenv("XDG_DATA_HOME", QFile::encodeName(m_dir.Path() + QStringLiteral("/data")).constData(), 1);
        ::setenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.Path() + QStringLiteral("/share")).constData(), 1);
    }
    ~DesktopFolders()
    {
        for (int i = 0; i < 4; ++i)
        {
            if (m_had[i])
                ::setenv(kVariables[i], m_saved[i].constData(), 1);
            else
                ::unsetenv(kVariables[i]);
        }
    }
    void Write(const QString& name, const QByteArray& text) const { m_dir.Write(name, text); }

private:
    static constexpr const char* kVariables[4] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    TestSupport::TempDir m_dir;
    QList<QByteArray> m_saved;
    QList<bool> m_had;
};
} // namespace

TEST(FileAssociation, DesktopDefaultsInTheirOrder)
{
    DesktopFolders desktop;
    // The user's choice for PDF files; the system's for HTML names a missing entry first.
    desktop.Write(QStringLiteral("config/mimeapps.list"),
                  "[Added Associations]\ntext/html=ignored.desktop;\n[Default Applications]\napplication/pdf=viewer.desktop\n");
    desktop.Write(QStringLiteral("share/applications/mimeapps.list"),
                  "[Default Applications]\napplication/pdf=other.desktop\ntext/html=missing.desktop;browser.desktop;\n"
                  "text/plain=nowhere.desktop\n");
    desktop.Write(QStringLiteral("share/applications/viewer.desktop"),
                  "[Desktop Entry]\nName=Viewer\nExec=/bin/echo --page 1 %f\n[Desktop Action New]\nExec=/bin/false\n");
    desktop.Write(QStringLiteral("share/applications/other.desktop"), "[Desktop Entry]\nExec=/bin/true %F\n");
    desktop.Write(QStringLiteral("data/applications/browser.desktop"), "[Desktop Entry]\nExec=\"sh\" -c true %U\n");
    desktop.Write(QStringLiteral("data/applications/nowhere.desktop"), "[Desktop Entry]\nExec=no-such-program-here %f\n");

    struct Case
    {
        const char* extension;
        QStringList program;
    };
    const Case cases[] = {
        {".pdf", {QStringLiteral("/bin/echo"), QStringLiteral("--page"), QStringLiteral("1")}},
        {".PDF", {QStringLiteral("/bin/echo"), QStringLiteral("--page"), QStringLiteral("1")}},
        {"htm", {QStringLiteral("/usr/bin/sh"), QStringLiteral("-c"), QStringLiteral("true")}},
        {".txt", {}},
        {".xyz-unknown", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        QStringList found = Platform::FindAssociatedProgram(QString::fromLatin1(c.extension));
        // "sh" is wherever the path finds it.
        if (!found.isEmpty() && found[0].endsWith(QLatin1String("/sh")))
            found[0] = QStringLiteral("/usr/bin/sh");
        EXPECT_EQ(found, c.program) << c.extension;
    }
}
