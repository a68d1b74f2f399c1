// The desktop's program for a file type, from associations and desktop entries in folders of the
// test's own.
#include "FileAssociation.h"

#include "DesktopFolders.h"

#include <gtest/gtest.h>

TEST(FileAssociation, DesktopDefaultsInTheirOrder)
{
    TestSupport::DesktopFolders desktop;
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
