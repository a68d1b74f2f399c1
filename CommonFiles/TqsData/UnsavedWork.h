// Whether a program's document holds work of the operator that was neither loaded nor saved: the
// document's text as it stands is compared with its text when it was last kept (loaded, saved or
// made new). A change that a page put into the document when it was left stays work, also when the
// operator types the old values back later; what a page fills in on its own when it is shown (units,
// values it derives, a list it computes) counts as kept while there is no work yet. The program asks
// before the document goes: the end of the program, a new document, another one loaded.
#pragma once

#include <QByteArray>

#include <functional>

class CUnsavedWork
{
public:
    // The document's text now; with takeEntries the shown page's entries are taken into the
    // document first. Empty while there is no document.
    using Snapshot = std::function<QByteArray(bool takeEntries)>;

    explicit CUnsavedWork(Snapshot snapshot) : m_snapshot(std::move(snapshot)) {}

    // The document as it stands now (the shown page's entries taken into it) counts as kept.
    void MarkKept();
    // A document that came from outside is work of its own until it is saved.
    void MarkUnsaved() { m_unsaved = true; }
    // After the page left has put its entries into the document.
    void NotePageLeft();
    // After the page shown has filled in what it fills in on its own.
    void NotePageEntered();
    // True when the document holds work since it was last kept (the shown page's entries taken
    // into it first); never before the document was first kept.
    bool HasWork();
    // Before the document goes: work is asked for with the question (ask answers IDYES, IDNO or
    // IDCANCEL). Yes saves (save: the program's own save, which marks the document kept when it
    // saved), No drops the work. True when the document may go: nothing to save, saved or dropped;
    // false when the operator cancelled or the save did not happen.
    bool AgreeToGoing(const std::function<int()>& ask, const std::function<void()>& save);

private:
    Snapshot m_snapshot;
    QByteArray m_kept;
    bool m_unsaved = false;
};
