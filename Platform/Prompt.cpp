/*
 * Keeps two process-wide answerer pointers behind one mutex and a separate atomic flag that ends
 * all questions. Prompt() tests the flag first, picks an answerer under the lock and calls it
 * after the lock is released. The pointers are borrowed, so whoever sets an answerer must keep it
 * alive until it is replaced and no question is still running in it.
 */
#include "Prompt.h"

#include "ControlId.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <utility>

namespace Platform
{
namespace
{
QMutex g_promptMutex;
CPromptAnswerer* g_installed = nullptr;
CPromptAnswerer* g_default = nullptr;
std::atomic<bool> g_promptsEnded{false};
// What closing a box answers (WinTypes.h IDCANCEL).
constexpr uint32_t kClosedAnswer = 2;
} // namespace

int PromptRequest::ButtonId(const QString& buttonText) const
{
    const QString wanted = StripMnemonic(buttonText);
    // The first match in row order wins when two buttons have the same stripped text.
    for (const PromptButton& b : buttons)
        if (StripMnemonic(b.text) == wanted)
            return b.id;
    return 0;
}

CPromptAnswerer::~CPromptAnswerer() = default;

uint32_t CDefaultButtonAnswerer::Answer(const PromptRequest& request)
{
    QMutexLocker lock(&m_mutex);
    asked.append(request);
    return static_cast<uint32_t>(request.defaultId);
}

CPromptAnswerer* InstallPromptAnswerer(CPromptAnswerer* answerer)
{
    QMutexLocker lock(&g_promptMutex);
    return std::exchange(g_installed, answerer);
}

CPromptAnswerer* SetDefaultPromptAnswerer(CPromptAnswerer* answerer)
{
    QMutexLocker lock(&g_promptMutex);
    return std::exchange(g_default, answerer);
}

CPromptAnswerer* InstalledPromptAnswerer()
{
    QMutexLocker lock(&g_promptMutex);
    return g_installed;
}

void EndPrompts(bool ended) { g_promptsEnded = ended; }

bool PromptsEnded() { return g_promptsEnded; }

uint32_t Prompt(const PromptRequest& request, CPromptAnswerer* interactive)
{
    if (g_promptsEnded)
        return request.escapeResult ? static_cast<uint32_t>(request.escapeResult) : kClosedAnswer;
    CPromptAnswerer* answerer = nullptr;
    {
        // Only the choice is locked: QMutex is not recursive, so holding it during Answer() would
        // deadlock an answerer that installs another or asks again.
        QMutexLocker lock(&g_promptMutex);
        answerer = g_installed ? g_installed : (interactive ? interactive : g_default);
    }
    if (!answerer)
        return static_cast<uint32_t>(request.defaultId);
    return answerer->Answer(request);
}

CPromptAnswererScope::CPromptAnswererScope(CPromptAnswerer* answerer)
    : m_previous(InstallPromptAnswerer(answerer))
{
}

// Nested scopes must end in reverse order, or an older pointer replaces a newer one.
CPromptAnswererScope::~CPromptAnswererScope() { InstallPromptAnswerer(m_previous); }
} // namespace Platform
