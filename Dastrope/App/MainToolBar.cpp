/*
 * Builds a row of tool buttons from a descriptor table and turns their clicks into command
 * numbers. The constructor lays down a closing stretch and an exclusive button group, and
 * CreateButtons relies on both. Each button carries its command as a property, and the query and
 * state methods find it by that property through Button(). A command without a button is ignored
 * when set and reads as false when asked.
 */
#include "MainToolBar.h"

#include "ControlId.h"
#include "Resource.h"
#include "WinAppEx.h"

#include <QBitmap>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

CMainToolBar::CMainToolBar(QWidget* parent) : QWidget(parent)
{
    Platform::SetControlId(this, Dastrope::IDC_TOOLBAR);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    layout->addStretch(1);
    m_pageGroup = new QButtonGroup(this);
    m_pageGroup->setExclusive(true);
}

// Yields an empty icon when there is no application object or the bitmap data cannot be decoded.
QIcon CMainToolBar::LoadIcon(int id)
{
    const CWinAppEx* app = GetAppEx();
    if (!app)
        return QIcon();
    QImage image;
    if (!image.loadFromData(app->GetResources().LoadBitmap(id)))
        return QIcon();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(pixmap);
}

void CMainToolBar::CreateButtons(const QList<ToolBarButton>& buttons)
{
    // The cast relies on the constructor having installed a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // Everything goes before the closing stretch.
    int position = layout->count() - 1;
    for (const ToolBarButton& descriptor : buttons)
    {
        if (descriptor.separatorBefore)
        {
            auto* separator = new QFrame(this);
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            layout->insertWidget(position++, separator);
        }
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumSize(60, 65);
        button->setFixedHeight(65);
        button->setIconSize(QSize(32, 35));
        button->setIcon(LoadIcon(descriptor.icon));
        button->setText(GetAppString(descriptor.text));
        button->setProperty("command", descriptor.command);
        Platform::SetControlId(button, static_cast<int>(descriptor.command));
        if (descriptor.pageButton)
        {
            button->setCheckable(true);
            m_pageGroup->addButton(button);
        }
        // Copied out because the lambda runs long after the loop's descriptor reference has gone.
        const unsigned int command = descriptor.command;
        connect(button, &QToolButton::clicked, this, [this, command]() { emit commandTriggered(command); });
        layout->insertWidget(position++, button);
        m_buttons.append(button);
    }
}

QToolButton* CMainToolBar::Button(unsigned int command) const
{
    for (QToolButton* button : m_buttons)
        if (button->property("command").toUInt() == command)
            return button;
    return nullptr;
}

// setChecked does not raise clicked, so no command is sent from here. For a page button the
// exclusive group unchecks the previous one.
void CMainToolBar::CheckButton(unsigned int command)
{
    if (QToolButton* button = Button(command))
        button->setChecked(true);
}

void CMainToolBar::EnableButton(unsigned int command, bool enable)
{
    if (QToolButton* button = Button(command))
        button->setEnabled(enable);
}

bool CMainToolBar::IsButtonChecked(unsigned int command) const
{
    const QToolButton* button = Button(command);
    return button && button->isChecked();
}

// Qt also reports a button as disabled while a parent widget is disabled.
bool CMainToolBar::IsButtonEnabled(unsigned int command) const
{
    const QToolButton* button = Button(command);
    return button && button->isEnabled();
}
