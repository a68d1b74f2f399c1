// The small tagged value that crosses the core server's interface in place of an automation
// VARIANT: empty, boolean, 32-bit integer, double, text (UTF-8) or byte array. A plain value type:
// copyable, comparable, and easy to write to a stream.
#pragma once

#include "CodePage.h"
#include "PlatformExport.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class PLATFORM_EXPORT CVariant
{
public:
    enum class Type : uint8_t
    {
        Empty = 0,
        Bool = 1,
        Int = 2,
        Double = 3,
        String = 4,
        Bytes = 5
    };

    CVariant() = default;
    CVariant(bool value) : m_value(value) {}
    CVariant(int32_t value) : m_value(value) {}
    CVariant(double value) : m_value(value) {}
    CVariant(const char* text) : m_value(std::string(text ? text : "")) {}
    CVariant(std::string text) : m_value(std::move(text)) {}
    CVariant(const QString& text) : m_value(text.toStdString()) {}
    CVariant(std::vector<uint8_t> bytes) : m_value(std::move(bytes)) {}

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    bool IsEmpty() const { return GetType() == Type::Empty; }
    void Clear() { m_value = std::monostate(); }

    // The stored value of the matching type; the type's zero (false, 0, 0.0, empty) for another type.
    bool GetBool() const;
    int32_t GetInt() const;
    double GetDouble() const;
    const std::string& GetString() const;
    const std::vector<uint8_t>& GetBytes() const;

    // Conversions for callers that accept several types. A boolean gives 0 or 1, a double is
    // truncated toward zero when it fits into 32 bits, a text is read in the C locale (surrounding
    // blanks allowed). False, with out unchanged, for an empty value, a byte array, a text that is
    // no number, or a value out of range.
    bool ToInt(int32_t& out) const;
    bool ToDouble(double& out) const;
    // Text of the value: the text itself, or a number in the C locale ("1", "0.25"); false for an
    // empty value or a byte array.
    bool ToText(std::string& out) const;
    QString ToQString() const
    {
        const std::string& text = GetString();
        return Platform::DecodeUtf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    }

    bool operator==(const CVariant& other) const = default;

    // Wire form, for values that travel between processes: one type byte (the Type number), then
    // the value: a boolean as one byte 0 or 1, an integer as 4 bytes and a double as 8 bytes (IEEE
    // 754), both little-endian, a text or byte array as a 4-byte little-endian length and its
    // bytes. Appends to out.
    void Serialize(std::string& out) const;
    // Reads one value in wire form from the front of data and moves data past it. Strict: false,
    // with the value and data unchanged, for an unknown type byte, a boolean byte other than 0 or
    // 1, a length beyond maxLength or data that ends before the value does.
    bool Deserialize(std::string_view& data, size_t maxLength = 16u << 20);

private:
    std::variant<std::monostate, bool, int32_t, double, std::string, std::vector<uint8_t>> m_value;
};
