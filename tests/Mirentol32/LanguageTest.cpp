// The calibration program speaks one language throughout: in English every page, dialog, menu,
// tool bar and status text is English, in German all is German. The shown texts are checked against
// the program's libraries of the language (its string table, and the texts of its dialogs and menus
// that the English library carries keyed by their German forms); pictures of every page and dialog
// in both languages go to build/screenshots for people to look at.
#include "MainWindowFixture.h"

#include "AboutDlg.h"
#include "ChooseSktIdxDlg.h"
#include "DialogLayoutCheck.h"
#include "EditDeviceSeriesDlg.h"
#include "EditSpecialNamesDlg.h"
#include "LanguageCheck.h"
#include "Mirentol32App.h"
#include "NewDbConnectionDlg.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "ProgressDialog.h"
#include "RenameConversionDlg.h"
#include "SelectDevicesDlg.h"
#include "TqsData.h"

#include <QApplication>

#include <functional>

namespace
{
TestSupport::LanguageTexts ProgramTexts(const QString& language)
{
    return TestSupport::LanguageTexts::OfProgram(language, QStringLiteral(MIRENTOL_SOURCE_DIR "/Mirentol32/App/resources"),
                                                 QStringLiteral(MIRENTOL_SOURCE_DIR "/CommonFiles/resources/common_texts_en.xml"));
}

class ProgramLanguage : public MainWindowFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void Look(QWidget* window, const QString& name)
    {
        m_problems << TestSupport::LanguageProblems(window, *m_texts, QStringLiteral("Mirentol_%1_%2").arg(name, Language()));
    }
    QString Language() const { return QLatin1String(GetParam()); }

    std::unique_ptr<TestSupport::LanguageTexts> m_texts;
    QStringList m_problems;
};
} // namespace

TEST_P(ProgramLanguage, EveryPageDialogAndMenuSpeaksTheProgramsLanguage)
{
    m_texts = std::make_unique<TestSupport::LanguageTexts>(ProgramTexts(Language()));
    g_data->m_AccessLevel = 3;
    CreateWindow(QString(), Language());
    ASSERT_EQ(App().GetLanguage(), Language());
    // Every menu item there is: an administrator's menu with the record commands.
    g_data->m_AccessLevel = 3;
    m_dlg->UpdateMenuState(1, 1);
    m_dlg->resize(1100, 800);
    Settle();

    const struct
    {
        CDialogPage* page;
        const char* name;
    } pages[] = {{&m_dlg->m_pageOrder, "order"},         {&m_dlg->m_pageCalculation, "calculation"},
                 {&m_dlg->m_pageSubstance, "substance"}, {&m_dlg->m_pageDevice, "device"},
                 {&m_dlg->m_pageResults, "results"},     {&m_dlg->m_pageScale, "scale"},
                 {&m_dlg->m_pageTransmitter, "transmitter"}, {&m_dlg->m_pageConfig, "configuration"}};
    for (const auto& p : pages)
    {
        m_dlg->ActivatePage(p.page);
        Settle();
        Look(m_dlg.get(), QStringLiteral("page_%1").arg(QLatin1String(p.name)));
    }

    // The dialogs, each as the operator opens it over the main window.
    const struct
    {
        const char* name;
        std::function<QDialog*()> make;
    } dialogs[] = {
        {"about", [this] { return new CAboutDlg(m_dlg.get()); }},
        {"new_connection", [this] { return new CNewDbConnectionDlg(m_dlg.get()); }},
        {"rename_conversion", [this] { return new CRenameConversionDlg(m_dlg.get()); }},
        {"special_names", [this] { return new CEditSpecialNamesDlg(m_dlg.get()); }},
        {"select_devices", [this] { return new CSelectDevicesDlg(m_dlg.get(), g_data); }},
        {"device_series", [this] { return new CEditDeviceSeriesDlg(m_dlg.get(), g_data); }},
        {"scale_index", [this] { return new CChooseSktIdxDlg(m_dlg.get()); }},
        // The HART search's progress window, at its fourth address.
        {"hart_search",
         [this] {
             auto* progress = new svProgressDialog();
             const CPageTransmitterProtocol& protocol = m_dlg->m_pageTransmitter.GetProtocolPage();
             protocol.OpenSearchWindow(*progress);
             protocol.ShowSearchStep(*progress, 4, 3);
             return progress;
         }},
    };
    for (const auto& d : dialogs)
    {
        std::unique_ptr<QDialog> dialog(d.make());
        dialog->show();
        Settle();
        Look(dialog.get(), QLatin1String(d.name));
        dialog->close();
    }

    m_problems.removeDuplicates();
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.size() << " problems:\n" << m_problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramLanguage, ::testing::Values("en", "de"));
