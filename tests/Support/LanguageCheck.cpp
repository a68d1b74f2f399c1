/*
 * Collects the texts of one language from string tables and translation XML and holds the texts of
 * a window, its lists and its messages against them. Library texts and shown texts go through the
 * same Normal step, so markup, mnemonic marks and outer blanks do not decide a match. Fill a
 * LanguageTexts before asking it anything: Problem looks in the two sets as they are at that
 * moment, and the Foreign functions rest on Problem. The clipping check needs no language; it
 * measures captions with the fonts and sizes the widgets have when it is called.
 */
#include "LanguageCheck.h"

#include "ControlId.h"
#include "DialogLayoutCheck.h"
#include "GridCellBase.h"
#include "GridCtrl.h"
#include "HoverButton.h"
#include "ModuleResources.h"
#include "Prompt.h"
#include "Translator.h"
#include "XmlText.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <tinyxml.h>

#include <algorithm>
#include <functional>

namespace TestSupport
{
namespace
{
// Plain text comes back untouched, because setHtml would fold its line breaks and runs of blanks;
// just what Qt takes for rich text is rendered to lose its tags.
QString PlainText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The words of a text: runs of two letters or more. A run of letters and digits together is a code
// ("#ff0000", "0x8001", "VX70"), no word.
QStringList Words(const QString& text)
{
    QStringList words;
    QString word;
    bool code = false;
    // The blank added at the end closes the last run, so no second flush is needed after the loop.
    // "Kanal 12: VX70 aktiv" gives "kanal" and "aktiv": the runs "12" and "VX70" hold digits.
    for (const QChar c : text + QLatin1Char(' '))
    {
        if (c.isLetter() || c.isDigit())
        {
            code = code || c.isDigit();
            word += c.toLower();
            continue;
        }
        // A single letter is dropped here, so a lone "x" or "V" in a shown text is not looked up
        // as a word.
        if (word.size() >= 2 && !code)
            words << word;
        word.clear();
        code = false;
    }
    return words;
}

bool HasLetters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// Markup goes first: the ampersand that begins an HTML entity must be decoded before StripMnemonic
// looks at the text. Trimming comes last, so blanks left over by the other two steps go as well.
QString Normal(const QString& text) { return Platform::StripMnemonic(PlainText(text)).trimmed(); }

// Descends into submenus by calling itself. The same text may be added several times, as action
// text, tool tip and menu title; the callers drop the repeats.
void AddActions(const QList<QAction*>& actions, QStringList& texts)
{
    for (QAction* action : actions)
    {
        if (action->isSeparator())
            continue;
        texts << action->text() << action->toolTip();
        if (QMenu* menu = action->menu())
        {
            texts << menu->title();
            AddActions(menu->actions(), texts);
        }
    }
}

// Appends the texts of this one widget and leaves its children to the caller. The first chain
// yields at most one caption; tool tip, tabs, headers and actions are added on top of it. Empty
// texts may get in, and both callers filter them out after Normal.
void AddWidgetTexts(QWidget* widget, QStringList& texts)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        texts << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        texts << button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        texts << group->title();
    else if (auto* hover = qobject_cast<CHoverButton*>(widget))
        texts << hover->GetText();
    texts << widget->toolTip();
    if (auto* tabs = qobject_cast<QTabBar*>(widget))
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i) << tabs->tabToolTip(i);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        if (const QAbstractItemModel* model = view->model())
        {
            // A model without headings of its own answers with section numbers; these hold no
            // letters, so Problem lets them pass.
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->headerData(column, Qt::Horizontal).toString();
            if (qobject_cast<QTableView*>(view))
                for (int row = 0; row < model->rowCount(); ++row)
                    texts << model->headerData(row, Qt::Vertical).toString();
        }
    // Just the fixed rows and columns count as captions; the cells in the body are left to Listed.
    if (auto* grid = qobject_cast<CGridCtrl*>(widget))
        for (int row = 0; row < grid->GetRowCount(); ++row)
            for (int column = 0; column < grid->GetColumnCount(); ++column)
                if (row < grid->GetFixedRowCount() || column < grid->GetFixedColumnCount())
                    texts << grid->GetItemText(row, column);
    AddActions(widget->actions(), texts);
}

