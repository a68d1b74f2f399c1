/*
 * Surrounds each main-window test with a complete program and takes it down again. SetUp puts the
 * folder, the prompt answerer and the process objects in place. CreateWindow then sets command
 * line and language, opens the substance database and builds the dialog. The probe is installed on
 * the pages before the dialog is created, so messages sent during creation are recorded too. Page
 * messages reach the probe ahead of the page, which lets a test read them or name pages that
 * refuse. TearDown also copes with a test that made no window.
 */
#include "MainWindowFixture.h"

#include "SubstanceDb.h"

#include "MainWindowMessages.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "PageMessages.h"
#include "TqsData.h"

#include <QApplication>
#include <QMenuBar>

namespace MainWindowTest
{
void PageProbe::Watch(CDialogPage* page) { page->installEventFilter(this); }

bool PageProbe::eventFilter(QObject* object, QEvent* event)
{
    auto* page = qobject_cast<CDialogPage*>(object);
    // Program messages travel as Qt events whose type is the message number. The cast to
    // CMessageEvent further down is therefore made only after the type has matched.
    const auto type = static_cast<UINT>(event->type());
    const struct
    {
        UINT message;
        const char* name;
    } messages[] = {{PageMessage::Leave(), "PAGE_LEAVE"},
                    {PageMessage::Enter(), "PAGE_ENTER"},
                    {PageMessage::BeforeDataLoaded(), "BEFORE_DATA_LOADED"},
                    {PageMessage::AfterDataLoaded(), "AFTER_DATA_LOADED"},
                    {PageMessage::DataNew(), "DATA_NEW"}};
    if (!page)
        return false;
    if (type == MainWindowMessage::PageCommand())
    {
        auto* message = static_cast<Platform::CMessageEvent*>(event);
        received << QStringLiteral("%1 COMMAND %2 %3").arg(page->GetDialogId()).arg(message->wParam).arg(message->lParam);
        // Returning true consumes the command: tests see that it was delivered, with both
        // parameters, and the page does not carry it out.
        return true;
    }
    for (const auto& m : messages)
        if (type == m.message)
        {
            auto* message = static_cast<Platform::CMessageEvent*>(event);
            received << QStringLiteral("%1 %2").arg(page->GetDialogId()).arg(QLatin1String(m.name));
            // A refusal is the result 1 on a consumed message, so the page's own handler does not
            // run. Other page messages are recorded and then handled by the page as usual.
            if ((type == PageMessage::Leave() && refuseLeave.contains(page->GetDialogId())) ||
                (type == PageMessage::Enter() && refuseEnter.contains(page->GetDialogId())))
            {
                message->result = 1;
                return true;
            }
            return false;
        }
    return false;
}
} // namespace MainWindowTest

void MainWindowFixture::SetUp()
{
    m_folder = std::make_unique<ShellTest::ShellFolder>();
    m_answererScope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
    g_bSystemShutdown = 0;
    m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
}

void MainWindowFixture::TearDown()
{
    if (m_dlg)
    {
        // Closing asks nothing once the session ends.
        g_bSystemShutdown = 1;
        m_dlg->close();
        m_dlg.reset();
    }
    // Runs what closing has queued while the process objects still exist.
    Settle();
    m_objects.reset();
    g_bSystemShutdown = 0;
    m_answererScope.reset();
    m_folder.reset();
}

CMirentol32App& MainWindowFixture::App() { return m_objects->App(); }

void MainWindowFixture::CreateWindow(const QString& commandLine, const QString& language)
{
    App().SetCommandLine(commandLine);
    App().InitFramework();
    // The program's language is the settings', not the test machine's.
    App().SetLanguage(language);
    // As at start-up, the substance database is open before the main window and its pages exist.
    ASSERT_EQ(g_substanceDb->Open(1), S_OK) << g_substanceDb->GetErrorText().toStdString();
    m_dlg = std::make_unique<CMirentol32Dlg>(nullptr);
    for (CDialogPage* page : {static_cast<CDialogPage*>(&m_dlg->m_pageOrder), static_cast<CDialogPage*>(&m_dlg->m_pageCalculation),
                              static_cast<CDialogPage*>(&m_dlg->m_pageSubstance), static_cast<CDialogPage*>(&m_dlg->m_pageDevice),
                              static_cast<CDialogPage*>(&m_dlg->m_pageConfig), static_cast<CDialogPage*>(&m_dlg->m_pageResults),
                              static_cast<CDialogPage*>(&m_dlg->m_pageScale), static_cast<CDialogPage*>(&m_dlg->m_pageTransmitter)})
        m_probe.Watch(page);
    ASSERT_TRUE(m_dlg->CreateIndirect(m_dlg->GetTemplate(), nullptr));
    m_dlg->show();
    Settle();
}

void MainWindowFixture::Settle()
{
    // Handlers may queue further events, so several passes are made. Nothing here waits for a
    // timer that is due later.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QStringList MainWindowFixture::MenuTitles() const
{
    QStringList titles;
    if (m_dlg && m_dlg->m_pMenuBar)
        for (QAction* action : m_dlg->m_pMenuBar->actions())
            titles << action->text();
    return titles;
}

void MainWindowFixture::ExitProgram() { App().ExitInstance(); }

QStringList MainWindowFixture::AskedTexts() const
{
    QStringList texts;
    for (const Platform::PromptRequest& request : m_answerer.asked)
        texts << request.text;
    return texts;
}

QString MainWindowFixture::WriteDocument(const QString& name, const QString& vkNo, int positionNo)
{
    CTqsData document;
    document.NewDocument(false);
    document.m_Commission.VkNo = vkNo;
    document.m_Commission.PositionNo = static_cast<uint16_t>(positionNo);
    const QString path = m_folder->File(name);
    QString error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(document.WriteXml(path, false, false, &error), 1) << qPrintable(error);
    return path;
}
