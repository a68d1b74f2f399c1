// A resizable dialog that scrolls: when its client area is smaller than the dialog's design size,
// scroll bars appear and the content scrolls; anchored controls follow the client area's size as
// their anchors say. Pages of the main window, of the plug-ins and of the selection program are
// built on it.
//
// A dialog placed from a template keeps its controls by anchors (controls without an anchor keep
// their place at the top left). A dialog arranged by a Qt layout instead has its layout's minimum
// size as design size; its layout is given the anchoring rectangle, so it scrolls the same way.
#pragma once

#include "DialogTemplate.h"

#include <QDialog>

class QScrollBar;
class QSizeGrip;

class CScrollableDialog : public QDialog
{
    Q_OBJECT

public:
    // Scroll requests of the scroll bars.
    enum ScrollCode
    {
        SB_LINELEFT = 0,
        SB_LINERIGHT = 1,
        SB_PAGELEFT = 2,
        SB_PAGERIGHT = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_LEFT = 6,
        SB_RIGHT = 7,
        SB_ENDSCROLL = 8
    };
    struct ScrollInfo
    {
        bool visible = false;
        int minimum = 0;
        int maximum = 0; // the design size
        int page = 0;    // the client size
        int position = 0;
    };

    explicit CScrollableDialog(QWidget* parent = nullptr);
    CScrollableDialog(int dialogId, QWidget* parent);
    CScrollableDialog(const QString& templateName, QWidget* parent);
    ~CScrollableDialog() override;

    // Makes the dialog a child window inside its parent (a page) instead of a window of its own.
    void SetChildWindow();

    int GetDialogId() const { return m_nDialogId; }
    const QString& GetTemplateName() const { return m_strTemplateName; }

    // Creates the window: the current size becomes the design size, the grip is made and
    // OnInitDialog runs. Done by the first show when not called before; false when creation failed.
    bool Create();
    bool IsCreated() const { return m_bCreated; }

    // Creates controls from a table, placed in dialog units and anchored (before Create).
    int CreateControls(const Controls::DialogItem* items, size_t count);
    template <size_t N> int CreateControls(const Controls::DialogItem (&items)[N])
    {
        return CreateControls(items, N);
    }
    // Anchors a control with its current geometry (within the design layout).
    void AddAnchor(QWidget* control, Controls::Anchor topLeft, Controls::Anchor bottomRight);
    void AddAnchor(QWidget* control, Controls::Anchor topLeft) { AddAnchor(control, topLeft, topLeft); }
    void AddAnchor(int id, Controls::Anchor topLeft, Controls::Anchor bottomRight);
    void RemoveAllAnchors() { m_layout.RemoveAllAnchors(); }

    QSize GetDesignSize() const { return m_sizeDesign; }
    QPoint GetScrollPosition() const { return QPoint(m_nScrollPosX, m_nScrollPosY); }
    // The client area: the window less the visible scroll bars.
    QSize ClientSize() const;
    ScrollInfo GetScrollInfo(Qt::Orientation orientation) const;
    // The rectangle in which anchored controls are placed.
    QRect GetAnchoringRect() const;

    // Scroll requests (the scroll bars and callers).
    void OnHScroll(int code, int position);
    void OnVScroll(int code, int position);

    // Top-level dialogs take the dialog's result; a child page is never ended.
    void done(int result) override;

protected:
    // Runs once the window is created and the design size is known.
    virtual bool OnInitDialog();
    // A size change of the client area to cx × cy.
    virtual void OnSize(int cx, int cy);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // True for the dialog's own scroll bars and grip, which are not controls of the dialog.
    static bool IsFrameControl(const QWidget* widget);

    Controls::CResizeLayout m_layout;

private:
    void Construct();
    int ScrollBy(Qt::Orientation orientation, int code, int position);
    void UpdateScrollBars(int cx, int cy);
    void ArrangeFrame();
    void ScrollContent();

    int m_nDialogId = 0;
    QString m_strTemplateName;
    // Design size (client size at creation) and scroll position, in pixels.
    QSize m_sizeDesign{0, 0};
    int m_nScrollPosX = 0;
    int m_nScrollPosY = 0;

    bool m_bCreated = false;
    bool m_bInLayout = false;
    QScrollBar* m_pHScroll = nullptr;
    QScrollBar* m_pVScroll = nullptr;
    QSizeGrip* m_pGrip = nullptr;
};
