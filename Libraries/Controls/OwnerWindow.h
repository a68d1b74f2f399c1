// The window that a window opened during work belongs to: the modal window in front (the program's
// main window runs modally), else the active window. A top-level window without a parent widget is
// tied to it as its transient, so that any window manager keeps it above its owner (a modal owner
// would otherwise stay on top and hide it) and the owner's modality leaves it usable.
#pragma once

class QWidget;

namespace Controls
{
// The owner for a new window; null when no window of the program is in front.
QWidget* OwnerWindow();
// Ties a top-level window without a parent widget to the owner (none: nothing changes); call it
// before the window is shown.
void TieToOwner(QWidget* window);
} // namespace Controls
