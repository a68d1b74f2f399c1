// A grid placed where a dialog template has a frame: templates mark the place of a grid with a
// static control, which the grid replaces with the same rectangle and id.
#pragma once

class CGridCtrl;
class QWidget;

namespace Controls
{
class CResizeLayout;
}

// Deletes the dialog's control with that id (and its anchor) and creates a visible grid in its
// rectangle with that id, taking the focus by mouse and Tab; none when the dialog has no such
// control or the grid cannot be created.
CGridCtrl* ReplaceFrameByGrid(QWidget* dialog, int id, Controls::CResizeLayout& layout);
