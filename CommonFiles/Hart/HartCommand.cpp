/*
 * Packs the field values of a command back to back into one byte area and converts between that
 * area, typed values, display text and the data bytes of a request or answer. A named access goes
 * through Select, which turns the name and its suffix into a position, then through GetFieldData
 * or SetFieldData; the typed accessors add a type check and byte order, and the text accessors sit
 * on top of them. BuildRequest and ParseResponse bypass the names and walk the field list in
 * order. Offsets are not stored but summed from the field sizes, so a change of one size shifts
 * the fields behind it. The request and response lengths are cached, and UpdateLengths must run
 * after the number, the list or a size changes.
 */
#include "HartCommand.h"

#include "DoubleFormat.h"
#include "HartConversions.h"
#include "TraceLog.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct TypeInfo
{
    const char* keyword;
    BYTE size;
};

// Indexed directly by the type code, so the order of the entries must match HartFieldType: entry 9
// is IEEE754 with 4 bytes, just as HART_FIELD_IEEE754 is 9. A new type needs its entry at the same
// position.
const TypeInfo kTypes[] = {{"", 0},          {"INT8", 1},      {"INT16", 2},    {"REV_INT16", 2},    {"INT24", 3},
                           {"INT32", 4},     {"REV_INT32", 4}, {"ASCII", 0},    {"PACKED_ASCII", 0}, {"IEEE754", 4},
                           {"DATE", 3},      {"TAVORB_FLOAT", 3}, {"DYNAMIC", 0}};

// Leading decimal integer of a text, as the C library reads it; 0 when there is none.
long long LeadingInteger(const QString& text)
{
    // Parsing stops at the first character that cannot belong to the number, so "12 mA" gives 12.
    // SetValueText relies on this for integers and for the parts of a date.
    const QByteArray bytes = text.toLatin1();
    return std::strtoll(bytes.constData(), nullptr, 10);
}

// Leading decimal number of a text; a comma counts as the decimal separator too, so that a value
// shown with the display separator reads back as itself.
double LeadingDouble(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    // "12,5" becomes "12.5" before the conversion, which would otherwise stop at the comma and
    // give 12.
    bytes.replace(',', '.');
    return std::strtod(bytes.constData(), nullptr);
}

// Significant digits of a field's floatprecision; 255 (not given) and anything beyond what a
// double holds mean no rounding.
int Digits(BYTE floatprecision) { return floatprecision > 17 ? -1 : floatprecision; }

// Strips both space padding and zero bytes from the end, so a fixed-size field holding "AB" and
// six fill characters reads as "AB". Leading blanks stay.
QString TrimRight(QString text)
{
    int n = static_cast<int>(text.size());
    while (n > 0 && (text.at(n - 1).isSpace() || text.at(n - 1).unicode() == 0))
        --n;
    text.truncate(n);
    return text;
}
} // namespace

BYTE HartFieldTypeFromKeyword(const QString& keyword)
{
    const QString upper = keyword.toUpper();
    // Starts at 1 because entry 0 stands for no type; a keyword without a match falls through to
    // HART_FIELD_UNKNOWN.
    for (BYTE t = 1; t <= HART_FIELD_DYNAMIC; ++t)
        if (upper == QLatin1String(kTypes[t].keyword))
            return t;
    return HART_FIELD_UNKNOWN;
}

// The comparison keeps a code above the last type from indexing past the table; such a code gets
// size 0.
BYTE HartFieldDefaultSize(BYTE type) { return type <= HART_FIELD_DYNAMIC ? kTypes[type].size : 0; }

// The members' initialisers are the state Reset() restores.
CHartCommand::CHartCommand() = default;

CHartCommand::CHartCommand(const CHartCommand& src) { CopyFrom(src); }

CHartCommand& CHartCommand::operator=(const CHartCommand& src)
{
    CopyFrom(src);
    return *this;
}

CHartCommand::~CHartCommand() = default;

// The lengths can be set to zero directly here, because a command with number 0 and no fields has
// exactly these lengths.
void CHartCommand::Reset()
{
    number = 0;
    description.clear();
    minaccesslevel = 0;
    fields.clear();
    responses.clear();
    std::memset(m_values, 0, sizeof m_values);
    m_requestLength = 0;
    m_responseLength = 0;
    m_error = FALSE;
    m_errorText.clear();
    insertBytes.clear();
    m_bitScratch = 0;
    m_stopRunOnFailure = 0;
    executionpriority = 100;
    executeifpreviousfailed = TRUE;
    extratimeout = 0;
    extrawait = 0;
    m_checkAfterSuccess = 0;
    m_mergeable = 0;
    m_protectionRole = HART_PROTECTION_NONE;
    sendaftersuccess = -1;
    updateidfield.clear();
    updatepollingaddressfield.clear();
}

