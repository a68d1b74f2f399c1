// The icons of the transmitter page's tool bar, by their resource numbers: small pictures of 32 x 16
// pixels (protocol, the two transfer directions, link start, read and write).
#pragma once

#include <QIcon>

namespace TransmitterPageIcons
{
constexpr int IDI_HART_INIT = 35;
constexpr int IDI_READ = 36;
constexpr int IDI_WRITE = 37;
constexpr int IDI_PROTOCOL = 46;
constexpr int IDI_TO_TRANSMITTER = 301;
constexpr int IDI_TO_DOCUMENT = 302;

// The icon of that number (made once and shared); an empty picture for a number without one.
QIcon Icon(int id);
} // namespace TransmitterPageIcons
