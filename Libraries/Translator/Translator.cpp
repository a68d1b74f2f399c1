/*
 * Loads translations from XML and puts them on dialogs, controls and menus, or returns them as
 * strings. LoadFile and LoadResource fetch the bytes, ParseText parses them and ParseXml fills the
 * tables for dialogs, menus and strings. Lookups then work in two ways: by numeric id, or by the
 * text a widget shows at the moment. Both end in Choose, which picks the language. m_lock guards
 * the tables and both language settings: public methods take it, while Choose, KeyedText and the
 * other inner helpers expect it to be held. Loading with keep 0 also resets the languages, so set
 * them after such a load.
 */
#include "Translator.h"

#include "CodePage.h"
#include "ControlId.h"
#include "ModuleResources.h"
#include "RegularFile.h"
#include "TraceLog.h"
#include "XmlText.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QTabBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <tinyxml.h>

namespace
{
// Ids are read like atoi: leading digits, none give 0. False when the attribute is missing.
bool ReadId(const TiXmlElement* element, int& id)
{
    const char* text = element->Attribute("id");
    // On a missing attribute id keeps the caller's value; the string table relies on this to get
    // 0.
    if (!text)
        return false;
    id = std::atoi(text);
    return true;
}

// Taken where it writes: a translator may be built before the log is opened and configured.
CTraceLogger Log() { return CTraceLog::GetInstance()->GetLogger("CTranslator", LOG_PARENT); }

QString Utf8(const char* text) { return Platform::DecodeUtf8(text); }

// Sets what the control shows as its text: a group box's title, the text of a label, button or
// edit field, the title of anything else.
void SetControlText(QWidget* control, const QString& text)
{
    if (!control->isWindow())
        for (const char* name : {"title", "text"})
        {
            // An unknown name gives index -1 and with it an invalid property, which the next test
            // rejects. Read-only properties and those that are not a QString are passed over as
            // well.
            const QMetaProperty property = control->metaObject()->property(control->metaObject()->indexOfProperty(name));
            if (property.isValid() && property.isWritable() && property.metaType().id() == QMetaType::QString)
            {
                property.write(control, text);
                return;
            }
        }
    control->setWindowTitle(text);
}

// Direct child controls of a dialog, looking through plain containers (group boxes, frames,
// layouts' widgets) but not into other dialogs or windows.
void CollectControls(QWidget* parent, QList<QWidget*>& controls)
{
    for (QObject* child : parent->children())
    {
        if (!child->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        if (widget->isWindow() || widget->inherits("QDialog"))
            continue;
        // A container goes into the list before its children, so a group box is itself translated
        // as well as the controls inside it.
        controls.append(widget);
        CollectControls(widget, controls);
    }
}
} // namespace

CTranslator::CTranslator() = default;

CTranslator::~CTranslator() { Clear(); }

QString CTranslator::ResolveEscapes(QString text)
{
    // ReadLanguages stores texts with their escapes as written; Choose sends the one it picked
    // through here at lookup.
    if (!text.contains(QLatin1Char('\\')))
        return text;
    static const struct
    {
        const char* sequence;
        char character;
    } escapes[] = {{"\\n", '\n'}, {"\\t", '\t'}, {"\\r", '\r'}, {"\\b", '\b'},  {"\\f", '\f'},
                   {"\\v", '\v'}, {"\\'", '\''}, {"\\\"", '"'},  {"\\?", '?'}, {"\\\\", '\\'}};
    for (const auto& e : escapes)
        text.replace(QLatin1String(e.sequence), QString(QLatin1Char(e.character)));
    return text;
}

void CTranslator::ReadLanguages(const TiXmlElement* element, TextList& list)
{
    for (const TiXmlElement* language = element->FirstChildElement(); language;
         language = language->NextSiblingElement())
    {
        // The element's name is the language code and its first child node the text, as in
        // <de>Datei</de>.
        const TiXmlNode* first = language->FirstChild();
        if (!first || !first->ToText())
            continue; // empty, or not a text: no entry
        const QString code = Utf8(language->Value());
        // A later text for the same language replaces the earlier one, so a file loaded with keep
        // set can override single texts. The new entry goes to the end, which matters because
        // Choose falls back to the first entry: after "de, en", reading "de" again leaves "en"
        // first.
        list.removeIf([&code](const QPair<QString, QString>& pair) { return pair.first == code; });
        list.append({code, Utf8(first->Value())});
    }
}

void CTranslator::ReadMenu(const TiXmlElement* element, MenuEntry& entry)
{
    if (const TiXmlElement* caption = element->FirstChildElement("caption"))
        ReadLanguages(caption, entry.caption);
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // Submenus and items share one map, but their ids mean different things:
        // TranslateMenuEntry looks up a submenu by its position in the menu and an item by its
        // command id.
        const std::string name = child->ValueStr();
        int id = 0;
        if ((name != "submenu" && name != "item") || !ReadId(child, id))
            continue;
        // An existing entry is reused, so a load with keep set merges into the menu already there.
        std::unique_ptr<MenuEntry>& slot = entry.children[id];
        if (!slot)
            slot = std::make_unique<MenuEntry>();
        if (name == "submenu")
            ReadMenu(child, *slot);
        else
            ReadLanguages(child, slot->caption);
    }
}

