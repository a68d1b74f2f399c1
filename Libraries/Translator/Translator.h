// Translation tables of a module, read from a translation XML ("translator" root) that the module
// carries as a data resource or reads from a file, and their use: texts by string id or by their
// untranslated text, and the translation of dialogs, menus and single controls by control id.
//
//   <translator>
//     <dialog id="1200"><caption><de>Gerät</de><en>Device</en></caption>
//       <control id="1001"><de>Seriennummer</de><en>Serial number</en></control></dialog>
//     <stringtable defaultlanguage="de">
//       <string id="160" strid="Messbereich"><en>Range</en></string></stringtable>
//     <menu id="300"><caption>..</caption>
//       <submenu id="0"><caption><de>&amp;Datei</de></caption><item id="57601"><de>Ö&amp;ffnen</de></item></submenu>
//     </menu>
//   </translator>
//
// Dialog controls and menu commands are found by their control ids (Platform/ControlId.h); a
// submenu is found by its position in its parent menu.
//
// The keyed strings ("strid") also translate whole windows by their texts: every caption, label,
// button, group title, tab, list header, tool tip and menu text of a window that is a key gets its
// text in the current language. A language resource library of a program carries its dialogs'
// and menus' texts so, keyed by the module's own (German) texts.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QReadWriteLock>
#include <QString>

#include <memory>
#include <unordered_map>

class QAction;
class QWidget;
class TiXmlDocument;
class TiXmlElement;

namespace Platform
{
class CModuleResources;
}

class CTranslator
{
public:
    CTranslator();
    virtual ~CTranslator();
    CTranslator(const CTranslator&) = delete;
    CTranslator& operator=(const CTranslator&) = delete;

    // Reads the data resource of that id from the module; 0 when it is missing or not a
    // translation XML (the tables then stay as they were).
    int LoadResource(int resourceId, int keep, const Platform::CModuleResources* module);
    // Reads a translation XML file; 0 when it cannot be read or parsed.
    int LoadFile(const QString& path, int keep);
    // Reads a translation XML text; 0 when it cannot be parsed. source names it in the log.
    int ParseText(const QByteArray& xml, int keep, const QString& source);
    // Reads a parsed document; without keep the tables are emptied first. 1 when the root
    // "translator" was found.
    int ParseXml(const TiXmlDocument& document, int keep);
    // Empties every table and both languages.
    void Clear();

    // The text of the string id; empty when the id is not in the table. An empty language code
    // means the current language.
    QString GetString(int stringId, const QString& language = QString()) const;
    // The translation of an untranslated text; the text itself when it is not a key.
    QString TranslateText(const QString& text, const QString& language = QString()) const;

    // Sets the texts of a dialog (its title and its controls) from the entry of the dialog id.
    void TranslateDialog(int dialogId, QWidget* dialog) const;
    // Sets the texts of a menu bar or menu (QMenuBar, QMenu) from the entry of the menu id.
    void TranslateMenu(int menuId, QWidget* menu) const;
    // Sets the text of one control of the dialog id.
    void TranslateControl(int dialogId, QWidget* control) const;

    // Replaces every text of the window (its title) and of its controls (captions, tool tips, tab
    // texts, list and table headers, tool bar and menu actions) that is a key of the keyed strings
    // by its text in the current language. Controls inside other dialogs or windows are left to
    // them. With widget only set, just that one control's texts.
    void TranslateTexts(QWidget* window, bool widgetOnly = false) const;
    // The same for a menu bar or menu: every action's text and tool tip, submenus included.
    void TranslateMenuTexts(QWidget* menu) const;
    // True when no keyed string is held.
    bool HasKeyedTexts() const;

    void SetCurrentLanguage(const QString& language);
    QString GetCurrentLanguage() const;
    void SetDefaultLanguage(const QString& language);
    QString GetDefaultLanguage() const;

    // Replaces the escapes \n \t \r \b \f \v \' \" \? \\ in that order.
    static QString ResolveEscapes(QString text);

private:
    // (language, text) pairs, at most one per language, the latest last.
    using TextList = QList<QPair<QString, QString>>;
    struct DialogEntry
    {
        TextList caption;
        QHash<int, TextList> controls;
    };
    struct MenuEntry
    {
        TextList caption;
        std::unordered_map<int, std::unique_ptr<MenuEntry>> children;
    };

    static void ReadLanguages(const TiXmlElement* element, TextList& list);
    static void ReadMenu(const TiXmlElement* element, MenuEntry& entry);
    QString Choose(const TextList& list, const QString& language) const;
    void TranslateMenuEntry(const MenuEntry& entry, QWidget* menu) const;
    // The text of a key in the current language; false when the text is not a key or reads the same.
    bool KeyedText(const QString& text, QString& translated) const;
    void TranslateWidgetTexts(QWidget* widget) const;
    void TranslateActionTexts(const QList<QAction*>& actions) const;
    void ClearLocked();

    QHash<int, DialogEntry> m_dialogs;
    std::unordered_map<int, std::unique_ptr<MenuEntry>> m_menus;
    QHash<int, TextList> m_stringsById;
    QHash<QString, TextList> m_stringsByText;
    QString m_currentLanguage;
    QString m_defaultLanguage;
    mutable QReadWriteLock m_lock;
};
