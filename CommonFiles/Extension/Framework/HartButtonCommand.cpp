/*
 * Sends a single HART command for a button and reports failures in message boxes. Send leads the
 * way: Prepare checks the module and fetches the definition, the field texts are set on it, Run
 * executes it through the module's command list, and ShowError displays the command's error text.
 * There is no state of its own; the module's list is borrowed for the duration of a run.
 */
#include "HartButtonCommand.h"

#include "FormatText.h"
#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "HartTextIds.h"
#include "XMessageBox.h"

bool CHartButtonCommand::CheckModule(CHartDeviceModule* module, QWidget* parent)
{
    if (module && module->GetDriver())
        return true;
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(parent, HartText(ids.noDriver), HartText(ids.error), MB_OK | MB_ICONERROR);
    return false;
}

bool CHartButtonCommand::Prepare(CHartDeviceModule* module, int number, CHartCommand& command, QWidget* parent)
{
    if (!CheckModule(module, parent))
        return false;
    if (module->GetDriver()->GetCommand(number, command))
        return true;
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(parent, HartText(ids.noCommandData), HartText(ids.error), MB_OK | MB_ICONERROR);
    return false;
}

int CHartButtonCommand::Run(CHartDeviceModule* module, const std::vector<CHartCommand*>& commands, bool progress,
                            bool optimise, bool reading)
{
    // Returns silently, so a caller that wants the message box calls CheckModule first.
    if (!module || !module->GetDriver())
        return -1;
    module->m_commandList = commands;
    const int failures = module->ExecuteCommands(progress ? TRUE : FALSE, optimise ? TRUE : FALSE,
                                                 reading ? TRUE : FALSE, nullptr, 0);
    // The list holds plain pointers to the callers' commands, and Send's local command dies on
    // return, so none may stay behind in the module.
    module->m_commandList.clear();
    return failures;
}

bool CHartButtonCommand::Send(CHartDeviceModule* module, int number, const Fields& fields, QWidget* parent,
                              CHartCommand* result)
{
    CHartCommand local;
    CHartCommand& command = result ? *result : local;
    if (!Prepare(module, number, command, parent))
        return false;
    // Fields are set after Prepare, because GetCommand fills the command with the driver's
    // definition.
    for (const auto& [name, value] : fields)
        command.SetValueText(name, value, TRUE);
    if (Run(module, {&command}) == 0)
        return true;
    ShowError(command.GetErrorText(), parent);
    return false;
}

void CHartButtonCommand::ShowError(const QString& errorText, QWidget* parent)
{
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(parent, FormatText(HartText(ids.errorInCommand), {errorText}), HartText(ids.error),
                MB_OK | MB_ICONERROR);
}
