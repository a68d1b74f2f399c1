/*
 * Carries the dialog's questions to one worker thread and the answers back. Open, Search and Close
 * queue a numbered question and signal m_wake; Run takes the questions in order, puts them to the
 * database through Ask and files each answer under its number, signalling m_answered. The caller
 * waits with WaitFor and then collects with TakeAnswer. m_mutex guards both queues, the counter
 * and the stop flag, but is released while the database works, so queuing a question does not wait
 * for the server.
 */
#include "RecordSearcher.h"

#include "DataLink.h"
#include "Mirentol32App.h"

#include <memory>

namespace
{
// Answers nobody took (their dialog ended while they were under way) are kept only this many.
constexpr int kKeptAnswers = 8;

// Whether a failure is one of a server that did not answer: the connection broke, timed out or is
// away, or could not be opened for want of the server.
bool NoAnswerFrom(const CDynamicRecordSetOleDb& rs, Platform::DataLinkEngine engine)
{
    // The record set's own state is asked first, then the server's error number, which is read
    // according to the engine.
    return rs.IsConnectionGone() || Platform::CDataLink::IsConnectionLost(engine, rs.GetNativeError());
}
} // namespace

// The flag is set under the mutex so that a thread between its test and its wait cannot miss it.
// Questions still queued are dropped unanswered, and a caller in WaitFor is released by m_stop.
CRecordSearcher::~CRecordSearcher()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_answered.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// The thread starts with the first question. It is created under the mutex, so Run blocks at its
// own lock until the question is queued and the scope ends. Numbers start at 1.
int CRecordSearcher::Open(const QString& dataLink)
{
    int number = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        number = ++m_next;
        m_questions.push_back({Question::OpenLink, number, dataLink, {}});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
    return number;
}

int CRecordSearcher::Search(const QString& sql, const QVariantList& params)
{
    int number = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        number = ++m_next;
        // Only the newest search is wanted: one still waiting to be asked gives way.
        for (auto it = m_questions.begin(); it != m_questions.end();)
        {
            if (it->kind != Question::SearchRecords)
            {
                ++it;
                continue;
            }
            Answer dropped;
            dropped.kind = Answer::NoAnswer;
            // The dropped search still gets an answer, or its waiter would wait on. With Open 4
            // and Search 5 queued, a new Search 6 files NoAnswer for 5 and leaves 4 and 6 in the
            // queue.
            m_answers.append({it->number, dropped});
            it = m_questions.erase(it);
        }
        m_questions.push_back({Question::SearchRecords, number, sql, params});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
    // Wakes whoever waits for a search that was dropped above.
    m_answered.notify_all();
    return number;
}

// Without a thread no question was ever asked, so there is nothing to close. The question takes a
// number, but Run files no answer for it.
void CRecordSearcher::Close()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_questions.push_back({Question::CloseLink, ++m_next, QString(), {}});
    }
    m_wake.notify_all();
}

// Hands the answer over and removes it, so a second call with the same number returns Pending.
CRecordSearcher::Answer CRecordSearcher::TakeAnswer(int question)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (qsizetype i = 0; i < m_answers.size(); ++i)
        if (m_answers[i].first == question)
            return m_answers.takeAt(i).second;
    return Answer();
}

// Returns without taking the answer. It also ends on abandon or on the searcher's stop, so the
// caller must expect Pending from TakeAnswer afterwards.
void CRecordSearcher::WaitFor(int question, const std::atomic<bool>& abandon)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answered.wait(lock, [&] {
        if (m_stop || abandon.load())
            return true;
        for (const auto& answer : m_answers)
            if (answer.first == question)
                return true;
        return false;
    });
}

void CRecordSearcher::Wake()
{
    // Taken once, so that a waiter between its test and its wait does not miss it.
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_answered.notify_all();
}

void CRecordSearcher::Run()
{
    // The dialog's connections; they live on this thread only.
    std::unique_ptr<CTqsProductionDb> probe;
    std::unique_ptr<CTqsProductionDb> db;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop)
    {
        if (m_questions.empty())
        {
            m_wake.wait(lock);
            continue;
        }
        // Copied out of the queue, because other threads may change the queue once the mutex is
        // released.
        const Question question = m_questions.front();
        m_questions.pop_front();
        lock.unlock();
        Answer answer;
        if (question.kind == Question::CloseLink)
        {
            probe.reset();
            db.reset();
        }
        else
        {
            // An open starts with fresh connections. A search that finds none gets two unopened
            // ones, which Ask then answers with NoAnswer.
            if (question.kind == Question::OpenLink || !db || !probe)
            {
                probe = std::make_unique<CTqsProductionDb>();
                db = std::make_unique<CTqsProductionDb>();
            }
            answer = Ask(*probe, *db, question);
            // After a failed open nothing half open is kept. A failed search leaves both
            // connections for the next one.
            if (question.kind == Question::OpenLink && answer.kind != Answer::Done)
            {
                probe.reset();
                db.reset();
            }
        }
        lock.lock();
        if (question.kind != Question::CloseLink)
        {
            // The oldest answers go first: a ninth answer pushes out the first of eight.
            m_answers.append({question.number, answer});
            while (m_answers.size() > kKeptAnswers)
                m_answers.removeFirst();
        }
        m_answered.notify_all();
    }
    // The connections are closed without the mutex, so closing them holds up no caller.
    lock.unlock();
    probe.reset();
    db.reset();
}

