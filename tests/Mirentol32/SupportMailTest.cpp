// The support mail of the menu "Hilfe": the versions of the program and its databases to the
// maker's support, handed to a stand-in "xdg-email"; the boxes when there is no mail program or it
// refuses the mail.
#include "FakeMailProgram.h"
#include "ShellFixture.h"

#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "SubstanceDb.h"
#include "XMessageBox.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

// Runs the application's mail command against a fake mail program and checks what that program was
// called with, or which message box came up instead. A test calls Start itself, since it must
// choose whether a mail program exists, and only then may it use App(). Boxes go to the recording
// answerer for the fixture's whole life, so its list carries over from one Start to the next.
// TearDown ends a round and leaves the fixture ready for another Start.
class SupportMail : public ::testing::Test
{
protected:
    // The mail program (or none) must be in place before the application object exists: its
    // session looks for it once, when it is made.
    void Start(bool mailProgram)
    {
        m_program = std::make_unique<FakeMailProgram>(mailProgram);
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        App().InitFramework();
        App().SetLanguage(QStringLiteral("de"));
        // A failed ASSERT leaves only Start, not the calling test, which would go on without the
        // two versions set below.
        ASSERT_EQ(g_substanceDb->Open(1), S_OK) << g_substanceDb->GetErrorText().toStdString();
        App().m_strCoreVersion = QStringLiteral("3.2.1");
        App().m_strDbVersion = QStringLiteral("17");
    }
    void TearDown() override
    {
        // The application goes before the mail program it was started with; resetting empty
        // pointers does nothing, so a second TearDown is harmless.
        m_objects.reset();
        m_program.reset();
    }
    CMirentol32App& App() { return m_objects->App(); }

    ShellTest::ShellFolder m_folder;
    ShellTest::RecordingAnswerer m_answerer;
    // Declared after m_answerer, so it is destroyed first and never outlives the answerer it
    // points to.
    Platform::CPromptAnswererScope m_scope{&m_answerer};
    std::unique_ptr<FakeMailProgram> m_program;
    std::unique_ptr<CProcessObjects> m_objects;
};

TEST_F(SupportMail, TheVersionsGoToTheSupportAddressAndTheSessionIsKept)
{
    Start(true);
    ASSERT_TRUE(App().OnCmdMsg(32797));
    EXPECT_TRUE(m_answerer.asked.isEmpty());
    const QList<QStringList> calls = m_program->Calls();
    ASSERT_EQ(calls.size(), 1);
    const QStringList& arguments = calls.first();
    // Two options with a value each, one flag and the address: 1 + 2 + 2 + 1 = 6.
    ASSERT_EQ(arguments.size(), 6) << qPrintable(arguments.join('|'));
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{"--utf8", "--subject", "MIRENTOL - Support request", "--body"}));
    const QString revision = g_substanceDb->GetRevision();
    EXPECT_FALSE(revision.isEmpty());
    // The revisions are escaped so that a dot or bracket in them matches literally; 3.2.1 and 17
    // are the values Start set.
    const QRegularExpression body(QStringLiteral("^MIRENTOL Version \\d+\\.\\d+\\.\\d+\\.\\d+ Build %1\nCore Version 3\\.2\\.1\n"
                                                 "DB Version 17\nSubstance DB Version %2$")
                                      .arg(QRegularExpression::escape(QLatin1String(kProgramRevision)),
                                           QRegularExpression::escape(revision)));
    EXPECT_TRUE(body.match(arguments.at(4)).hasMatch()) << qPrintable(arguments.at(4));
    EXPECT_EQ(arguments.at(5), QStringLiteral("support@tervan.example"));
    EXPECT_EQ(App().m_mapiSession.IsLoggedOn(), 1);
    // A second mail uses the same session.
    App().OnEmailSupport();
    // The count includes the first mail.
    EXPECT_EQ(m_program->Calls().size(), 2);
    EXPECT_EQ(App().m_mapiSession.IsLoggedOn(), 1);
    EXPECT_TRUE(m_answerer.asked.isEmpty());
}

TEST_F(SupportMail, NoMailProgramOrARefusedMailGivesItsBox)
{
    const struct
    {
        const char* name;
        bool mailProgram;
        int exitCode;
        const char* text;
    } cases[] = {
        {"no mail program", false, 0, "Es konnte kein Emailprogramm gefunden werden.\nDer Versand als Email ist nicht möglich."},
        {"the mail program refuses", true, 1,
         "Beim Senden der Email ist ein Fehler aufgetreten.\nDie Nachricht konnte nicht versendet werden."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared before Start, so a box raised during start-up would also break the count of one.
        m_answerer.asked.clear();
        Start(c.mailProgram);
        if (c.exitCode)
            m_program->SetExitCode(c.exitCode);
        App().OnEmailSupport();
        ASSERT_EQ(m_answerer.asked.size(), 1);
        const Platform::PromptRequest& box = m_answerer.asked.first();
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_EQ(box.caption, QStringLiteral("MIRENTOL: Fehler"));
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(box.owner, nullptr);
        // Without this the next Start would build new process objects while the old ones still
        // exist.
        TearDown();
    }
}
