// The file dialog of the document commands: open or save one file with a filter of the string
// table ("Name (*.xml)|*.xml|...||"). An answerer installed for the process (tests, unattended runs)
// gives the path in place of a person.
#pragma once

#include <QString>

#include <functional>

class QWidget;

struct DocumentFileRequest
{
    bool save = false;
    QString defaultExtension; // without the dot
    QString proposedName;
    QString filter;           // as the string table has it
};

// The chosen path; empty when the dialog was cancelled.
QString AskDocumentFile(QWidget* owner, const DocumentFileRequest& request);
// The string table's filter ("Text|pattern|...||") as the file dialog takes it ("Text;;...").
QString DocumentFileFilter(const QString& tableFilter);

// Installs the answerer of every document file dialog of the process (none: a person answers);
// the one installed before.
using DocumentFileAnswerer = std::function<QString(const DocumentFileRequest&)>;
DocumentFileAnswerer InstallDocumentFileAnswerer(DocumentFileAnswerer answerer);
