// Little-endian integers and length-prefixed blobs of the wire forms (values, frames, requests):
// written and read byte by byte, so that they depend neither on the machine's byte order nor on
// alignment. Inside the platform library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::LittleEndian
{
// Appends the lowest bytes of the value, lowest first.
inline void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The value of the first bytes of data (which must hold that many).
inline uint64_t Get(const char* data, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(data[i])) << (8 * i);
    return value;
}

// Reads the value from the front of data and moves data past it; false when data is shorter.
inline bool Take(std::string_view& data, int bytes, uint64_t& value)
{
    if (data.size() < static_cast<size_t>(bytes))
        return false;
    value = Get(data.data(), bytes);
    data.remove_prefix(bytes);
    return true;
}

// A 4-byte length and that many bytes.
inline void PutBlob(std::string& out, std::string_view bytes)
{
    Put(out, bytes.size(), 4);
    out.append(bytes);
}

// Reads a 4-byte length and that many bytes into blob (a std::string or a byte vector) and moves
// data past them; false when the length exceeds maxLength or data ends before the bytes do.
template <typename Blob>
bool TakeBlob(std::string_view& data, size_t maxLength, Blob& blob)
{
    std::string_view rest = data;
    uint64_t length = 0;
    if (!Take(rest, 4, length) || length > maxLength || length > rest.size())
        return false;
    const auto* bytes = reinterpret_cast<const typename Blob::value_type*>(rest.data());
    blob.assign(bytes, bytes + length);
    rest.remove_prefix(length);
    data = rest;
    return true;
}
} // namespace Platform::LittleEndian
