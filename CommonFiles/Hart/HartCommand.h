// One HART command of a device: number and attributes from the command table, the ordered data
// fields, the response codes it knows and the current values of all fields in one 512-byte area.
// Every user of the HART stack works on copies of the driver's definitions.
//
// Field names in accessors may carry one suffix after a ".": "Byte<d>" selects byte d of the field,
// "Bit<d>" bit d and "Bit<d>-<e>" bits d to e (shifted down to bit 0); both may be combined
// ("Flags.Byte1Bit3-5").
#pragma once

#include "WinTypes.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

enum HartFieldType : BYTE
{
    HART_FIELD_UNKNOWN = 0,
    HART_FIELD_INT8 = 1,
    HART_FIELD_INT16 = 2,
    HART_FIELD_REV_INT16 = 3,
    HART_FIELD_INT24 = 4,
    HART_FIELD_INT32 = 5,
    HART_FIELD_REV_INT32 = 6,
    HART_FIELD_ASCII = 7,
    HART_FIELD_PACKED_ASCII = 8,
    HART_FIELD_IEEE754 = 9,
    HART_FIELD_DATE = 10,
    HART_FIELD_TAVORB_FLOAT = 11,
    HART_FIELD_DYNAMIC = 12
};

// What a command does to the device's write protection within a command run: it opens the device
// above the user's access class for the commands after it (an unlock), or sets it back to the
// user's class (a restore). A run that sent an unlock sends a restore after it whatever stops the run.
enum HartProtectionRole : BYTE
{
    HART_PROTECTION_NONE = 0,
    HART_PROTECTION_UNLOCK = 1,
    HART_PROTECTION_RESTORE = 2
};

// What the last send of a command came to on the line: no request of it went out, a request went
// out and no answer to it was read (the device may have taken it or not), or the device answered
// (whatever it said).
enum HartLineOutcome : BYTE
{
    HART_LINE_NOT_SENT = 0,
    HART_LINE_UNANSWERED = 1,
    HART_LINE_ANSWERED = 2
};

enum HartResponseLevel : BYTE
{
    HART_RESPONSE_SUCCESS = 1,
    HART_RESPONSE_WARNING = 2,
    HART_RESPONSE_ERROR = 3
};

// Type code of a table keyword (compared in upper case); 0 for any other keyword.
BYTE HartFieldTypeFromKeyword(const QString& keyword);
// Size a field of the type gets when the table gives none (0 for ASCII, PACKED_ASCII, DYNAMIC, 0).
BYTE HartFieldDefaultSize(BYTE type);

struct HartCommandField
{
    BYTE type = HART_FIELD_UNKNOWN;
    QString name;
    BYTE size = 0;
    BYTE floatprecision = 255;
    BOOL isinrequest = FALSE;
    BOOL isinresponse = TRUE;
    BOOL changed = FALSE;
};

struct HartCommandResponse
{
    BYTE level = HART_RESPONSE_ERROR;
    QString text;
};

class CHartCommand
{
public:
    static constexpr int ValueAreaSize = 512;

    CHartCommand();
    CHartCommand(const CHartCommand& src);
    CHartCommand& operator=(const CHartCommand& src);
    ~CHartCommand();

    void Reset();
    void CopyFrom(const CHartCommand& src);

    void ClearErrors();
    void AddError(const QString& text, BOOL isError);
    BOOL HasError() const { return m_error; }
    const QString& GetErrorText() const { return m_errorText; }
    // Replaces the error text (the driver stores the device-status error group this way).
    void SetErrorText(const QString& text) { m_errorText = text; }

    int GetRequestLength() const { return m_requestLength; }
    int GetResponseLength() const { return m_responseLength; }
    BOOL HasDynamicField() const;

    // The field list; AddField and SetFields recompute both lengths.
    const std::vector<HartCommandField>& GetFields() const { return fields; }
    void AddField(const HartCommandField& field);
    void SetFields(std::vector<HartCommandField> list);
    // Offset of field index in the value area (sum of the sizes before it).
    int FieldOffset(int index) const;
    // Recomputes the request and response lengths (after the number or the fields changed).
    void UpdateLengths();

    const std::map<BYTE, HartCommandResponse>& GetResponses() const { return responses; }
    void SetResponse(BYTE code, const HartCommandResponse& response) { responses[code] = response; }
    const QByteArray& GetInsertBytes() const { return insertBytes; }
    void SetInsertBytes(const QByteArray& bytes) { insertBytes = bytes; }

    // Field lookup and raw access.
    BOOL GetFieldInfo(const QString& name, HartCommandField& out, int type = 0) const;
    BOOL GetFieldData(const QString& name, BYTE** data, int* size, int type = 0);
    BOOL SetFieldData(const QString& name, const BYTE* data, int size, int type = 0, BOOL mark = TRUE);

