/*
 * Tests the application object CWinAppEx: language choice and its libraries, translated texts,
 * command-line words, program folder, version lines, detection of a second instance, and the start
 * of COM. The tests build the object on the stack, and free functions such as GetAppString reach
 * the living one, so its lifetime matters. The order of calls matters too: default language,
 * version parts or command line are set before the call that uses them. What needs a separate
 * process runs this same test program again as a child, steered by environment variables.
 */
#include "ProgramFolder.h"
#include "LanguageLocale.h"
#include "MainThreadCom.h"
#include "WinAppEx.h"

#include "ProgramInfo.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

using TestSupport::ScopedEnv;

TEST(WinAppEx, LanguageTableAndLocale)
{
    CWinAppEx app(kAppBaseTestModule);
    app.EnableTranslator(1); // no language libraries involved
    const char* const before = std::setlocale(LC_ALL, nullptr);
    // A copy is needed because setlocale returns storage that a later call may overwrite; the
    // comparison at the end would otherwise look at the changed text.
    const std::string cLocale = before ? before : "";
    // Codes and English names are accepted whatever their case or surrounding blanks, and an
    // unknown language becomes English. The codes are the program's own: Swedish is "se", Greek
    // "gr" and Danish "dk", so QLocale cannot be built from them directly.
    const struct
    {
        const char* text;
        const char* code;
        QLocale::Language locale;
    } table[] = {
        {"de", "de", QLocale::German},       {"German", "de", QLocale::German},   {" DE ", "de", QLocale::German},
        {"swedish", "se", QLocale::Swedish}, {"se", "se", QLocale::Swedish},      {"greek", "gr", QLocale::Greek},
        {"Greek (Modern)", "en", QLocale::English}, {"xx", "en", QLocale::English}, {"danish", "dk", QLocale::Danish},
        {"jp", "jp", QLocale::Japanese},     {"", "en", QLocale::English},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(app.SetLanguage(QString::fromUtf8(row.text)), 0);
        EXPECT_EQ(app.GetLanguage(), QLatin1String(row.code)) << row.text;
        EXPECT_EQ(app.GetLocale().language(), row.locale) << row.text;
    }
    app.SetLanguage(QStringLiteral("de"));
    // Numbers for display follow the chosen language through the QLocale, while the C locale stays
    // as it was, so C functions that read or write numbers keep their decimal point.
    EXPECT_EQ(app.GetLocale().toString(1.5, 'f', 1), QStringLiteral("1,5"));
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), cLocale) << "the C locale is never switched";

    // No text: the user's language.
    for (auto [variable, code] : {std::pair{"de_DE.UTF-8", "de"}, {"sv_SE.UTF-8", "se"}, {"en_GB.UTF-8", "en"}, {"C", "en"}})
    {
        // LC_ALL outranks LANG and the other locale variables, so the result does not depend on
        // the machine's settings. "sv_SE" must arrive as the program's code "se", and "C" as
        // English.
        ScopedEnv all("LC_ALL", variable);
        app.SetLanguage();
        EXPECT_EQ(app.GetLanguage(), QLatin1String(code)) << variable;
    }
}

