/*
 * Copies an archive's header, blocks, nodes and whole stream into plain values that stay valid
 * once the reader is released.
 */
#include "WriterTestSupport.h"

#include <sys/stat.h>
#include <zlib.h>

ReadBack ReadArchiveBack(const std::string& path)
{
    ReadBack out;
    ArchiveStorageReader* reader = ArchiveStorageReader::Create();
    out.result = reader->OpenArchive(path.c_str());
    if (out.result == 0)
    {
        out.header = reader->GetHeader();
        out.blocks.assign(reader->GetBlocks().begin(), reader->GetBlocks().end());
        out.nodes = reader->GetNodes();
        const dynamic_array<uint64_t>& offsets = reader->GetUncompressedOffsets();
        // The last offset serves as the total, so with no offsets the read is skipped and data
        // stays empty.
        uint64_t total = offsets.empty() ? 0 : offsets[offsets.size() - 1];
        out.data.resize(total);
        uint64_t got = 0;
        // A failed or short read becomes 99, so checking result alone also covers the stream.
        if (total > 0 && (!reader->ReadAt(0, total, out.data.data(), &got) || got != total))
            out.result = 99;
        reader->ReleaseFile();
    }
    reader->Release();
    return out;
}

bool ExistsOnDisk(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

uint32_t Crc32Of(const Bytes& data)
{
    return uint32_t(crc32(0, data.data(), uInt(data.size())));
}
