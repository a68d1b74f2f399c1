// A sequential stream over one growing memory block: the form in which the record set hands long
// text and binary values to a row (CDynamicRecordSetOleDb::WriteStream).
//
// Reference counted as the streams of the database interfaces are: the constructor takes the first
// reference; a stream made with deleteOnRelease deletes itself at its last Release, any other one
// belongs to its creator. Read and write positions are separate: Write appends at the write
// position, Read consumes from the read position.
#pragma once

#include "WinTypes.h"

#include <QUuid>

#include <cstdint>

using ULONG = uint32_t;

// A pointer that is not valid for the operation.
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);

// Interface ids a stream answers to.
inline const QUuid IID_IUnknown{0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
inline const QUuid IID_ISequentialStream{0x0c733a30, 0x2a1c, 0x11ce, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d};

// The sequential stream interface: read the next bytes, append bytes.
class ISequentialStream
{
public:
    virtual HRESULT QueryInterface(const QUuid& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Copies up to count bytes into buffer; *read (when given) gets the number copied. S_OK when
    // all came (or nothing was left), S_FALSE when fewer than asked.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Appends count bytes; *written (when given) gets the number written.
    virtual HRESULT Write(const void* data, ULONG count, ULONG* written) = 0;

protected:
    virtual ~ISequentialStream() = default;
};

class CMemoryStream : public ISequentialStream
{
public:
    explicit CMemoryStream(BOOL deleteOnRelease);
    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    // Answers IUnknown and ISequentialStream (adding a reference), else E_NOINTERFACE.
    HRESULT QueryInterface(const QUuid& iid, void** object) override;
    ULONG AddRef() override;
    // At zero a self-deleting stream deletes itself; a release at zero does nothing and gives 0.
    ULONG Release() override;
    // STG_E_INVALIDPOINTER for a null buffer; S_OK for a count of 0.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    // STG_E_INVALIDPOINTER for null data; S_OK for a count of 0; E_OUTOFMEMORY (the stream is then
    // cleared) when the block cannot grow by count bytes.
    HRESULT Write(const void* data, ULONG count, ULONG* written) override;
    ~CMemoryStream() override;

    // Frees the block; length and both positions become 0.
    virtual void Clear();
    // Grows the block by count bytes and lets source read them into it at the write position; the
    // position advances by what source delivered when its read succeeded. Source's result, or
    // STG_E_INVALIDPOINTER / E_OUTOFMEMORY as Write gives them.
    HRESULT AppendFromStream(ISequentialStream* source, ULONG count, ULONG* read);

    // The bytes written so far (from the start of the block).
    const BYTE* Data() const { return m_buffer; }
    ULONG GetLength() const { return m_writePos; }
    ULONG GetReferenceCount() const { return m_references; }

private:
    // Makes room for count more bytes after the write position; false (stream cleared) when it
    // cannot.
    bool Grow(ULONG count);
    // The common start of an append of count bytes from source: S_OK with room made, S_FALSE when
    // there is nothing to append, or the failure (*done is 0 in every case).
    HRESULT PrepareAppend(const void* source, ULONG count, ULONG* done);

    BOOL m_deleteOnRelease;
    BYTE* m_buffer = nullptr;
    ULONG m_length = 0;
    ULONG m_readPos = 0;
    ULONG m_writePos = 0;
    ULONG m_references = 1;
};
