#pragma once

// What the writer and converter tests share: reading a whole archive back
// through the engine's reader, and small file helpers.

#include <string>
#include <vector>

#include "../ArchiveTestSupport.h"
#include "Runtime/Archives/ArchiveStorageReader.h"

struct ReadBack
{
    int result = -2;
    ArchiveHeader header;
    std::vector<ArchiveBlock> blocks;
    std::vector<ArchiveNode> nodes;
    Bytes data; // the whole uncompressed stream
};

// Opens the archive at path (any handler) and reads its whole stream.
ReadBack ReadArchiveBack(const std::string& path);
// stat of the path succeeds (the local disk, not the mounted handlers).
bool ExistsOnDisk(const std::string& path);
uint32_t Crc32Of(const Bytes& data);
