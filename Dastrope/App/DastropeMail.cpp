// The two e-mail commands: the chosen device's document with its data to the sales office, and the
// support mail with the versions. Both go to the desktop's mail program, which shows the mail for
// sending.
#include "DastropeDlg.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "MailHandOver.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QCursor>

using namespace Dastrope;

namespace
{
constexpr int IDS_MAIL_NO_PROGRAM = 203;
constexpr int IDS_MAIL_LOGON_FAILED = 204;
constexpr int IDS_MAIL_SEND_FAILED = 205;

// Hands the mail over with the wait cursor on; a failure shows its error box. True when sent.
bool DastropeHandOverMail(CDastropeApp* app, CMapiMessage& message, QWidget* owner)
{
    // Qt stacks override cursors, so this call needs exactly one restore. It comes right after the
    // hand-over and before the switch, so no return path can leave the wait cursor on and the
    // error box appears with the normal one.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const MailHandOverResult result = HandOverMail(app->m_mapiSession, message, owner);
    QApplication::restoreOverrideCursor();
    // Sent returns from within the switch; each failure case sets its own text before the shared
    // box below, so a new result value needs a case here too, or the box would ask for text 0.
    int text = 0;
    switch (result)
    {
    case MailHandOverResult::Sent:
        return true;
    case MailHandOverResult::NoMailProgram:
        app->m_logger.Warn("%s[%d] e-mail: no mail program (xdg-email) found", TRACE_FILE, __LINE__);
        text = IDS_MAIL_NO_PROGRAM;
        break;
    case MailHandOverResult::LogonFailed:
        app->m_logger.Error("%s[%d] e-mail: logon failed (%d)", TRACE_FILE, __LINE__,
                            app->m_mapiSession.GetLastError());
        text = IDS_MAIL_LOGON_FAILED;
        break;
    case MailHandOverResult::SendFailed:
        app->m_logger.Error("%s[%d] e-mail: not handed over (%d)", TRACE_FILE, __LINE__,
                            app->m_mapiSession.GetLastError());
        text = IDS_MAIL_SEND_FAILED;
        break;
    }
    XMessageBox(owner, GetAppString(text),
                GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_ERROR),
                MB_OK | MB_ICONERROR);
    return false;
}
} // namespace

// Reads only variables already set in the report, so FillReportVariables has to run first. A
// temperature of 20 with the unit °C comes out as the line "20 °C".
QString CDastropeDlg::MailDataText(const CTqsReport& report)
{
    // Each line holds the values of its variables, separated by one blank; an empty entry is an
    // empty line.
    static const char* const kWarningLines[] = {"WARNING_CAPTION", "ERROR_MSG", "WARNING_MSG", ""};
    static const char* const kDataLines[] = {
        "DEVICETYPE", "CONE_SIZE", "CONE_TYPE", "FLOAT_SHAPE", "FLOAT_MATERIAL", "",
        "SUB_NAME",
        "SUB_TEMP_VAL SUB_TEMP_UNI",
        "SUB_PRESS_VAL SUB_PRESS_UNI SUB_PRESS_REF",
        "SUB_DENS_VAL SUB_DENS_UNI SUB_DENS_REF",
        "SUB_VISC_VAL SUB_VISC_UNI",
        "SUB_FLOW_RANGE SUB_FLOW_UNI SUB_FLOW_TYPE SUB_FLOW_REF",
        "SUB_FLOW_MAX SUB_FLOW_UNI", ""};
    QString text;
    // The empty entry splits into no names, so it adds just the line feed. A variable that is
    // empty still takes its place in the join: "10", "" and "abs." give "10  abs." with two
    // blanks.
    const auto addLine = [&](const char* names) {
        QStringList values;
        for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            values << report.GetVariable(name);
        text += values.join(QLatin1Char(' ')) + QLatin1Char('\n');
    };
    // The caption decides for the whole block: when it is empty, the error and warning texts and
    // the blank line after them are left out too.
    if (!report.GetVariable(QStringLiteral("WARNING_CAPTION")).isEmpty())
        for (const char* names : kWarningLines)
            addLine(names);
    for (const char* names : kDataLines)
        addLine(names);
    return text;
}

bool CDastropeDlg::SendAsEmail()
{
    CDastropeApp* app = GetDastropeApp();
    if (!TakeChosenDevice() || !app)
        return false;

    // No report definition is loaded here, unlike for printing: the report serves only as the
    // store of variables that FillReportVariables fills and MailDataText reads.
    CTqsReport report(g_tqsDb, g_substanceDb);
    FillReportVariables(report);
    const QString language = GetAppLanguage();
    // The printed box shows the fluid cut to its width; the mail has the room for its whole name and
    // formula.
    const int current = g_data ? g_data->m_CurrentCalculation : -1;
    // The index is -1 without data and is checked against the list's size as well. The name has to
    // be set after FillReportVariables, so that it is not overwritten, and before MailDataText
    // reads it.
    if (current >= 0 && current < g_data->m_Calculations.size())
        report.SetVariable(QStringLiteral("SUB_NAME"),
                           CTqsReport::SubstanceName(g_data->m_Calculations[current].Substance[0], language));
    CMapiMessage message;
    QString recipients = g_settings ? g_settings->m_emailRecipient : QString();
    // A recipient in the settings wins. Without one, the partner edition takes its own address
    // text, looked up in English whatever the program's language, and other editions take theirs
    // in the current language.
    if (recipients.isEmpty())
        recipients = app->IsPartnerEdition() ? app->GetMessageText(QStringLiteral("Email_Recipient_PRT"), QStringLiteral("en"))
                                             : app->GetMessageText(QStringLiteral("Email_Recipient"), language);
    message.AddRecipients(recipients, CMapiMessage::To);
    message.m_subject = app->GetMessageText(QStringLiteral("Email_Subject"), language);
    message.m_body = app->GetMessageText(QStringLiteral("Email_Body"), language);
    // Without a copy of the document the mail goes without attachment.
    const QString document = SaveTemporaryDocument();
    if (!document.isEmpty())
    {
        // Path and title are added together, so the two lists stay parallel.
        message.m_attachments << document;
        message.m_attachmentTitles << QStringLiteral("DASTROPE.XML");
    }
    const QString data = MailDataText(report);
    // Every occurrence of the placeholder is replaced; a body text without it gets the data at its
    // end, after a blank line.
    if (message.m_body.contains(QLatin1String("<DPX_DATA>")))
        message.m_body.replace(QLatin1String("<DPX_DATA>"), data);
    else
        message.m_body += QStringLiteral("\n\n") + data;
    return DastropeHandOverMail(app, message, this);
}

void CDastropeDlg::OnSupportEmail()
{
    CDastropeApp* app = GetDastropeApp();
    if (!app)
        return;
    CMapiMessage message;
    // arg() applies to the first literal only, so a percent sign in the versions appended after it
    // is not taken as a place marker. Without a substance database its label stands with nothing
    // after it.
    message.m_body = QStringLiteral("DASTROPE Version %1").arg(app->GetFileVersion()) +
                     QStringLiteral("\nCore Version ") + app->m_strCoreVersion +
                     QStringLiteral("\nCore DB Version ") + app->m_strDbVersion +
                     QStringLiteral("\nSubstance DB Version ") + (g_substanceDb ? g_substanceDb->GetRevision() : QString());
    message.m_subject = GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(" - Support request");
    message.AddRecipients(app->GetMessageText(QStringLiteral("Support_Email"), QStringLiteral("en")), CMapiMessage::To);
    // The result can be dropped, since a failure has already been logged and shown.
    DastropeHandOverMail(app, message, this);
}
