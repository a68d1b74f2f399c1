// Whether the windows of a module speak one language throughout: the texts a window shows (its
// title, labels, buttons, group titles, tabs, list and grid headers, tool tips, tool bar and menu
// texts) are compared with the texts of that language in the module's libraries (string tables and
// translation XML). A shown text belongs to the language when it is one of its texts, or when each
// of its words occurs in one of them (texts put together from pieces, numbers and names filled in);
// an English text never holds a German letter (ä, ö, ü, ß). Names and units that read the same in
// both languages are listed once, in the table of exceptions (LanguageExceptions).
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace Platform
{
struct PromptRequest;
}

namespace TestSupport
{
class LanguageTexts
{
public:
    // language: "de" or "en".
    explicit LanguageTexts(const QString& language);
    // The texts of a program in the language: its string table of the language and the texts of
    // its dialogs and menus (the English library's, keyed by the German ones) in the folder
    // resources, with the texts of the dialogs that both programs share.
    static LanguageTexts OfProgram(const QString& language, const QString& resources, const QString& commonTexts);
    // The texts of a transmitter plug-in in the language: its translations ("Translation*.xml" in
    // the folder resources) and, for German, its own string table.
    static LanguageTexts OfPlugin(const QString& language, const QString& resources);

    const QString& Language() const { return m_language; }
    // A string table ("stringtable" with "string" elements): all its texts are of the language.
    void AddStringTable(const QString& path);
    // A translation XML ("translator"): its language elements of the language, and for the
    // language of its keys ("defaultlanguage" of the string table) the keys as well.
    void AddTranslation(const QString& path);
    void AddText(const QString& text);

    // Why the text does not belong to the language; empty when it does.
    QString Problem(const QString& text) const;
    // The texts of the window that do not belong to the language, as "<where>: '<text>' <why>".
    QStringList ForeignTexts(QWidget* window, const QString& where) const;
    // The texts and captions of the questions and messages that do not belong to the language.
    QStringList ForeignPrompts(const QList<Platform::PromptRequest>& asked, const QString& where) const;
    // The entries of the window's drop-down lists and the read-only cells of its grids (see
    // ListedTexts) that do not belong to the language.
    QStringList ForeignListedTexts(QWidget* window, const QString& where, const QSet<int>& dataControls = {}) const;

private:
    QString m_language;
    QSet<QString> m_texts;
    QSet<QString> m_words;
};

// The table of exceptions: names and units that are the same in every language.
const QStringList& LanguageExceptions();

// The static texts a window shows (mnemonic marks removed), the window's own and those of every
// control and menu inside it, windows of their own excepted.
QStringList ShownTexts(QWidget* window);

// What the program lists in the window beside its captions: the entries of its drop-down lists and
// the read-only cells of its grids (field and layer names, choices), hidden columns left out, each
// as "<control id> '<text>'". Controls whose id is in dataControls list the operator's data (file
// or calculation names) and are left out too.
QStringList ListedTexts(QWidget* window, const QSet<int>& dataControls = {});

// The captions of the window's visible labels, buttons and group boxes, the entries of its visible
// drop-down lists and the headings of its grids that do not fit the room they have, as
// "<class> <id> '<text>'".
QStringList ClippedCaptions(QWidget* window);

// What a look at the window finds: its texts that do not belong to the language and its captions
// that are cut, each line beginning with the name; its picture goes to the screenshots as
// "Language_<name>.png".
QStringList LanguageProblems(QWidget* window, const LanguageTexts& texts, const QString& name);
} // namespace TestSupport
