// Little-endian integers in byte strings, as the values and frames between processes carry them.
// Internal to the platform library.
#pragma once

#include <cstdint>
#include <string>

namespace Platform::LittleEndian
{
// Appends the low `bytes` bytes of value, lowest first.
inline void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The value of `bytes` bytes at data, lowest first (the caller checks that they are there).
inline uint64_t Get(const char* data, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(data[i])) << (8 * i);
    return value;
}
} // namespace Platform::LittleEndian
