/*
 * Paints a group box that can first fill its whole area with the button colour, and registers the
 * class with the dialog-template factory.
 */
#include "EraseStatic.h"

#include "DialogTemplate.h"

#include <QPainter>
#include <QPalette>

CEraseStatic::CEraseStatic(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void CEraseStatic::Register()
{
    static const bool registered = [] {
        Controls::RegisterControlClass(QStringLiteral("CEraseStatic"),
                                       [](uint32_t, const QString& caption, QWidget* parent) -> QWidget* {
                                           return new CEraseStatic(caption, parent);
                                       });
        return true;
    }();
    Q_UNUSED(registered);
}

void CEraseStatic::paintEvent(QPaintEvent* event)
{
    if (m_bErase)
    {
        // The block ends this painter before QGroupBox::paintEvent opens its own, since a widget
        // takes one active painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
    }
    QGroupBox::paintEvent(event);
}
