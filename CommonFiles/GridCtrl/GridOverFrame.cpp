/*
 * Swaps a placeholder control for a grid that takes over its rectangle and id.
 */
#include "GridOverFrame.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "GridCtrl.h"

CGridCtrl* ReplaceFrameByGrid(QWidget* dialog, int id, Controls::CResizeLayout& layout)
{
    QWidget* frame = Platform::FindControl(dialog, id);
    if (!frame)
        return nullptr;
    const QRect area = frame->geometry();
    // The anchor must go while the frame still exists. If Create fails later, the frame is already
    // gone and null is returned.
    layout.RemoveAnchor(frame);
    delete frame;
    auto* grid = new CGridCtrl;
    if (!grid->Create(CGridRect::FromQRect(area), dialog, static_cast<UINT>(id)))
    {
        delete grid;
        return nullptr;
    }
    Platform::SetControlId(grid, id);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->show();
    return grid;
}