// Adds the descendants but not the parent itself, which the caller adds first. Hidden controls are
// included here, unlike in ForeignTexts; a child that is a window of its own is skipped with
// everything below it.
void Walk(QWidget* parent, QStringList& texts)
{
    for (QObject* child : parent->children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        AddWidgetTexts(widget, texts);
        Walk(widget, texts);
    }
}

// One text found by Listed: the id of its control, which several controls may share, and the text
// as Normal left it.
struct ListedText
{
    int id;
    QString text;
};

// The entries of the visible drop-down lists and the read-only cells of the visible grids in
// columns that have a width, each text of a control once.
QList<ListedText> Listed(QWidget* window, const QSet<int>& dataControls)
{
    QList<ListedText> listed;
    if (!window)
        return listed;
    QSet<QString> seen;
    auto add = [&](int id, const QString& shown) {
        const QString text = Normal(shown);
        // The blank keeps id and text apart: without it id 1 with "25" and id 12 with "5" would
        // both give "125". Since the id is part of the key, the same text in two controls with
        // different ids is listed twice.
        const QString key = QString::number(id) + QLatin1Char(' ') + text;
        if (text.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        listed.append({id, text});
    };
    for (QWidget* widget : window->findChildren<QWidget*>())
    {
        const int id = Platform::GetControlId(widget);
        // isVisibleTo asks whether the control would show if the window did, so the window itself
        // need not be on the screen.
        if (!widget->isVisibleTo(window) || dataControls.contains(id))
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                add(id, combo->itemText(i));
        else if (auto* grid = qobject_cast<CGridCtrl*>(widget))
            for (int row = grid->GetFixedRowCount(); row < grid->GetRowCount(); ++row)
                for (int column = grid->GetFixedColumnCount(); column < grid->GetColumnCount(); ++column)
                    if (grid->GetColumnWidth(column) > 0 && (grid->GetItemState(row, column) & GVIS_READONLY))
                        add(id, grid->GetItemText(row, column));
    }
    return listed;
}

// A caption wider (or, wrapped, higher) than the room it has.
bool DoesNotFit(const QFontMetrics& metrics, const QString& text, int width, int height, bool wrap)
{
    // Lays the text out in the given width with practically unlimited height, so the height of the
    // result is what the wrapped text really needs.
    if (wrap)
        return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() > height;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The last line needs no leading below it, and two pixels are tolerated. With a line spacing
    // of 15 and a leading of 1, two lines need 30: a height of 27 passes (27 + 1 + 2), 26 fails.
    return widest > width || int(lines.size()) * metrics.lineSpacing() > height + metrics.leading() + 2;
}
} // namespace

LanguageTexts::LanguageTexts(const QString& language) : m_language(language) {}

// Escapes are resolved before Normal, so that a library text written with them can equal the text
// on the screen. The whole text is kept with its case, its words in lower case; Problem relies on
// both forms.
void LanguageTexts::AddText(const QString& text)
{
    const QString normal = Normal(CTranslator::ResolveEscapes(text));
    if (normal.isEmpty())
        return;
    m_texts.insert(normal);
    for (const QString& word : Words(normal))
        m_words.insert(word);
}

void LanguageTexts::AddStringTable(const QString& path)
{
    QFile file(path);
    QHash<int, QString> table;
    if (!file.open(QIODevice::ReadOnly) || !Platform::ParseStringTable(file.readAll(), table))
        qWarning("string table '%s' not read", qUtf8Printable(path));
    // The ids of the table play no part, just its texts. When the file could not be opened the
    // table is empty and the loop adds nothing; the warning is the only sign of it.
    for (const QString& text : table)
        AddText(text);
}

