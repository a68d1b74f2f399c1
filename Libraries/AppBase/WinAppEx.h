// The application object of a module (a program or a plug-in library; not the QApplication): the
// module's language and its language resource library, texts by string id, the translator, the
// program folder, file versions, the words of the command line and the library version lines.
// Each module has one; the free functions below reach it (GetAppEx) so that the same calls work in
// the programs and in the plug-in libraries.
//
// A language resource library is the binary resource file "<base>_<code>.rcc" in the program folder
// (base: the executable's name unless set otherwise), carrying a "version" entry and the module's
// string table and data resources (Platform/ModuleResources.h); its version must equal the
// executable's on the compared parts.
#pragma once

#include "ModuleResources.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QLocale>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CSplashWnd;
class CTranslator;
class QWidget;

class CWinAppEx
{
public:
    // moduleName: the module's resource prefix (":/<moduleName>/...").
    explicit CWinAppEx(const QString& moduleName);
    virtual ~CWinAppEx();
    CWinAppEx(const CWinAppEx&) = delete;
    CWinAppEx& operator=(const CWinAppEx&) = delete;

    // Start of the derived application's initialisation: resource base name, version parts 4, the
    // user's language, the words of the command line. Returns 1.
    int InitFramework();

    // Language: a code or English name of the language table ("de", "german"; letter case and
    // surrounding blanks do not matter), or empty for the user's language. 0 when done, 2 when the
    // language library could not be loaded, 11 when its version does not match the executable's;
    // then the module speaks its default language, wholly (texts, locale, catalogue names), as its
    // own resources do. A program also has Qt's own dialogs speak the language.
    int SetLanguage(const QString& language = QString());
    QString GetLanguage() const;
    // The language of the module's own resources (two letters; a longer code is cut).
    void SetDefaultLanguage(const QString& code);
    QString GetDefaultLanguage() const;
    // Empty: the executable's file name without folder and extension.
    void SetResourceBaseName(const QString& name = QString());
    // How many leading version parts (1 to 4) must agree; any other number switches the check off.
    void SetLanguageDllVersionParts(int parts);
    // The locale of the current language, for numbers and dates shown to the operator. The global
    // C locale is never switched.
    QLocale GetLocale() const { return m_locale; }

    // The text of a string id in the current language: from the translator when it is switched on
    // (empty when unknown), else from the string table of the language library or of the module
    // ("?" when missing).
    QString GetString(int stringId) const;
    QString GetStringForLanguage(int stringId, const QString& language) const;
    // The text in the current language of one of the module's own texts: with the translator
    // switched on, its keyed strings; otherwise the texts of the language library. The text itself
    // when it has no other.
    QString TranslateText(const QString& text, const QString& language = QString()) const;

    void EnableTranslator(int enable);
    // Module none: the application's own module.
    int LoadTranslationResource(int resourceId, int keep, const Platform::CModuleResources* module = nullptr);
    int LoadTranslationFile(const QString& path, int keep);
    // With the translator switched on, by the translator's tables of the ids; otherwise the dialog's,
    // menu's or control's texts are taken from the language library (its texts keyed by the
    // module's own), so that a window of the module's own resources speaks the library's language.
    void TranslateDialog(int dialogId, QWidget* dialog);
    void TranslateMenu(int menuId, QWidget* menu);
    void TranslateControl(int dialogId, QWidget* control);
    CTranslator* GetTranslator() const { return m_translator.get(); }

    // "%d.%d.%d.%d" of a file's version; empty name: the executable.
    QString GetFileVersion(const QString& fileName = QString()) const;

    // The program's help file (empty: none set; the message box's Help then looks for the
    // executable's name with ".html").
    void SetHelpFilePath(const QString& path) { m_helpFilePath = path; }
    const QString& GetHelpFilePath() const { return m_helpFilePath; }

    // True when another process of this program (same program folder and name; with folderFree
    // any folder) has asked the same before and still runs.
    bool IsOtherInstanceRunning(bool folderFree);

    // The words of the command line. Without SetCommandLine, the process's arguments as the system
    // handed them over (every argument one word, as it is); with it, that line split into words.
    void SetCommandLine(const QString& line);
    const QStringList& GetCommandLineWords() const { return m_commandLineWords; }
    // Splits a command line: a word ends at a blank; a word in double quotes may hold blanks; two
    // blanks in a row, or an opening quote without a closing one, make the rest one word.
    static QStringList SplitCommandLine(const QString& line);

