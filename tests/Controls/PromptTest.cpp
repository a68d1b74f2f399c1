/*
 * Checks how a question gets its answer and how controls are found by their id. Prompt turns to
 * the installed answerer first, then to the interactive one passed with the call, then to the
 * default answerer, and returns the default button when there is none of them. A scope object
 * installs an answerer while it lives and puts the one before back at its end, so the tests reach
 * each step by nesting scopes. The answerers are local objects, so they must not stay installed
 * beyond their test.
 */
#include "ControlId.h"
#include "Prompt.h"

#include <QLabel>
#include <QWidget>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Gives the same answer to every question and counts them, so a test can tell who was asked and
// how often. The counter is not protected and is meant for one thread.
class CCountingAnswerer : public Platform::CPromptAnswerer
{
public:
    explicit CCountingAnswerer(uint32_t answer) : m_answer(answer) {}
    uint32_t Answer(const Platform::PromptRequest&) override
    {
        ++count;
        return m_answer;
    }
    int count = 0;

private:
    uint32_t m_answer;
};
} // namespace

TEST(Prompt, InstalledAnswererWinsOverInteractiveAndDefault)
{
    Platform::PromptRequest request;
    request.buttons = {{6, "&Ja"}, {7, "&Nein"}};
    request.defaultId = 7;
    EXPECT_EQ(request.ButtonId("Nein"), 7);
    // 0 means that no button has this caption.
    EXPECT_EQ(request.ButtonId("Vielleicht"), 0);

    // The test program answers every question by itself; this test wants the interactive path.
    Platform::CPromptAnswererScope interactiveOnly(nullptr);
    // Nobody to ask: the default button.
    EXPECT_EQ(Platform::Prompt(request), 7u);
    // Three different answers show which answerer replied. 1 and 2 are no buttons of this request,
    // and Prompt still passes them on unchanged.
    CCountingAnswerer fallback(6), interactive(1), installed(2);
    Platform::SetDefaultPromptAnswerer(&fallback);
    EXPECT_EQ(Platform::Prompt(request), 6u);
    EXPECT_EQ(Platform::Prompt(request, &interactive), 1u);
    {
        Platform::CPromptAnswererScope scope(&installed);
        EXPECT_EQ(Platform::InstalledPromptAnswerer(), &installed);
        EXPECT_EQ(Platform::Prompt(request, &interactive), 2u);
    }
    // The end of the inner scope brings back what the outer one installed, here no answerer.
    EXPECT_EQ(Platform::InstalledPromptAnswerer(), nullptr);
    Platform::SetDefaultPromptAnswerer(nullptr);
    EXPECT_EQ(installed.count, 1);
    // Still 1: while an answerer was installed, the interactive one was passed along but not
    // asked.
    EXPECT_EQ(interactive.count, 1);

    Platform::CDefaultButtonAnswerer unattended;
    Platform::CPromptAnswererScope scope(&unattended);
    request.text = "Weiter?";
    EXPECT_EQ(Platform::Prompt(request), 7u);
    ASSERT_EQ(unattended.asked.size(), 1);
    EXPECT_EQ(unattended.asked[0].text, "Weiter?");
}

TEST(ControlId, FoundByIdNearestFirst)
{
    QWidget dialog;
    auto* group = new QWidget(&dialog);
    auto* deep = new QLabel(group);
    auto* direct = new QLabel(&dialog);
    Platform::SetControlId(deep, 1000);
    Platform::SetControlId(direct, 1000);
    Platform::SetControlId(group, -1);
    EXPECT_EQ(Platform::GetControlId(direct), 1000);
    EXPECT_EQ(Platform::GetControlId(&dialog), 0);
    EXPECT_EQ(Platform::GetControlId(nullptr), 0);
    // The id 0 given on purpose still marks a control; a widget never given one is none.
    Platform::SetControlId(group, 0);
    EXPECT_TRUE(Platform::HasControlId(group));
    EXPECT_FALSE(Platform::HasControlId(&dialog));
    EXPECT_FALSE(Platform::HasControlId(nullptr));
    Platform::SetControlId(group, -1);
    // The label in the group was created first but lies one level deeper; the direct child wins.
    EXPECT_EQ(Platform::FindControl(&dialog, 1000), direct);
    EXPECT_EQ(Platform::FindControl(group, 1000), deep);
    EXPECT_EQ(Platform::FindControl(&dialog, -1), group);
    // The dialog has no id, and GetControlId reports 0 for it, yet a search for 0 must not take it
    // for a match.
    EXPECT_EQ(Platform::FindControl(&dialog, 0), nullptr);
    EXPECT_EQ(Platform::FindControl(nullptr, 1000), nullptr);
}

TEST(ControlId, CaptionsLoseTheirMnemonicMarks)
{
    // A doubled mark stands for a real "&", a single one disappears. "&&&Mehr" is a pair followed
    // by a mark for the M and becomes "&Mehr"; a single mark at the end is dropped.
    const struct
    {
        const char* caption;
        const char* text;
    } cases[] = {{"&Ja", "Ja"}, {"Alle i&gnorieren", "Alle ignorieren"}, {"Ein && Aus", "Ein & Aus"},
                 {"&&&Mehr", "&Mehr"}, {"Ende&", "Ende"}, {"\x01&&", "\x01&"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Platform::StripMnemonic(c.caption), c.text) << c.caption;
    // Buttons of a question are found by their caption with or without the marks.
    Platform::PromptRequest request;
    request.buttons = {{23, "Ein && Aus"}, {24, "&Weiter"}};
    EXPECT_EQ(request.ButtonId("Ein && Aus"), 23);
    EXPECT_EQ(request.ButtonId("&Weiter"), 24);
    EXPECT_EQ(request.ButtonId("Weiter"), 24);
    // The real "&" belongs to the caption and cannot be left out.
    EXPECT_EQ(request.ButtonId("Ein Aus"), 0);
}

TEST(Prompt, UnattendedAnswererKeepsQuestionsFromManyThreads)
{
    Platform::CDefaultButtonAnswerer unattended;
    Platform::CPromptAnswererScope scope(&unattended);
    constexpr int kThreads = 4;
    constexpr int kQuestions = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t] {
            Platform::PromptRequest request;
            request.text = QStringLiteral("Gerät %1 antwortet nicht").arg(t);
            request.defaultId = 4;
            for (int i = 0; i < kQuestions; ++i)
                EXPECT_EQ(Platform::Prompt(request), 4u);
        });
    // The list of questions is read only after all the threads have ended.
    for (std::thread& worker : workers)
        worker.join();
    // 4 threads with 500 questions each make 2000 entries; an entry lost between two threads would
    // make the number smaller.
    EXPECT_EQ(unattended.asked.size(), kThreads * kQuestions);
}
