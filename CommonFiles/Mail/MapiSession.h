// The mail session of a program: mails go to the desktop's mail program through "xdg-email",
// which opens the program's window for writing with the mail filled in; the user edits and sends it
// there. The session stands where a Simple MAPI session would: "xdg-email" is looked for on the
// search path when the session is made (without it the session is not loaded and no mail can be
// sent), a logon needs no profile and always gives the one session of the desktop, and the results
// are Simple MAPI's codes. The arguments go to "xdg-email" one by one, never through a shell.
// Mails cannot be read or searched this way: Read and FindNext fail.
#pragma once

#include "MapiMessage.h"

#include <QString>

class QWidget;

class CMapiSession
{
public:
    // Results as Simple MAPI gives them.
    enum Result
    {
        SUCCESS_SUCCESS = 0,
        MAPI_E_USER_ABORT = 1,
        MAPI_E_FAILURE = 2,
        MAPI_E_LOGIN_FAILURE = 3,
        MAPI_E_ATTACHMENT_NOT_FOUND = 11,
        MAPI_E_UNKNOWN_RECIPIENT = 14,
        MAPI_E_INVALID_RECIPS = 25,
        MAPI_E_NOT_SUPPORTED = 26
    };

    CMapiSession();
    ~CMapiSession();
    CMapiSession(const CMapiSession&) = delete;
    CMapiSession& operator=(const CMapiSession&) = delete;

    // Looks for "xdg-email" on the search path; nothing happens when it is not there.
    void Load();
    void Unload();
    // 1 when the mail program's hand-over was found.
    int IsLoaded() const { return m_program.isEmpty() ? 0 : 1; }
    int IsLoggedOn() const { return m_hSession != 0 ? 1 : 0; }

    // 1 when a session is open afterwards (a session that was open is closed first); 0 without
    // the mail program.
    int Logon(const QString& profile, const QString& password, QWidget* parent = nullptr);
    int LogonShared();
    // 0 when no session is open; otherwise it is closed and the result is 1.
    int Logoff();
    // The desktop's address books are out of reach: no name is resolved.
    int Resolve(const QString& name, CMapiRecipient* resolved);
    // Hands the mail to the mail program, which shows it for sending (with or without showDialog:
    // the mail program always shows its window). 1 when the mail program took it; a recipient
    // without address is left out, one whose address would read as an option or a mail link is
    // refused (the mail is not sent). With resolve, the recipients are resolved first where they
    // can be.
    int Send(CMapiMessage& message, int resolve, int showDialog, QWidget* parent = nullptr);
    int FindNext(QString& messageId, const QString& seedMessageId, int flags, const QString& messageType,
                 int useParent, QWidget* parent = nullptr);
    int Read(const QString& messageId, CMapiMessage& message, int flags, int useParent, QWidget* parent = nullptr);

    int GetLastError() const { return m_nLastError; }
    // The program found by Load.
    const QString& GetProgram() const { return m_program; }
    // How long Send waits for the mail program's hand-over to end; a hand-over that is still
    // running then (a mail program that stays with its window) counts as taken.
    void SetSendTimeout(int milliseconds) { m_nSendTimeoutMs = milliseconds; }

    // The arguments Send gives "xdg-email" for a mail; empty when a recipient is refused.
    static QStringList SendArguments(const CMapiMessage& message, bool* refused = nullptr);

private:
    int Finish(int result);

    int m_hSession = 0;
    int m_nLastError = 0;
    QString m_program;
    int m_nSendTimeoutMs = 30000;
};
