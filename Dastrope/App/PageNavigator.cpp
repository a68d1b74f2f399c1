/*
 * Switches between pages in a fixed order: the current page may refuse, is then hidden, and only
 * afterwards is the target shown and the navigation updated. Back and Next choose a target and go
 * through SetActivePage; hooks left empty are skipped.
 */
#include "PageNavigator.h"

int CPageNavigator::LeaveParam(Page current, Page target)
{
    return current == SUBSTANCE && target != RESULTS ? 2 : 0;
}

bool CPageNavigator::SetActivePage(Page target)
{
    if (target == m_current)
        return false;
    if (m_current != NONE)
    {
        if (m_hooks.leave && m_hooks.leave(m_current, LeaveParam(m_current, target)) != 0)
        {
            // The page stays: its own button is checked again.
            if (m_hooks.updateNavigation)
                m_hooks.updateNavigation(m_current);
            return false;
        }
        if (m_hooks.hide)
            m_hooks.hide(m_current);
    }
    // Set before the show hook, so that a hook asking Current() already gets the new page.
    m_current = target;
    if (target == NONE)
        return true;
    if (m_hooks.show)
        m_hooks.show(target);
    if (m_hooks.updateNavigation)
        m_hooks.updateNavigation(target);
    return true;
}

bool CPageNavigator::Back()
{
    if (m_current == SUBSTANCE)
        return SetActivePage(DEVICE);
    if (m_current == RESULTS)
        return SetActivePage(SUBSTANCE);
    return false;
}

bool CPageNavigator::Next()
{
    if (m_current == DEVICE)
    {
        if (m_hooks.leave && m_hooks.leave(DEVICE, 0) != 0)
            return false;
        return SetActivePage(SUBSTANCE);
    }
    if (m_current == SUBSTANCE)
        return SetActivePage(RESULTS);
    return false;
}
