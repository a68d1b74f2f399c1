// Per-module resources: what a Windows module carries in its resource section. Each module (a
// program or a plug-in library) keeps its resources in the Qt resource tree under its own prefix:
//   :/<Module>/strings.xml     the string table: <stringtable><string id="160">text</string>...
//   :/<Module>/data/<id>       numbered data resources (XML tables, schema, command tables)
//   :/<Module>/bitmap/<id>     numbered bitmap resources (image files: BMP, PNG)
//   :/<Module>/data/<name>     named data resources (pictures of report definitions)
// A language resource library is a binary resource file ("<Base>_<lang>.rcc") with the same layout
// and a "version" entry ("1.2.3.4"); while it is loaded, strings and data are looked up in it first.
// It also carries the texts of the module's dialogs, pages and menus in its language:
//   <Module>/texts/<name>.xml  translation XML (Libraries/Translator) whose keyed strings map the
//                              module's own texts to the library's language
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

namespace Platform
{
class PLATFORM_EXPORT CModuleResources
{
public:
    explicit CModuleResources(const QString& moduleName);
    ~CModuleResources();
    CModuleResources(const CModuleResources&) = delete;
    CModuleResources& operator=(const CModuleResources&) = delete;

    const QString& ModuleName() const { return m_module; }

    // Numbered data resource; empty (and false) when missing.
    bool HasData(int id) const;
    QByteArray LoadData(int id) const;
    // Data resource by name (":/<Module>/data/<name>"); empty when missing.
    QByteArray LoadNamedData(const QString& name) const;
    // Resource path of a numbered data resource in the module's own resources.
    QString DataPath(int id) const;

    // Numbered bitmap resource (the image file's bytes); empty when missing.
    QByteArray LoadBitmap(int id) const;

    // String-table entry; false when the id has none.
    bool LoadString(int id, QString& text) const;

    // Loads a language resource library; false when the file is missing or not a resource file.
    bool LoadLanguageLibrary(const QString& path);
    void UnloadLanguageLibrary();
    bool HasLanguageLibrary() const { return !m_languagePath.isEmpty(); }
    // The dialog and menu text files of the loaded library, in name order; empty without one.
    QList<QByteArray> LanguageLibraryTexts() const;
    // Version text of the loaded library ("1.2.3.4"), or of a library file not loaded.
    QString LanguageLibraryVersion() const;
    static QString ReadLanguageLibraryVersion(const QString& path);

private:
    QString Root() const;
    QByteArray LoadEntry(const QString& folder, const QString& name) const;
    const QHash<int, QString>& Strings(const QString& root) const;

    QString m_module;
    QString m_languagePath;
    QString m_languageRoot;
    mutable QMutex m_mutex;
    mutable QHash<QString, QHash<int, QString>> m_stringCache;
};

// Reads a string table XML text (see above) into id -> text; false when it is not one.
PLATFORM_EXPORT bool ParseStringTable(const QByteArray& xml, QHash<int, QString>& table);
} // namespace Platform
