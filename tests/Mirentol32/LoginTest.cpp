// The login from its four sources, on a production database of each engine; the login dialog is
// answered as an operator would, offscreen.
#include "DocCommandsFixture.h"

#include "LoginDlg.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "ProgramSettings.h"
#include "TqsData.h"

#include "ProgramInfo.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{
const QString kNameMissing =
    QStringLiteral("Sie müssen einen Benutzernamen angeben, um mit dem Programm arbeiten zu können.");

// The operator types a name and a password and presses OK.
std::function<void(QDialog*)> TypeLogin(const QString& user, const QString& password)
{
    // The two texts are captured by value because the answer is queued now and runs later, when
    // the dialog shows. The cast is unchecked, so this answer may only be queued for a CLoginDlg.
    return [user, password](QDialog* dialog) {
        auto* login = static_cast<CLoginDlg*>(dialog);
        login->UserField()->setText(user);
        login->PasswordField()->setText(password);
        dialog->accept();
    };
}
} // namespace

using Login = DocCommandsFixture;

// Each case rebuilds the user table, presets the settings and the logged-in user, queues the
// dialog answers and calls Login once. The result, user, level, both rights, dialog count and
// messages are then compared with the row of the table below.
TEST_P(Login, SourcesInTheirOrder)
{
    const QString me = Platform::UserName();
    const std::function<void(QDialog*)> cancel = [](QDialog* dialog) { dialog->reject(); };
    struct Case
    {
        const char* name;
        QString rowLevel; // null: no row for the user the program runs as
        // Both rights are stored only together with a row; the cases without a row expect 0 for
        // both.
        int rowRead;
        int rowWrite;
        // Where neither a row nor command-line words decide, 2 logs in at level 2 without a
        // dialog, while 0 and -1 both lead to the dialog.
        int autoLogon;
        int askUser; // 0: started with command-line words
        // One answer for each time the dialog shows, in that order. The empty-name case needs two:
        // the first is refused with a message, the second logs in.
        QList<std::function<void(QDialog*)>> dialog;
        // 1 when somebody is logged in, 0 when the dialog was cancelled.
        int result;
        QString user;
        int level;
        int read;
        int write;
        int dialogsShown;
        QStringList asked;
    };
    // In the second case the row's "normal" does not log in, so the dialog shows; "meier" without
    // a password gets level 0, yet read 1 and write 0 still come from the row of the system user.
    const Case cases[] = {
        {"row Admin: level 3 without a dialog", QStringLiteral("Admin"), 1, 1, -1, 1, {}, 1, me, 3, 1, 1, 0, {}},
        {"row normal is no login, its rights stay", QStringLiteral("normal"), 1, 0, -1, 1,
         {TypeLogin(QStringLiteral("meier"), QString())}, 1, QStringLiteral("meier"), 0, 1, 0, 1, {}},
        {"autologon 2 without a row", QString(), 0, 0, 2, 1, {}, 1, me, 2, 0, 0, 0, {}},
        {"autologon 0 asks", QString(), 0, 0, 0, 1, {TypeLogin(QStringLiteral("meier"), QStringLiteral("7mwr5836"))}, 1,
         QStringLiteral("meier"), 2, 0, 0, 1, {}},
        {"command-line words: the system user at level 0", QString(), 0, 0, 0, 0, {}, 1, me, 0, 0, 0, 0, {}},
        {"a password in another case is no password", QString(), 0, 0, -1, 1,
         {TypeLogin(QStringLiteral("meier"), QStringLiteral("Brandtoke"))}, 1, QStringLiteral("meier"), 0, 0, 0, 1, {}},
        {"the level-3 password", QString(), 0, 0, -1, 1, {TypeLogin(QStringLiteral("o'neill"), QStringLiteral("halyx47"))},
         1, QStringLiteral("o'neill"), 3, 0, 0, 1, {}},
        {"an empty name is asked again", QString(), 0, 0, -1, 1,
         {TypeLogin(QString(), QStringLiteral("brandtoke")), TypeLogin(QStringLiteral("meier"), QStringLiteral("brandtoke"))},
         1, QStringLiteral("meier"), 1, 0, 0, 2, {kNameMissing}},
        {"cancelled: nobody logged in, nothing changed", QString(), 0, 0, -1, 1, {cancel}, 0, QStringLiteral("vorher"), 2,
         0, 0, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one database, so a row left by the case before would decide the login of
        // the next.
        Exec(QStringLiteral("DROP TABLE IF EXISTS tqs_user"));
        CreateUserTable();
        // A null level means no row at all, which is different from a row with an empty level.
        if (!c.rowLevel.isNull())
            AddUserRow(me, c.rowLevel, c.rowRead, c.rowWrite);
        g_settings->m_general.AutoLogon = c.autoLogon;
        // The cancelled case expects exactly this name and level 2 back, which shows that Login
        // left them alone.
        g_data->m_UserName = QStringLiteral("vorher");
        g_data->m_AccessLevel = 2;
        // The answers must be queued before Login, which returns only after its dialogs are
        // closed.
        WhenDialogShows("CLoginDlg", c.dialog);
        EXPECT_EQ(App().Login(1, 1, c.askUser, 1), c.result);
        EXPECT_EQ(g_data->m_UserName, c.user);
        EXPECT_EQ(g_data->m_AccessLevel, c.level);
        EXPECT_EQ(g_bCanReadData, c.read);
        EXPECT_EQ(g_bCanWriteData, c.write);
        EXPECT_EQ(DialogsShown(), c.dialogsShown);
        EXPECT_EQ(TakeAsked(), c.asked);
    }
    // No password is ever written to the trace log.
    for (const char* password : {"7mwr5836", "halyx47", "brandtoke", "Brandtoke"})
        EXPECT_TRUE(LogLinesWith(QLatin1String(password)).isEmpty()) << password;
}

// Logging in again: a typed name gets its password's level; the user the program runs as gets
// the level of their user-table row whatever was typed as password.
TEST_P(Login, AgainLooksUpOnlyTheProgramsOwnUser)
{
    const QString me = Platform::UserName();
    CreateUserTable();
    // The row grants admin and both rights, so level 0 after typing this name shows that the row
    // was not consulted.
    AddUserRow(QStringLiteral("chef"), QStringLiteral("admin"), 1, 1);
    AddUserRow(me, QStringLiteral("experte"), 1, 0);
    g_data->m_UserName = me;
    g_data->m_AccessLevel = 1;

    WhenDialogShows("CLoginDlg", {TypeLogin(QStringLiteral("chef"), QString())});
    App().OnLoginAgain();
    EXPECT_EQ(g_data->m_UserName, QStringLiteral("chef"));
    EXPECT_EQ(g_data->m_AccessLevel, 0) << "the admin's row does not come with the typed name";

    WhenDialogShows("CLoginDlg", {TypeLogin(me, QStringLiteral("kein Kennwort"))});
    App().OnLoginAgain();
    EXPECT_EQ(g_data->m_UserName, me);
    // The login before left level 0, so the 1 can only have been set by this one.
    EXPECT_EQ(g_data->m_AccessLevel, 1) << "the row's level replaces the password's";
    EXPECT_EQ(g_bCanReadData, 1);
    EXPECT_EQ(g_bCanWriteData, 0);

    // Cancelled: the user stays.
    WhenDialogShows("CLoginDlg", {});
    App().OnLoginAgain();
    EXPECT_EQ(g_data->m_UserName, me);
    EXPECT_EQ(g_data->m_AccessLevel, 1);
}

// Rows written with the engine's own tools: its TRUE is 1, the program's own -1; both grant the
// right, only 0 withholds it.
TEST_P(Login, RightsWrittenWithTheEnginesOwnBooleans)
{
    const QString me = Platform::UserName();
    // The rights arrive as 1 or 0 whatever was stored: the -1 of the second case is expected as 1.
    const struct
    {
        const char* read;
        const char* write;
        int canRead;
        int canWrite;
    } cases[] = {{"TRUE", "FALSE", 1, 0}, {"1", "-1", 1, 1}, {"0", "TRUE", 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.read) + " " + c.write);
        Exec(QStringLiteral("DROP TABLE IF EXISTS tqs_user"));
        CreateUserTable();
        // The values stand unquoted in the statement, so the engine itself turns TRUE and FALSE
        // into what it stores.
        Cli(QStringLiteral("INSERT INTO tqs_user (user_name, user_level, can_read_data, can_write_data) "
                           "VALUES ('%1', 'experte', %2, %3)")
                .arg(me, QLatin1String(c.read), QLatin1String(c.write)));
        g_settings->m_general.AutoLogon = -1;
        // Without asking, a system user with no row would get level 0; the level 1 expected next
        // therefore comes from the "experte" row.
        EXPECT_EQ(App().Login(1, 1, 0, 1), 1);
        EXPECT_EQ(g_data->m_AccessLevel, 1);
        EXPECT_EQ(g_bCanReadData, c.canRead);
        EXPECT_EQ(g_bCanWriteData, c.canWrite);
    }
}

