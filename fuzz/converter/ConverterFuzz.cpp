// Feeds arbitrary bytes to the archive converter in chunks of arbitrary
// sizes. The first four bytes choose the chunk sizes and the target form
// (LZ4 blocks or uncompressed); the rest is the download. The output goes to
// a memory file, which is read back when the conversion succeeds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Archives/ArchiveConverter.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

class Listener : public IArchiveStorageConverterListener
{
public:
    uint32_t type = 2;
    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        // A header that claims more than could ever arrive here is not
        // worth an output.
        if (converter.GetArchiveSize() > (64u << 20))
            return false;
        return converter.OpenOutput("mem:/fuzz/out", type, 4096);
    }
    bool OnDirectoryKnown(ArchiveConverter&, ArchiveStorageReader&) override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileSystem* memory = [] {
        SetConsoleHook(Quiet);
        CreateFileSystem();
        return GetFileSystem()->AcquireMemoryFileSystem();
    }();
    if (size < 4)
        return 0;
    uint32_t seed = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    std::vector<uint8_t> input(data + 4, data + size);
    Listener listener;
    listener.type = (seed & 1) ? 0 : 2;
    bool converted = false;
    {
        ArchiveConverter converter(&listener, false);
        size_t at = 0;
        uint32_t x = seed | 1;
        int r = 0;
        while (at < input.size() && r >= 0)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            size_t n = 1 + x % ((x >> 20) % 3 == 0 ? 40000 : 300);
            n = std::min(n, input.size() - at);
            r = converter.Feed(input.data() + at, n);
            at += n;
        }
        converted = converter.Finish(nullptr);
    }
    if (converted)
    {
        ArchiveStorageReader* reader = ArchiveStorageReader::Create();
        if (reader->OpenArchive("mem:/fuzz/out") == 0)
        {
            std::vector<uint8_t> buffer(1 << 16);
            uint64_t got = 0;
            for (uint64_t at = 0; at < (4u << 20); at += got)
                if (!reader->ReadAt(at, buffer.size(), buffer.data(), &got) || got == 0)
                    break;
            reader->ReleaseFile();
        }
        reader->Release();
    }
    FileEntry out("mem:/fuzz/out");
    memory->Delete(out, false);
    return 0;
}
