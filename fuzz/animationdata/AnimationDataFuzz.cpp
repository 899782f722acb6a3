// Reads arbitrary bytes as a skeleton, a human or a controller block: the
// first byte picks the block and the reader (plain, byte-swapped,
// converting over the current type tree). A block that reads must pass its
// checks, write again and read back from what it wrote.
#include <cstdint>
#include <cstdlib>

#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacher.h"

using namespace zuzuvoz;

static bool Quiet(int, const char*, va_list)
{
    return false;
}

namespace
{
// Reader 0 is plain, 1 byte-swapped, 2 converting and 3 converting over swapped data. The block is
// allocated from arena, so the result must not be used after the arena is gone. Null means that
// the read ran past the end of the input.
template <class T> T* Read(const dynamic_array<uint8_t>& bytes, int reader, memory::Allocator& arena)
{
    T* block = NewBlock<T>(arena);
    MemoryCacheReader cache(bytes);
    bool refused = false;
    if (reader == 0)
    {
        StreamReadTransfer t(0);
        SetTransferAllocator(t, &arena);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(*block, T::GetTypeString());
        // The out-of-bounds state is taken before End closes the reader; the other two branches
        // keep the same order.
        refused = t.GetCachedReader().IsOutOfBounds();
        t.GetCachedReader().End();
    }
    else if (reader == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        SetTransferAllocator(t, &arena);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(*block, T::GetTypeString());
        refused = t.GetCachedReader().IsOutOfBounds();
        t.GetCachedReader().End();
    }
    else
    {
        // This instance only supplies the layout for the type tree; the data goes into block.
        T local;
        TypeTree tree;
        BuildTypeTreeOf(local, T::GetTypeString(), tree, 0);
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), reader == 3 ? uint32_t(kSwapEndianess) : 0u);
        SetTransferAllocator(t, &arena);
        t.TransferRoot(*block, T::GetTypeString());
        refused = t.GetCachedReader().IsOutOfBounds();
        t.End();
    }
    return refused ? nullptr : block;
}

// Writes in the plain form whichever reader produced the block, which is why Check reads the
// result back with reader 0.
template <class T> dynamic_array<uint8_t> Write(T& block)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(block, T::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template <class T> void Check(const dynamic_array<uint8_t>& bytes, int reader)
{
    memory::ChainedAllocator arena;
    T* block = Read<T>(bytes, reader, arena);
    // Refusing arbitrary input is a normal outcome, so the run just ends here. Refusing the bytes
    // that Write produced is a failure and aborts.
    if (block == nullptr)
        return;
    dynamic_array<uint8_t> again = Write(*block);
    // The second read gets its own arena, and the first block stays alive for BlobWrite below.
    memory::ChainedAllocator second;
    if (Read<T>(again, 0, second) == nullptr)
        std::abort();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*block, image);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        SetConsoleHook(Quiet);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    // Bits 0 and 1 pick the reader, and bit 3 wins over bit 2 for the type. For example, 0x0D
    // reads a ControllerConstant byte-swapped (13 & 3 = 1), and 0x06 reads a Human through the
    // converting reader.
    int reader = data[0] & 3;
    if (data[0] & 8)
        Check<ControllerConstant>(bytes, reader);
    else if (data[0] & 4)
        Check<Human>(bytes, reader);
    else
        Check<Skeleton>(bytes, reader);
    return 0;
}
