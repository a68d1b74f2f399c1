// The wait cursor for the time of an operation that keeps the program busy: shown on
// construction (or Begin), taken back on End or destruction, whichever comes first.
#pragma once

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    void Begin();
    void End();

private:
    bool m_shown = false;
};