// The copy constructor and the assignment both come here and nothing is copied implicitly, so a
// new member has to be added to this list or copies will lack it.
void CHartCommand::CopyFrom(const CHartCommand& src)
{
    // Assigning a command to itself ends here, which also keeps memcpy from getting the same area
    // as source and target.
    if (this == &src)
        return;
    number = src.number;
    description = src.description;
    minaccesslevel = src.minaccesslevel;
    fields = src.fields;
    std::memcpy(m_values, src.m_values, sizeof m_values);
    m_error = src.m_error;
    m_errorText = src.m_errorText;
    insertBytes = src.insertBytes;
    m_stopRunOnFailure = src.m_stopRunOnFailure;
    executionpriority = src.executionpriority;
    executeifpreviousfailed = src.executeifpreviousfailed;
    extratimeout = src.extratimeout;
    extrawait = src.extrawait;
    m_checkAfterSuccess = src.m_checkAfterSuccess;
    m_mergeable = src.m_mergeable;
    m_protectionRole = src.m_protectionRole;
    m_lineOutcome = src.m_lineOutcome;
    sendaftersuccess = src.sendaftersuccess;
    updateidfield = src.updateidfield;
    updatepollingaddressfield = src.updatepollingaddressfield;
    m_bitScratch = src.m_bitScratch;
    responses = src.responses;
    // The lengths are derived again from the copied number and fields instead of being copied.
    UpdateLengths();
}

void CHartCommand::ClearErrors()
{
    m_error = FALSE;
    m_errorText.clear();
}

// Collects messages into one text, "first; second". The error flag is sticky: a warning adds its
// text without setting the flag, and a warning after an error does not clear it.
void CHartCommand::AddError(const QString& text, BOOL isError)
{
    if (!m_errorText.isEmpty())
        m_errorText += QStringLiteral("; ");
    m_errorText += text;
    m_error = (m_error || isError) ? TRUE : FALSE;
}

BOOL CHartCommand::HasDynamicField() const
{
    for (const auto& f : fields)
        if (f.type == HART_FIELD_DYNAMIC)
            return TRUE;
    return FALSE;
}

void CHartCommand::AddField(const HartCommandField& field)
{
    fields.push_back(field);
    UpdateLengths();
}

// Replaces only the layout. The bytes in the value area stay where they are and are read through
// the new offsets from then on.
void CHartCommand::SetFields(std::vector<HartCommandField> list)
{
    fields = std::move(list);
    UpdateLengths();
}

// Counts request and response fields alike, since both share the area. With sizes 1, 2 and 4 the
// third field (index 2) starts at 3. An index past the end gives the total size.
int CHartCommand::FieldOffset(int index) const
{
    int offset = 0;
    for (int i = 0; i < index && i < static_cast<int>(fields.size()); ++i)
        offset += fields[i].size;
    return offset;
}

void CHartCommand::UpdateLengths()
{
    // Numbers from 256 up travel as two extra bytes in front of the request data, as BuildRequest
    // writes them. Number 600 with request fields of 1 and 4 bytes therefore needs 2 + 5 = 7
    // bytes.
    m_requestLength = number >= 256 ? 2 : 0;
    m_responseLength = 0;
    for (const auto& f : fields)
    {
        if (f.isinrequest)
            m_requestLength += f.size;
        // A dynamic field is left out because its size is known only once an answer arrives. This
        // makes the response length the minimum that ParseResponse accepts, not the exact length.
        if (f.isinresponse && f.type != HART_FIELD_DYNAMIC)
            m_responseLength += f.size;
    }
}