int CTranslator::ParseXml(const TiXmlDocument& document, int keep)
{
    // The write lock is held for the whole load, so readers never see a half-filled table. That is
    // why ClearLocked is called here and not Clear, which would take the lock again.
    QWriteLocker lock(&m_lock);
    if (!keep)
        ClearLocked();
    const TiXmlElement* root = document.FirstChildElement("translator");
    if (!root)
        return 0;

    for (const TiXmlElement* dialog = root->FirstChildElement("dialog"); dialog;
         dialog = dialog->NextSiblingElement("dialog"))
    {
        int id = 0;
        if (!ReadId(dialog, id))
            continue;
        // Indexing creates the entry or finds the one from an earlier load; the new captions and
        // controls are then merged into it.
        DialogEntry& entry = m_dialogs[id];
        if (const TiXmlElement* caption = dialog->FirstChildElement("caption"))
            ReadLanguages(caption, entry.caption);
        for (const TiXmlElement* control = dialog->FirstChildElement("control"); control;
             control = control->NextSiblingElement("control"))
        {
            int controlId = 0;
            if (ReadId(control, controlId))
                ReadLanguages(control, entry.controls[controlId]);
        }
    }

    // Only the first "stringtable" element is read, whereas dialogs and menus may occur many
    // times.
    if (const TiXmlElement* table = root->FirstChildElement("stringtable"))
    {
        // Used only to complete the keyed texts below; it does not set m_defaultLanguage.
        const QString defaultLanguage = Utf8(table->Attribute("defaultlanguage"));
        for (const TiXmlElement* string = table->FirstChildElement("string"); string;
             string = string->NextSiblingElement("string"))
        {
            int id = 0;
            ReadId(string, id); // a missing id counts as 0
            ReadLanguages(string, m_stringsById[id]);
            QString key = Utf8(string->Attribute("strid"));
            if (key.isEmpty())
                continue;
            // Turns the written escapes into real characters, so that the key equals the text a
            // widget holds: a strid of "One\nTwo" matches a label with a line break.
            key.replace(QLatin1String("\\n"), QStringLiteral("\n"))
                .replace(QLatin1String("\\r"), QStringLiteral("\r"))
                .replace(QLatin1String("\\t"), QStringLiteral("\t"));
            // The same translations go into a second table under the text key. With default
            // language "en", key "Open" and a "de" text alone, the entry {en, "Open"} is added
            // below; without it, a request for "en" could fall back to the German text.
            TextList& list = m_stringsByText[key];
            ReadLanguages(string, list);
            // The key is the text in the default language.
            if (defaultLanguage.size() == 2 &&
                std::none_of(list.cbegin(), list.cend(), [&](const auto& pair) { return pair.first == defaultLanguage; }))
                list.append({defaultLanguage, key});
        }
    }

    for (const TiXmlElement* menu = root->FirstChildElement("menu"); menu; menu = menu->NextSiblingElement("menu"))
    {
        int id = 0;
        if (!ReadId(menu, id))
            continue;
        std::unique_ptr<MenuEntry>& slot = m_menus[id];
        if (!slot)
            slot = std::make_unique<MenuEntry>();
        ReadMenu(menu, *slot);
    }
    return 1;
}

