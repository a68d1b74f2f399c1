// Documents shown in the desktop's programs: the change log and other files open in the program
// the desktop associates with their type; the program gets the path as one argument of its own.
#include "DocCommandsFixture.h"

#include "DesktopFolders.h"
#include "Mirentol32App.h"

#include <QFile>

#include <gtest/gtest.h>

class DesktopDocuments : public DocCommandsFixture
{
protected:
    void SetUp() override
    {
        DocCommandsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        App().SetLanguage(QStringLiteral("de"));
        m_desktop = std::make_unique<TestSupport::DesktopFolders>();
        // A viewer that writes down what it was given.
        const QString viewer = ProgramFolder().Write(
            QStringLiteral("viewer.sh"),
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/viewer.args\"\n");
        QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_desktop->Write(QStringLiteral("config/mimeapps.list"),
                         "[Default Applications]\napplication/pdf=viewer.desktop\ntext/html=viewer.desktop\n");
        m_desktop->Write(QStringLiteral("data/applications/viewer.desktop"),
                         "[Desktop Entry]\nName=Viewer\nExec=" + viewer.toUtf8() + " --page 1 %f\n");
    }
    void TearDown() override
    {
        m_desktop.reset();
        DocCommandsFixture::TearDown();
    }
    // The viewer's arguments of its last run (and forgets them); empty when it did not run.
    QStringList TakeViewerArguments()
    {
        QFile file(ProgramFolder().File(QStringLiteral("viewer.args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList arguments = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        file.remove();
        return arguments;
    }

    std::unique_ptr<TestSupport::DesktopFolders> m_desktop;
};

TEST_P(DesktopDocuments, ShowDocumentRunsTheAssociatedViewerOrSaysWhichIsMissing)
{
    struct Case
    {
        QString path;
        int result;
        QStringList viewerArguments; // empty: the viewer did not run
        QString box;                 // the box shown, empty for none
    };
    const QString box398 = App().GetString(398);
    const Case cases[] = {
        {"/tmp/Änderungen der Version.pdf", 1, {"--page", "1", "/tmp/Änderungen der Version.pdf"}, {}},
        {"/tmp/changelog_de.htm", 1, {"--page", "1", "file:///tmp/changelog_de.htm"}, {}},
        {"about:blank", 1, {"--page", "1", "file://about:blank"}, {}},
        {"/tmp/plan.PDF", 1, {"--page", "1", "/tmp/plan.PDF"}, {}},
        // A type the desktop has no program for.
        {"/tmp/table.ods", 0, {}, App().GetString(399).replace("FILE_EXTENSION", "ods")},
        // No extension: nothing happens.
        {"/tmp/changelog", 0, {}, {}},
        {".htm", 0, {}, {}},
        {"", 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(App().ShowDocument(c.path), c.result) << c.path.toStdString();
        EXPECT_EQ(TakeViewerArguments(), c.viewerArguments) << c.path.toStdString();
        const QStringList asked = TakeAsked();
        EXPECT_EQ(asked, c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.path.toStdString();
    }

    // Without any PDF viewer the box names the kind of program to install.
    m_desktop->Write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\n");
    EXPECT_EQ(App().ShowDocument(QStringLiteral("/tmp/a.pdf")), 0);
    EXPECT_EQ(TakeAsked(), QStringList{box398});
}

TEST_P(DesktopDocuments, ChangeLogOfTheProgramLanguageOpensFromTheMenuCommand)
{
    // No change log: the command opens nothing and says nothing.
    EXPECT_TRUE(App().OnCmdMsg(33204));
    EXPECT_TRUE(TakeViewerArguments().isEmpty());
    EXPECT_TRUE(TakeAsked().isEmpty());

    const QString htm = ProgramFolder().Write(QStringLiteral("Help/changelog_de.htm"), "<html></html>");
    EXPECT_TRUE(App().OnCmdMsg(33204));
    EXPECT_EQ(TakeViewerArguments(), (QStringList{"--page", "1", "file://" + htm}));

    // The PDF form wins over the HTML form.
    const QString pdf = ProgramFolder().Write(QStringLiteral("Help/changelog_de.pdf"), "%PDF-1.4\n");
    EXPECT_TRUE(App().OnCmdMsg(33204));
    EXPECT_EQ(TakeViewerArguments(), (QStringList{"--page", "1", pdf}));
    EXPECT_TRUE(TakeAsked().isEmpty());
}

MIRENTOL_DB_ENGINES(DesktopDocuments);