// A file that cannot be read or parsed leaves a warning and adds nothing; one without a
// "translator" root adds nothing and gives no warning.
void LanguageTexts::AddTranslation(const QString& path)
{
    QFile file(path);
    TiXmlDocument document;
    if (!file.open(QIODevice::ReadOnly) || !Platform::ParseXmlText(document, file.readAll()))
    {
        qWarning("translation '%s' not read", qUtf8Printable(path));
        return;
    }
    const TiXmlElement* root = document.FirstChildElement("translator");
    if (!root)
        return;
    const QByteArray language = m_language.toUtf8();
    // Every language element of the language, wherever it stands.
    std::function<void(const TiXmlElement*)> walk = [&](const TiXmlElement* element) {
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            // The element's name is the language itself, such as "de". Its text is taken from the
            // first child alone and the search goes no deeper there; elements with other names are
            // searched further.
            if (language == child->Value())
            {
                // An empty element has no first child, and a comment in first place is no text;
                // both are passed over.
                if (child->FirstChild() && child->FirstChild()->ToText())
                    AddText(QString::fromUtf8(child->FirstChild()->Value()));
                continue;
            }
            walk(child);
        }
    };
    walk(root);
    // The keys are texts too, in the table's default language. With "de" as default, a German
    // LanguageTexts takes each "strid", while an English one takes just the "en" elements found by
    // the walk above.
    if (const TiXmlElement* table = root->FirstChildElement("stringtable"))
        if (language == (table->Attribute("defaultlanguage") ? table->Attribute("defaultlanguage") : ""))
            for (const TiXmlElement* string = table->FirstChildElement("string"); string;
                 string = string->NextSiblingElement("string"))
                if (const char* key = string->Attribute("strid"))
                    AddText(QString::fromUtf8(key));
}

// Goes from the cheap and certain tests to the word by word one. The text is normalised here, so
// callers may pass it raw.
QString LanguageTexts::Problem(const QString& shown) const
{
    const QString text = Normal(shown);
    // Texts without letters, such as "12.5 %", belong to every language. The whole text is
    // compared with its case, both here and in the exceptions.
    if (!HasLetters(text) || m_texts.contains(text) || LanguageExceptions().contains(text))
        return {};
    // Comes before the word test, so a word with an umlaut that got into m_words does not excuse
    // an English text.
    if (m_language == QLatin1String("en"))
        for (const QChar c : text)
            if (QStringLiteral("äöüßÄÖÜ").contains(c))
                return QStringLiteral("holds a German letter");
    QStringList unknown;
    // Words are in lower case, hence the exceptions are compared without case: "mA" arrives as
    // "ma". If "Drucker" and "Kanal wählen" are known, "Drucker wählen" passes, while "Drucker
    // öffnen" is reported with "öffnen".
    for (const QString& word : Words(text))
        if (!m_words.contains(word) && !LanguageExceptions().contains(word, Qt::CaseInsensitive))
            unknown << word;
    if (unknown.isEmpty())
        return {};
    return QStringLiteral("has no %1 form (%2)").arg(m_language == QLatin1String("en") ? QStringLiteral("English")
                                                                                          : QStringLiteral("German"),
                                                      unknown.join(QLatin1Char(' ')));
}

QStringList LanguageTexts::ForeignTexts(QWidget* window, const QString& where) const
{
    QStringList problems;
    if (!window)
        return problems;
    // Each text of a control once (a control id may stand twice, in a table of rows).
    QSet<QString> seen;
    // A std::function, because the lambda calls itself for the children. The title is added just
    // for a real window; a page embedded in another widget shows none.
    const std::function<void(QWidget*)> look = [&](QWidget* widget) {
        QStringList texts;
        if (widget == window && widget->isWindow())
            texts << widget->windowTitle();
        AddWidgetTexts(widget, texts);
        for (const QString& shown : texts)
        {
            const QString text = Normal(shown);
            const QString key = QString::number(Platform::GetControlId(widget)) + QLatin1Char(' ') + text;
            if (text.isEmpty() || seen.contains(key))
                continue;
            // Marked as seen before it is judged, so a foreign text that a control shows as
            // caption and as tool tip gives one line, not two.
            seen.insert(key);
            if (const QString problem = Problem(text); !problem.isEmpty())
                problems << QStringLiteral("%1: %2 %3 '%4' %5")
                                .arg(where, QLatin1String(widget->metaObject()->className()))
                                .arg(Platform::GetControlId(widget))
                                .arg(text, problem);
        }
        // What is hidden is not shown (a control the device or the access level leaves out).
        for (QObject* child : widget->children())
            if (auto* control = qobject_cast<QWidget*>(child);
                control && !control->isWindow() && control->isVisibleTo(window))
                look(control);
    };
    // The window itself is looked at without asking whether it is visible; below it, a hidden
    // control is skipped together with its children.
    look(window);
    return problems;
}