// Cuts the name at its first dot, unless the dot is the first character, and ignores whether the
// suffix is valid; Select checks that. If two fields share a name, the first one is found.
int CHartCommand::FieldIndex(const QString& name) const
{
    const int dot = static_cast<int>(name.indexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (fields[i].name == base)
            return i;
    return -1;
}

// Parses the suffix from left to right, cutting off what it has understood. "Flags.Byte1Bit3-5"
// gives byte 1, then bitLow 3 and bitHigh 5, and leaves nothing over. Parts that are not named
// stay at -1, which the callers read as "not selected".
bool CHartCommand::Select(const QString& name, Selection& sel) const
{
    sel = Selection();
    const int dot = static_cast<int>(name.indexOf(QLatin1Char('.')));
    QString suffix = dot > 0 ? name.mid(dot + 1) : QString();
    sel.index = FieldIndex(name);
    if (sel.index < 0)
        return false;
    // Reads exactly one digit and gives -1 when the position is past the end or holds something
    // else, so a cut-off suffix such as "Byte" is refused.
    auto digit = [&suffix](int pos) { return pos < suffix.size() && suffix.at(pos).isDigit() ? suffix.at(pos).digitValue() : -1; };
    if (suffix.startsWith(QLatin1String("Byte")))
    {
        sel.byte = digit(4);
        if (sel.byte < 0)
            return false;
        suffix = suffix.mid(5);
    }
    if (suffix.startsWith(QLatin1String("Bit")))
    {
        sel.bitLow = digit(3);
        if (sel.bitLow < 0 || sel.bitLow > 7)
            return false;
        if (suffix.size() > 4 && suffix.at(4) == QLatin1Char('-'))
        {
            sel.bitHigh = digit(5);
            // A missing digit after the dash comes back as -1 and fails the same comparison as a
            // reversed range like "Bit5-3".
            if (sel.bitHigh < sel.bitLow || sel.bitHigh > 7)
                return false;
            suffix = suffix.mid(6);
        }
        else
            suffix = suffix.mid(4);
    }
    // Text left over makes the whole name invalid. Since an index is a single digit, "Byte12"
    // leaves "2" and is refused, so a suffix reaches bytes 0 to 9 only.
    if (!suffix.isEmpty())
        return false;
    const HartCommandField& f = fields[sel.index];
    // For a dynamic field this is its current size, so a byte that can be selected now may be out
    // of range after a shorter value is stored.
    if (sel.byte >= 0 && sel.byte >= f.size)
        return false;
    const int offset = FieldOffset(sel.index);
    // The whole field must lie inside the value area, even if only one bit of it is wanted. The
    // accessors that copy bytes depend on this check and do not repeat it.
    return offset < ValueAreaSize && offset + f.size <= ValueAreaSize;
}

BOOL CHartCommand::GetFieldInfo(const QString& name, HartCommandField& out, int type) const
{
    // The suffix plays no part here: "Flags.Bit3" returns the description of the whole field
    // "Flags". Type 0 accepts a field of whatever type.
    const int index = FieldIndex(name);
    if (index < 0 || (type != 0 && fields[index].type != type))
        return FALSE;
    out = fields[index];
    return TRUE;
}

// Hands out a pointer into the value area rather than a copy, so it shows later changes and may
// point at other data once a dynamic field in front of it changes size. A bit selection is the
// exception: its pointer leads to the scratch byte, which the next bit read overwrites.
BOOL CHartCommand::GetFieldData(const QString& name, BYTE** data, int* size, int type)
{
    Selection sel;
    if (!Select(name, sel))
        return FALSE;
    const HartCommandField& f = fields[sel.index];
    if (type != 0 && f.type != type)
        return FALSE;
    BYTE* base = m_values + FieldOffset(sel.index);
    if (sel.bitLow >= 0)
    {
        if (f.size == 0)
            return FALSE;
        // Bits without a byte part refer to the first byte of the field. With 0x28 there, "Bit3-5"
        // puts 5 into the scratch byte and "Bit3" puts 1.
        const BYTE b = base[sel.byte >= 0 ? sel.byte : 0];
        m_bitScratch = sel.bitHigh >= 0 ? GetBits(sel.bitLow, sel.bitHigh, b) : (IsBitSet(sel.bitLow, b) ? 1 : 0);
        *data = &m_bitScratch;
        *size = 1;
    }
    else if (sel.byte >= 0)
    {
        *data = base + sel.byte;
        *size = 1;
    }
    else
    {
        *data = base;
        *size = f.size;
    }
    return TRUE;
}

// Writes whole fields, single bytes or bits. For a field of fixed size, surplus data is cut off,
// and data shorter than the field leaves its remaining bytes as they were. Only a dynamic field
// changes its size here.
BOOL CHartCommand::SetFieldData(const QString& name, const BYTE* data, int size, int type, BOOL mark)
{
    Selection sel;
    if (!Select(name, sel) || (!data && size > 0) || size < 0)
        return FALSE;
    HartCommandField& f = fields[sel.index];
    if (type != 0 && f.type != type)
        return FALSE;
    const int offset = FieldOffset(sel.index);
    BYTE* base = m_values + offset;
    if (sel.bitLow >= 0)
    {
        if (f.size == 0 || size < 1)
            return FALSE;
        BYTE* target = base + (sel.byte >= 0 ? sel.byte : 0);
        if (sel.bitHigh >= 0)
            SetBits(sel.bitLow, sel.bitHigh, target, data[0]);
        else
            SetBit(sel.bitLow, target, data[0] != 0);
    }
    else if (sel.byte >= 0)
    {
        if (size < 1)
            return FALSE;
        base[sel.byte] = data[0];
    }
    else if (f.type == HART_FIELD_DYNAMIC)
    {
        // A dynamic value takes its size from the data, within the value area and the size byte.
        const int room = std::min(ValueAreaSize - offset, 255);
        // Data beyond the room is dropped. At offset 500 only 12 bytes remain; near the start the
        // limit is 255, the largest value the size byte holds.
        const int n = std::min(size, room);
        // Fields declared after it move with its size; keep their bytes behind it.
        const int tail = ValueAreaSize - offset - std::max<int>(n, f.size);
        // This must happen before the new data is copied in, or a growing value would overwrite
        // its neighbour. At offset 10, growing from 4 to 6 bytes, the tail is 512 - 10 - 6 = 496
        // bytes and moves from offset 14 to 16, ending exactly at the end of the area. Source and
        // target overlap, hence memmove.
        if (n != f.size && tail > 0)
            std::memmove(base + n, base + f.size, static_cast<size_t>(tail));
        std::memcpy(base, data, static_cast<size_t>(n));
        // From here on FieldOffset gives the shifted positions for the fields behind this one,
        // which matches the bytes just moved.
        f.size = static_cast<BYTE>(n);
        UpdateLengths();
    }
    else
        std::memcpy(base, data, static_cast<size_t>(std::min<int>(size, f.size)));
    // The flag is overwritten, not merged: writing with mark FALSE also clears a change noted
    // earlier.
    f.changed = mark;
    return TRUE;
}

// Calls convert only when the field has the type and the selection yields exactly the expected
// number of bytes; otherwise the caller's variable keeps its content. A bit of an INT8 field
// passes as one byte, so GetInt8 can read "Flags.Bit3", while GetInt16 on one byte of a two-byte
// field fails.
template <typename T> BOOL CHartCommand::GetTyped(const QString& name, BYTE type, int size, T convert)
{
    BYTE* data = nullptr;
    int n = 0;
    if (!GetFieldData(name, &data, &n, type) || n != size)
        return FALSE;
    convert(data);
    return TRUE;
}

BOOL CHartCommand::SetTyped(const QString& name, BYTE type, const BYTE* data, int size, BOOL mark)
{
    return SetFieldData(name, data, size, type, mark);
}

BOOL CHartCommand::GetInt8(const QString& name, BYTE* value)
{
    return GetTyped(name, HART_FIELD_INT8, 1, [value](const BYTE* p) { *value = p[0]; });
}

BOOL CHartCommand::SetInt8(const QString& name, BYTE value, BOOL mark)
{
    return SetTyped(name, HART_FIELD_INT8, &value, 1, mark);
}

BOOL CHartCommand::GetInt16(const QString& name, WORD* value)
{
    // The plain integer types hold the high byte first: 0x12 0x34 reads as 0x1234. The REV types
    // hold the same bytes the other way round and read as 0x3412.
    return GetTyped(name, HART_FIELD_INT16, 2, [value](const BYTE* p) { *value = qFromBigEndian<WORD>(p); });
}

BOOL CHartCommand::GetDeviceType(BYTE* value)
{
    // The presence of the field decides, not whether it can be read: a "Device Type" field that is
    // not an INT8 gives FALSE without trying the expanded type.
    if (FieldIndex(QStringLiteral("Device Type")) >= 0)
        return GetInt8(QStringLiteral("Device Type"), value);
    WORD expanded = 0;
    if (!GetInt16(QStringLiteral("Expanded Device Type"), &expanded))
        return FALSE;
    *value = static_cast<BYTE>(expanded & 0xFF);
    return TRUE;
}

BOOL CHartCommand::SetInt16(const QString& name, WORD value, BOOL mark)
{
    BYTE b[2];
    qToBigEndian(value, b);
    return SetTyped(name, HART_FIELD_INT16, b, 2, mark);
}

BOOL CHartCommand::GetRevInt16(const QString& name, WORD* value)
{
    return GetTyped(name, HART_FIELD_REV_INT16, 2,
                    [value](const BYTE* p) { *value = qFromLittleEndian<WORD>(p); });
}

BOOL CHartCommand::SetRevInt16(const QString& name, WORD value, BOOL mark)
{
    BYTE b[2];
    qToLittleEndian(value, b);
    return SetTyped(name, HART_FIELD_REV_INT16, b, 2, mark);
}

BOOL CHartCommand::GetInt24(const QString& name, DWORD* value)
{
    return GetTyped(name, HART_FIELD_INT24, 3, [value](const BYTE* p) { *value = Int24FromBytes(p); });
}

BOOL CHartCommand::SetInt24(const QString& name, DWORD value, BOOL mark)
{
    BYTE b[3];
    Int24ToBytes(value, b);
    return SetTyped(name, HART_FIELD_INT24, b, 3, mark);
}

BOOL CHartCommand::GetInt32(const QString& name, int32_t* value)
{
    return GetTyped(name, HART_FIELD_INT32, 4, [value](const BYTE* p) { *value = qFromBigEndian<int32_t>(p); });
}

BOOL CHartCommand::SetInt32(const QString& name, int32_t value, BOOL mark)
{
    BYTE b[4];
    qToBigEndian(value, b);
    return SetTyped(name, HART_FIELD_INT32, b, 4, mark);
}

BOOL CHartCommand::GetRevInt32(const QString& name, int32_t* value)
{
    return GetTyped(name, HART_FIELD_REV_INT32, 4,
                    [value](const BYTE* p) { *value = qFromLittleEndian<int32_t>(p); });
}

BOOL CHartCommand::SetRevInt32(const QString& name, int32_t value, BOOL mark)
{
    BYTE b[4];
    qToLittleEndian(value, b);
    return SetTyped(name, HART_FIELD_REV_INT32, b, 4, mark);
}

// Shared by both float formats and returns a double, so that GetValueText can format the rounded
// value before it is narrowed to a float. The float nearest to 12.3456 is off by less than
// 0.0000005, and rounding to eight digits removes that remainder.
BOOL CHartCommand::GetFloatValue(const QString& name, BYTE type, double* value)
{
    const int size = type == HART_FIELD_IEEE754 ? 4 : 3;
    return GetTyped(name, type, size, [value, type](const BYTE* p) {
        float f;
        if (type == HART_FIELD_IEEE754)
        {
            // The byte order is turned on an integer, and the bits are then copied into the float,
            // which avoids reading the area through a float pointer.
            const uint32_t bits = qFromBigEndian<uint32_t>(p);
            std::memcpy(&f, &bits, sizeof f);
        }
        else
            f = Float24ToFloat(p[0], p[1], p[2]);
        *value = RoundSignificant(f, 8);
    });
}

BOOL CHartCommand::GetFloat(const QString& name, float* value)
{
    double v = 0;
    if (!GetFloatValue(name, HART_FIELD_IEEE754, &v))
        return FALSE;
    *value = static_cast<float>(v);
    return TRUE;
}

BOOL CHartCommand::SetFloat(const QString& name, float value, BOOL mark)
{
    uint32_t bits;
    // Stores the exact bits of the float. Rounding to the field's precision happens only in
    // SetValueText, before this call.
    std::memcpy(&bits, &value, sizeof bits);
    BYTE b[4];
    qToBigEndian(bits, b);
    return SetTyped(name, HART_FIELD_IEEE754, b, 4, mark);
}

BOOL CHartCommand::GetString(const QString& name, QString& value)
{
    HartCommandField info;
    if (!GetFieldInfo(name, info, HART_FIELD_ASCII))
        return FALSE;
    return GetTyped(name, HART_FIELD_ASCII, info.size, [&value, &info](const BYTE* p) {
        value = TrimRight(QString::fromLatin1(reinterpret_cast<const char*>(p), info.size));
    });
}

BOOL CHartCommand::SetString(const QString& name, const QString& value, BOOL mark)
{
    HartCommandField info;
    if (!GetFieldInfo(name, info, HART_FIELD_ASCII))
        return FALSE;
    // Latin-1 uses one byte per character, so cutting the text to the field size also limits the
    // bytes. "ABC" in an 8-byte field is stored with five spaces after it, which GetString trims
    // again.
    QByteArray bytes = value.left(info.size).toLatin1();
    bytes.append(QByteArray(info.size - bytes.size(), ' '));
    return SetTyped(name, HART_FIELD_ASCII, reinterpret_cast<const BYTE*>(bytes.constData()), info.size, mark);
}

BOOL CHartCommand::GetPackedAscii(const QString& name, QString& value)
{
    HartCommandField info;
    if (!GetFieldInfo(name, info, HART_FIELD_PACKED_ASCII))
        return FALSE;
    return GetTyped(name, HART_FIELD_PACKED_ASCII, info.size,
                    [&value, &info](const BYTE* p) { value = TrimRight(UnpackAscii(p, info.size)); });
}

BOOL CHartCommand::SetPackedAscii(const QString& name, const QString& value, BOOL mark)
{
    HartCommandField info;
    if (!GetFieldInfo(name, info, HART_FIELD_PACKED_ASCII))
        return FALSE;
    // Four characters share three bytes: a 6-byte field holds 8 characters, and a 7-byte field
    // holds 8 as well.
    const int chars = (info.size / 3) * 4;
    QString text = value.left(chars);
    text += QString(chars - text.size(), QLatin1Char(' '));
    // Bytes after the last complete group of three are zeroed.
    QByteArray packed(info.size, '\0');
    // A text that cannot be packed leaves the field and its changed flag untouched, because the
    // result goes into a temporary buffer first.
    if (!PackAscii(text, reinterpret_cast<BYTE*>(packed.data()), info.size))
        return FALSE;
    return SetTyped(name, HART_FIELD_PACKED_ASCII, reinterpret_cast<const BYTE*>(packed.constData()), info.size,
                    mark);
}

BOOL CHartCommand::GetDate(const QString& name, int* day, int* month, int* year)
{
    // The year is kept as one byte counted from 1900, so 124 means 2024 and the largest year is
    // 2155.
    return GetTyped(name, HART_FIELD_DATE, 3, [=](const BYTE* p) {
        *day = p[0];
        *month = p[1];
        *year = p[2] + 1900;
    });
}

BOOL CHartCommand::SetDate(const QString& name, int day, int month, int year, BOOL mark)
{
    const BYTE b[3] = {static_cast<BYTE>(day), static_cast<BYTE>(month), static_cast<BYTE>(year - 1900)};
    return SetTyped(name, HART_FIELD_DATE, b, 3, mark);
}

// Passes the three bytes on as a number without turning them into a float, so neither conversion
// nor rounding touches the value. GetFloat24 reads the same field as a float.
BOOL CHartCommand::GetFloat24Bytes(const QString& name, DWORD* value)
{
    return GetTyped(name, HART_FIELD_TAVORB_FLOAT, 3, [value](const BYTE* p) { *value = Int24FromBytes(p); });
}

BOOL CHartCommand::SetFloat24Bytes(const QString& name, DWORD value, BOOL mark)
{
    BYTE b[3];
    Int24ToBytes(value, b);
    return SetTyped(name, HART_FIELD_TAVORB_FLOAT, b, 3, mark);
}

BOOL CHartCommand::GetFloat24(const QString& name, float* value)
{
    double v = 0;
    if (!GetFloatValue(name, HART_FIELD_TAVORB_FLOAT, &v))
        return FALSE;
    *value = static_cast<float>(v);
    return TRUE;
}

BOOL CHartCommand::SetFloat24(const QString& name, float value, BOOL mark)
{
    BYTE b[3];
    FloatToFloat24(value, &b[0], &b[1], &b[2]);
    return SetTyped(name, HART_FIELD_TAVORB_FLOAT, b, 3, mark);
}

BOOL CHartCommand::GetBytes(const QString& name, BYTE** data, int* size)
{
    return GetFieldData(name, data, size, HART_FIELD_DYNAMIC);
}

BOOL CHartCommand::SetBytes(const QString& name, const BYTE* data, int size, BOOL mark)
{
    return SetFieldData(name, data, size, HART_FIELD_DYNAMIC, mark);
}

// FALSE means that there is no such field or that its type has no text form. A field whose value
// cannot be read, for instance an INT16 declared with one byte, still returns TRUE and shows "?".
BOOL CHartCommand::GetValueText(const QString& name, QString& text)
{
    HartCommandField info;
    if (!GetFieldInfo(name, info) || info.type < HART_FIELD_INT8 || info.type > HART_FIELD_DYNAMIC)
        return FALSE;
    bool ok = false;
    switch (info.type)
    {
    case HART_FIELD_INT8:
    {
        BYTE v;
        if ((ok = GetInt8(name, &v)))
            text = QString::number(v);
        break;
    }
    case HART_FIELD_INT16:
    case HART_FIELD_REV_INT16:
    {
        WORD v;
        if ((ok = info.type == HART_FIELD_INT16 ? GetInt16(name, &v) : GetRevInt16(name, &v)))
            text = QString::number(v);
        break;
    }
    case HART_FIELD_INT24:
    {
        DWORD v;
        if ((ok = GetInt24(name, &v)))
            text = QString::number(v);
        break;
    }
    case HART_FIELD_INT32:
    case HART_FIELD_REV_INT32:
    {
        int32_t v;
        if ((ok = info.type == HART_FIELD_INT32 ? GetInt32(name, &v) : GetRevInt32(name, &v)))
            text = QString::number(v);
        break;
    }
    case HART_FIELD_ASCII: ok = GetString(name, text); break;
    case HART_FIELD_PACKED_ASCII: ok = GetPackedAscii(name, text); break;
    case HART_FIELD_IEEE754:
    case HART_FIELD_TAVORB_FLOAT:
    {
        // The text is made from the value rounded to 8 significant digits, before it becomes a
        // float again, so that 12.3456 reads "12.3456".
        double v;
        if ((ok = GetFloatValue(name, info.type, &v)))
            text = FormatSignificant(v, Digits(info.floatprecision), false);
        break;
    }
    case HART_FIELD_DATE:
    {
        int d, m, y;
        if ((ok = GetDate(name, &d, &m, &y)))
            text = QString::asprintf("%02d.%02d.%04d", d, m, y);
        break;
    }
    case HART_FIELD_DYNAMIC:
    {
        BYTE* data;
        int size;
        if ((ok = GetBytes(name, &data, &size)))
        {
            QStringList parts;
            // Two hex digits per byte, separated by blanks: the bytes 10 and 255 read "0a ff". An
            // empty value gives an empty text.
            for (int i = 0; i < size; ++i)
                parts << QString::asprintf("%02x", data[i]);
            text = parts.join(QLatin1Char(' '));
        }
        break;
    }
    default: break;
    }
    if (!ok)
        text = QStringLiteral("?");
    return TRUE;
}

BOOL CHartCommand::SetValueText(const QString& name, const QString& text, BOOL mark)
{
    HartCommandField info;
    // The range ends one type earlier than in GetValueText: a dynamic field can be shown as text
    // but not set from it.
    if (!GetFieldInfo(name, info) || info.type < HART_FIELD_INT8 || info.type > HART_FIELD_TAVORB_FLOAT)
        return FALSE;
    // Used by the integer types only. They keep the low bits that fit, so in an INT8 field "300"
    // is stored as 44 and "-1" as 255; a text without a number stores 0.
    const long long number = LeadingInteger(text);
    switch (info.type)
    {
    case HART_FIELD_INT8: return SetInt8(name, static_cast<BYTE>(number & 0xFF), mark);
    case HART_FIELD_INT16: return SetInt16(name, static_cast<WORD>(number & 0xFFFF), mark);
    case HART_FIELD_REV_INT16: return SetRevInt16(name, static_cast<WORD>(number & 0xFFFF), mark);
    case HART_FIELD_INT24: return SetInt24(name, static_cast<DWORD>(number & 0xFFFFFF), mark);
    case HART_FIELD_INT32: return SetInt32(name, static_cast<int32_t>(static_cast<uint32_t>(number)), mark);
    case HART_FIELD_REV_INT32: return SetRevInt32(name, static_cast<int32_t>(static_cast<uint32_t>(number)), mark);
    case HART_FIELD_ASCII: return SetString(name, text, mark);
    case HART_FIELD_PACKED_ASCII: return SetPackedAscii(name, text, mark);
    case HART_FIELD_IEEE754:
    case HART_FIELD_TAVORB_FLOAT:
    {
        // The number is rounded to the field's own precision before it is stored: with three
        // digits, "12.3456" goes into the field as 12.3.
        const float v = static_cast<float>(RoundSignificant(LeadingDouble(text), Digits(info.floatprecision)));
        return info.type == HART_FIELD_IEEE754 ? SetFloat(name, v, mark) : SetFloat24(name, v, mark);
    }
    case HART_FIELD_DATE:
    {
        int day, month, year;
        // The length alone picks the format, and the separators are skipped unchecked.
        // "05.03.2024" has its year in the last four characters; "05.03.24" has two, counted from
        // 2000. Another length returns FALSE and changes nothing.
        if (text.size() == 10)
        {
            day = static_cast<int>(LeadingInteger(text.mid(0, 2)));
            month = static_cast<int>(LeadingInteger(text.mid(3, 2)));
            year = static_cast<int>(LeadingInteger(text.right(4)));
        }
        else if (text.size() == 8)
        {
            day = static_cast<int>(LeadingInteger(text.mid(0, 2)));
            month = static_cast<int>(LeadingInteger(text.mid(3, 2)));
            year = 2000 + static_cast<int>(LeadingInteger(text.right(2)));
        }
        else
            return FALSE;
        return SetDate(name, day, month, year, mark);
    }
    default: return FALSE;
    }
}

QString CHartCommand::Dump(BOOL withDescription, BOOL requestFields, BOOL responseFields)
{
    QString text;
    if (withDescription)
        text = description + QStringLiteral(":  ");
    for (const auto& f : fields)
    {
        if (!((requestFields && f.isinrequest) || (responseFields && f.isinresponse)))
            continue;
        QString value;
        // A field without a text form appears as its bare name in brackets, so the log still shows
        // that the command has it.
        if (GetValueText(f.name, value))
            text += QLatin1Char('\'') + f.name + QStringLiteral("'=") + value;
        else
            text += QLatin1Char('[') + f.name + QLatin1Char(']');
        text += QStringLiteral("  ");
    }
    // Searches the finished text, not just the field names, so a match in the description or in a
    // value suppresses the whole line too.
    if (text.contains(QLatin1String("Password")) || text.contains(QLatin1String("password")) ||
        text.contains(QLatin1String("Passwort")) || text.contains(QLatin1String("passwort")))
        return QString();
    return text;
}

BOOL CHartCommand::HasSecretField() const
{
    // Looks at the field names only and ignores case, so it can be asked before a value is read or
    // formatted.
    for (const auto& f : fields)
        if (f.name.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
            f.name.contains(QLatin1String("passwort"), Qt::CaseInsensitive))
            return TRUE;
    return FALSE;
}

BOOL CHartCommand::BuildRequest(BYTE* out, int* length)
{
    // Compares with the cached length, so UpdateLengths must have run after the public number was
    // assigned. For a buffer that is too small nothing is written.
    if (!out || !length || *length < m_requestLength)
        return FALSE;
    int pos = 0;
    if (number >= 256)
    {
        // High byte first: number 600 is 0x0258 and goes out as 02 58.
        out[pos++] = static_cast<BYTE>(number >> 8);
        out[pos++] = static_cast<BYTE>(number & 0xFF);
    }
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
    {
        HartCommandField& f = fields[i];
        if (!f.isinrequest)
            continue;
        // The offset counts the fields that are not sent as well, while pos counts only what was
        // written. The request is therefore packed without gaps even if response-only fields lie
        // between.
        const int offset = FieldOffset(i);
        if (offset + f.size > ValueAreaSize || pos + f.size > *length)
            return FALSE;
        std::memcpy(out + pos, m_values + offset, f.size);
        pos += f.size;
        // Once its bytes are in the request, the field no longer counts as changed for
        // CopyFieldValues.
        f.changed = FALSE;
    }
    *length = pos;
    return TRUE;
}

BOOL CHartCommand::ParseResponse(const BYTE* data, int length)
{
    // A shorter answer is refused before a field is touched. Surplus bytes are accepted: a dynamic
    // field takes them, and without one they are ignored.
    if (length < m_responseLength || (!data && length > 0))
        return FALSE;
    int pos = 0;
    bool dynamicSeen = false;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
    {
        HartCommandField& f = fields[i];
        if (!f.isinresponse)
            continue;
        const int offset = FieldOffset(i);
        if (f.type == HART_FIELD_DYNAMIC)
        {
            if (dynamicSeen)
            {
                CTraceLog::GetInstance()->GetLogger("CHartCommand", LOG_PARENT).Error(
                    "invalid command configuration #%d: max 1 DYNAMIC field allowed", number);
                return FALSE;
            }
            dynamicSeen = true;
            // The value must fit both the rest of the area and the size byte; at offset 400 the
            // room is 112 bytes. The lower bound of 0 covers an offset past the end of the area.
            const int room = std::max(0, std::min(ValueAreaSize - offset, 255));
            const int n = std::min(length - pos, room);
            std::memcpy(m_values + offset, data + pos, static_cast<size_t>(n));
            // The field takes on the size of what arrived: a 5-byte answer with a 1-byte field in
            // front gives it 4 bytes.
            f.size = static_cast<BYTE>(n);
            f.changed = FALSE;
            // Counts the answer as used up, including bytes for which there was no room.
            pos = length;
            continue;
        }
        // A dynamic field takes the rest of the answer, so no bytes are left for a response field
        // behind it. The table entry is reported instead of filling that field with something
        // else.
        if (dynamicSeen)
        {
            CTraceLog::GetInstance()->GetLogger("CHartCommand", LOG_PARENT).Error(
                "invalid command configuration #%d: other field[%d] after DYNAMIC not allowed", number, i);
            return FALSE;
        }
        if (pos + f.size > length || offset + f.size > ValueAreaSize)
            return FALSE;
        std::memcpy(m_values + offset, data + pos, f.size);
        pos += f.size;
        f.changed = FALSE;
    }
    // The stored size of a dynamic field may have changed, and it counts in the request length if
    // the field is also sent.
    UpdateLengths();
    return TRUE;
}

// Goes through the fields of this command and takes those that src also has by name; the rest keep
// their values. FALSE stands for a null source or for at least one conflict, and the fields
// without a conflict are copied even then.
BOOL CHartCommand::CopyFieldValues(const CHartCommand* src, BOOL requestOnly, BOOL changedOnly, BOOL mark)
{
    if (!src)
        return FALSE;
    CHartCommand* source = const_cast<CHartCommand*>(src); // reading a bit selection writes its scratch byte
    BOOL result = TRUE;
    for (auto& own : fields)
    {
        const int otherIndex = source->FieldIndex(own.name);
        if (otherIndex < 0)
            continue;
        const HartCommandField* other = &source->fields[otherIndex];
        // The field must belong to the request on both sides; one that src merely received in an
        // answer is skipped.
        if (requestOnly && !(own.isinrequest && other->isinrequest))
            continue;
        if (changedOnly)
        {
            if (!other->changed)
                continue;
            // Both sides have changed the field. The own value wins, and the caller learns of the
            // conflict through the result.
            if (own.changed)
            {
                result = FALSE;
                continue;
            }
        }
        CopyFieldValue(*source, own.name, mark);
    }
    return result;
}

// The name may carry a suffix: the lookups here ignore it, while the reads and writes below apply
// it. The source's changed flags are not altered.
BOOL CHartCommand::CopyFieldValue(CHartCommand& source, const QString& name, BOOL mark)
{
    const int ownIndex = FieldIndex(name);
    const int otherIndex = source.FieldIndex(name);
    if (ownIndex < 0 || otherIndex < 0)
        return FALSE;
    const HartCommandField& own = fields[ownIndex];
    const HartCommandField& other = source.fields[otherIndex];
    // A field of the same form goes over as its bytes: a text of the table's precision would
    // round a value the device holds more exactly.
    BYTE* data = nullptr;
    int size = 0;
    // Type and size must both match for the bytes to mean the same in either command. Dynamic
    // fields are excluded and end in FALSE, since SetValueText does not take that type.
    if (own.type == other.type && own.size == other.size && own.type != HART_FIELD_DYNAMIC &&
        source.GetFieldData(name, &data, &size) && data)
        return SetFieldData(name, data, size, 0, mark);
    QString text;
    // The text bridges different types: an INT8 holding 7 gives "7", which an INT16 field stores
    // as 7.
    return source.GetValueText(name, text) && SetValueText(name, text, mark);
}
