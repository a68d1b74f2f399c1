// The settings page: what it shows of the settings, that leaving it always writes both files, the
// language notice, and its keys.
#include "SelectionFixture.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageConfiguration.h"

#include "AutoUpdateSettingsDlg.h"
#include "DialogLayoutCheck.h"
#include "WinAppEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace DastropeTest;

// Gives each test a page of its own on top of what SelectionFixture sets up. The page is created
// but not yet entered, so a test calls OnEnterPage itself once the settings hold the values it
// wants shown.
class DastropeConfigurationPage : public SelectionFixture
{
protected:
    void SetUp() override
    {
        SelectionFixture::SetUp();
        // A fatal failure in the base only ends the base's own SetUp, so it has to be checked here
        // before m_folder is used.
        if (HasFatalFailure())
            return;
        // Set before the page exists, so that the files written on leaving land in the test's
        // folder, where the test looks for them.
        g_settings->SetProgramFolder(m_folder->Path());
        m_page = std::make_unique<CPageConfiguration>();
        m_page->resize(800, 600);
        m_page->Create();
    }
    void TearDown() override
    {
        // The page goes first, in the reverse order of SetUp, while what the base class provides
        // still stands.
        m_page.reset();
        SelectionFixture::TearDown();
    }
    // The tests dereference the result directly, so the id has to belong to a control of type T.
    template <class T> T* Control(int id) { return Controls::GetDlgItem<T>(m_page.get(), id); }

    std::unique_ptr<CPageConfiguration> m_page;
};

TEST_F(DastropeConfigurationPage, ShowsTheSettingsAndWritesBothFilesOnLeaving)
{
    struct Case
    {
        const char* language;
        const char* shown;
    };
    // A language code that is unknown, such as "xx", or empty is shown as English.
    for (const Case& c : {Case{"de", "Deutsch"}, Case{"fr", "Francais"}, Case{"en", "English"},
                          Case{"xx", "English"}, Case{"", "English"}})
    {
        g_settings->m_language = QString::fromLatin1(c.language);
        m_page->OnEnterPage();
        EXPECT_EQ(m_page->LanguageList()->currentText(), QString::fromLatin1(c.shown)) << c.language;
    }
    g_settings->m_language = QStringLiteral("de");
    g_settings->m_tqsPath = QStringLiteral("/opt/bench/Mirentol");
    g_settings->m_emailRecipient = QStringLiteral("vertrieb@example.com");
    g_settings->m_salesContact = QStringLiteral("Herr Muster\nTel. 123");
    g_settings->m_reportExtraText = QStringLiteral("Angebot 42");
    g_settings->m_convertUnitLabels = true;
    // Entering the page again is what carries the values just set into the controls.
    m_page->OnEnterPage();
    EXPECT_EQ(Control<QLineEdit>(CPageConfiguration::IDC_TQS_PATH)->text(),
              QStringLiteral("/opt/bench/Mirentol"));
    EXPECT_EQ(Control<QLineEdit>(CPageConfiguration::IDC_EMAIL)->text(),
              QStringLiteral("vertrieb@example.com"));
    EXPECT_EQ(Control<QPlainTextEdit>(CPageConfiguration::IDC_CONTACT)->toPlainText(),
              QStringLiteral("Herr Muster\nTel. 123"));
    EXPECT_TRUE(Control<QCheckBox>(CPageConfiguration::IDC_PLAIN_UNIT_DIGITS)->isChecked());
    ASSERT_NE(m_page->AutoUpdateDialog(), nullptr);
    EXPECT_FALSE(m_page->AutoUpdateDialog()->isHidden());
    m_page->show();
    SaveScreenshot(m_page.get(), QStringLiteral("Dastrope_PageConfiguration"));

    // Leaving without a change still writes both files.
    m_folder->Remove(QStringLiteral("Dastrope.cfg"));
    // Older copies have to be gone, or the checks below could pass on files that leaving the page
    // did not write.
    m_folder->Remove(QStringLiteral("AutoUpdate.xml"));
    // Only the recipient and the check box change. The contact and the path stay as entered, so
    // the reread also shows that untouched values survive the way through the controls and the
    // file.
    Control<QLineEdit>(CPageConfiguration::IDC_EMAIL)->setText(QStringLiteral("sales@example.com"));
    Control<QCheckBox>(CPageConfiguration::IDC_PLAIN_UNIT_DIGITS)->setChecked(false);
    EXPECT_EQ(m_page->OnLeavePage(0), 0);
    EXPECT_TRUE(QFile::exists(m_folder->File(QStringLiteral("AutoUpdate.xml"))));
    EXPECT_TRUE(m_page->AutoUpdateDialog()->isHidden());
    // A second settings object reads the file back, so the checks see what is on disk and not what
    // g_settings holds in memory.
    CDastropeSettings reread;
    reread.SetProgramFolder(m_folder->Path());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.m_emailRecipient, QStringLiteral("sales@example.com"));
    EXPECT_EQ(reread.m_salesContact, QStringLiteral("Herr Muster\nTel. 123"));
    EXPECT_EQ(reread.m_tqsPath, QStringLiteral("/opt/bench/Mirentol"));
    EXPECT_FALSE(reread.m_convertUnitLabels);
    EXPECT_TRUE(m_answerer.asked.isEmpty());
}

TEST_F(DastropeConfigurationPage, AnotherLanguageIsTakenAtTheNextStart)
{
    g_settings->m_language = QStringLiteral("de");
    m_page->OnEnterPage();
    // Index 0 is the language already set and asks nothing. The order ends on 1, English, because
    // the checks after the loop rely on that last choice and on its single notice.
    for (int index : {0, 2, 1})
    {
        m_answerer.asked.clear();
        m_page->LanguageList()->setCurrentIndex(index);
        m_page->OnLanguageChanged();
        EXPECT_EQ(m_answerer.asked.size(), index == 0 ? 0 : 1) << "the language set already: no notice";
    }
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_EQ(m_answerer.asked[0].text, GetAppString(213));
    EXPECT_EQ(m_page->LanguageCode(), QStringLiteral("en"));
    m_page->OnLeavePage(0);
    // Leaving the page changes the stored language only; the texts of the running program stay
    // German.
    EXPECT_EQ(g_settings->m_language, QStringLiteral("en"));
    EXPECT_EQ(GetAppLanguage(), QStringLiteral("de")) << "not before the next start";
}

TEST_F(DastropeConfigurationPage, EnterMovesOnExceptInTheMultiLineTexts)
{
    m_page->OnEnterPage();
    struct Case
    {
        // The control the key is meant for. It is passed to PreTranslateKey as an argument, so no
        // real keyboard focus is needed.
        int focus;
        int key;
        // True when the page consumes the key, false when it leaves it to the control, as Return
        // in a multi-line text, where it starts a new line.
        bool handled;
    };
    for (const Case& c : {Case{CPageConfiguration::IDC_EMAIL, Qt::Key_Return, true},
                          Case{CPageConfiguration::IDC_CONTACT, Qt::Key_Return, false},
                          Case{CPageConfiguration::IDC_EXTRA_TEXT, Qt::Key_Enter, false},
                          Case{CPageConfiguration::IDC_EMAIL, Qt::Key_Escape, true},
                          Case{CPageConfiguration::IDC_EMAIL, Qt::Key_A, false}})
    {
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        EXPECT_EQ(m_page->PreTranslateKey(&key, Platform::FindControl(m_page.get(), c.focus)), c.handled)
            << c.focus << " " << c.key;
    }
}
