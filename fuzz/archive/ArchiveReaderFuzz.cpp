// Feeds arbitrary bytes to the archive reader as an in-memory file: open,
// then read every node and a few ranges of the data stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileSystem* memory = [] {
        SetConsoleHook(Quiet);
        CreateFileSystem();
        return GetFileSystem()->AcquireMemoryFileSystem();
    }();
    // This copy is declared before the file is added and outlives the Delete at the end, so the
    // bytes stay in place for as long as the path is registered.
    std::vector<uint8_t> bytes(data, data + size);
    memory->AddFileOverBytes("mem:/fuzz", bytes.data(), bytes.size());
    ArchiveStorageReader* reader = ArchiveStorageReader::Create();
    if (reader->OpenArchive("mem:/fuzz") == 0)
    {
        std::vector<uint8_t> buffer(1 << 16);
        uint64_t got = 0;
        // Each node is read in 64 KiB steps and only up to its first 1 MiB, at most 16 reads, so a
        // huge declared size can't stall a run. A failed or empty read moves on to the next node.
        for (const ArchiveNode& node : reader->GetNodes())
            for (uint64_t at = node.offset; at < node.offset + node.size && at - node.offset < (1u << 20);
                 at += buffer.size())
                if (!reader->ReadAt(at, buffer.size(), buffer.data(), &got) || got == 0)
                    break;
        const dynamic_array<uint64_t>& offsets = reader->GetUncompressedOffsets();
        // Starts halfway into each of the first 64 blocks: offsets 0 and 131072 give a read at
        // 65536. Writing the test as i + 1 < size also copes with an empty list.
        for (size_t i = 0; i + 1 < offsets.size() && i < 64; ++i)
            reader->ReadAt(offsets[i] + (offsets[i + 1] - offsets[i]) / 2, 300, buffer.data(), &got);
        reader->ReadAt(0, buffer.size(), buffer.data(), &got);
        // One read over many blocks: the whole-block path and its batches.
        std::vector<uint8_t> whole(size_t(std::min<uint64_t>(offsets.size() > 0 ? offsets.back() : 0, 1u << 20)));
        // Starting at 1 makes the first block a partial one.
        if (!whole.empty())
            reader->ReadAt(1, whole.size(), whole.data(), &got);
        reader->ReleaseFile();
    }
    reader->Release();
    FileEntry entry("mem:/fuzz");
    // Every input uses the same path, so the entry is removed before the next run, after the
    // reader has been released.
    memory->Delete(entry, false);
    return 0;
}
