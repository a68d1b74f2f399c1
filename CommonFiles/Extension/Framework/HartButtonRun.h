// How a page's button sends several commands to the transmitter, on the single-command steps of
// CHartButtonCommand: without module or driver a message (no module), a command the driver's table
// lacks a message (once per run) and nothing sent, then the module's list emptied, the commands
// added and run, and a failure reported with the error text of the command that matters.
#pragma once

#include "HartCommand.h"

#include <vector>

class CHartPage;

class CHartButtonRun
{
public:
    explicit CHartButtonRun(CHartPage* page);

    // Module and driver present; otherwise the message and false.
    bool Ready();
    // The driver's definition of the command; otherwise the message (once per run) and false.
    bool Load(int number, CHartCommand& command);
    // Runs the list (as the module's whole list); false after reporting the failure with the
    // error text of the reported command.
    bool Run(const std::vector<CHartCommand*>& list, const CHartCommand& reported, bool progress = false,
             bool optimise = false, bool reading = false);
    // The same, reporting the error texts of the reported commands in their order, each that has
    // one (a write the device refused comes before the read-back that went through and says nothing).
    bool Run(const std::vector<CHartCommand*>& list, const std::vector<const CHartCommand*>& reported,
             bool progress = false, bool optimise = false, bool reading = false);

private:
    CHartPage* m_page;
    bool m_reportedMissing = false;
};
