// The core server has no windows: its message boxes (a database that cannot be opened, a service
// that cannot be installed) go through the process's prompt interface to this answerer, which
// writes them to standard error and answers with the default button.
#pragma once

#include "Prompt.h"

class CConsolePrompt : public Platform::CPromptAnswerer
{
public:
    uint32_t Answer(const Platform::PromptRequest& request) override;
};

// A box with an OK button and the error icon, as the server's failures show it.
uint32_t ShowErrorBox(const QString& text, const QString& caption);
