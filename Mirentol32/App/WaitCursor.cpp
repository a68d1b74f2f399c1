/*
 * Pairs each push on Qt's override cursor stack with one pop, tracked by m_shown.
 */
#include "WaitCursor.h"

#include <QGuiApplication>

CWaitCursor::CWaitCursor() { Begin(); }

CWaitCursor::~CWaitCursor() { End(); }

void CWaitCursor::Begin()
{
    if (m_shown || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_shown = true;
}

void CWaitCursor::End()
{
    // A second pop could remove an override cursor set elsewhere.
    if (!m_shown)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_shown = false;
}
