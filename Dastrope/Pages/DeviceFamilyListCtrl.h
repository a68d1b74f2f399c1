// The device page's list of device families: one picture of 123 x 222 pixels with the family's
// name below it per family, spaced 143 x 252 pixels; several families can be chosen. A chosen
// family shows a blue frame around its picture, the others none (white). Resting the pointer on a
// family shows its HTML tip.
#pragma once

#include <QListWidget>

class CToolTipEx;

class CDeviceFamilyListCtrl : public QListWidget
{
    Q_OBJECT

public:
    explicit CDeviceFamilyListCtrl(QWidget* parent = nullptr);
    ~CDeviceFamilyListCtrl() override;

    static constexpr int kImageWidth = 123;
    static constexpr int kImageHeight = 222;
    static constexpr int kSpacingX = 143;
    static constexpr int kSpacingY = 252;

    // The tip of the item at a point of the viewport, shown at a screen position; false when the
    // point is not on an item.
    virtual bool OnToolNeedText(const QPoint& viewportPoint, const QPoint& screenPoint);
    CToolTipEx* ToolTip() const { return m_toolTip; }

signals:
    // A right click on an item (its row); none on empty space.
    void familyRightClicked(int row);

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CToolTipEx* m_toolTip = nullptr;
};