TEST_F(ProgramFolder, LanguageLibrariesAndTheirVersions)
{
    CWinAppEx app(kAppBaseTestModule);
    app.SetDefaultLanguage(QStringLiteral("de"));
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    // The 1 does not report the rejected English library: TextsOfAnotherLanguage gets the same
    // value when the user's language is German and no library is needed.
    EXPECT_EQ(app.InitFramework(), 1);
    EXPECT_EQ(app.GetLanguage(), QStringLiteral("de")) << "1.2.3.9 differs on the fourth part: German throughout";
    EXPECT_EQ(app.GetString(160), QStringLiteral("Messbereich"));

    app.SetLanguageDllVersionParts(3);
    // A language whose library is missing or of another version is spoken by nothing: the module
    // falls back wholly to its own language (texts, locale and the code that catalogues and
    // plug-ins are asked in).
    const struct
    {
        const char* language;
        int result;
        const char* code;
        QLocale::Language locale;
        const char* text160;
        const char* text161;
    } table[] = {
        {"en", 0, "en", QLocale::English, "Measuring range", "?"}, // the library's string table replaces the module's
        {"fr", 11, "de", QLocale::German, "Messbereich", "Nur im Modul"}, // 1.2.4.4 differs on the third part
        {"en", 0, "en", QLocale::English, "Measuring range", "?"},
        {"it", 2, "de", QLocale::German, "Messbereich", "Nur im Modul"}, // no resource file
        {"en", 0, "en", QLocale::English, "Measuring range", "?"},
        {"pl", 2, "de", QLocale::German, "Messbereich", "Nur im Modul"}, // missing
        {"en", 0, "en", QLocale::English, "Measuring range", "?"},
        {"de", 0, "de", QLocale::German, "Messbereich", "Nur im Modul"}, // the default: no library at all
    };
    // The English rows between the others make each fallback start from a loaded library. A failed
    // change must therefore drop the old library too, or English texts would remain.
    for (const auto& row : table)
    {
        EXPECT_EQ(app.SetLanguage(QLatin1String(row.language)), row.result) << row.language;
        EXPECT_EQ(app.GetLanguage(), QLatin1String(row.code)) << row.language;
        EXPECT_EQ(GetAppLanguage(), QLatin1String(row.code)) << row.language;
        EXPECT_EQ(app.GetLocale().language(), row.locale) << row.language;
        EXPECT_EQ(app.GetString(160), QString::fromUtf8(row.text160)) << row.language;
        // Text 161 exists in the module but not in the English library. It gives "?" there instead
        // of the German text, so the two languages are never mixed.
        EXPECT_EQ(app.GetString(161), QString::fromUtf8(row.text161)) << row.language;
    }
    EXPECT_EQ(app.GetString(999), QStringLiteral("?"));

    app.SetLanguageDllVersionParts(0); // no check
    // The French library now loads although its third part differs, which shows that the rejection
    // in the table came from the version alone.
    EXPECT_EQ(app.SetLanguage(QStringLiteral("fr")), 0);
    EXPECT_EQ(app.GetLanguage(), QStringLiteral("fr"));
    app.SetResourceBaseName(QStringLiteral("Other"));
    // The base name is the first part of the library's file name. There is no Other_en.rcc in the
    // folder, so the result is the 2 of a missing library and the module's own language returns.
    EXPECT_EQ(app.SetLanguage(QStringLiteral("en")), 2);
    EXPECT_EQ(app.GetString(160), QStringLiteral("Messbereich"));
    EXPECT_EQ(app.GetLanguage(), QStringLiteral("de"));
}

