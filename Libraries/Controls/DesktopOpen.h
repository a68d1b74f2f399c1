// Opens a web address or a file with the program that the desktop associates with it.
#pragma once

#include <QString>

namespace Controls
{
// A target with a scheme ("https://...", "mailto:...", "file:///...") opens as that address;
// anything else is a file path (a relative one from the current folder). False when the desktop
// could not open it or the target is empty.
bool OpenWithDesktop(const QString& target);
} // namespace Controls
