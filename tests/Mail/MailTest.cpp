// The mail session: recipient lists, and mails handed to a stand-in "xdg-email" that records what
// it was given, one argument for one argument.
#include "FakeMailProgram.h"
#include "MapiSession.h"

#include <gtest/gtest.h>

namespace
{
// The address comes first and the name second, the reverse of the "Name <address>" order in the
// lists below. UTF-8 decoding matters for names such as "Müller".
CMapiRecipient R(const char* address, const char* name) { return {QString::fromUtf8(address), QString::fromUtf8(name)}; }
} // namespace

TEST(MapiMessage, AddRecipientsSplitsNamesAndAddresses)
{
    const struct
    {
        const char* list;
        QList<CMapiRecipient> recipients;
    } cases[] = {
        {"Support Team <support@tervan.example>; bench@tervan.example",
         {R("support@tervan.example", "Support Team"), R("bench@tervan.example", "bench@tervan.example")}},
        {"  a@x.example ,b@x.example,,;c@x.example", {R("a@x.example", "a@x.example"), R("b@x.example", "b@x.example"),
                                                     R("c@x.example", "c@x.example")}},
        {"<only@x.example>", {R("only@x.example", "only@x.example")}},
        {"Name <open@x.example", {R("", "Name")}},
        {"Name > a@x.example <", {R("", "Name > a@x.example")}},
        {"Müller, Hans <h@x.example>", {R("Müller", "Müller"), R("h@x.example", "Hans")}},
        {"", {}},
        {";,", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        CMapiMessage message;
        // The result is 1 even for "" and ";,", which add nobody, so it does not tell whether a
        // recipient was added.
        EXPECT_EQ(message.AddRecipients(QString::fromUtf8(c.list), CMapiMessage::To), 1);
        // List equality also covers the count and the order, so a stray blank entry would fail
        // here.
        EXPECT_EQ(message.m_to, c.recipients);
        EXPECT_TRUE(message.m_cc.isEmpty());
    }
}

TEST(MapiMessage, AddRecipientsFillsTheListOfItsClass)
{
    CMapiMessage message;
    message.AddRecipients(QStringLiteral("to@x.example"), CMapiMessage::To);
    message.AddRecipients(QStringLiteral("cc@x.example"), CMapiMessage::Cc);
    message.AddRecipients(QStringLiteral("bcc@x.example"), CMapiMessage::Bcc);
    // Class 3 belongs to none of the three lists: the call still returns 1, but the recipient is
    // dropped, as the exact comparisons below show.
    EXPECT_EQ(message.AddRecipients(QStringLiteral("lost@x.example"), 3), 1);
    EXPECT_EQ(message.m_to, QList<CMapiRecipient>{R("to@x.example", "to@x.example")});
    EXPECT_EQ(message.m_cc, QList<CMapiRecipient>{R("cc@x.example", "cc@x.example")});
    EXPECT_EQ(message.m_bcc, QList<CMapiRecipient>{R("bcc@x.example", "bcc@x.example")});
    message.m_subject = QStringLiteral("s");
    // Set to something other than 0 so that the check after Clear proves a reset.
    message.m_flags = 3;
    message.Clear();
    EXPECT_TRUE(message.m_to.isEmpty() && message.m_bcc.isEmpty() && message.m_subject.isEmpty());
    EXPECT_EQ(message.m_flags, 0);
}

TEST(MapiSession, SendHandsEveryPartOverAsAnArgumentOfItsOwn)
{
    // Declared before the session so that the replaced search path is in place when the session is
    // made and outlasts it.
    FakeMailProgram program;
    CMapiSession session;
    ASSERT_EQ(session.IsLoaded(), 1);
    CMapiMessage message;
    // A shell would alter or run these quotes, "$(...)" and backticks. The recorded argument must
    // equal the subject character for character.
    message.m_subject = QStringLiteral("Angebot \"Zulauf\" $(rm -rf ~); `id`");
    message.m_body = QStringLiteral("Zeile 1\nZeile 2 mit 'Apostroph' & mehr");
    // The entry without an address stands between two good ones, so skipping it must not end the
    // list early.
    message.AddRecipients(QStringLiteral("Vertrieb <sales@x.example>; nobody <>; b@x.example"), CMapiMessage::To);
    message.AddRecipients(QStringLiteral("cc@x.example"), CMapiMessage::Cc);
    message.AddRecipients(QStringLiteral("bcc@x.example"), CMapiMessage::Bcc);
    TestSupport::TempDir files;
    // The spaces in the file name would split it into several arguments if the command were joined
    // into one line.
    const QString attachment = files.Write(QStringLiteral("Auswahl Ergebnis 1.pdf"), "%PDF");
    message.m_attachments << attachment;
    // The title does not appear among the expected arguments; only the path is handed over.
    message.m_attachmentTitles << QStringLiteral("Ergebnis");

    EXPECT_EQ(session.Send(message, 1, 1), 1);
    EXPECT_EQ(session.GetLastError(), CMapiSession::SUCCESS_SUCCESS);
    // Resolving finds nothing: the recipients stay as they were.
    EXPECT_EQ(message.m_to.first(), R("sales@x.example", "Vertrieb"));
    const QList<QStringList> calls = program.Calls();
    // Stops the test here on a mismatch, because first() on an empty list is not allowed.
    ASSERT_EQ(calls.size(), 1);
    // The recipient without an address is left out.
    EXPECT_EQ(calls.first(), (QStringList{"--utf8", "--subject", message.m_subject, "--body", message.m_body, "--cc",
                                          "cc@x.example", "--bcc", "bcc@x.example", "--attach", attachment,
                                          "sales@x.example", "b@x.example"}));
}

// Exit code 0 counts as sent, 2 becomes the missing-attachment error and 3 the general failure. A
// program still running when the wait ends counts as sent, since its exit code is not yet known.
TEST(MapiSession, ResultsOfTheMailProgram)
{
    const struct
    {
        const char* name;
        int exitCode;
        int delaySeconds;
        int sent;
        int lastError;
    } cases[] = {
        {"taken", 0, 0, 1, CMapiSession::SUCCESS_SUCCESS},
        {"a file to attach is missing", 2, 0, 0, CMapiSession::MAPI_E_ATTACHMENT_NOT_FOUND},
        {"no mail program configured", 3, 0, 0, CMapiSession::MAPI_E_FAILURE},
        {"still showing its window when the wait ends", 0, 2, 1, CMapiSession::SUCCESS_SUCCESS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no exit code or delay file carries over from the case
        // before.
        FakeMailProgram program;
        program.SetExitCode(c.exitCode);
        if (c.delaySeconds)
            program.SetDelaySeconds(c.delaySeconds);
        CMapiSession session;
        // The last case relies on this wait ending before the script's 2 seconds of sleep do.
        session.SetSendTimeout(300);
        // No recipient is added, yet the first case expects success: a mail without recipients is
        // still handed over.
        CMapiMessage message;
        message.m_subject = QStringLiteral("s");
        EXPECT_EQ(session.Send(message, 0, 1), c.sent);
        EXPECT_EQ(session.GetLastError(), c.lastError);
    }
}

TEST(MapiSession, RecipientsThatWouldReadAsOptionsOrLinksAreRefused)
{
    // The first entry starts with "-" as a bare address, the second only inside the brackets, and
    // the third is a link whose scheme is in capitals, so the check must cover the parsed address
    // and ignore case.
    for (const char* list : {"--attach=/etc/passwd", "Name <-x@y.example>", "MAILTO:a@x.example?attach=/etc/shadow"})
    {
        SCOPED_TRACE(list);
        FakeMailProgram program;
        CMapiSession session;
        CMapiMessage message;
        // One good recipient does not save the mail: a single refused entry in another list stops
        // all of it.
        message.AddRecipients(QStringLiteral("ok@x.example"), CMapiMessage::To);
        message.AddRecipients(QString::fromUtf8(list), CMapiMessage::Cc);
        EXPECT_EQ(session.Send(message, 0, 1), 0);
        EXPECT_EQ(session.GetLastError(), CMapiSession::MAPI_E_INVALID_RECIPS);
        // The refusal comes before the mail program is started, not from its exit code.
        EXPECT_TRUE(program.Calls().isEmpty());
    }
}

TEST(MapiSession, SessionStates)
{
    {
        // The inner block ends this empty search path before the second fake program sets its own.
        FakeMailProgram none(false);
        CMapiSession session;
        EXPECT_EQ(session.IsLoaded(), 0);
        EXPECT_EQ(session.LogonShared(), 0);
        EXPECT_EQ(session.Logon(QString(), QString()), 0);
        EXPECT_EQ(session.IsLoggedOn(), 0);
        CMapiMessage message;
        EXPECT_EQ(session.Send(message, 0, 1), 0);
    }
    FakeMailProgram program;
    CMapiSession session;
    EXPECT_EQ(session.Logoff(), 0);
    EXPECT_EQ(session.LogonShared(), 1);
    EXPECT_EQ(session.IsLoggedOn(), 1);
    // Logging on again while already logged on succeeds, and the single Logoff below ends the
    // session: logons are not counted.
    EXPECT_EQ(session.Logon(QStringLiteral("profile"), QStringLiteral("secret")), 1);
    EXPECT_EQ(session.Logoff(), 1);
    EXPECT_EQ(session.IsLoggedOn(), 0);
    // Mails cannot be read or searched.
    CMapiMessage read;
    read.m_subject = QStringLiteral("kept");
    // Starts non-empty so that the check below proves FindNext clears it even though it fails.
    QString id = QStringLiteral("x");
    EXPECT_EQ(session.Read(QStringLiteral("1"), read, 0, 0), 0);
    EXPECT_EQ(session.GetLastError(), CMapiSession::MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(session.FindNext(id, QString(), 0, QString(), 0), 0);
    EXPECT_EQ(session.GetLastError(), CMapiSession::MAPI_E_NOT_SUPPORTED);
    EXPECT_TRUE(id.isEmpty());
    CMapiRecipient resolved;
    EXPECT_EQ(session.Resolve(QStringLiteral("Support"), &resolved), 0);
    // Unloading turns IsLoaded to 0 although the program is still on the search path; Load brings
    // the same session back.
    session.Unload();
    EXPECT_EQ(session.IsLoaded(), 0);
    session.Load();
    EXPECT_EQ(session.IsLoaded(), 1);
}
