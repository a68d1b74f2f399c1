#include "Translator.h"

#include "ControlId.h"
#include "ModuleResources.h"
#include "ProgramInfo.h"
#include "TestSupport.h"
#include "TraceLog.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>
#include <tinyxml.h>

using Platform::SetControlId;

namespace
{
const char* const kTranslation = R"(<translator>
  <dialog id="1200">
    <caption><de>Gerät</de><en>Device</en></caption>
    <control id="1001"><de>Seriennummer</de><en>Serial number</en></control>
    <control id="1002"><de>Ü&amp;bernehmen</de><en>&amp;Apply</en></control>
    <control id="1003"><de>Ausgang</de><en>Output</en></control>
    <control id="1004"><de>Aktiv</de><en>Active</en></control>
    <control><de>ohne Nummer</de></control>
  </dialog>
  <dialog id="1300"><control id="1001"><fr>Numéro</fr></control></dialog>
  <dialog>ohne Nummer</dialog>
  <stringtable defaultlanguage="de">
    <string id="160"><de>Messbereich</de><en>Range</en><fr>Plage</fr></string>
    <string id="161"><fr>Seulement</fr><en>Only</en></string>
    <string id="162"><de>Zeile 1\nZeile 2\t\"x\"\\</de></string>
    <string id="163" strid="Durchfluss\n"><en>Flow\n</en></string>
    <string id="164" strid="Nur der Schlüssel"/>
    <string><de>erste</de><en>first</en></string>
    <string><de>zweite</de></string>
    <string id="165"><de></de><en>not empty</en><fr><b>bold</b></fr></string>
  </stringtable>
  <stringtable><string id="999"><de>zweite Tabelle</de></string></stringtable>
  <menu id="300">
    <caption><de>Hauptmenü</de></caption>
    <submenu id="0">
      <caption><de>&amp;Datei</de><en>&amp;File</en></caption>
      <item id="57601"><de>Ö&amp;ffnen</de><en>&amp;Open</en></item>
      <submenu id="2"><caption><de>Zuletzt</de><en>Recent</en></caption>
        <item id="4001"><de>Leeren</de><en>Clear</en></item></submenu>
    </submenu>
    <submenu id="2"><caption><de>Hilfe</de><en>Help</en></caption>
      <item id="57664"><de>Info</de><en>About</en></item></submenu>
    <item id="32771"><de>Beenden</de><en>Exit</en></item>
  </menu>
</translator>)";

int Parse(CTranslator& translator, const char* xml, int keep)
{
    TiXmlDocument document;
    document.Parse(xml, nullptr, TIXML_ENCODING_UTF8);
    return translator.ParseXml(document, keep);
}

class TranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Parse(m_translator, kTranslation, 0), 1);
        m_translator.SetDefaultLanguage(QStringLiteral("de"));
        m_translator.SetCurrentLanguage(QStringLiteral("en"));
    }
    CTranslator m_translator;
};
} // namespace

