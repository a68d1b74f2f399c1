/*
 * Answers message boxes by printing caption and text and returning the default button at once, so
 * that no caller waits for a user; ShowErrorBox builds such a request and sends it through
 * Platform::Prompt.
 */
#include "ConsolePrompt.h"

#include "WinTypes.h"

#include <cstdio>

namespace
{
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_ICONERROR = 0x10;
} // namespace

uint32_t CConsolePrompt::Answer(const Platform::PromptRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    std::fflush(stderr);
    return static_cast<uint32_t>(request.defaultId);
}

uint32_t ShowErrorBox(const QString& text, const QString& caption)
{
    Platform::PromptRequest request;
    request.text = text;
    request.caption = caption;
    request.style = MB_OK | MB_ICONERROR;
    request.defaultId = IDOK;
    request.escapeResult = IDOK;
    return Platform::Prompt(request);
}