MIRENTOL_DB_ENGINES(Login);

// The dialog's look: the picture with its green cut out, the fields and the texts.
TEST(LoginDialog, ShapeAndScreenshot)
{
    // Row 0 holds green, two dark pixels, green, almost-green, green; row 1 is green up to its
    // last pixel. The neighbours at 1 and 2 join into one rectangle, and 0,254,0 stays in the
    // region because only the exact colour is cut out.
    QImage bitmap(6, 2, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 255, 0));
    bitmap.setPixel(1, 0, qRgb(1, 2, 3));
    bitmap.setPixel(2, 0, qRgb(1, 2, 3));
    bitmap.setPixel(4, 0, qRgb(0, 254, 0));
    bitmap.setPixel(5, 1, qRgb(9, 9, 9));
    const QRegion region = CLoginDlg::BuildRegion(bitmap, QSize(6, 2), CLoginDlg::TRANSPARENT_COLOUR);
    EXPECT_EQ(QList<QRect>(region.begin(), region.end()),
              (QList<QRect>{QRect(1, 0, 2, 1), QRect(4, 0, 1, 1), QRect(5, 1, 1, 1)}));
    // A client area smaller than the picture cuts the region.
    EXPECT_EQ(CLoginDlg::BuildRegion(bitmap, QSize(5, 1), CLoginDlg::TRANSPARENT_COLOUR).rectCount(), 2);

    // This test has no fixture, so it makes the process objects itself; declared before the
    // dialog, they are destroyed after it.
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    CLoginDlg dialog;
    dialog.SetBitmap(1);
    dialog.SetVersionTextPos(160, 56);
    dialog.SetVersionTextColor(0xFF4040);
    dialog.m_strUserName = QStringLiteral("meier");
    dialog.m_strPassword = QStringLiteral("geheim");
    // The dialog is never shown here, so its set-up is called by hand, after the picture, version
    // text and login values are in place.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.size(), QSize(300, 180)) << "the window takes the picture's size";
    EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0))) << "the green corner is cut out";
    EXPECT_TRUE(dialog.mask().contains(QPoint(150, 90)));
    EXPECT_EQ(dialog.UserField()->geometry(), QRect(160, 105, 85, 20));
    // The filled-in password must not be readable in the screenshot saved below.
    EXPECT_EQ(dialog.PasswordField()->echoMode(), QLineEdit::Password);
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/Mirentol32_LoginDialog.png")));
}
