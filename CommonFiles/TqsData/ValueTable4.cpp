/*
 * Keeps four columns of doubles of equal length and converts them to and from one block of bytes.
 * The block starts with a 32-bit row count, followed by the rows, each with its four values side
 * by side, all little-endian. SetSize is the one place that allocates, and it discards the old
 * contents first.
 */
#include "ValueTable4.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kHeaderSize = 4;
constexpr size_t kRowSize = 32;

void PutDouble(uint8_t* at, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, at);
}

double GetDouble(const uint8_t* at)
{
    const uint64_t bits = qFromLittleEndian<uint64_t>(at);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

CValueTable4::CValueTable4(const CValueTable4& other)
{
    *this = other;
}

CValueTable4& CValueTable4::operator=(const CValueTable4& other)
{
    // Without this test SetSize would free the very columns that are to be copied.
    if (this == &other)
        return *this;
    SetSize(other.m_count);
    if (m_count > 0)
    {
        std::copy_n(other.m_column1, m_count, m_column1);
        std::copy_n(other.m_column2, m_count, m_column2);
        std::copy_n(other.m_column3, m_count, m_column3);
        std::copy_n(other.m_column4, m_count, m_column4);
    }
    return *this;
}

CValueTable4::~CValueTable4()
{
    Clear();
}

void CValueTable4::Clear()
{
    for (double** column : {&m_column1, &m_column2, &m_column3, &m_column4})
    {
        // The null pointers let Clear run again, as SetSize and the destructor do, without a
        // double delete.
        delete[] *column;
        *column = nullptr;
    }
    m_count = 0;
}

void CValueTable4::SetSize(int n)
{
    Clear();
    if (n <= 0)
        return;
    m_count = n;
    for (double** column : {&m_column1, &m_column2, &m_column3, &m_column4})
        *column = new double[static_cast<size_t>(n)]();
}

CVariant CValueTable4::ToSafeArray() const
{
    // Two rows take 4 + 2 * 32 = 68 bytes, the second starting at byte 36; an empty table gives
    // just the count 0.
    std::vector<uint8_t> bytes(kHeaderSize + kRowSize * static_cast<size_t>(m_count));
    qToLittleEndian(static_cast<int32_t>(m_count), bytes.data());
    uint8_t* at = bytes.data() + kHeaderSize;
    for (int i = 0; i < m_count; ++i, at += kRowSize)
    {
        PutDouble(at, m_column1[i]);
        PutDouble(at + 8, m_column2[i]);
        PutDouble(at + 16, m_column3[i]);
        PutDouble(at + 24, m_column4[i]);
    }
    return CVariant(std::move(bytes));
}

void CValueTable4::FromVariant(CVariant* variant)
{
    Clear();
    if (!variant || variant->GetType() != CVariant::Type::Bytes)
        return;
    const std::vector<uint8_t>* bytes = &variant->GetBytes();
    if (bytes->size() >= kHeaderSize)
    {
        // Dividing the size avoids overflow from a huge count: 68 bytes allow (68 - 4) / 32 = 2
        // rows, so a count of 3 leaves the table empty.
        const int32_t n = qFromLittleEndian<int32_t>(bytes->data());
        // A count beyond the array's rows is refused rather than read past its end.
        if (n > 0 && static_cast<size_t>(n) <= (bytes->size() - kHeaderSize) / kRowSize)
        {
            SetSize(n);
            const uint8_t* at = bytes->data() + kHeaderSize;
            for (int i = 0; i < n; ++i, at += kRowSize)
            {
                m_column1[i] = GetDouble(at);
                m_column2[i] = GetDouble(at + 8);
                m_column3[i] = GetDouble(at + 16);
                m_column4[i] = GetDouble(at + 24);
            }
        }
    }
    // Comes last because bytes points into the variant. A byte array is used up even when its
    // count was refused.
    variant->Clear();
}