int CTranslator::ParseText(const QByteArray& xml, int keep, const QString& source)
{
    TiXmlDocument document;
    QString why;
    // A text that is not well-formed returns before ParseXml runs, so the translations already
    // loaded stay, whatever keep says.
    if (!Platform::ParseXmlText(document, xml, &why))
    {
        Log().Error("%s[%d] translation %s not loaded: it %s", TRACE_FILE, __LINE__, qUtf8Printable(source),
                    qUtf8Printable(why));
        return 0;
    }
    const int result = ParseXml(document, keep);
    // ParseXml has released m_lock by now, so the log is written without holding up readers.
    if (!result)
        Log().Error("%s[%d] translation %s not loaded: no element \"translator\"", TRACE_FILE, __LINE__,
                    qUtf8Printable(source));
    return result;
}

int CTranslator::LoadResource(int resourceId, int keep, const Platform::CModuleResources* module)
{
    // A null module is reported like a missing resource and leaves the loaded texts alone.
    if (!module || !module->HasData(resourceId))
    {
        Log().Error("%s[%d] translation resource #%d not found", TRACE_FILE, __LINE__, resourceId);
        return 0;
    }
    return ParseText(module->LoadData(resourceId), keep,
                     QStringLiteral("resource #%1 of %2").arg(resourceId).arg(module->ModuleName()));
}

int CTranslator::LoadFile(const QString& path, int keep)
{
    QByteArray text;
    QString why;
    // The read is bounded by MaxDocumentFileBytes. If it fails, the tables stay as they were.
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, text, &why))
    {
        Log().Error("%s[%d] translation file '%s' not loaded: it %s", TRACE_FILE, __LINE__, qUtf8Printable(path),
                    qUtf8Printable(why));
        return 0;
    }
    return ParseText(text, keep, QStringLiteral("file '%1'").arg(path));
}

void CTranslator::Clear()
{
    QWriteLocker lock(&m_lock);
    ClearLocked();
}

// The caller must hold m_lock for writing. The language settings go together with the texts.
void CTranslator::ClearLocked()
{
    m_defaultLanguage.clear();
    m_currentLanguage.clear();
    m_dialogs.clear();
    m_menus.clear();
    m_stringsById.clear();
    m_stringsByText.clear();
}

QString CTranslator::Choose(const TextList& list, const QString& language) const
{
    if (list.isEmpty())
        return {};
    // An empty language argument stands for the current language. The order of choice is wanted,
    // default, then first in the list: with texts for "de" and "en", a wish for "fr" and default
    // "en", the English text is returned.
    const QString wanted = language.isEmpty() ? m_currentLanguage : language;
    for (const QString& code : {wanted, m_defaultLanguage})
        for (const auto& pair : list)
            if (pair.first == code)
                return ResolveEscapes(pair.second);
    return ResolveEscapes(list.first().second);
}

QString CTranslator::GetString(int stringId, const QString& language) const
{
    QReadLocker lock(&m_lock);
    const auto it = m_stringsById.constFind(stringId);
    // An unknown id gives an empty string, while TranslateText gives its input back for an unknown
    // text.
    return it == m_stringsById.constEnd() ? QString() : Choose(*it, language);
}

QString CTranslator::TranslateText(const QString& text, const QString& language) const
{
    QReadLocker lock(&m_lock);
    const auto it = m_stringsByText.constFind(text);
    return it == m_stringsByText.constEnd() ? text : Choose(*it, language);
}

