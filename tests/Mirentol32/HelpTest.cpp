// The operator's help: a web page per language beside the program, opened in the desktop's browser
// from "Hilfe" in the menu, the tool bar's "Hilfe" and the help button of a message box, and
// covering every page of the main window.
#include "ShellFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"

#include "ControlId.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ShellTest;

namespace
{
// Takes the files that the desktop would open.
class OpenedFiles : public QObject
{
    Q_OBJECT

public:
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// The operator presses the box's help button, then OK, as soon as it shows.
void PressHelpThenOk()
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (auto* help = qobject_cast<QPushButton*>(Platform::FindControl(box, IDHELPBUTTON)))
            help->click();
        if (auto* ok = qobject_cast<QPushButton*>(Platform::FindControl(box, IDOK)))
            ok->click();
    });
    timer->start();
}
} // namespace

TEST(Help, TheOperatorsHelpOfTheLanguageOpensFromHelpAndFromMessageBoxes)
{
    for (const char* language : {"de", "en"})
    {
        SCOPED_TRACE(language);
        const QString name = QStringLiteral("MIRENTOL_%1.html").arg(QLatin1String(language));
        ShellFolder folder;
        folder.WriteSettings(QLatin1String(language));
        ASSERT_TRUE(QFile::copy(BinFolder() + name, folder.File(name))) << "the build ships " << qPrintable(name);
        const QString help = QString::fromUtf8(TestSupport::ReadFile(folder.File(name)));

        OpenedFiles desktop;
        QStringList pages;
        RunOptions options;
        options.whileShown = [&](CMirentol32App& app) {
            CMirentol32Dlg* window = app.m_pMainDlg;
            // The menu's "Hilfe", then the tool bar's.
            window->OnCommand(CMirentol32Dlg::ID_HELP_CONTENTS, 0);
            for (const DynamicToolBarButton& button : std::as_const(window->m_toolBarButtons))
            {
                if (button.strText == QLatin1String("Help"))
                    window->OnCommand(static_cast<WPARAM>(button.nCommandId), 0);
                else if (button.pData)
                    pages << button.strCaption;
            }
            // A message box with a help button, as the operator sees it.
            Platform::CPromptAnswererScope shown(nullptr);
            PressHelpThenOk();
            XMessageBox(window, QStringLiteral("Hinweis"), QStringLiteral("MIRENTOL"), MB_OK | MB_HELP);
        };
        const ProgramRun run = RunProgram(folder, options);
        ASSERT_TRUE(run.mainWindowShown);
        EXPECT_TRUE(run.asked.isEmpty()) << "no box says that the help is missing";
        const QUrl page = QUrl::fromLocalFile(folder.File(name));
        EXPECT_EQ(desktop.opened, QList<QUrl>({page, page, page}));

        // Every page of the main window has its part, under the caption of its button.
        ASSERT_EQ(pages.size(), 9);
        for (const QString& caption : std::as_const(pages))
            EXPECT_TRUE(help.contains(QStringLiteral("\"%1\"").arg(caption)) ||
                        help.contains(QStringLiteral("„%1“").arg(caption)))
                << qPrintable(caption);
    }
}

// Without the help file of the language the operator is told where it was looked for, under the
// program's error caption, in the program's language.
TEST(Help, AMissingHelpFileIsNamedInAnErrorBox)
{
    const struct
    {
        const char* language;
        const char* text;
        const char* caption;
    } cases[] = {{"de", "Die Hilfe-Datei konnte nicht geöffnet werden:\n%1", "MIRENTOL: Fehler"},
                 {"en", "The help file could not be opened:\n%1", "MIRENTOL: Error"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        ShellFolder folder;
        folder.WriteSettings(QLatin1String(c.language));
        OpenedFiles desktop;
        RunOptions options;
        options.whileShown = [](CMirentol32App& app) { app.m_pMainDlg->OnCommand(CMirentol32Dlg::ID_HELP_CONTENTS, 0); };
        const ProgramRun run = RunProgram(folder, options);
        ASSERT_TRUE(run.mainWindowShown);
        EXPECT_TRUE(desktop.opened.isEmpty());
        ASSERT_EQ(run.asked.size(), 1);
        EXPECT_EQ(run.asked.first().text,
                  QString::fromUtf8(c.text).arg(folder.File(QStringLiteral("MIRENTOL_%1.html").arg(QLatin1String(c.language)))));
        EXPECT_EQ(run.asked.first().caption, QLatin1String(c.caption));
        EXPECT_EQ(run.asked.first().style & MB_ICONMASK, MB_ICONERROR);
    }
}

#include "HelpTest.moc"
