// A command that a page's button sends at once, outside the page's lists: the module's list is
// emptied, the one command added and run without progress display and without merging, with the
// usual tries. Every failure is shown to the operator in an error box: no module or driver, a
// command the driver's tables do not know (nothing is sent), or the device's error text.
#pragma once

#include "HartCommand.h"

#include <QString>

#include <utility>
#include <vector>

class CHartDeviceModule;
class QWidget;

class CHartButtonCommand
{
public:
    using Fields = std::vector<std::pair<QString, QString>>;

    // The module and its driver exist; otherwise the box "module not initialised".
    static bool CheckModule(CHartDeviceModule* module, QWidget* parent);
    // Copies the driver's definition; false (and the box) when the tables lack the number.
    static bool Prepare(CHartDeviceModule* module, int number, CHartCommand& command, QWidget* parent);
    // Runs the commands as one list (by default without progress display, without merging, not as
    // a read); the number of failed commands (-1: not run).
    static int Run(CHartDeviceModule* module, const std::vector<CHartCommand*>& commands, bool progress = false,
                   bool optimise = false, bool reading = false);
    // Module check, definition, request fields as texts (marked changed), the run, and the error
    // box with the command's error text. The command is left in result when given.
    static bool Send(CHartDeviceModule* module, int number, const Fields& fields, QWidget* parent,
                     CHartCommand* result = nullptr);
    // The error box of a failed run with that error text.
    static void ShowError(const QString& errorText, QWidget* parent);
};
