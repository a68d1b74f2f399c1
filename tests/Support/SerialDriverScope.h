// A serial port's device driver that takes less than it is asked for: while the scope lives, every
// port's settings are changed before the terminal gets them (the port then reads back what it got).
#pragma once

#include "SerialPort.h"

#include <functional>
#include <utility>

#include <termios.h>

namespace TestSupport
{
class SerialDriverScope
{
public:
    explicit SerialDriverScope(std::function<void(termios&)> change)
        : m_previous(Platform::InstallSerialSettingsWriter([change = std::move(change)](int fd, const termios& asked) {
              termios taken = asked;
              change(taken);
              return ::tcsetattr(fd, TCSANOW, &taken);
          }))
    {
    }
    ~SerialDriverScope() { Platform::InstallSerialSettingsWriter(std::move(m_previous)); }
    SerialDriverScope(const SerialDriverScope&) = delete;
    SerialDriverScope& operator=(const SerialDriverScope&) = delete;

private:
    Platform::SerialSettingsWriterFunction m_previous;
};

// A line that cannot send 7 data bits: it keeps 8.
inline void KeepEightDataBits(termios& settings) { settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS8; }
} // namespace TestSupport
