/*
 * Both ways of appending go through PrepareAppend and Grow, which may move the block with realloc,
 * so a pointer from Data() must be fetched again after an append. The block's size can exceed the
 * write position, and reads stop at the write position. Positions and references are plain
 * integers without locking.
 */
#include "MemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

CMemoryStream::CMemoryStream(BOOL deleteOnRelease) : m_deleteOnRelease(deleteOnRelease) {}

CMemoryStream::~CMemoryStream() { std::free(m_buffer); }

HRESULT CMemoryStream::QueryInterface(const QUuid& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_ISequentialStream)
        return E_NOINTERFACE;
    *object = static_cast<ISequentialStream*>(this);
    AddRef();
    return S_OK;
}

ULONG CMemoryStream::AddRef() { return ++m_references; }

ULONG CMemoryStream::Release()
{
    if (m_references == 0)
        return 0;
    // The count is kept in a local because the members are gone once the object has deleted
    // itself.
    const ULONG left = --m_references;
    if (left == 0 && m_deleteOnRelease)
        delete this;
    return left;
}

void CMemoryStream::Clear()
{
    std::free(m_buffer);
    m_buffer = nullptr;
    m_length = 0;
    m_readPos = 0;
    m_writePos = 0;
}

bool CMemoryStream::Grow(ULONG count)
{
    // Written as a subtraction so the check itself cannot wrap: at write position 4294967290 a
    // count of 10 exceeds the remaining 5 and is refused.
    if (count > std::numeric_limits<ULONG>::max() - m_writePos)
    {
        Clear();
        return false;
    }
    const ULONG needed = m_writePos + count;
    // Room left by an earlier short read is reused: with 4 of 10 bytes filled, an append of 5
    // needs 9 and keeps the block.
    if (needed <= m_length)
        return true;
    auto* grown = static_cast<BYTE*>(std::realloc(m_buffer, needed));
    if (!grown)
    {
        Clear();
        return false;
    }
    m_buffer = grown;
    m_length = needed;
    return true;
}

HRESULT CMemoryStream::Read(void* buffer, ULONG count, ULONG* read)
{
    if (read)
        *read = 0;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    if (count == 0)
        return S_OK;
    // Only what was written can be read (a short read from a source leaves room unfilled).
    const ULONG left = m_writePos > m_readPos ? m_writePos - m_readPos : 0;
    const ULONG n = count < left ? count : left;
    if (n > 0)
        std::memcpy(buffer, m_buffer + m_readPos, n);
    m_readPos += n;
    if (read)
        *read = n;
    // With 5 bytes left, a request for 8 copies 5 and gives S_FALSE; the next one copies 0 and
    // gives S_OK, so the end shows in *read, not in the result.
    return (n == count || left == 0) ? S_OK : S_FALSE;
}

HRESULT CMemoryStream::PrepareAppend(const void* source, ULONG count, ULONG* done)
{
    if (done)
        *done = 0;
    if (!source)
        return STG_E_INVALIDPOINTER;
    // S_FALSE is a signal between the private helper and its callers, which turn it into S_OK.
    if (count == 0)
        return S_FALSE;
    return Grow(count) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMemoryStream::Write(const void* data, ULONG count, ULONG* written)
{
    const HRESULT ready = PrepareAppend(data, count, written);
    if (ready != S_OK)
        return ready == S_FALSE ? S_OK : ready;
    std::memcpy(m_buffer + m_writePos, data, count);
    m_writePos += count;
    if (written)
        *written = count;
    return S_OK;
}

HRESULT CMemoryStream::AppendFromStream(ISequentialStream* source, ULONG count, ULONG* read)
{
    const HRESULT ready = PrepareAppend(source, count, read);
    if (ready != S_OK)
        return ready == S_FALSE ? S_OK : ready;
    ULONG got = 0;
    const HRESULT hr = source->Read(m_buffer + m_writePos, count, &got);
    if (SUCCEEDED(hr))
    {
        if (got > count)
            got = count;
        m_writePos += got;
        if (read)
            *read = got;
    }
    return hr;
}