void CTranslator::TranslateDialog(int dialogId, QWidget* dialog) const
{
    QReadLocker lock(&m_lock);
    const auto entry = m_dialogs.constFind(dialogId);
    if (!dialog || entry == m_dialogs.constEnd())
        return;
    dialog->setWindowTitle(Choose(entry->caption, QString()));
    QList<QWidget*> controls;
    CollectControls(dialog, controls);
    for (QWidget* control : controls)
    {
        // Id 0 counts as "no id". Controls without an id or without an entry keep their text.
        const int id = Platform::GetControlId(control);
        const auto texts = entry->controls.constFind(id);
        if (id != 0 && texts != entry->controls.constEnd())
            SetControlText(control, Choose(*texts, QString()));
    }
}

void CTranslator::TranslateControl(int dialogId, QWidget* control) const
{
    QReadLocker lock(&m_lock);
    const int id = Platform::GetControlId(control);
    const auto entry = m_dialogs.constFind(dialogId);
    // Does for one control what TranslateDialog does for a whole dialog, leaving the window title
    // alone. The control is not checked to belong to the dialog; dialogId just selects the table.
    if (!control || id == 0 || entry == m_dialogs.constEnd())
        return;
    const auto texts = entry->controls.constFind(id);
    if (texts != entry->controls.constEnd())
        SetControlText(control, Choose(*texts, QString()));
}

void CTranslator::TranslateMenu(int menuId, QWidget* menu) const
{
    QReadLocker lock(&m_lock);
    const auto entry = m_menus.find(menuId);
    // The entry's children are applied, but not its own caption: the caption of the outermost menu
    // is not shown by this call.
    if (menu && entry != m_menus.end())
        TranslateMenuEntry(*entry->second, menu);
}

void CTranslator::TranslateMenuEntry(const MenuEntry& entry, QWidget* menu) const
{
    const QList<QAction*> actions = menu->actions();
    // The position counts separators too: with Open, a separator and a Recent pop-up, the pop-up
    // is number 2 and its "submenu" element needs id 2.
    for (int position = 0; position < actions.size(); ++position)
    {
        QAction* action = actions[position];
        if (action->isSeparator())
            continue;
        if (QMenu* submenu = action->menu())
        {
            // A pop-up is found by its position.
            const auto child = entry.children.find(position);
            if (child == entry.children.end())
                continue;
            const QString text = Choose(child->second->caption, QString());
            submenu->setTitle(text);
            // The action that opens a pop-up need not be the menu's own menuAction, so title and
            // action text are set separately.
            action->setText(text);
            TranslateMenuEntry(*child->second, submenu);
            continue;
        }
        const int command = Platform::GetControlId(action);
        // Entry 0 may belong to a pop-up at position 0, so an action with command id 0 must not be
        // looked up.
        const auto child = command > 0 ? entry.children.find(command) : entry.children.end();
        if (child != entry.children.end())
            action->setText(Choose(child->second->caption, QString()));
    }
}

bool CTranslator::KeyedText(const QString& text, QString& translated) const
{
    // Needs m_lock held. The key is the text shown now, so once "Open" has become "Datei", the
    // next call looks for "Datei" and no longer for "Open".
    if (text.isEmpty())
        return false;
    const auto it = m_stringsByText.constFind(text);
    if (it == m_stringsByText.constEnd())
        return false;
    translated = Choose(*it, QString());
    // An empty or unchanged translation counts as none, so callers do not set a text needlessly.
    // The output may have been overwritten even then; use it only after true.
    return !translated.isEmpty() && translated != text;
}

bool CTranslator::HasKeyedTexts() const
{
    // Lets a caller find out beforehand whether translating by text can change anything.
    QReadLocker lock(&m_lock);
    return !m_stringsByText.isEmpty();
}