QStringList LanguageTexts::ForeignPrompts(const QList<Platform::PromptRequest>& asked, const QString& where) const
{
    QStringList problems;
    // Text and caption are judged apart, so one message can give two lines; a message asked twice
    // is reported twice, as nothing is remembered between requests.
    for (const Platform::PromptRequest& request : asked)
        for (const QString& text : {request.text, request.caption})
            if (const QString problem = Problem(text); !problem.isEmpty())
                problems << QStringLiteral("%1: message '%2' %3").arg(where, text, problem);
    return problems;
}

QStringList LanguageTexts::ForeignListedTexts(QWidget* window, const QString& where, const QSet<int>& dataControls) const
{
    QStringList problems;
    // dataControls keeps the controls out whose entries come from the operator and so have no
    // language to check.
    for (const ListedText& listed : Listed(window, dataControls))
        if (const QString problem = Problem(listed.text); !problem.isEmpty())
            problems << QStringLiteral("%1: list %2 '%3' %4").arg(where).arg(listed.id).arg(listed.text, problem);
    return problems;
}

LanguageTexts LanguageTexts::OfPlugin(const QString& language, const QString& resources)
{
    LanguageTexts texts(language);
    const QDir folder(resources);
    for (const QString& name : folder.entryList({QStringLiteral("Translation*.xml")}, QDir::Files, QDir::Name))
        texts.AddTranslation(folder.filePath(name));
    // The table in strings.xml is German, so an English plug-in is judged by its translation files
    // alone.
    if (language == QLatin1String("de"))
        texts.AddStringTable(folder.filePath(QStringLiteral("strings.xml")));
    return texts;
}

LanguageTexts LanguageTexts::OfProgram(const QString& language, const QString& resources, const QString& commonTexts)
{
    LanguageTexts texts(language);
    texts.AddStringTable(resources + (language == QLatin1String("en") ? QStringLiteral("/strings_en.xml")
                                                                      : QStringLiteral("/strings.xml")));
    // Read for German too: the keys of this English library are the German texts, and
    // AddTranslation picks keys or "en" elements according to the language.
    texts.AddTranslation(resources + QStringLiteral("/texts_en.xml"));
    texts.AddTranslation(commonTexts);
    return texts;
}

QStringList ListedTexts(QWidget* window, const QSet<int>& dataControls)
{
    QStringList texts;
    for (const ListedText& listed : Listed(window, dataControls))
        texts << QStringLiteral("%1 '%2'").arg(listed.id).arg(listed.text);
    return texts;
}

QStringList ShownTexts(QWidget* window)
{
    QStringList texts;
    if (!window)
        return texts;
    if (window->isWindow())
        texts << window->windowTitle();
    // The window's own texts have to be added here, because Walk begins with its children.
    AddWidgetTexts(window, texts);
    Walk(window, texts);
    QStringList shown;
    for (const QString& text : texts)
    {
        const QString normal = Normal(text);
        if (!normal.isEmpty())
            shown << normal;
    }
    // Repeats are removed after Normal, so a caption and a tool tip that differ just by a mnemonic
    // mark count as one; the first one keeps its place.
    shown.removeDuplicates();
    return shown;
}

