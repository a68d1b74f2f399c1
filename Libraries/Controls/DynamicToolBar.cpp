/*
 * Offers a Win32 style toolbar interface on top of QToolBar, where each TBBUTTON entry is backed
 * by a QAction. CreateButtons rebuilds the bar from records: it sets styles and sizes, clears the
 * old buttons, fills the image list and string pool, and hands the entries to AddButtons.
 * m_buttons ties an entry to its action and menu, and button indexes count its separators too.
 * Entries refer to images and captions by position, so captions must be in the pool before
 * UpdateButton applies an entry. Clicks come out as CommandClicked, and an opening menu as
 * DropDown.
 */
#include "DynamicToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

CDynamicToolBar::CDynamicToolBar(QWidget* parent)
    : QToolBar(parent), m_Logger(CTraceLog::GetInstance()->GetLogger("CDynamicToolBar", LOG_PARENT))
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

// Actions, menus and groups are children of the toolbar, so Qt deletes them with it.
CDynamicToolBar::~CDynamicToolBar() = default;

void CDynamicToolBar::CreateButtons(const DynamicToolBarButton* buttons, int count, BOOL vertical)
{
    if (!buttons)
        count = 0;
    ModifyStyle(0, WS_BORDER | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS);
    if (vertical)
        ModifyStyle(0, CCS_TOP | CCS_NORESIZE | CCS_NODIVIDER | CCS_VERT | TBSTYLE_WRAPABLE);
    // One drop-down record turns the arrows on for the whole bar, including its other drop-down
    // buttons.
    for (int i = 0; i < count; ++i)
        if (buttons[i].bDropDown)
            SetExtendedStyle(GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);

    // The two extra rows leave a blank line above and below the icon: a 16-pixel icon fills rows 1
    // to 16 of an 18-pixel image.
    SetBitmapSize(QSize(m_nImageWidth, m_nImageHeight + 2));
    // A maximum below the image width is passed over, since the minimum would then exceed it.
    if (m_nMaxButtonWidth >= m_nImageWidth)
        SetButtonWidth(m_nImageWidth, m_nMaxButtonWidth);

    // The string pool is not cleared with the buttons, so captions from an earlier call are
    // reused.
    while (GetButtonCount() > 0)
        DeleteButton(0);

    // One image per record at the record's position, the icon one pixel below the image's top;
    // a record without icon leaves its image empty.
    QList<QPixmap> images;
    for (int i = 0; i < count; ++i)
    {
        QPixmap image(m_nImageWidth, m_nImageHeight + 2);
        // A new QPixmap has undefined content, so it must be filled before the icon is painted
        // over it.
        image.fill(Qt::transparent);
        if (!buttons[i].hIcon.isNull())
        {
            QPainter painter(&image);
            buttons[i].hIcon.paint(&painter, QRect(0, 1, m_nImageWidth, m_nImageHeight));
        }
        images.append(image);
    }
    SetImageList(images);

    // m_captions mirrors the string pool by index, and a caption shared by several records is
    // stored once. The padding covers strings added through AddString directly: with two of those
    // and m_captions empty, the new index is 2 and slots 0 and 1 stay blank.
    for (int i = 0; i < count; ++i)
    {
        const QString& caption = buttons[i].strCaption;
        if (m_captions.contains(caption))
            continue;
        const int index = AddString(caption);
        while (m_captions.size() <= index)
            m_captions.append(QString());
        m_captions[index] = caption;
    }

    QList<TBBUTTON> entries;
    for (int i = 0; i < count; ++i)
    {
        const DynamicToolBarButton& record = buttons[i];
        if (record.bSeparatorBefore)
        {
            TBBUTTON separator;
            separator.fsState = TBSTATE_ENABLED;
            separator.fsStyle = BTNS_SEP | BTNS_GROUP;
            entries.append(separator);
        }
        TBBUTTON button;
        button.fsState = TBSTATE_ENABLED;
        // The image index is the record's position, not the entry's: with one separator, placed
        // before record 1, that record's button is entry 2 but uses image 1.
        button.iBitmap = i;
        button.idCommand = record.nCommandId;
        button.iString = m_captions.indexOf(record.strCaption);
        button.fsStyle = record.bCheckGroup ? BTNS_CHECKGROUP : BTNS_GROUP;
        if (record.bDropDown)
            button.fsStyle |= BTNS_DROPDOWN;
        entries.append(button);
    }
    AddButtons(int(entries.size()), entries.constData());
    AutoSize();
}