// The library carries the texts of the module's dialogs and menus, keyed by the module's own:
// a window built with the module's own texts speaks the library's language once translated, and
// Qt's own dialogs and buttons speak the language too.
TEST_F(ProgramFolder, LibraryTextsReachDialogsMenusAndQtsOwnTexts)
{
    CWinAppEx app(kAppBaseTestModule);
    app.SetDefaultLanguage(QStringLiteral("de"));
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    app.InitFramework();
    app.SetLanguageDllVersionParts(3);

    // The widgets belong to the dialog, directly or through the group box, and are deleted with
    // it. The menu bar is also handed out, because TranslateMenu takes it separately.
    const auto build = [](QWidget& dialog, QMenuBar*& bar) {
        dialog.setWindowTitle(QStringLiteral("Gerät"));
        auto* group = new QGroupBox(QStringLiteral("Gerät"), &dialog);
        auto* label = new QLabel(QStringLiteral("Messbereich:"), group);
        label->setToolTip(QStringLiteral("Messbereich:"));
        new QPushButton(QStringLiteral("&Abbrechen"), &dialog);
        // It holds the very text of the label, for which the library has a translation, so a
        // translation that touched input fields would show at once.
        new QLineEdit(QStringLiteral("Messbereich:"), &dialog); // the operator's data
        auto* list = new QTreeWidget(&dialog);
        list->setHeaderLabels({QStringLiteral("Gerät"), QStringLiteral("Messbereich:")});
        bar = new QMenuBar(&dialog);
        QMenu* file = bar->addMenu(QStringLiteral("&Datei"));
        file->addAction(QStringLiteral("Ö&ffnen"))->setToolTip(QStringLiteral("Gerät"));
    };
    // Reads the texts back in the order of the table's lists. findChild takes the first child of a
    // type, so a second label or button in the build step could make the result ambiguous.
    const auto texts = [](QWidget& dialog) {
        QStringList shown{dialog.windowTitle(), dialog.findChild<QGroupBox*>()->title(),
                          dialog.findChild<QLabel*>()->text(), dialog.findChild<QLabel*>()->toolTip(),
                          dialog.findChild<QPushButton*>()->text(), dialog.findChild<QLineEdit*>()->text()};
        const QTreeWidgetItem* header = dialog.findChild<QTreeWidget*>()->headerItem();
        shown << header->text(0) << header->text(1);
        const QMenu* file = dialog.findChild<QMenuBar*>()->actions().first()->menu();
        shown << file->title() << file->actions().first()->text() << file->actions().first()->toolTip();
        return shown;
    };
    const struct
    {
        const char* language;
        QStringList texts;
        const char* cancel;
    } table[] = {
        {"en", {"Device", "Device", "Measuring range:", "Measuring range:", "&Cancel", "Messbereich:", "Device",
                "Measuring range:", "&File", "&Open", "Device"}, "Cancel"},
        {"de", {"Gerät", "Gerät", "Messbereich:", "Messbereich:", "&Abbrechen", "Messbereich:", "Gerät",
                "Messbereich:", "&Datei", "Ö&ffnen", "Gerät"}, "Abbrechen"},
        // No library that fits: German throughout, Qt's dialogs too.
        {"fr", {"Gerät", "Gerät", "Messbereich:", "Messbereich:", "&Abbrechen", "Messbereich:", "Gerät",
                "Messbereich:", "&Datei", "Ö&ffnen", "Gerät"}, "Abbrechen"},
    };
    for (const auto& row : table)
    {
        // The result is ignored on purpose: "fr" fails here, and the row checks what the user then
        // sees.
        app.SetLanguage(QLatin1String(row.language));
        QDialog dialog;
        QMenuBar* bar = nullptr;
        // The dialog is built anew for each row, since translation looks texts up by their German
        // wording. A dialog already turned into English would offer no keys for the next language.
        build(dialog, bar);
        app.TranslateDialog(100, &dialog);
        app.TranslateMenu(101, bar);
        EXPECT_EQ(texts(dialog), row.texts) << row.language;
        // This is a text of Qt's own, looked up in Qt's context; it changes only if Qt's
        // translations are exchanged along with the library.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QLatin1String(row.cancel)) << row.language;
    }
    ASSERT_EQ(app.SetLanguage(QStringLiteral("en")), 0);
    EXPECT_EQ(TranslateAppText(QStringLiteral("Gerät")), QStringLiteral("Device"));
    // A text the library does not know comes back unchanged, so untranslated places show German
    // and not a blank.
    EXPECT_EQ(TranslateAppText(QStringLiteral("Unbekannt")), QStringLiteral("Unbekannt"));
    // German is the language of the keys themselves, so asking for it gives the text back even
    // while English is current.
    EXPECT_EQ(app.TranslateText(QStringLiteral("Gerät"), QStringLiteral("de")), QStringLiteral("Gerät"));
    QLabel single(QStringLiteral("Gerät"));
    // TranslateControl serves a single widget that belongs to no dialog.
    app.TranslateControl(100, &single);
    EXPECT_EQ(single.text(), QStringLiteral("Device"));
}

