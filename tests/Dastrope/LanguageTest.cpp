// The selection program speaks one language throughout: in English its pages, dialogs, menus and
// tool bar are English, in German all is German. The shown texts are checked against the program's
// libraries of the language; pictures of every page and dialog in both languages go to
// build/screenshots for people to look at.
#include "DastropeFixture.h"

#include "BrisaStdFlowrangeDlg.h"
#include "DastropeAboutDlg.h"
#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DialogLayoutCheck.h"
#include "FilterDialog.h"
#include "LanguageCheck.h"
#include "PageConfiguration.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace DastropeTest;

namespace
{
TestSupport::LanguageTexts SelectionTexts(const QString& language)
{
    return TestSupport::LanguageTexts::OfProgram(language, QStringLiteral(MIRENTOL_SOURCE_DIR "/Dastrope/App/resources"),
                                                 QStringLiteral(MIRENTOL_SOURCE_DIR "/CommonFiles/resources/common_texts_en.xml"));
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class SelectionLanguage : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(SelectionLanguage, EveryPageDialogAndMenuSpeaksTheProgramsLanguage)
{
    const QString language = QLatin1String(GetParam());
    const TestSupport::LanguageTexts texts = SelectionTexts(language);
    DastropeFolder folder;
    folder.Write(QStringLiteral("Dastrope.cfg"),
                 QStringLiteral("<dastrope-settings><dpx language=\"%1\"/></dastrope-settings>").arg(language).toUtf8());
    QStringList problems;
    const auto look = [&](QWidget* window, const QString& name) {
        problems << TestSupport::LanguageProblems(window, texts, QStringLiteral("Dastrope_%1_%2").arg(name, language));
    };
    DastropeRunOptions options;
    bool shown = false;
    options.whileShown = [&](CDastropeApp& app, CDastropeDlg& dialog) {
        shown = true;
        EXPECT_EQ(app.GetLanguage(), language);
        dialog.showNormal();
        dialog.resize(1100, 800);
        Settle();
        const struct
        {
            CDastropePage* page;
            const char* name;
        } pages[] = {{dialog.DevicePage(), "page_device"},
                     {dialog.SubstancePage(), "page_substance"},
                     {dialog.ResultsPage(), "page_results"},
                     {dialog.ConfigurationPage(), "page_configuration"}};
        for (const auto& p : pages)
        {
            dialog.SetActivePage(p.page);
            Settle();
            look(&dialog, QLatin1String(p.name));
        }
        const struct
        {
            const char* name;
            std::function<QDialog*()> make;
        } dialogs[] = {
            {"about", [&] { return new CDastropeAboutDlg(&dialog); }},
            {"filter", [&] { return new CFilterDialog(&dialog); }},
        };
        for (const auto& d : dialogs)
        {
            std::unique_ptr<QDialog> window(d.make());
            window->show();
            Settle();
            look(window.get(), QLatin1String(d.name));
            window->close();
        }
    };
    const DastropeRun run = RunDastrope(folder, options);
    ASSERT_TRUE(shown);
    // The results page, entered without a flow task, says what is missing: in the language too.
    problems << texts.ForeignPrompts(run.asked, QStringLiteral("question"));
    problems.removeDuplicates();
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n" << problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, SelectionLanguage, ::testing::Values("en", "de"));