// The stored entry keeps the state it was added with, as clicks and CheckButton change the action
// alone; hence the two state bits are taken from the action. On FALSE the output is untouched.
BOOL CDynamicToolBar::GetButton(int index, TBBUTTON* button) const
{
    if (!button || index < 0 || index >= m_buttons.size())
        return FALSE;
    *button = m_buttons[index].data;
    // The pressed and enabled states are the button's as it is now.
    if (const QAction* action = m_buttons[index].action; action && !(button->fsStyle & BTNS_SEP))
    {
        button->fsState &= ~(TBSTATE_CHECKED | TBSTATE_ENABLED);
        if (action->isChecked())
            button->fsState |= TBSTATE_CHECKED;
        if (action->isEnabled())
            button->fsState |= TBSTATE_ENABLED;
    }
    return TRUE;
}

// Expects toolbar coordinates, the ones a child's geometry uses. Separators, gaps and hidden
// buttons give -1.
int CDynamicToolBar::HitTest(const QPoint& point) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
    {
        if (m_buttons[i].data.fsStyle & BTNS_SEP)
            continue;
        const QWidget* widget = widgetForAction(m_buttons[i].action);
        if (widget && widget->isVisible() && widget->geometry().contains(point))
            return i;
    }
    return -1;
}

BOOL CDynamicToolBar::DeleteButton(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return FALSE;
    const Button button = m_buttons.takeAt(index);
    // The menu is deleted separately because QAction::setMenu does not take ownership. The groups
    // are rebuilt last, since removing an entry can join two runs into one.
    removeAction(button.action);
    delete button.action;
    delete button.menu;
    RebuildGroups();
    return TRUE;
}

// Entries are copied, so the caller's array need not outlive the call. Groups are rebuilt once
// after the loop, when the new buttons' neighbours are known.
BOOL CDynamicToolBar::AddButtons(int count, const TBBUTTON* buttons)
{
    if (!buttons || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i)
    {
        Button button;
        button.data = buttons[i];
        if (button.data.fsStyle & BTNS_SEP)
        {
            button.action = addSeparator();
        }
        else
        {
            button.action = addAction(QString());
            const int commandId = button.data.idCommand;
            connect(button.action, &QAction::triggered, this,
                    [this, commandId] { emit CommandClicked(commandId); });
            if (button.data.fsStyle & BTNS_DROPDOWN)
            {
                // The menu starts empty; DropDown is emitted just before it opens, so a receiver
                // can fill it then.
                button.menu = new QMenu(this);
                QMenu* menu = button.menu;
                connect(menu, &QMenu::aboutToShow, this,
                        [this, commandId, menu] { emit DropDown(commandId, menu); });
                button.action->setMenu(menu);
            }
            // Mouse presses go to the button's widget rather than the toolbar, so eventFilter has
            // to be installed there.
            if (QWidget* widget = widgetForAction(button.action))
                widget->installEventFilter(this);
        }
        m_buttons.append(button);
        UpdateButton(button);
    }
    RebuildGroups();
    return TRUE;
}

void CDynamicToolBar::UpdateButton(const Button& button)
{
    if (button.data.fsStyle & BTNS_SEP)
        return;
    QAction* action = button.action;
    const TBBUTTON& data = button.data;
    // An index outside the pool, such as -1, gives an empty caption; the icon follows the same
    // rule.
    const QString caption =
        data.iString >= 0 && data.iString < m_stringPool.size() ? m_stringPool[data.iString] : QString();
    action->setText(caption);
    action->setIcon(data.iBitmap >= 0 && data.iBitmap < m_images.size() ? QIcon(m_images[data.iBitmap])
                                                                        : QIcon());
    action->setEnabled(data.fsState & TBSTATE_ENABLED);
    // Comes before setChecked, because a pressed state has effect on checkable actions alone.
    action->setCheckable(data.fsStyle & BTNS_CHECK);
    action->setChecked(data.fsState & TBSTATE_CHECKED);
    if (auto* widget = qobject_cast<QToolButton*>(widgetForAction(action)))
    {
        // With arrows, the main part of the button raises CommandClicked and the arrow opens the
        // menu. Without them, a press anywhere opens the menu and the action is not triggered.
        if (button.menu)
            widget->setPopupMode((m_exStyle & TBSTYLE_EX_DRAWDDARROWS) ? QToolButton::MenuButtonPopup
                                                                       : QToolButton::InstantPopup);
        if (m_maxButtonWidth > 0)
        {
            widget->setMinimumWidth(m_minButtonWidth);
            widget->setMaximumWidth(m_maxButtonWidth);
        }
    }
}