CRecordSearcher::Answer CRecordSearcher::Ask(CTqsProductionDb& probe, CTqsProductionDb& db, const Question& question)
{
    Answer answer;
    if (question.kind == Question::OpenLink)
    {
        Platform::DataLinkProperties properties;
        QString error;
        if (!Platform::CDataLink::ReadFile(question.text, properties, error))
        {
            answer.kind = Answer::Failed;
            answer.failure.kind = ProductionDbFailure::NotOpened;
            answer.error = error;
            return answer;
        }
        // The short question goes on a connection that waits only the few seconds; the search
        // and the check of the tables wait as long as any read of the program.
        properties.connectTimeout = TimeoutSeconds;
        properties.readTimeout = TimeoutSeconds;
        // The probe is opened first with the short read time-out; only db gets the program's
        // longer one. The connect time-out stays short for both.
        for (CTqsProductionDb* connection : {&probe, &db})
        {
            if (connection == &db)
                properties.readTimeout = CMirentol32App::ReadTimeoutSeconds;
            if (FAILED(connection->Open(properties)))
            {
                answer.failure = connection->GetFailure();
                answer.kind = answer.failure.kind == ProductionDbFailure::ServerUnreachable ||
                                      answer.failure.kind == ProductionDbFailure::ServerNotAnswering
                                  ? Answer::NoAnswer
                                  : Answer::Failed;
                answer.error = connection->GetErrorText();
                return answer;
            }
        }
        if (!db.CheckTables())
        {
            answer.failure = db.GetFailure();
            answer.error = db.GetErrorText();
            // A connection that broke during the check says nothing about the tables, so it counts
            // as no answer, and the list of missing tables is filled in only for a real refusal.
            answer.kind = answer.failure.kind == ProductionDbFailure::ConnectionLost || db.GetSession().IsAway()
                              ? Answer::NoAnswer
                              : Answer::Failed;
            if (answer.kind == Answer::Failed)
                answer.missingTables = db.MissingTables();
            db.Close();
            return answer;
        }
        answer.kind = Answer::Done;
        answer.readOnly = db.GetSession().IsReadOnly();
        return answer;
    }
    // Reached when the link was closed or its opening failed before this search.
    if (!db.IsOpen() || !probe.IsOpen())
    {
        answer.kind = Answer::NoAnswer;
        answer.error = QStringLiteral("the connection is not open");
        return answer;
    }
    // Whether the server answers at all, within the short time-out.
    {
        CDynamicRecordSetOleDb ping;
        if (!ping.Open(probe.GetSession(), QStringLiteral("SELECT 1")) || !ping.MoveNext())
        {
            answer.kind = Answer::NoAnswer;
            answer.error = ping.GetErrorText();
            return answer;
        }
    }
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(db.GetSession(), question.text, question.params))
    {
        answer.kind = NoAnswerFrom(rs, db.GetSession().GetEngine()) ? Answer::NoAnswer : Answer::Failed;
        answer.error = rs.GetErrorText();
        return answer;
    }
    while (rs.MoveNext())
    {
        TqsOrderKey key;
        key.BARC = rs.GetString(1);
        key.KOMN = rs.GetString(2);
        // Columns are read by their place in the SELECT, counted from 1: BARC, KOMN, POSI,
        // Revision. A statement with another order would fill the key wrongly.
        key.POSI = static_cast<uint16_t>(rs.GetLong(3));
        key.Revision = rs.GetLong(4);
        answer.records << key;
    }
    // Rows that stop coming part-way are no answer either.
    if (FAILED(rs.m_hr))
    {
        answer.kind = NoAnswerFrom(rs, db.GetSession().GetEngine()) ? Answer::NoAnswer : Answer::Failed;
        answer.error = rs.GetErrorText();
        // The rows read so far are dropped, so that a partial list is not taken for the whole
        // result.
        answer.records.clear();
        return answer;
    }
    rs.Close();
    answer.kind = Answer::Done;
    return answer;
}
