/*
 * Finds the program for a file extension by turning the extension into a MIME type and following
 * the desktop's text files from there. The mimeapps.list files are walked in order of precedence,
 * and the desktop entries they name for the type are looked for in the data folders until one
 * yields a command. A candidate that fails is passed over and the search goes on. No result is
 * kept between calls, so a changed association counts from the next call on.
 */
#include "FileAssociation.h"

#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace Platform
{
namespace
{
// The folders the desktop looks in, the user's first.
QStringList AssociationFolders(const char* homeVariable, const QString& homeFallback, const char* dirsVariable,
                               const QString& dirsFallback)
{
    QStringList folders;
    const QString home = qEnvironmentVariable(homeVariable);
    // A variable that is unset or empty takes its fallback; the home fallback is appended to the
    // user's home folder, while the list of system folders is absolute.
    folders << (home.isEmpty() ? QDir::homePath() + homeFallback : home);
    const QString dirs = qEnvironmentVariable(dirsVariable);
    for (const QString& dir : (dirs.isEmpty() ? dirsFallback : dirs).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir;
    return folders;
}

QStringList DataFolders()
{
    return AssociationFolders("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                              QStringLiteral("/usr/local/share:/usr/share"));
}

// The desktop entries named for the type in a mimeapps.list, in their order.
QStringList DefaultEntries(const QString& listFile, const QString& mimeType)
{
    QByteArray content;
    if (!ReadWholeRegularFile(listFile, MaxSettingsFileBytes, content))
        return {};
    bool inDefaults = false;
    for (const QByteArray& raw : content.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
        {
            // Each group header sets the flag anew, so the same type listed under another group,
            // such as added associations, is not taken for a default.
            inDefaults = line == QLatin1String("[Default Applications]");
            continue;
        }
        if (!inDefaults)
            continue;
        // "application/pdf=a.desktop;b.desktop;" gives a.desktop, then b.desktop. The first line
        // for the type decides for this file; a line with no "=" or nothing before it is skipped.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == mimeType)
            return line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// The words of a desktop entry's "Exec=" line, quoting undone and field codes ("%f", "%U" ...) left out.
QStringList ExecWords(const QString& entryFile)
{
    QByteArray content;
    if (!ReadWholeRegularFile(entryFile, MaxSettingsFileBytes, content))
        return {};
    bool inEntry = false;
    for (const QByteArray& raw : content.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        // A desktop entry may have further groups for extra actions with "Exec=" lines of their
        // own; the flag keeps those from being taken for the main command.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
        {
            QStringList words;
            // "viewer --new %U" gives "viewer" and "--new".
            for (const QString& word : QProcess::splitCommand(line.mid(5)))
                if (!(word.size() == 2 && word[0] == QLatin1Char('%')))
                    words << word;
            return words;
        }
    }
    return {};
}
} // namespace

QStringList FindAssociatedProgram(const QString& extension)
{
    QString suffix = extension;
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (suffix.isEmpty())
        return {};
    // Matched by name alone, so no such file has to exist: ".PDF" is looked up as "file.pdf". An
    // extension the database does not know gives the default type, which ends the search below.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + suffix.toLower(),
                                                           QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    QStringList lists;
    for (const QString& folder : AssociationFolders("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS",
                                                    QStringLiteral("/etc/xdg")))
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString& folder : DataFolders())
        lists << folder + QStringLiteral("/applications/mimeapps.list");
    for (const QString& list : std::as_const(lists))
        for (const QString& entry : DefaultEntries(list, type.name()))
            for (const QString& folder : DataFolders())
            {
                const QString entryFile = folder + QStringLiteral("/applications/") + entry.trimmed();
                // A list may name an entry that is not installed in this folder: the next data
                // folder is tried, then the next entry.
                if (!QFileInfo(entryFile).isFile())
                    continue;
                QStringList words = ExecWords(entryFile);
                if (words.isEmpty())
                    continue;
                // A program named without a folder is looked up on the path.
                if (!words[0].contains(QLatin1Char('/')))
                {
                    const QString found = QStandardPaths::findExecutable(words[0]);
                    if (found.isEmpty())
                        continue;
                    words[0] = found;
                }
                return words;
            }
    return {};
}
} // namespace Platform
