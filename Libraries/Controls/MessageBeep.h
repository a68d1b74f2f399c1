// The desktop's beep for rejected input and message boxes. Tests replace the sound by a handler.
#pragma once

#include <cstdint>
#include <functional>

namespace Controls
{
// Sounds the beep of a message-box icon type (0 = the default beep).
void MessageBeep(uint32_t type = 0);
// Replaces the sound (null returns to the desktop's beep); returns the handler set before.
std::function<void(uint32_t)> SetBeepHandler(std::function<void(uint32_t)> handler);
} // namespace Controls