void CTranslator::TranslateActionTexts(const QList<QAction*>& actions) const
{
    QString translated;
    for (QAction* action : actions)
    {
        if (action->isSeparator())
            continue;
        if (KeyedText(action->text(), translated))
            action->setText(translated);
        // The text is set first on purpose: an action without a tool tip of its own reports its
        // text here, and so already follows the translation.
        if (KeyedText(action->toolTip(), translated))
            action->setToolTip(translated);
        if (QMenu* submenu = action->menu())
        {
            if (KeyedText(submenu->title(), translated))
                submenu->setTitle(translated);
            // Goes down through nested pop-ups until a menu has no further ones.
            TranslateActionTexts(submenu->actions());
        }
    }
}

void CTranslator::TranslateWidgetTexts(QWidget* widget) const
{
    QString translated;
    // Captions: what the operator reads on labels, buttons and group boxes; the contents of edit
    // fields and lists are data, never translated.
    if (auto* label = qobject_cast<QLabel*>(widget))
    {
        if (KeyedText(label->text(), translated))
            label->setText(translated);
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    {
        if (KeyedText(button->text(), translated))
            button->setText(translated);
    }
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
    {
        if (KeyedText(group->title(), translated))
            group->setTitle(translated);
    }
    // Tool tips are translated on any widget, edit fields and lists included, since they are
    // captions and not data.
    if (KeyedText(widget->toolTip(), translated))
        widget->setToolTip(translated);
    // The pages' captions live in the tab bar. For a QTabWidget, CollectControls reaches that bar
    // as a child widget.
    if (auto* tabs = qobject_cast<QTabBar*>(widget))
        for (int i = 0; i < tabs->count(); ++i)
        {
            if (KeyedText(tabs->tabText(i), translated))
                tabs->setTabText(i, translated);
            if (KeyedText(tabs->tabToolTip(i), translated))
                tabs->setTabToolTip(i, translated);
        }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        if (QAbstractItemModel* model = view->model())
            for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
            {
                // Header captions belong to the model, so views that share a model share the
                // translated headers. A model that does not support setHeaderData refuses the call
                // and keeps its captions.
                const int sections = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
                for (int section = 0; section < sections; ++section)
                    if (KeyedText(model->headerData(section, orientation).toString(), translated))
                        model->setHeaderData(section, orientation, translated);
            }
    // These widgets show their captions through actions, which are not child widgets and would be
    // missed by the walk over the controls.
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget) || qobject_cast<QToolBar*>(widget))
        TranslateActionTexts(widget->actions());
}

void CTranslator::TranslateTexts(QWidget* window, bool widgetOnly) const
{
    if (!window)
        return;
    // Held until the end, because the helpers below read the tables without locking.
    QReadLocker lock(&m_lock);
    if (m_stringsByText.isEmpty())
        return;
    TranslateWidgetTexts(window);
    // With widgetOnly set, neither the window title nor the child controls are touched.
    if (widgetOnly)
        return;
    QString translated;
    if (KeyedText(window->windowTitle(), translated))
        window->setWindowTitle(translated);
    QList<QWidget*> controls;
    // The walk stops at nested dialogs and windows, so each of those needs a call of its own.
    CollectControls(window, controls);
    for (QWidget* control : controls)
        TranslateWidgetTexts(control);
}

void CTranslator::TranslateMenuTexts(QWidget* menu) const
{
    if (!menu)
        return;
    QReadLocker lock(&m_lock);
    // Translates the entries below the menu; the title of the menu passed in stays as it is.
    if (!m_stringsByText.isEmpty())
        TranslateActionTexts(menu->actions());
}

void CTranslator::SetCurrentLanguage(const QString& language)
{
    QWriteLocker lock(&m_lock);
    // Affects later lookups only. Widgets keep the text they show until one of the Translate
    // methods runs on them again.
    m_currentLanguage = language;
}

QString CTranslator::GetCurrentLanguage() const
{
    QReadLocker lock(&m_lock);
    return m_currentLanguage;
}

void CTranslator::SetDefaultLanguage(const QString& language)
{
    QWriteLocker lock(&m_lock);
    // The second choice in Choose, used when a text has no entry for the wanted language.
    m_defaultLanguage = language;
}

QString CTranslator::GetDefaultLanguage() const
{
    QReadLocker lock(&m_lock);
    return m_defaultLanguage;
}
