// The one way the programs hand a mail to the desktop's mail program: the mail program must be
// there, a session is opened when none is (the shared session first, then a logon without profile
// or password), and the mail goes out without name resolution through the mail program's window.
// Which box a failure shows and what is logged is the caller's.
#pragma once

class CMapiMessage;
class CMapiSession;
class QWidget;

enum class MailHandOverResult
{
    Sent,
    NoMailProgram,
    LogonFailed,
    SendFailed
};

MailHandOverResult HandOverMail(CMapiSession& session, CMapiMessage& message, QWidget* owner = nullptr);
