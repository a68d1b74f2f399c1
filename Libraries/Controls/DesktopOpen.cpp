/*
 * Trims the target and hands it to the desktop as a URL when it parses strictly with a scheme,
 * otherwise as an absolute file path.
 */
#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace Controls
{
bool OpenWithDesktop(const QString& target)
{
    const QString text = target.trimmed();
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return QDesktopServices::openUrl(url);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath()));
}
} // namespace Controls
