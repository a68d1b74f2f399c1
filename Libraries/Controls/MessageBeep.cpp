/*
 * Sends beeps to a replaceable handler, or to the desktop, which ignores the type.
 */
#include "MessageBeep.h"

#include <QApplication>

namespace Controls
{
namespace
{
std::function<void(uint32_t)>& Handler()
{
    static std::function<void(uint32_t)> handler;
    return handler;
}
} // namespace

void MessageBeep(uint32_t type)
{
    if (Handler())
        Handler()(type);
    else
        QApplication::beep();
}

std::function<void(uint32_t)> SetBeepHandler(std::function<void(uint32_t)> handler)
{
    // A caller can restore the returned handler later.
    return std::exchange(Handler(), std::move(handler));
}
} // namespace Controls
