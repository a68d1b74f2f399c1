// The message box of the programs: called like the platform's message box (owner, text, caption,
// style bits), it adds more button sets, up to four custom buttons, Help and Report buttons, a
// custom icon, a countdown that presses the default button, buttons that stay disabled for a
// while, a position of the caller's choice, German or English button texts by the language, and a
// "don't ask me again" check box whose answer is remembered in the registry (HKCU
// "Software\[<subkey>\]<executable>\XMessageBox"), so that the next call with the same key answers
// at once without showing anything.
//
// Every box goes through the process's prompt interface (Platform/Prompt.h): an installed answerer
// (tests, unattended run) answers in place of the operator.
#pragma once

#include "Prompt.h"
#include "WinTypes.h"

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;

// Button sets (style & 0x0F).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
constexpr uint32_t MB_CONTINUEABORT = 0x7;
constexpr uint32_t MB_SKIPSKIPALLCANCEL = 0x8;
constexpr uint32_t MB_IGNOREIGNOREALLCANCEL = 0x9;
constexpr uint32_t MB_TYPEMASK = 0xF;
// Icons (style & 0xF0).
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr uint32_t MB_ICONMASK = 0xF0;
// Default button (style & 0xF00).
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFBUTTON4 = 0x300;
constexpr uint32_t MB_DEFBUTTON5 = 0x400;
constexpr uint32_t MB_DEFBUTTON6 = 0x500;
constexpr uint32_t MB_DEFMASK = 0xF00;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_HELP = 0x4000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;
constexpr uint32_t MB_DONOTASKAGAIN = 0x01000000;
constexpr uint32_t MB_DONOTTELLAGAIN = 0x02000000;
constexpr uint32_t MB_DONOTSHOWAGAIN = 0x04000000;
constexpr uint32_t MB_YESTOALL = 0x08000000;
constexpr uint32_t MB_NOTOALL = 0x10000000;
constexpr uint32_t MB_NOSOUND = 0x40000000;
constexpr uint32_t MB_TIMEOUT = 0x80000000; // result bit: the countdown pressed the default button
constexpr uint32_t MB_CHECKBOXMASK = MB_DONOTASKAGAIN | MB_DONOTTELLAGAIN | MB_DONOTSHOWAGAIN;
// Option bits of the parameter block.
constexpr uint32_t VistaStyle_RightJustifyButtons = 0x1;

// Results beyond the standard ones of WinTypes.h.
constexpr int IDSKIP = 14;
constexpr int IDSKIPALL = 15;
constexpr int IDIGNOREALL = 16;
constexpr int IDYESTOALL = 19;
constexpr int IDNOTOALL = 20;
constexpr int IDCUSTOM1 = 23;
constexpr int IDCUSTOM2 = 24;
constexpr int IDCUSTOM3 = 25;
constexpr int IDCUSTOM4 = 26;
constexpr int IDHELPBUTTON = 300;
constexpr int IDREPORTBUTTON = 301;
constexpr int IDCHECKBOX = 5555;
constexpr int IDICON = 1000;
constexpr int IDMESSAGE = 1001;

using XMessageBoxReportCallback = void (*)(const QString& message, intptr_t userData);

// The optional parameters of a call; all empty after construction. Modules are named by their
// resource prefix (Platform/ModuleResources.h); empty means the program's own.
struct XMessageBoxParams
{
    uint32_t helpContextId = 0;
    int32_t timeoutSeconds = 0;
    int32_t disabledSeconds = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t options = 0;
    QString stringsInstance;
    QString iconInstance;
    uint32_t iconId = 0;
    QString iconName;
    uint32_t customButtonsId = 0;
    QString customButtons;
    uint32_t reportButtonId = 0;
    QString reportButton;
    QString softwareSubkey;
    QString rememberKey;
    int32_t rememberKeyNumber = 0;
    intptr_t reportUserData = 0;
    XMessageBoxReportCallback reportCallback = nullptr;
};

// One control of a described box: rectangle in pixels and in dialog units.
struct XMessageBoxControl
{
    uint32_t style = 0;
    uint32_t exStyle = 0;
    QRect pixels;
    QRect units;
    int id = 0;
    bool button = true; // a button or check box; otherwise a static
    QString text;
};

// The description of one box as it is shown.
struct XMessageBoxDialog
{
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    uint32_t style = 0;
    XMessageBoxParams params;
    uint32_t dialogStyle = 0;
    QRect dialogPixels;
    QRect dialogUnits;
    QFont font;
    QPixmap icon;
    QList<XMessageBoxControl> controls;
    int buttonCount = 0;
    int defaultNumber = 1;
    int defaultId = IDOK;
    // Result of Escape and Close; 0 when they do nothing.
    int escapeResult = 0;
    uint32_t checkBoxBit = 0;
    QString checkBoxText;

    const XMessageBoxControl* Control(int id) const;
    // The question as the prompt interface hands it to an answerer.
    Platform::PromptRequest ToRequest() const;
};

// Shows a box and returns the pressed button's id (with the check box's bit when it was checked,
// and MB_TIMEOUT when the countdown pressed it), or the remembered answer.
uint32_t XMessageBox(QWidget* owner, const QString& text, const QString& caption = QString(),
                     uint32_t style = MB_OK | MB_ICONEXCLAMATION, const XMessageBoxParams* params = nullptr);
// The same with message and caption taken from the string table of the parameters' module.
uint32_t XMessageBox(QWidget* owner, uint32_t textId, uint32_t captionId, uint32_t style,
                     const XMessageBoxParams* params = nullptr);

// Builds the description of a box (texts, layout, buttons, default, Escape) without showing it.
XMessageBoxDialog BuildXMessageBoxDialog(QWidget* owner, const QString& text, const QString& caption, uint32_t style,
                                         const XMessageBoxParams& params);
// Runs a described box modally and returns its result (the default button when no widget
// application runs).
uint32_t RunXMessageBoxDialog(const XMessageBoxDialog& dialog);

// The platform's plain message box (no remembered answers), through the prompt interface.
uint32_t PlatformMessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t style);

// Remembered answers.
QString RememberedAnswerKey(const QString& softwareSubkey);
uint32_t ReadRememberedAnswer(const QString& softwareSubkey, const QString& valueName);
void WriteRememberedAnswer(const QString& softwareSubkey, const QString& valueName, uint32_t value);
// Replaces each character of the key by a table entry chosen by the character and its position.
void ScrambleKey(QByteArray& key);
// Value name of a remembered answer: the scrambled key followed by the number; empty for no key.
QString RememberedValueName(const QString& rememberKey, int number);

// The widget answerer for questions that come through the prompt interface without their own
// (the program installs it with Platform::SetDefaultPromptAnswerer at start-up).
class CMessageBoxPromptAnswerer : public Platform::CPromptAnswerer
{
public:
    uint32_t Answer(const Platform::PromptRequest& request) override;
};