    // The splash window (WinAppExSplash.cpp): the object exists with the application object, its
    // window from the first ShowSplash on. Line 1 is the version line, line 2 the two status lines
    // (text line 0 or 1).
    void ShowSplash();
    void HideSplash();
    // A bitmap resource of the module; false when it cannot be loaded.
    bool SetSplashBitmap(int resourceId);
    void SetSplashLine1Pos(int x, int y);
    void SetSplashLine1Color(COLORREF colour);
    void SetSplashLine2Pos(int x, int y);
    void SetSplashLine2Color(COLORREF colour);
    void SetSplashText(const QString& text, int line);
    // The programs' start-up picture: the bitmap, the version line in blue and the status lines in
    // dark blue at the program's places, the status line saying the text. The result is
    // SetSplashBitmap's; the window shows with ShowSplash.
    bool SetUpStartSplash(int bitmapId, QPoint versionLine, QPoint statusLines, const QString& status);
    // The receiver of the auto update's download progress.
    CSplashWnd* GetSplashWindow() const { return m_splash.get(); }

    // Skins (WinAppExSkin.cpp): each operation hands the "CSkinManager" logger to the skin manager
    // and answers the manager's result. Resources are the module's own data resources.
    BOOL LoadSkinFromFile(const QString& skinName, const QString& path);
    BOOL LoadSkinFromResource(const QString& skinName, int definitionId, int bitmapId);
    void UnloadSkin(const QString& skinName);
    void UnloadAllSkins();
    BOOL SkinWindow(QWidget* window, const QString& skinName, bool pinButtons, bool rollupButton);
    BOOL UnskinWindow(QWidget* window);

    const Platform::CModuleResources& GetResources() const { return m_resources; }
    const QString& GetModuleName() const { return m_resources.ModuleName(); }

private:
    void DestroySkinManager();
    void LoadLibraryTexts();
    void UseLanguage(const QString& code);
    friend QString GetAppFolder();

    std::unique_ptr<CTraceLogger> m_log;
    std::unique_ptr<CTraceLogger> m_skinLog;
    QString m_appFolder;
    bool m_folderFreeKey = false;
    int m_useTranslator = 0;
    QString m_defaultLanguage;
    QString m_language;
    QLocale m_locale;
    Platform::CModuleResources m_resources;
    QString m_resourceBaseName;
    int m_versionParts = 4;
    std::unique_ptr<CTranslator> m_translator;
    // The language library's texts of the module's dialogs, pages and menus, keyed by the module's own.
    std::unique_ptr<CTranslator> m_libraryTexts;
    // Made after the translator and deleted before it.
    std::unique_ptr<CSplashWnd> m_splash;
    QString m_helpFilePath;
    QString m_commandLine;
    bool m_commandLineSet = false;
    QStringList m_commandLineWords;
    // The instance locks taken by IsOtherInstanceRunning: with and without the program folder.
    std::unique_ptr<struct InstanceLock> m_instanceLocks[2];
};

// The module's application object; none when the module has none.
CWinAppEx* GetAppEx();
// The application's language; empty without application object.
QString GetAppLanguage();
// GetStringForLanguage through the application object; empty without one.
QString GetAppString(int stringId, const QString& language = QString());
// TranslateText through the application object; empty without one.
QString TranslateAppText(const QString& text, const QString& language = QString());

// Full path of the process's executable.
QString GetExePath();
// The program folder with a trailing "/": the executable's folder, or the folder above it when that
// is a build folder whose name holds "debug" or "release" (any letter case). Empty without
// application object.
QString GetAppFolder();

// A file's version (Platform/FileVersion.h) as one value of four 16-bit parts, from the lowest:
// major, minor, build, revision. 0 for no file name or a file without version.
uint64_t ReadFileVersion(const QString& fileName);
void GetFileVersionParts(const QString& fileName, int& major, int& minor, int& build, int& revision);
// Compares the first parts (1 to 4, in the order major, minor, build, revision): 1 when a is
// greater, -1 when b is, 0 when equal or when parts is outside 1 to 4.
int CompareVersions(uint64_t a, uint64_t b, int parts);
// "1.2.3.4" as such a value (missing parts 0).
uint64_t ParseVersionText(const QString& text);

// Writes the version lines of the framework's libraries ("TraceLog:\tRevision: %s\tDate:%s"); an
// empty logger name means "svVersionInfo".
void svVersionInfo(const char* loggerName, int level);
