// The record dialog's questions to the production database (CSelectDbRecordsDlg), on a thread of
// its own: the dialog's connections are opened, checked, asked and closed there. Whether the server
// answers at all is decided by a short time-out (a hung host, a network that carries nothing holds
// this thread for a few seconds, and the dialog says so); a search the server answers waits as long
// as any read of the program may (a scan of a large table, a table another session holds for a
// while). The windows wait for an answer as they wait for other database work
// (Platform::BusyWork), painting and answering meanwhile.
//
// The application keeps one searcher for every dialog it shows: a question still under way when
// its dialog ends is answered to nobody, and the thread ends with the application.
#pragma once

#include "TqsProductionDb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CRecordSearcher
{
public:
    CRecordSearcher() = default;
    // Ends the thread; a question in progress is waited for (at most its time-outs).
    ~CRecordSearcher();
    CRecordSearcher(const CRecordSearcher&) = delete;
    CRecordSearcher& operator=(const CRecordSearcher&) = delete;

    // What the database answered to a question.
    struct Answer
    {
        enum Kind
        {
            Pending,  // not answered yet
            Done,     // opened and checked; searched
            NoAnswer, // the server did not answer (or could not be reached) within the time-outs
            Failed    // the database refused it: the tables it lacks, a statement it refused
        };
        Kind kind = Pending;
        // A search: the records found, in the order of the statement.
        QList<TqsOrderKey> records;
        // An open: whether the database may only be read.
        bool readOnly = false;
        // Why it failed, in the operator's terms and in the database's own words; for an open
        // whose check failed the program's tables the database lacks.
        ProductionDbFailure failure;
        QString error;
        QStringList missingTables;
    };

    // Opens the connection of the data-link file (closing the one that is open) and checks its
    // tables; the question's number.
    int Open(const QString& dataLink);
    // Runs the search (a SELECT of BARC, KOMN, POSI and Revision with its bound values) on the
    // open connection once the server has answered a short question; the question's number. A search asked for while another waits to be asked
    // takes its place (that one is answered NoAnswer at once: nobody wants it any more).
    int Search(const QString& sql, const QVariantList& params);
    // Closes the connection once the question in progress is answered; nothing waits for it.
    void Close();
    // The answer to a question, once it has come (Pending before).
    Answer TakeAnswer(int question);
    // Waits for the answer to a question on the calling thread until it has come or abandon is
    // set (the caller then notifies through Wake).
    void WaitFor(int question, const std::atomic<bool>& abandon);
    void Wake();

    // Seconds that the dialog waits for the server to answer at all (connect, the short question
    // before each search).
    static constexpr int TimeoutSeconds = 3;

private:
    struct Question
    {
        enum Kind
        {
            OpenLink,
            SearchRecords,
            CloseLink
        };
        Kind kind;
        int number;
        QString text; // the data link or the SQL
        QVariantList params;
    };
    void Run();
    // The dialog's two connections: "probe" with the short time-outs, "db" for the search.
    Answer Ask(CTqsProductionDb& probe, CTqsProductionDb& db, const Question& question);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_answered;
    std::thread m_thread;
    bool m_stop = false;
    int m_next = 0;
    std::deque<Question> m_questions;
    // The answers not yet taken, by question.
    QList<std::pair<int, Answer>> m_answers;
};
