/*
 * Judges unsaved work by two things, a flag that stays set until MarkKept and a comparison with
 * the text kept then.
 */
#include "UnsavedWork.h"

#include "WinTypes.h"

void CUnsavedWork::MarkKept()
{
    m_kept = m_snapshot(true);
    m_unsaved = false;
}

void CUnsavedWork::NotePageLeft()
{
    if (!m_unsaved && m_snapshot(false) != m_kept)
        m_unsaved = true;
}

void CUnsavedWork::NotePageEntered()
{
    if (!m_unsaved)
        MarkKept();
}

bool CUnsavedWork::HasWork()
{
    if (m_unsaved)
        return true;
    if (m_kept.isEmpty())
        return false;
    return m_snapshot(true) != m_kept;
}

bool CUnsavedWork::AgreeToGoing(const std::function<int()>& ask, const std::function<void()>& save)
{
    if (!HasWork())
        return true;
    switch (ask())
    {
    case IDYES:
        // A save that did not happen keeps the document.
        save();
        // The save callback returns nothing, so its success is read from whether the document
        // still holds work afterwards.
        return !HasWork();
    case IDNO:
        return true;
    default:
        return false;
    }
}