// Each widget gives at most one line. The branches leave in text what they measured last, and the
// loops over entries and cells stop at the first misfit, so the line names the caption that does
// not fit.
QStringList ClippedCaptions(QWidget* window)
{
    QStringList clipped;
    if (!window)
        return clipped;
    for (QWidget* widget : window->findChildren<QWidget*>())
    {
        // findChildren also returns the controls of child windows; comparing window() leaves those
        // out. A widget without width has no room to measure against.
        if (!widget->isVisibleTo(window) || widget->width() <= 0 || widget->window() != window->window())
            continue;
        const QFontMetrics metrics(widget->font());
        QString text;
        bool doesNotFit = false;
        if (auto* label = qobject_cast<QLabel*>(widget))
        {
            text = PlainText(label->text());
            if (text.isEmpty() || !label->pixmap().isNull())
                continue;
            // The contents rectangle leaves out the label's frame and margins, where no text is
            // drawn.
            const QRect room = label->contentsRect();
            doesNotFit = DoesNotFit(metrics, Platform::StripMnemonic(text), room.width(), room.height(), label->wordWrap());
        }
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        {
            text = Platform::StripMnemonic(button->text());
            if (text.isEmpty())
                continue;
            // Collects the width that is not available to the text. A check box 120 wide with an
            // indicator of 13 and a spacing of 6 leaves 101 for its caption.
            int indicator = 0;
            if (qobject_cast<QCheckBox*>(button))
                indicator = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                            button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
            else if (qobject_cast<QRadioButton*>(button))
                indicator = button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                            button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
            else if (qobject_cast<QPushButton*>(button))
                indicator = 4; // the frame on both sides
            const auto* tool = qobject_cast<QToolButton*>(button);
            // A tool button loses the icon's width just when its text stands beside the icon; for
            // the other buttons the icon is always counted.
            const bool textBesideIcon = !tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
            if (!button->icon().isNull() && textBesideIcon)
                indicator += button->iconSize().width();
            doesNotFit = DoesNotFit(metrics, text, button->width() - indicator, button->height(), false);
        }
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
        {
            text = Platform::StripMnemonic(group->title());
            // The title must leave 12 pixels of the box free: in a box 100 wide a title of 88
            // fits, one of 89 does not.
            doesNotFit = !text.isEmpty() && metrics.horizontalAdvance(text) + 12 > group->width();
        }
        else if (auto* list = qobject_cast<QComboBox*>(widget); list && !list->isEditable())
        {
            // Each entry shows in the closed list once it is chosen: the widest one must fit.
            QStyleOptionComboBox option;
            // initFrom fills just the general widget state; the style also needs editable and
            // frame to place the edit field, which is the part that shows the chosen entry without
            // the arrow.
            option.initFrom(list);
            option.editable = false;
            option.frame = list->hasFrame();
            const int room =
                list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
            for (int i = 0; i < list->count() && !doesNotFit; ++i)
            {
                text = list->itemText(i);
                // An icon takes its width and a gap of 4. With a room of 100 and an icon 16 wide,
                // an entry may be 80 wide.
                const int icon = list->itemIcon(i).isNull() ? 0 : list->iconSize().width() + 4;
                doesNotFit = metrics.horizontalAdvance(text) + icon > room;
            }
        }
        else if (auto* grid = qobject_cast<CGridCtrl*>(widget))
        {
            // The headings of the fixed rows and columns, in the room their raised cells leave.
            for (int row = 0; row < grid->GetRowCount() && !doesNotFit; ++row)
                for (int column = 0; column < grid->GetColumnCount() && !doesNotFit; ++column)
                {
                    const CGridCellBase* cell = grid->GetCell(row, column);
                    // Skips cells that are in neither a fixed row nor a fixed column, and columns
                    // of no width, which are hidden.
                    if (!cell || (row >= grid->GetFixedRowCount() && column >= grid->GetFixedColumnCount()) ||
                        grid->GetColumnWidth(column) <= 0)
                        continue;
                    text = cell->GetText();
                    const QFont* font = cell->GetFontObject();
                    // A cell without a font of its own is measured with the grid's font.
                    const QFontMetrics cellMetrics(font ? *font : grid->font());
                    // The margin counts on both sides, and two more pixels go to the edge: a
                    // column of 80 with a margin of 3 leaves 72.
                    const int room = grid->GetColumnWidth(column) - 2 * static_cast<int>(cell->GetMargin()) - 2;
                    // Lines are measured one by one and a misfit sticks, so a short last line
                    // cannot cover up a long first one. The height is not looked at.
                    for (const QString& line : text.split(QLatin1Char('\n')))
                        doesNotFit = doesNotFit || cellMetrics.horizontalAdvance(line) > room;
                }
        }
        if (doesNotFit)
            clipped << QStringLiteral("%1 %2 '%3'")
                           .arg(QLatin1String(widget->metaObject()->className()))
                           .arg(Platform::GetControlId(widget))
                           .arg(text);
    }
    return clipped;
}

