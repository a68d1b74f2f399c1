// A table of rows of four doubles that travels to the calculation server and back as one byte
// array: the row count (32-bit, little-endian) followed by each row's four doubles (IEEE 754,
// little-endian), 4 + 32 * n bytes without gaps. The results page sends one row per result row for
// the temperature correction and reads the table the server returns.
#pragma once

#include "Variant.h"

#include <cstdint>
#include <vector>

class CValueTable4
{
public:
    CValueTable4() = default;
    CValueTable4(const CValueTable4& other);
    CValueTable4& operator=(const CValueTable4& other);
    virtual ~CValueTable4();

    // Releases the columns; count 0.
    void Clear();
    // Clear, then n rows of zeros (none for n of 0 or less).
    void SetSize(int n);

    // A byte-array value holding the packed table; the table is unchanged.
    CVariant ToSafeArray() const;
    // Replaces the table by the packed table of a byte-array value and empties the value (the array
    // is consumed). For none or a value of another type the table is only cleared and the value left
    // to its owner. A count of 0 or less, or an array shorter than its count states, gives an empty
    // table; the array is consumed all the same.
    void FromVariant(CVariant* variant);

    int GetCount() const { return m_count; }

    int m_count = 0;
    // The four columns of m_count values each; null while the table is empty.
    double* m_column1 = nullptr;
    double* m_column2 = nullptr;
    double* m_column3 = nullptr;
    double* m_column4 = nullptr;
};
