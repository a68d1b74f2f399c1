// What the data model takes from the running program: its folder, its texts by string id and its
// version.
#pragma once

#include <QString>

#include <cstdint>

// The program folder with a trailing "/".
QString ProgramFolder();
// A text of the program's string table in the program's language; empty without it.
QString ProgramText(int id);
// The program's file version "%d.%d.%d.%d".
QString ProgramVersionText();

// Message-box style bits of the prompts the data model shows (task-modal, with an icon).
constexpr uint32_t kPromptErrorStyle = 0x10 | 0x2000;   // error icon
constexpr uint32_t kPromptWarningStyle = 0x30 | 0x2000; // warning icon
// Shows a message over the program's main window through the process's prompt interface.
void ShowProgramMessage(const QString& text, const QString& caption, uint32_t style);