QStringList LanguageProblems(QWidget* window, const LanguageTexts& texts, const QString& name)
{
    QStringList problems = texts.ForeignTexts(window, name);
    for (const QString& clipped : ClippedCaptions(window))
        problems << name + QStringLiteral(": caption cut: ") + clipped;
    // The picture is taken whether or not problems were found; one that cannot be saved adds no
    // line to the result.
    SaveScreenshot(window, QStringLiteral("Language_") + name);
    return problems;
}

// Problem uses an entry twice: for a whole text with its exact case, and for single words without
// case. A new entry therefore lets that word pass in both languages and in any spelling of its
// case. The list is built on the first call and lives until the program ends, so the reference
// stays valid.
const QStringList& LanguageExceptions()
{
    // Names of the programs, plug-ins, products and firms, and units: the same in every language.
    static const QStringList exceptions = {
        // names of the programs, their parts and catalogues, the maker and its products
        QStringLiteral("MIRENTOL"), QStringLiteral("Mirentol"), QStringLiteral("DASTROPE"), QStringLiteral("Dastrope"),
        QStringLiteral("TQS"), QStringLiteral("TQS32DB"), QStringLiteral("TERVAN"), QStringLiteral("Tervan"),
        QStringLiteral("PENLOVAR"), QStringLiteral("Brisa"), QStringLiteral("TavorDX"), QStringLiteral("TavorD"),
        QStringLiteral("TavorBX"), QStringLiteral("TavorB"), QStringLiteral("Lumo"), QStringLiteral("Foba"),
        QStringLiteral("MarkUs"), QStringLiteral("Ruppel"),
        // abbreviations and protocols
        QStringLiteral("HART"), QStringLiteral("PA"), QStringLiteral("VK"), QStringLiteral("SKT"), QStringLiteral("RTS"),
        QStringLiteral("COM"), QStringLiteral("EPS"), QStringLiteral("HPGL"), QStringLiteral("XML"), QStringLiteral("DB"),
        QStringLiteral("ID"), QStringLiteral("RP"), QStringLiteral("TK"), QStringLiteral("SIL"), QStringLiteral("VAR_NAME"), QStringLiteral("VAR"), QStringLiteral("OK"),
        // parities of a serial line, by their system names
        QStringLiteral("NOPARITY"), QStringLiteral("ODDPARITY"), QStringLiteral("EVENPARITY"), QStringLiteral("MARKPARITY"),
        QStringLiteral("SPACEPARITY"),
        // units
        QStringLiteral("mA"), QStringLiteral("mm"), QStringLiteral("kg"), QStringLiteral("mPa"), QStringLiteral("mbar"),
        QStringLiteral("bar"), QStringLiteral("abs"), QStringLiteral("ms"), QStringLiteral("Byte"), QStringLiteral("cm"),
        QStringLiteral("Nm"), QStringLiteral("°C"), QStringLiteral("Digit"),
    };
    return exceptions;
}
} // namespace TestSupport
