// A page of the main window on its own, on the program's process-wide objects in a program folder
// of its own, with German texts and every question recorded.
#pragma once

#include "ShellFixture.h"

#include "ControlsLanguage.h"
#include "DialogTemplate.h"
#include "ProcessObjects.h"
#include "TqsData.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Lets a test drive one page inside a plain host widget, without starting the program. SetUp
// builds the process objects first, then sets language, document and user and installs the
// recording answerer. GetPage makes the page lazily, so a test can still change g_data beforehand.
// Enter, Leave, Text and SetText go through GetPage and so create the page if needed, while
// AskedTexts reads what the answerer recorded.
template <class Page>
class StandalonePage : public testing::Test
{
protected:
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        g_data->NewDocument(false);
        g_data->m_UserName = QStringLiteral("prüfer");
        m_answerer = std::make_unique<ShellTest::RecordingAnswerer>();
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(m_answerer.get());
    }
    void TearDown() override
    {
        // The page goes before the host it was given as parent: a Qt parent deletes its remaining
        // children, and the unique_ptr would then delete the page a second time.
        m_page.reset();
        m_host.reset();
        m_scope.reset();
        Controls::SetLanguage(QString());
        m_objects.reset();
    }
    // The page, made and created at its template's size on first use.
    Page& GetPage()
    {
        if (!m_page)
        {
            m_host = std::make_unique<QWidget>();
            m_page = std::make_unique<Page>(m_host.get());
            m_host->resize(m_page->size());
            EXPECT_TRUE(m_page->Create());
        }
        return *m_page;
    }
    LRESULT Enter() { return GetPage().OnEnterDialog(0, 0); }
    LRESULT Leave() { return GetPage().OnLeaveDialog(0, 0); }
    QString Text(int id) { return Controls::GetDlgItemText(&GetPage(), id); }
    void SetText(int id, const QString& text) { Controls::SetDlgItemText(&GetPage(), id, text); }
    static void Settle()
    {
        // Repeated because handling one event can post another.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const Platform::PromptRequest& r : m_answerer->asked)
            texts << r.text;
        return texts;
    }

    // Declared first so that the folder is destroyed last, after the objects that work in it.
    ShellTest::ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<ShellTest::RecordingAnswerer> m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<Page> m_page;
};
