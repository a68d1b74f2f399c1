// The memory stream through which long values reach a row: reading and writing with their result
// codes, appending from another stream, and its life by reference count.
#include "MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A stream that tells when it is deleted.
class WatchedStream : public CMemoryStream
{
public:
    WatchedStream(bool* deleted) : CMemoryStream(TRUE), m_deleted(deleted) {}
    ~WatchedStream() override { *m_deleted = true; }

private:
    bool* m_deleted;
};
} // namespace

TEST(MemoryStream, ReadsBackWhatWasWrittenInPieces)
{
    CMemoryStream stream(FALSE);
    ULONG done = 99;
    EXPECT_EQ(stream.Write("abc", 3, &done), S_OK);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(stream.Write("defgh", 5, nullptr), S_OK);
    EXPECT_EQ(stream.GetLength(), 8u);

    char buffer[8] = {};
    const struct
    {
        ULONG ask;
        HRESULT hr;
        ULONG got;
        const char* bytes;
    } reads[] = {
        {3, S_OK, 3, "abc"},
        {0, S_OK, 0, ""},       // nothing asked
        {10, S_FALSE, 5, "defgh"}, // fewer than asked
        {4, S_OK, 0, ""},       // nothing left
    };
    for (const auto& r : reads)
    {
        std::memset(buffer, 0, sizeof buffer);
        done = 99;
        EXPECT_EQ(stream.Read(buffer, r.ask, &done), r.hr) << r.bytes;
        EXPECT_EQ(done, r.got) << r.bytes;
        EXPECT_EQ(std::string(buffer, r.got), r.bytes);
    }

    // Null pointers are refused; a refused read still reports 0 bytes.
    done = 99;
    EXPECT_EQ(stream.Read(nullptr, 4, &done), STG_E_INVALIDPOINTER);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(stream.Write(nullptr, 4, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream.Write("x", 0, nullptr), S_OK);
    EXPECT_EQ(stream.GetLength(), 8u);

    stream.Clear();
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.Read(buffer, 4, &done), S_OK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(stream.Write("z", 1, nullptr), S_OK) << "a cleared stream takes new bytes";
    EXPECT_EQ(stream.Read(buffer, 1, &done), S_OK);
    EXPECT_EQ(buffer[0], 'z');
}

TEST(MemoryStream, AGrowthBeyondItsSizeIsRefusedNotWrapped)
{
    // The length plus the count does not fit: the stream must not take it as a small block and
    // copy four gigabytes into it.
    CMemoryStream stream(FALSE);
    ASSERT_EQ(stream.Write("0123456789", 10, nullptr), S_OK);
    const char tiny[1] = {'!'};
    ULONG done = 99;
    EXPECT_EQ(stream.Write(tiny, 0xFFFFFFFFu, &done), E_OUTOFMEMORY);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(stream.GetLength(), 0u) << "a failed growth clears the stream";
    CMemoryStream source(FALSE);
    ASSERT_EQ(source.Write("abc", 3, nullptr), S_OK);
    ASSERT_EQ(stream.Write("0123456789", 10, nullptr), S_OK);
    EXPECT_EQ(stream.AppendFromStream(&source, 0xFFFFFFFAu, &done), E_OUTOFMEMORY);
    EXPECT_EQ(done, 0u);
}

TEST(MemoryStream, AppendsFromAnotherStream)
{
    CMemoryStream source(FALSE);
    ASSERT_EQ(source.Write("hello world", 11, nullptr), S_OK);
    CMemoryStream target(FALSE);
    ASSERT_EQ(target.Write(">", 1, nullptr), S_OK);
    ULONG got = 0;
    EXPECT_EQ(target.AppendFromStream(&source, 5, &got), S_OK);
    EXPECT_EQ(got, 5u);
    // The source has 6 bytes left: a short read appends what came, with the source's result.
    EXPECT_EQ(target.AppendFromStream(&source, 20, &got), S_FALSE);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.Data()), target.GetLength()), ">hello world");
    // Reading never reaches room a short append left unfilled.
    char all[64] = {};
    EXPECT_EQ(target.Read(all, sizeof all, &got), S_FALSE);
    EXPECT_EQ(got, 12u);
    EXPECT_EQ(target.AppendFromStream(nullptr, 3, &got), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, LivesByItsReferences)
{
    bool deleted = false;
    auto* stream = new WatchedStream(&deleted);
    EXPECT_EQ(stream->GetReferenceCount(), 1u);
    void* asked = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_ISequentialStream, &asked), S_OK);
    EXPECT_EQ(asked, static_cast<ISequentialStream*>(stream));
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, &asked), S_OK);
    EXPECT_EQ(stream->GetReferenceCount(), 3u);
    EXPECT_EQ(stream->QueryInterface(QUuid::createUuid(), &asked), E_NOINTERFACE);
    EXPECT_EQ(asked, nullptr);
    EXPECT_EQ(stream->Release(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_TRUE(deleted) << "the last release deletes a self-deleting stream";

    // One that its creator owns outlives its references, and a release at zero does nothing.
    CMemoryStream owned(FALSE);
    EXPECT_EQ(owned.Release(), 0u);
    EXPECT_EQ(owned.Release(), 0u);
    EXPECT_EQ(owned.Write("still here", 10, nullptr), S_OK);
}