// Texts of another language come from its library while the module keeps its language; a library
// that is missing, broken or of another version gives the module's own texts.
TEST_F(ProgramFolder, TextsOfAnotherLanguage)
{
    CWinAppEx app(kAppBaseTestModule);
    app.SetDefaultLanguage(QStringLiteral("de"));
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(app.InitFramework(), 1);
    app.SetLanguageDllVersionParts(3);
    ASSERT_EQ(app.GetLanguage(), QStringLiteral("de"));
    // A language may be given by code or by name. An empty one means the current language, here
    // German, and a library that cannot be used gives the module's texts without an error.
    const struct
    {
        const char* language;
        const char* text160;
        const char* text161;
    } table[] = {
        {"en", "Measuring range", "?"},
        {"English", "Measuring range", "?"},
        {"fr", "Messbereich", "Nur im Modul"}, // 1.2.4.4 differs on the third part
        {"it", "Messbereich", "Nur im Modul"}, // not a resource file
        {"pl", "Messbereich", "Nur im Modul"}, // missing
        {"de", "Messbereich", "Nur im Modul"},
        {"", "Messbereich", "Nur im Modul"},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(app.GetStringForLanguage(160, QLatin1String(row.language)), QString::fromUtf8(row.text160)) << row.language;
        EXPECT_EQ(app.GetStringForLanguage(161, QLatin1String(row.language)), QString::fromUtf8(row.text161)) << row.language;
    }
    // After all these requests the module must still speak German: fetching a text from another
    // library may not switch the current one.
    EXPECT_EQ(app.GetLanguage(), QStringLiteral("de"));
    EXPECT_EQ(app.GetString(160), QStringLiteral("Messbereich"));

    // The other way round: English current, German asked for gives the module's own texts.
    ASSERT_EQ(app.SetLanguage(QStringLiteral("en")), 0);
    // The module's own table must stay reachable behind a loaded library: the same text 161 is "?"
    // in the current English but present in German.
    EXPECT_EQ(app.GetStringForLanguage(161, QStringLiteral("de")), QStringLiteral("Nur im Modul"));
    EXPECT_EQ(app.GetStringForLanguage(160, QStringLiteral("en")), QStringLiteral("Measuring range"));
    EXPECT_EQ(app.GetString(161), QStringLiteral("?"));
    EXPECT_EQ(GetLanguageLocale(QStringLiteral("de")).decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(GetLanguageLocale(QStringLiteral("xx")).decimalPoint(), QStringLiteral("."));
}

TEST_F(ProgramFolder, TranslatorTexts)
{
    // There is no application object yet, so the free functions answer with empty strings.
    // TranslateAppText does so as well, whereas with an object it hands unknown texts back
    // unchanged. This also requires the objects of earlier tests to have signed off when
    // destroyed.
    EXPECT_EQ(GetAppString(160), QString());
    EXPECT_EQ(GetAppLanguage(), QString());
    EXPECT_EQ(TranslateAppText(QStringLiteral("Durchfluss")), QString());
    EXPECT_EQ(GetAppFolder(), QString());

    CWinAppEx app(kAppBaseTestModule);
    EXPECT_EQ(GetAppEx(), &app);
    app.EnableTranslator(1);
    ASSERT_EQ(app.LoadTranslationResource(1544, 0), 1);
    app.SetDefaultLanguage(QStringLiteral("deu"));
    EXPECT_EQ(app.GetDefaultLanguage(), QStringLiteral("de")) << "two letters at most";
    EXPECT_EQ(app.SetLanguage(QStringLiteral("english")), 0);
    EXPECT_EQ(app.GetString(160), QStringLiteral("Range (translator)"));
    EXPECT_EQ(app.GetStringForLanguage(160, QStringLiteral("de")), QStringLiteral("Messbereich (Übersetzer)"));
    // With the translator on, a missing text is empty; the "?" belongs to the string tables.
    EXPECT_EQ(app.GetString(161), QString()) << "the string table is not consulted";
    EXPECT_EQ(GetAppString(160, QStringLiteral("de")), QStringLiteral("Messbereich (Übersetzer)"));
    EXPECT_EQ(GetAppLanguage(), QStringLiteral("en"));
    EXPECT_EQ(TranslateAppText(QStringLiteral("Durchfluss")), QStringLiteral("Flow"));
    EXPECT_EQ(app.TranslateText(QStringLiteral("Durchfluss"), QStringLiteral("de")), QStringLiteral("Durchfluss"));

    app.EnableTranslator(0);
    EXPECT_EQ(app.TranslateText(QStringLiteral("Durchfluss")), QStringLiteral("Durchfluss"));
    // With the translator off the string table answers again. It is the module's German one
    // although the language is still "en", because no library was loaded; the default language now
    // reads as empty.
    EXPECT_EQ(app.GetString(161), QStringLiteral("Nur im Modul"));
    EXPECT_EQ(app.GetDefaultLanguage(), QString());
    EXPECT_EQ(app.GetLanguage(), QStringLiteral("en"));
}

TEST(WinAppEx, CommandLineWords)
{
    // Blanks at both ends of the line are dropped, and quotes hold a word with blanks together. An
    // unclosed quote reaches to the end of the line. The odd rows pin down the exact behaviour, so
    // a tidier splitter would fail them.
    const struct
    {
        const char* line;
        QStringList words;
    } table[] = {
        {"", {}},
        {"   ", {}},
        {"order.xml", {"order.xml"}},
        {"  open \"my order.xml\" DPX  ", {"open", "my order.xml", "DPX"}},
        {"a  b c", {"a", " b c"}},                // two blanks: the rest is one word
        {"a \"unclosed b c", {"a", "unclosed b c"}},
        {"\"\"x y", {"\"x y"}},                    // a quote right after the opening one
        {"\"quoted\"", {"quoted"}},
        {"\"one\"two three", {"one", "wo", "three"}}, // the character after the closing quote goes
        {"--automation --order 4711", {"--automation", "--order", "4711"}},
    };
    for (const auto& row : table)
        EXPECT_EQ(CWinAppEx::SplitCommandLine(QString::fromUtf8(row.line)), row.words) << row.line;

    CWinAppEx app(kAppBaseTestModule);
    // A line set before InitFramework takes the place of the process's arguments; without one, the
    // words come from those, as the child test below shows.
    app.SetCommandLine(QStringLiteral("file.xml DPX"));
    app.InitFramework();
    EXPECT_EQ(app.GetCommandLineWords(), QStringList({"file.xml", "DPX"}));
}

namespace
{
// Arguments as a shell or a controller hands them over: an empty one, one with quotes and blanks,
// an automation word and a file name with a blank.
const QStringList kHandedOverWords = {"", "say \"hi there\"", "--panumber=\"4711\"", "Auftrag 7.xml"};
} // namespace

// Runs only as a child of the test below, with the words as its arguments.
TEST(WinAppExChild, WordsAsHandedOver)
{
    // In a normal run of all tests the variable is missing and the arguments are not those
    // expected, so the test skips itself.
    if (qEnvironmentVariableIsEmpty("APPBASE_WORDS_CHILD"))
        GTEST_SKIP() << "runs only as a child process of the command-line test";
    CWinAppEx app(kAppBaseTestModule);
    app.InitFramework();
    // The lists must match exactly: the --gtest_filter argument that the parent puts in front may
    // not appear, the empty word may not vanish, and quotes within a word must survive.
    EXPECT_EQ(app.GetCommandLineWords(), kHandedOverWords);
}

TEST(WinAppEx, ArgumentsAreTheWordsAsTheSystemHandsThemOver)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPBASE_WORDS_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // QProcess passes the list on without a shell, so the empty argument and the quotes reach the
    // child unaltered.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--gtest_filter=WinAppExChild.WordsAsHandedOver")} + kHandedOverWords);
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // The exit code alone proves little, since a skipped test also ends with 0. The output must
    // say that one test passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(WinAppEx, ProgramFolder)
{
    // A last folder whose name contains "release" or "debug", in upper or lower case, is taken off
    // as a build folder. Only the folder right above the program counts: /home/release/bin stays
    // whole. The result ends with a slash.
    const struct
    {
        const char* exe;
        const char* folder;
    } table[] = {
        {"/opt/tervan/Prog", "/opt/tervan/"},
        {"/opt/tervan/Release/Prog", "/opt/tervan/"},
        {"/opt/Tervan/build-DEBUG-x/Prog", "/opt/Tervan/"},
        {"/home/release/bin/Prog", "/home/release/bin/"},
        {"/Prog", "/"},
    };
    for (const auto& row : table)
    {
        Platform::OverrideExecutablePath(QString::fromUtf8(row.exe));
        CWinAppEx app(kAppBaseTestModule);
        EXPECT_EQ(GetAppFolder(), QString::fromUtf8(row.folder)) << row.exe;
        EXPECT_EQ(GetExePath(), QString::fromUtf8(row.exe));
        // The path changes while the object lives. The folder must not follow, so files looked up
        // through it stay in one place during a run.
        Platform::OverrideExecutablePath(QStringLiteral("/elsewhere/Prog"));
        EXPECT_EQ(GetAppFolder(), QString::fromUtf8(row.folder)) << "computed once";
    }
    Platform::OverrideExecutablePath(QString());
}

TEST_F(ProgramFolder, VersionLinesInTheTraceLog)
{
    // Without a name the log is written as Prog.log beside the program, which the fixture's path
    // override places in the temporary folder.
    CTraceLog::GetInstance()->OpenDefaultLogFile(nullptr, LOG_INFO);
    svVersionInfo("", LOG_INFO);
    svVersionInfo("CTestApp", LOG_DEBUG); // below the level
    CTraceLog::GetInstance()->CloseLogFile();
    QStringList lines = QString::fromUtf8(TestSupport::ReadFile(m_dir.File(QStringLiteral("Prog.log")))).split(QLatin1Char('\n'));
    // Leaves out the log's first line and takes the eleven lines of the components.
    lines = lines.mid(1, 11);
    ASSERT_EQ(lines.size(), 11);
    QStringList names;
    for (const QString& line : lines)
    {
        // A log line has three tab-separated fields before the message. The message contains tabs
        // of its own, so everything from the fourth field on is taken.
        const QString message = line.section(QLatin1Char('\t'), 3);
        // The date is in year-month-day form, a dash where there is none, or the fixed one of
        // HtmlLib, which has a format of its own.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\w+:\tRevision: [0-9.]+\tDate:(\\d{4}-\\d\\d-\\d\\d|-|04/22/08 12:47:26)$")).match(message).hasMatch())
            << message.toStdString();
        names << message.section(QLatin1Char(':'), 0, 0);
    }
    // indexOf with a regular expression wants the whole line to match; the leading ".*\t" takes up
    // the fields in front of the message.
    EXPECT_GE(lines.indexOf(QRegularExpression(QStringLiteral(".*\tHtmlLib:\tRevision: 223\tDate:04/22/08 12:47:26"))), 0);
    EXPECT_EQ(names, QStringList({"AutoUpdate", "HtmlLib", "Report", "DataAccess", "Controls", "Numbers", "TraceLog",
                                  "Translator", "WinAppEx", "Qt", "TinyXML"}));
}

// Runs only as a child of the instance test: a second instance of the same program.
TEST(WinAppExChild, SecondInstance)
{
    const QString exe = qEnvironmentVariable("APPBASE_CHILD_EXE");
    if (exe.isEmpty())
        GTEST_SKIP() << "runs only as a child process of the instance test";
    // Takes over the parent's program path, so that the two processes act as the same program
    // although both are the test program.
    Platform::OverrideExecutablePath(exe);
    CWinAppEx app(kAppBaseTestModule);
    EXPECT_TRUE(app.IsOtherInstanceRunning(false));
    EXPECT_TRUE(app.IsOtherInstanceRunning(true));
}

TEST_F(ProgramFolder, OtherInstance)
{
    CWinAppEx app(kAppBaseTestModule);
    // The object's own process must not be mistaken for another instance, however often and with
    // whichever argument it is asked.
    EXPECT_FALSE(app.IsOtherInstanceRunning(false));
    EXPECT_FALSE(app.IsOtherInstanceRunning(true));
    EXPECT_FALSE(app.IsOtherInstanceRunning(false)) << "asking again changes nothing";

    QProcess child;
    TestSupport::StartSelf(child, QStringLiteral("WinAppExChild.SecondInstance"),
                           {{QStringLiteral("APPBASE_CHILD_EXE"), m_dir.File(QStringLiteral("Prog"))}});
    // The parent's object stays alive while the child runs; it is the other instance that the
    // child has to find.
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
}

// Both programs start COM so: a runtime folder that cannot serve ends the start with an error line
// that names the code and the reason; a private one lets it go on without one.
TEST(MainThreadCom, StartsOnlyWithAPrivateRuntimeFolder)
{
    TestSupport::TempDir dir;
    // A file where the folder should be.
    const QString notAFolder = dir.Write(QStringLiteral("runtime"), "a file");
    // The folder does not exist yet, so a successful start below also shows that a missing runtime
    // folder is no obstacle.
    const QString privateFolder = dir.Path() + QStringLiteral("/private");
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("MainThreadComTest");
    CTraceLogCapture capture;
    {
        TestSupport::ScopedEnv env("MIRENTOL_RUNTIME_DIR", QFile::encodeName(notAFolder).constData());
        // The mark limits the search to lines logged from here on. The second block needs its own,
        // or it would find the error line of the first.
        const qsizetype mark = capture.Mark();
        EXPECT_FALSE(StartMainThreadCom(logger));
        const QString line = capture.Find(mark, "error", QStringLiteral("CoInitializeEx: 0x80070005"));
        EXPECT_TRUE(line.contains(notAFolder)) << line.toStdString();
    }
    {
        TestSupport::ScopedEnv env("MIRENTOL_RUNTIME_DIR", QFile::encodeName(privateFolder).constData());
        const qsizetype mark = capture.Mark();
        // The start succeeds in the same process in which it has just failed, so a failed attempt
        // must leave nothing behind that blocks the next.
        EXPECT_TRUE(StartMainThreadCom(logger));
        EXPECT_TRUE(capture.Find(mark, "error", QStringLiteral("CoInitializeEx")).isEmpty());
    }
}
