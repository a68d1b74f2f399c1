/*
 * Gets the path of one document to open or save, from the answerer installed for the process if
 * there is one and otherwise from a modal QFileDialog whose filter is converted from string-table
 * form.
 */
#include "DocumentFileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace
{
DocumentFileAnswerer& InstalledDocumentFileAnswerer()
{
    static DocumentFileAnswerer answerer;
    return answerer;
}
} // namespace

// Turns "Data (*.xml;*.dat)|*.xml;*.dat|All (*.*)|*.*||" into "Data (*.xml *.dat);;All (*)". A
// last text without a pattern is dropped.
QString DocumentFileFilter(const QString& tableFilter)
{
    const QStringList parts = tableFilter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Pairs of the shown text and its pattern; the text carries the pattern already.
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // In Qt "*.*" asks for a dot in the name; "*" also matches names without one.
        pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString text = parts[i];
        const int bracket = text.indexOf(QLatin1Char('('));
        if (bracket > 0)
            text = text.left(bracket).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(text, pattern);
    }
    return filters.join(QStringLiteral(";;"));
}

QString AskDocumentFile(QWidget* owner, const DocumentFileRequest& request)
{
    if (const DocumentFileAnswerer& answerer = InstalledDocumentFileAnswerer())
        return answerer(request);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening demands an existing file.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(request.defaultExtension);
    dialog.setNameFilter(DocumentFileFilter(request.filter));
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Returns the former answerer so that the caller can put it back later; an empty one brings the
// dialog back.
DocumentFileAnswerer InstallDocumentFileAnswerer(DocumentFileAnswerer answerer)
{
    return std::exchange(InstalledDocumentFileAnswerer(), std::move(answerer));
}
