// What the data model takes from the running program: its folder, its texts by string id and its
// version.
#pragma once

#include <QString>

// The program folder with a trailing "/".
QString ProgramFolder();
// A text of the program's string table in the program's language; empty without it.
QString ProgramText(int id);
// The program's file version "%d.%d.%d.%d".
QString ProgramVersionText();
