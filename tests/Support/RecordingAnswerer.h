// What the program tests share: an answerer that keeps every question, and the auto update's
// settings file that keeps a program start quiet.
#pragma once

#include "Prompt.h"
#include "XMessageBox.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace TestSupport
{
// Answers with the answers queued, in turn; once they are used up, Yes/No questions with the answer
// given and others with their default button. Keeps every question.
class RecordingAnswerer : public Platform::CPromptAnswerer
{
public:
    explicit RecordingAnswerer(bool yes = true) : m_yes(yes) {}
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        asked.append(request);
        if (whenAsked)
            whenAsked(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        if ((request.style & MB_TYPEMASK) == MB_YESNO)
            return m_yes ? IDYES : IDNO;
        return static_cast<uint32_t>(request.defaultId);
    }
    QList<Platform::PromptRequest> asked;
    QList<uint32_t> answers;
    // Called with each question as it is asked (before its answer).
    std::function<void(const Platform::PromptRequest&)> whenAsked;

private:
    bool m_yes;
};

// "AutoUpdate.xml" with the auto update off and its notice not due before 2100.
inline const QByteArray kQuietAutoUpdate =
    "<autoupdate><settings protocol=\"NONE\" nextupdatenotify=\"2100-01-01 00:00:00\"/></autoupdate>";
} // namespace TestSupport
