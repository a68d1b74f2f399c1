#include "Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
const std::string g_emptyText;
const std::vector<uint8_t> g_emptyBytes;

// The text without surrounding blanks.
std::string_view Trimmed(const std::string& text)
{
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
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    if (view.empty())
        return false;
    double value = 0.0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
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
        if (!ToDouble(value) || !std::isfinite(value))
            return false;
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
