// A tool bar whose buttons are described at run time by button records (icon, command id,
// caption, style flags) instead of a tool-bar resource: CreateButtons builds the images, the
// captions and the buttons in one call and replaces all buttons there were. Every left click on a
// button is logged at level debug. A click sends the button's command id (CommandClicked); the
// arrow of a drop-down button asks its owner to fill the button's menu (DropDown).
//
// Below CreateButtons the control keeps the tool bar's own model: buttons by index (separators
// count), each with its image index, command id, state, style and the index of its caption in the
// tool bar's string pool, which only grows.
#pragma once

#include "TraceLog.h"
#include "WinTypes.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QToolBar>

class QAction;
class QActionGroup;
class QMenu;
class QToolButton;

// One button of CreateButtons; copied by value.
struct DynamicToolBarButton
{
    // The caller's own value (not read by the tool bar).
    void* pData = nullptr;
    // Sent when the button is clicked.
    int nCommandId = 0;
    // A second text of the caller (not read by the tool bar).
    QString strText;
    // The button's image.
    QIcon hIcon;
    // Shown under the image.
    QString strCaption;
    // One button of a run of check-group buttons stays pressed.
    BOOL bCheckGroup = FALSE;
    BOOL bDropDown = FALSE;
    BOOL bSeparatorBefore = FALSE;
};

// One button as the tool bar keeps it.
struct TBBUTTON
{
    int iBitmap = -1;
    int idCommand = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    intptr_t dwData = 0;
    // Index in the string pool; -1 for none.
    intptr_t iString = -1;
};

class CDynamicToolBar : public QToolBar
{
    Q_OBJECT

public:
    // Button states and styles.
    static constexpr BYTE TBSTATE_CHECKED = 0x01;
    static constexpr BYTE TBSTATE_ENABLED = 0x04;
    static constexpr BYTE BTNS_SEP = 0x01;
    static constexpr BYTE BTNS_CHECK = 0x02;
    static constexpr BYTE BTNS_GROUP = 0x04;
    static constexpr BYTE BTNS_CHECKGROUP = 0x06;
    static constexpr BYTE BTNS_DROPDOWN = 0x08;
    // Window styles of the tool bar.
    static constexpr DWORD CCS_TOP = 0x0001;
    static constexpr DWORD CCS_NORESIZE = 0x0004;
    static constexpr DWORD CCS_NODIVIDER = 0x0040;
    static constexpr DWORD CCS_VERT = 0x0080;
    static constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
    static constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
    static constexpr DWORD TBSTYLE_FLAT = 0x0800;
    static constexpr DWORD WS_BORDER = 0x00800000;
    static constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x0001;

    explicit CDynamicToolBar(QWidget* parent = nullptr);
    ~CDynamicToolBar() override;

    // Replaces all buttons by the records' buttons (vertical: one column).
    void CreateButtons(const DynamicToolBarButton* buttons, int count, BOOL vertical);
    void CreateButtons(const QList<DynamicToolBarButton>& buttons, BOOL vertical)
    {
        CreateButtons(buttons.constData(), int(buttons.size()), vertical);
    }
    // The captions given so far, each at its index in the string pool.
    const QStringList& GetCaptions() const { return m_captions; }

    // The tool bar's own operations.
    int GetButtonCount() const { return int(m_buttons.size()); }
    BOOL GetButton(int index, TBBUTTON* button) const;
    // Index of the button (not a separator) under a point of the tool bar; -1 for none.
    int HitTest(const QPoint& point) const;
    BOOL DeleteButton(int index);
    BOOL AddButtons(int count, const TBBUTTON* buttons);
    // Adds a text to the string pool; returns its index.
    int AddString(const QString& text);
    const QStringList& GetStringPool() const { return m_stringPool; }
    void SetBitmapSize(const QSize& size);
    void SetButtonWidth(int minWidth, int maxWidth);
    // The images of the buttons, by image index.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& GetImageList() const { return m_images; }
    void AutoSize();
    DWORD GetStyle() const { return m_style; }
    void ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExtendedStyle() const { return m_exStyle; }
    void SetExtendedStyle(DWORD style) { m_exStyle = style; }
    // Presses or releases the check button of the command (pressing one of a group releases the
    // others); FALSE when the command has no check button.
    BOOL CheckButton(int commandId, BOOL check = TRUE);
    BOOL IsButtonChecked(int commandId) const;
    // The widget of a button (none for a separator or an index outside).
    QToolButton* GetButtonWidget(int index) const;

signals:
    void CommandClicked(int nCommandId);
    // The arrow of a drop-down button was pressed: the receiver fills the menu, which then shows.
    void DropDown(int nCommandId, QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    CTraceLogger m_Logger;
    int m_nImageWidth = 32;
    int m_nImageHeight = 32;
    // Largest button width in pixels; -1 = not set.
    int m_nMaxButtonWidth = -1;
    QStringList m_captions;

private:
    struct Button
    {
        TBBUTTON data;
        QAction* action = nullptr;
        QMenu* menu = nullptr;
    };
    void UpdateButton(const Button& button);
    void RebuildGroups();
    int IndexOfCommand(int commandId) const;

    QList<Button> m_buttons;
    QList<QActionGroup*> m_groups;
    QStringList m_stringPool;
    QList<QPixmap> m_images;
    QSize m_bitmapSize{16, 15};
    int m_minButtonWidth = 0;
    int m_maxButtonWidth = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
};