TEST_F(TranslatorTest, StringsByIdAndByText)
{
    const struct
    {
        int id;
        const char* language;
        const char* expected;
    } table[] = {
        {160, "", "Range"},       {160, "fr", "Plage"},          {160, "it", "Messbereich"}, // default language
        {161, "", "Only"},        {161, "it", "Seulement"},      // no default-language text: the first pair
        {162, "", "Zeile 1\nZeile 2\t\"x\"\\"},                   // escapes resolved
        {164, "en", ""},          {999, "de", ""},               // only the first string table is read
        {0, "en", "first"},       {0, "de", "zweite"},           // no id: id 0, merged per language
        {165, "de", "not empty"}, {165, "fr", "not empty"},      // empty and non-text elements give no entry
        {4711, "en", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(m_translator.GetString(row.id, QString::fromUtf8(row.language)), QString::fromUtf8(row.expected))
            << row.id << " " << row.language;

    // A key needs no text in the default language: the key is that text.
    EXPECT_EQ(m_translator.TranslateText(QStringLiteral("Durchfluss\n")), QStringLiteral("Flow\n"));
    EXPECT_EQ(m_translator.TranslateText(QStringLiteral("Durchfluss\n"), QStringLiteral("de")), QStringLiteral("Durchfluss\n"));
    for (const char* language : {"de", "en", "fr"})
        EXPECT_EQ(m_translator.TranslateText(QStringLiteral("Nur der Schlüssel"), QString::fromLatin1(language)),
                  QStringLiteral("Nur der Schlüssel"));
    EXPECT_EQ(m_translator.TranslateText(QStringLiteral("Unbekannt")), QStringLiteral("Unbekannt"));
}

TEST_F(TranslatorTest, KeepMergesOnlyTheLanguagesItCarries)
{
    ASSERT_EQ(Parse(m_translator, R"(<translator><stringtable>
        <string id="160"><en>Measuring range</en></string><string id="170"><en>New</en></string>
        </stringtable></translator>)", 1), 1);
    EXPECT_EQ(m_translator.GetString(160), QStringLiteral("Measuring range"));
    EXPECT_EQ(m_translator.GetString(160, QStringLiteral("fr")), QStringLiteral("Plage"));
    EXPECT_EQ(m_translator.GetString(170), QStringLiteral("New"));
    EXPECT_EQ(m_translator.GetCurrentLanguage(), QStringLiteral("en"));

    // Without keep: everything goes, the languages too, even when the root is missing.
    EXPECT_EQ(Parse(m_translator, "<other/>", 0), 0);
    EXPECT_EQ(m_translator.GetString(170), QString());
    EXPECT_EQ(m_translator.GetCurrentLanguage(), QString());
}

TEST_F(TranslatorTest, Dialogs)
{
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("?"), &dialog);
    auto* button = new QPushButton(&dialog);
    auto* group = new QGroupBox(&dialog);
    auto* inGroup = new QCheckBox(group);
    auto* untouched = new QLineEdit(QStringLiteral("typed"), &dialog);
    auto* page = new QDialog(&dialog); // a child dialog keeps its own texts
    auto* onPage = new QLabel(QStringLiteral("page"), page);
    for (auto [widget, id] : {std::pair<QWidget*, int>{label, 1001}, {button, 1002}, {group, 1003}, {inGroup, 1004},
                              {untouched, 1010}, {onPage, 1001}})
        SetControlId(widget, id);

    m_translator.TranslateDialog(1200, &dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Device"));
    EXPECT_EQ(label->text(), QStringLiteral("Serial number"));
    EXPECT_EQ(button->text(), QStringLiteral("&Apply"));
    EXPECT_EQ(group->title(), QStringLiteral("Output"));
    EXPECT_EQ(inGroup->text(), QStringLiteral("Active"));
    EXPECT_EQ(untouched->text(), QStringLiteral("typed"));
    EXPECT_EQ(onPage->text(), QStringLiteral("page"));

    m_translator.TranslateDialog(1300, &dialog);
    EXPECT_EQ(dialog.windowTitle(), QString()) << "an entry without caption texts empties the title";
    EXPECT_EQ(label->text(), QStringLiteral("Numéro")) << "the only language there is";
    m_translator.TranslateDialog(4711, &dialog);
    EXPECT_EQ(label->text(), QStringLiteral("Numéro"));
    m_translator.TranslateDialog(1200, nullptr);

    m_translator.SetCurrentLanguage(QStringLiteral("de"));
    m_translator.TranslateControl(1200, button);
    EXPECT_EQ(button->text(), QStringLiteral("Ü&bernehmen"));
    EXPECT_EQ(label->text(), QStringLiteral("Numéro"));
    m_translator.TranslateControl(1200, &dialog); // id 0: nothing
    m_translator.TranslateControl(1200, nullptr);
}

TEST_F(TranslatorTest, MenusByCommandIdAndPosition)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("Open"));
    SetControlId(open, 57601);
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Recent")); // position 2
    QAction* clear = recent->addAction(QStringLiteral("Clear"));
    SetControlId(clear, 4001);
    QMenu* edit = bar.addMenu(QStringLiteral("Edit")); // position 1: no entry
    QMenu* help = bar.addMenu(QStringLiteral("Help")); // position 2, whatever it holds
    QAction* about = help->addAction(QStringLiteral("About"));
    SetControlId(about, 57664);
    QAction* stray = help->addAction(QStringLiteral("Stray"));
    SetControlId(stray, 32771); // the entry is one level up
    QAction* exit = bar.addAction(QStringLiteral("Exit"));
    SetControlId(exit, 32771);

    m_translator.SetCurrentLanguage(QStringLiteral("de"));
    m_translator.TranslateMenu(300, &bar);
    EXPECT_EQ(file->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(file->menuAction()->text(), QStringLiteral("&Datei"));
    EXPECT_EQ(open->text(), QStringLiteral("Ö&ffnen"));
    EXPECT_EQ(recent->title(), QStringLiteral("Zuletzt"));
    EXPECT_EQ(clear->text(), QStringLiteral("Leeren"));
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));
    EXPECT_EQ(help->title(), QStringLiteral("Hilfe"));
    EXPECT_EQ(about->text(), QStringLiteral("Info"));
    EXPECT_EQ(stray->text(), QStringLiteral("Stray"));
    EXPECT_EQ(exit->text(), QStringLiteral("Beenden"));
    m_translator.TranslateMenu(301, &bar);
    m_translator.TranslateMenu(300, nullptr);
}

