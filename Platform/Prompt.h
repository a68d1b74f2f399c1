// The one prompt interface of a process: every message box and question of the host and of the
// plug-ins goes through Prompt(). A program shows its questions through an interactive answerer
// (the widget layer's message box); tests and the unattended run install an answerer of their own
// that answers without a person. This library exists once per process, so one installed answerer
// serves the host and every plug-in.
#pragma once

#include "PlatformExport.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <cstdint>

class QObject;

namespace Platform
{
struct PromptButton
{
    int id = 0;
    QString text;
};

// One question as it would be shown.
struct PLATFORM_EXPORT PromptRequest
{
    QObject* owner = nullptr;
    QString text;
    QString caption;
    // Message-box style bits of the call (button set, icon, default button, check boxes ...).
    uint32_t style = 0;
    // The buttons in row order; empty for a plain box that only has the style's button set.
    QList<PromptButton> buttons;
    // Id of the default button (pressed by Enter and by the countdown).
    int defaultId = 1;
    // Result of Escape and of the window's close command; 0 when they do nothing.
    int escapeResult = 0;
    // The "don't ask again" kind of check box: its text and the result bit it adds when checked;
    // no check box when the bit is 0.
    QString checkBoxText;
    uint32_t checkBoxBit = 0;
    // Countdown after which the default button is pressed, and the time the buttons stay disabled.
    int timeoutSeconds = 0;
    int disabledSeconds = 0;

    // Id of the button whose text is the given one (case-sensitive, '&' ignored); 0 when none.
    int ButtonId(const QString& text) const;
};

class PLATFORM_EXPORT CPromptAnswerer
{
public:
    virtual ~CPromptAnswerer();
    // The result of the question: the pressed button's id, with the check box's bit when it was
    // checked.
    virtual uint32_t Answer(const PromptRequest& request) = 0;
};

// Answers every question with its default button and keeps the questions it was asked: the
// unattended run and tests that only need an answer use it. Questions may come from several
// threads at once; read the list once they are answered.
class PLATFORM_EXPORT CDefaultButtonAnswerer : public CPromptAnswerer
{
public:
    uint32_t Answer(const PromptRequest& request) override;
    QList<PromptRequest> asked;

private:
    QMutex m_mutex;
};

// Installs the answerer that takes every question of the process (tests, unattended run); null
// gives the questions back to the interactive answerers. Returns the one installed before.
PLATFORM_EXPORT CPromptAnswerer* InstallPromptAnswerer(CPromptAnswerer* answerer);
// The interactive answerer used when a caller names none (the program installs its message box at
// start-up). Returns the one set before.
PLATFORM_EXPORT CPromptAnswerer* SetDefaultPromptAnswerer(CPromptAnswerer* answerer);
PLATFORM_EXPORT CPromptAnswerer* InstalledPromptAnswerer();

// Asks the question: the installed answerer when there is one, otherwise the caller's interactive
// answerer, otherwise the default one. With nobody to ask, the answer is the default button. Once
// questions have ended nobody is asked: the answer is what closing the box gives (the escape
// result, else IDCANCEL 2), never a button that says yes.
PLATFORM_EXPORT uint32_t Prompt(const PromptRequest& request, CPromptAnswerer* interactive = nullptr);

// The program is ending (its session ended, it was told to stop): from now on no question of the
// process waits for anybody. False undoes it (tests).
PLATFORM_EXPORT void EndPrompts(bool ended = true);
PLATFORM_EXPORT bool PromptsEnded();

// Installs an answerer for the lifetime of the object and restores the previous one afterwards.
class PLATFORM_EXPORT CPromptAnswererScope
{
public:
    explicit CPromptAnswererScope(CPromptAnswerer* answerer);
    ~CPromptAnswererScope();
    CPromptAnswererScope(const CPromptAnswererScope&) = delete;
    CPromptAnswererScope& operator=(const CPromptAnswererScope&) = delete;

private:
    CPromptAnswerer* m_previous;
};
} // namespace Platform
