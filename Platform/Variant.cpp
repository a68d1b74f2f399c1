/*
 * Reads, converts and serializes the tagged value. The index of the variant's active alternative
 * doubles as the type tag, so the getters, the switches and the wire byte all rest on one order of
 * alternatives. The getters answer a type mismatch with a zero value, while the conversions branch
 * on the type and report through their result. Serialize and Deserialize mirror each other: a
 * change of form in one needs the same change in the other.
 */
#include "Variant.h"

#include "LittleEndian.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
// The text and byte getters return references, so a mismatch needs an object that outlives the
// call; a temporary would dangle.
const std::string g_emptyText;
const std::vector<uint8_t> g_emptyBytes;

// The text without surrounding blanks.
std::string_view Trimmed(const std::string& text)
{
    // The view points into the caller's text and is valid only as long as that text. Just spaces
    // and tabs are cut: a trailing line break stays and makes the parse fail.
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
        view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t'))
        view.remove_suffix(1);
    return view;
}

bool ParseDouble(const std::string& text, double& out)
{
    std::string_view view = Trimmed(text);
    // from_chars takes a minus sign but no plus, so "+2.5" is handed on as "2.5".
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    if (view.empty())
        return false;
    double value = 0.0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The number must fill the whole view: "12 V" stops after "12" and is refused, as is "1,5",
    // which stops at the comma. out is still untouched here.
    if (error != std::errc() || end != view.data() + view.size())
        return false;
    out = value;
    return true;
}
} // namespace

bool CVariant::GetBool() const
{
    const bool* value = std::get_if<bool>(&m_value);
    return value ? *value : false;
}

int32_t CVariant::GetInt() const
{
    const int32_t* value = std::get_if<int32_t>(&m_value);
    return value ? *value : 0;
}

double CVariant::GetDouble() const
{
    const double* value = std::get_if<double>(&m_value);
    return value ? *value : 0.0;
}

const std::string& CVariant::GetString() const
{
    const std::string* value = std::get_if<std::string>(&m_value);
    return value ? *value : g_emptyText;
}

const std::vector<uint8_t>& CVariant::GetBytes() const
{
    const std::vector<uint8_t>* value = std::get_if<std::vector<uint8_t>>(&m_value);
    return value ? *value : g_emptyBytes;
}

bool CVariant::ToDouble(double& out) const
{
    switch (GetType())
    {
    case Type::Bool:
        out = GetBool() ? 1.0 : 0.0;
        return true;
    case Type::Int:
        out = GetInt();
        return true;
    case Type::Double:
        out = GetDouble();
        return true;
    case Type::String:
        return ParseDouble(GetString(), out);
    default:
        return false;
    }
}

bool CVariant::ToInt(int32_t& out) const
{
    double value = 0.0;
    switch (GetType())
    {
    case Type::Bool:
        out = GetBool() ? 1 : 0;
        return true;
    case Type::Int:
        out = GetInt();
        return true;
    case Type::Double:
    case Type::String:
        // The local value takes the result so that out keeps its content on failure. NaN has to
        // stop here: it compares false with both limits below and would reach the cast, which is
        // undefined for it.
        if (!ToDouble(value) || !std::isfinite(value))
            return false;
        // Truncation precedes the range check, so 2147483647.9 still fits as 2147483647, while
        // 2147483648.0 is refused.
        value = std::trunc(value);
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(value);
        return true;
    default:
        return false;
    }
}

bool CVariant::ToText(std::string& out) const
{
    char buffer[64];
    switch (GetType())
    {
    case Type::Bool:
        out = GetBool() ? "1" : "0";
        return true;
    case Type::Int:
        out = std::to_string(GetInt());
        return true;
    case Type::Double: {
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double. It writes no terminating zero, hence the assign up to end.
        auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), GetDouble());
        if (error != std::errc())
            return false;
        out.assign(buffer, end);
        return true;
    }
    case Type::String:
        out = GetString();
        return true;
    default:
        return false;
    }
}

using namespace Platform::LittleEndian;

void CVariant::Serialize(std::string& out) const
{
    out.push_back(static_cast<char>(GetType()));
    switch (GetType())
    {
    case Type::Empty:
        break;
    case Type::Bool:
        out.push_back(GetBool() ? 1 : 0);
        break;
    case Type::Int:
        // A negative number travels as its two's complement: -2 becomes 0xFFFFFFFE, and
        // Deserialize casts back the same way.
        Put(out, static_cast<uint32_t>(GetInt()), 4);
        break;
    case Type::Double:
        Put(out, std::bit_cast<uint64_t>(GetDouble()), 8);
        break;
    case Type::String:
        PutBlob(out, GetString());
        break;
    case Type::Bytes:
        PutBlob(out, std::string_view(reinterpret_cast<const char*>(GetBytes().data()), GetBytes().size()));
        break;
    }
}

bool CVariant::Deserialize(std::string_view& data, size_t maxLength)
{
    // Reading moves this copy only; data follows at the very end, so a refused value leaves the
    // caller's position alone.
    std::string_view rest = data;
    uint64_t tag = 0;
    uint64_t raw = 0;
    if (!Take(rest, 1, tag))
        return false;
    switch (static_cast<Type>(tag))
    {
    case Type::Empty:
        m_value = std::monostate();
        break;
    case Type::Bool:
        if (!Take(rest, 1, raw) || raw > 1)
            return false;
        m_value = raw == 1;
        break;
    case Type::Int:
        if (!Take(rest, 4, raw))
            return false;
        m_value = static_cast<int32_t>(static_cast<uint32_t>(raw));
        break;
    case Type::Double:
        if (!Take(rest, 8, raw))
            return false;
        m_value = std::bit_cast<double>(raw);
        break;
    case Type::String: {
        // Read into a local first, so that a blob cut short cannot leave m_value half changed.
        std::string text;
        if (!TakeBlob(rest, maxLength, text))
            return false;
        m_value = std::move(text);
        break;
    }
    case Type::Bytes: {
        std::vector<uint8_t> bytes;
        if (!TakeBlob(rest, maxLength, bytes))
            return false;
        m_value = std::move(bytes);
        break;
    }
    default:
        return false;
    }
    data = rest;
    return true;
}