TEST(Translator, LoadingFailuresKeepTheTables)
{
    TestSupport::TempDir dir;
    Platform::OverrideExecutablePath(dir.File(QStringLiteral("Prog")));
    CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);

    CTranslator translator;
    const QString good = dir.Write(QStringLiteral("good.xml"), kTranslation);
    ASSERT_EQ(translator.LoadFile(good, 0), 1);
    const QString broken = dir.Write(QStringLiteral("broken.xml"), "<translator><dialog id=\"1\"></translator>");
    EXPECT_EQ(translator.LoadFile(broken, 0), 0);
    EXPECT_EQ(translator.LoadFile(dir.File(QStringLiteral("missing.xml")), 0), 0);
    EXPECT_EQ(translator.LoadResource(4711, 0, nullptr), 0);
    EXPECT_EQ(translator.GetString(160, QStringLiteral("fr")), QStringLiteral("Plage"));

    Platform::CModuleResources module(QStringLiteral("TranslatorTestModule"));
    EXPECT_EQ(translator.LoadResource(4711, 0, &module), 0);
    ASSERT_EQ(translator.LoadResource(1544, 1, &module), 1);
    EXPECT_EQ(translator.GetString(7, QStringLiteral("en")), QStringLiteral("From the module"));
    EXPECT_EQ(translator.GetString(160, QStringLiteral("fr")), QStringLiteral("Plage"));

    CTraceLog::GetInstance()->CloseLogFile();
    const QString log = QString::fromUtf8(TestSupport::ReadFile(dir.File(QStringLiteral("Prog.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("translation file '%1' not loaded: ").arg(broken))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("translation file '%1' not loaded: ").arg(dir.File(QStringLiteral("missing.xml")))));
    EXPECT_TRUE(log.contains(QStringLiteral("translation resource #4711 not found")));
    Platform::OverrideExecutablePath(QString());
}

TEST(Translator, Escapes)
{
    EXPECT_EQ(CTranslator::ResolveEscapes(QStringLiteral(R"(a\nb\tc\rd\be\ff\vg\'h\"i\?j\\k)")),
              QStringLiteral("a\nb\tc\rd\be\ff\vg'h\"i?j\\k"));
    EXPECT_EQ(CTranslator::ResolveEscapes(QStringLiteral("plain")), QStringLiteral("plain"));
}