    // Typed accessors; setters store the mark as the field's changed flag.
    BOOL GetInt8(const QString& name, BYTE* value);
    BOOL SetInt8(const QString& name, BYTE value, BOOL mark = TRUE);
    BOOL GetInt16(const QString& name, WORD* value);
    BOOL SetInt16(const QString& name, WORD value, BOOL mark = TRUE);
    // The device type a command 0 answer gives: its "Device Type" byte, or, where the command has
    // no such field (the layout with an expanded type), the low byte of "Expanded Device Type".
    BOOL GetDeviceType(BYTE* value);
    BOOL GetRevInt16(const QString& name, WORD* value);
    BOOL SetRevInt16(const QString& name, WORD value, BOOL mark = TRUE);
    BOOL GetInt24(const QString& name, DWORD* value);
    BOOL SetInt24(const QString& name, DWORD value, BOOL mark = TRUE);
    BOOL GetInt32(const QString& name, int32_t* value);
    BOOL SetInt32(const QString& name, int32_t value, BOOL mark = TRUE);
    BOOL GetRevInt32(const QString& name, int32_t* value);
    BOOL SetRevInt32(const QString& name, int32_t value, BOOL mark = TRUE);
    BOOL GetFloat(const QString& name, float* value);
    BOOL SetFloat(const QString& name, float value, BOOL mark = TRUE);
    BOOL GetString(const QString& name, QString& value);
    BOOL SetString(const QString& name, const QString& value, BOOL mark = TRUE);
    BOOL GetPackedAscii(const QString& name, QString& value);
    BOOL SetPackedAscii(const QString& name, const QString& value, BOOL mark = TRUE);
    BOOL GetDate(const QString& name, int* day, int* month, int* year);
    BOOL SetDate(const QString& name, int day, int month, int year, BOOL mark = TRUE);
    BOOL GetFloat24Bytes(const QString& name, DWORD* value);
    BOOL SetFloat24Bytes(const QString& name, DWORD value, BOOL mark = TRUE);
    BOOL GetFloat24(const QString& name, float* value);
    BOOL SetFloat24(const QString& name, float value, BOOL mark = TRUE);
    BOOL GetBytes(const QString& name, BYTE** data, int* size);
    BOOL SetBytes(const QString& name, const BYTE* data, int size, BOOL mark = TRUE);

    // Text form of a field value.
    BOOL GetValueText(const QString& name, QString& text);
    BOOL SetValueText(const QString& name, const QString& text, BOOL mark = TRUE);
    // Log text of the request and/or response fields; empty when it would show a password.
    QString Dump(BOOL withDescription, BOOL requestFields, BOOL responseFields);
    // True when a field carries a password: its values are never written to a log.
    BOOL HasSecretField() const;

    // Request data into out (on entry *length is the room); response data into the fields.
    BOOL BuildRequest(BYTE* out, int* length);
    BOOL ParseResponse(const BYTE* data, int length);

    // Takes field values by name from src, as text (see the command runs' merging).
    BOOL CopyFieldValues(const CHartCommand* src, BOOL requestOnly, BOOL changedOnly, BOOL mark);
    // Takes one field (a bit or byte of one, too) by name from source: as its bytes when both
    // commands hold it in the same form, otherwise through its text. FALSE when either lacks it.
    BOOL CopyFieldValue(CHartCommand& source, const QString& name, BOOL mark);

    // The raw value area (tests, the simulated device).
    const BYTE* ValueArea() const { return m_values; }

    WORD number = 0;
    QString description;
    BYTE minaccesslevel = 0;
    int m_stopRunOnFailure = 0;
    int executionpriority = 100;
    BOOL executeifpreviousfailed = TRUE;
    int extratimeout = 0;
    int extrawait = 0;
    int m_checkAfterSuccess = 0;
    int m_mergeable = 0;
    BYTE m_protectionRole = HART_PROTECTION_NONE;
    // Set by the driver on each send (HartLineOutcome).
    BYTE m_lineOutcome = HART_LINE_NOT_SENT;
    int sendaftersuccess = -1;
    QString updateidfield;
    QString updatepollingaddressfield;

private:
    struct Selection
    {
        int index = -1;
        int byte = -1;
        int bitLow = -1;
        int bitHigh = -1;
    };
    // Index of the field a name (with or without its suffix) refers to; -1 when there is none.
    int FieldIndex(const QString& name) const;
    // Finds the field of a name with its suffix; false when there is none or the suffix is invalid.
    bool Select(const QString& name, Selection& sel) const;
    template <typename T> BOOL GetTyped(const QString& name, BYTE type, int size, T convert);
    BOOL SetTyped(const QString& name, BYTE type, const BYTE* data, int size, BOOL mark);
    BOOL GetFloatValue(const QString& name, BYTE type, double* value);

    std::vector<HartCommandField> fields;
    std::map<BYTE, HartCommandResponse> responses;
    BOOL m_error = FALSE;
    QString m_errorText;
    QByteArray insertBytes;
    BYTE m_bitScratch = 0;
    BYTE m_values[ValueAreaSize] = {};
    int m_requestLength = 0;
    int m_responseLength = 0;
};
