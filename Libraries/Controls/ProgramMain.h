// The frame of a program's entry, the same for both programs: the crash handler first of all (from
// then on a fatal signal or an uncaught exception leaves a crash report), then Qt's application
// object and the message boxes that answer the questions of the program and of its plug-ins; the
// program's own run builds its process-wide objects, runs the application and destroys the objects
// again, and its result is the exit code.
//
// A program started where Qt finds no display to show its windows on says so in one line on the
// standard error and ends with ProgramMainNoDisplayExitCode; that is no crash and leaves no report.
#pragma once

#include <functional>

inline constexpr int ProgramMainNoDisplayExitCode = 2;

int RunProgramMain(int& argc, char** argv, const std::function<int()>& run);