void CDynamicToolBar::RebuildGroups()
{
    // Deleting a group leaves its actions alive, merely ungrouped.
    qDeleteAll(m_groups);
    m_groups.clear();
    // A run of neighbouring buttons of the group style is one group, its separators and plain
    // buttons included (CreateButtons gives every entry that style): of its check buttons one
    // stays pressed, so a page button set apart by a separator still lets go of the others.
    QActionGroup* group = nullptr;
    for (const Button& button : m_buttons)
    {
        if (!(button.data.fsStyle & BTNS_GROUP))
        {
            group = nullptr;
            continue;
        }
        // Both bits of BTNS_CHECKGROUP must be present: a test for nonzero would also take in
        // plain BTNS_GROUP buttons.
        if ((button.data.fsStyle & BTNS_CHECKGROUP) != BTNS_CHECKGROUP || (button.data.fsStyle & BTNS_SEP))
            continue;
        if (!group)
        {
            group = new QActionGroup(this);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            m_groups.append(group);
        }
        group->addAction(button.action);
    }
}

// Appends without looking for duplicates and returns the new index; buttons already on the bar are
// not refreshed.
int CDynamicToolBar::AddString(const QString& text)
{
    m_stringPool.append(text);
    return int(m_stringPool.size()) - 1;
}

void CDynamicToolBar::SetBitmapSize(const QSize& size)
{
    m_bitmapSize = size;
    setIconSize(size);
}

void CDynamicToolBar::SetButtonWidth(int minWidth, int maxWidth)
{
    m_minButtonWidth = minWidth;
    m_maxButtonWidth = maxWidth;
    for (const Button& button : m_buttons)
        UpdateButton(button);
}

void CDynamicToolBar::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    for (const Button& button : m_buttons)
        UpdateButton(button);
}

void CDynamicToolBar::AutoSize()
{
    adjustSize();
}

// Removal comes first, so a bit in both arguments ends up set. CCS_VERT alone decides the
// orientation.
void CDynamicToolBar::ModifyStyle(DWORD remove, DWORD add)
{
    m_style = (m_style & ~remove) | add;
    setOrientation((m_style & CCS_VERT) ? Qt::Vertical : Qt::Horizontal);
}

// Separators are skipped so that their idCommand cannot match; with duplicate ids the first button
// wins.
int CDynamicToolBar::IndexOfCommand(int commandId) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (!(m_buttons[i].data.fsStyle & BTNS_SEP) && m_buttons[i].data.idCommand == commandId)
            return i;
    return -1;
}

BOOL CDynamicToolBar::CheckButton(int commandId, BOOL check)
{
    const int index = IndexOfCommand(commandId);
    if (index < 0 || !m_buttons[index].action->isCheckable())
        return FALSE;
    // setChecked does not emit triggered, so checking a button from code raises no CommandClicked.
    m_buttons[index].action->setChecked(check);
    return TRUE;
}

BOOL CDynamicToolBar::IsButtonChecked(int commandId) const
{
    const int index = IndexOfCommand(commandId);
    return index >= 0 && m_buttons[index].action->isChecked();
}

QToolButton* CDynamicToolBar::GetButtonWidget(int index) const
{
    if (index < 0 || index >= m_buttons.size() || (m_buttons[index].data.fsStyle & BTNS_SEP))
        return nullptr;
    return qobject_cast<QToolButton*>(widgetForAction(m_buttons[index].action));
}

// Logs left presses and passes the event on, so the button still handles it. The position is
// mapped to the toolbar because HitTest works in its coordinates.
bool CDynamicToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    {
        if (auto* widget = qobject_cast<QWidget*>(watched))
        {
            const QPoint point = widget->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
            const int index = HitTest(point);
            TBBUTTON button;
            if (index >= 0 && index < GetButtonCount() && GetButton(index, &button))
            {
                const QString caption = button.iString >= 0 && button.iString < m_captions.size()
                                            ? m_captions[button.iString]
                                            : QString();
                m_Logger.Debug("%s[%d] LBUTTONDOWN btnIdx=%d, cmdId=%d, caption='%s'", TRACE_FILE, __LINE__,
                               index, button.idCommand, qUtf8Printable(caption));
            }
        }
    }
    return QToolBar::eventFilter(watched, event);
}
