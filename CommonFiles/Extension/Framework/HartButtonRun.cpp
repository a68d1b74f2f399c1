/*
 * Runs a batch of commands for a page's button and turns the outcome into one bool and at most one
 * report. Commands are first filled by Load and then passed to Run, which hands them to the shared
 * single-command code. Module and driver are fetched from the page on each call; only the flag for
 * a missing definition lasts between calls.
 */
#include "HartButtonRun.h"

#include "HartButtonCommand.h"
#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "HartPage.h"

#include <QStringList>

CHartButtonRun::CHartButtonRun(CHartPage* page) : m_page(page) {}

bool CHartButtonRun::Ready()
{
    return CHartButtonCommand::CheckModule(m_page ? m_page->GetModule() : nullptr, m_page);
}

bool CHartButtonRun::Load(int number, CHartCommand& command)
{
    // Looks the command up directly, since Prepare opens a box on every failure; it is called
    // below just for that message.
    CHartDriver* driver = m_page ? m_page->GetDriver() : nullptr;
    if (driver && driver->GetCommand(number, command))
        return true;
    // The definition is missing: the box once per run, however many commands lack it.
    if (!m_reportedMissing)
        CHartButtonCommand::Prepare(m_page ? m_page->GetModule() : nullptr, number, command, m_page);
    m_reportedMissing = true;
    return false;
}

bool CHartButtonRun::Run(const std::vector<CHartCommand*>& list, const CHartCommand& reported, bool progress,
                         bool optimise, bool reading)
{
    return Run(list, std::vector<const CHartCommand*>{&reported}, progress, optimise, reading);
}

bool CHartButtonRun::Run(const std::vector<CHartCommand*>& list, const std::vector<const CHartCommand*>& reported,
                         bool progress, bool optimise, bool reading)
{
    CHartDeviceModule* module = m_page ? m_page->GetModule() : nullptr;
    // A result of -1 (no module or driver) matches neither branch below, so false is returned
    // without a box.
    const int failures = CHartButtonCommand::Run(module, list, progress, optimise, reading);
    if (failures == 0)
        return true;
    // A cancelled run is no failure of its commands (a run that never started was not cancelled).
    if (failures > 0 && module && module->WasRunCancelled())
        module->TellRunCancelled(reading, m_page);
    else if (failures > 0)
    {
        QStringList texts;
        // Equal texts appear once and empty ones are skipped: "A", "", "A", "B" give "A; B".
        for (const CHartCommand* command : reported)
            if (command && !command->GetErrorText().isEmpty() && !texts.contains(command->GetErrorText()))
                texts << command->GetErrorText();
        CHartButtonCommand::ShowError(texts.join(QStringLiteral("; ")), m_page);
    }
    return false;
}
