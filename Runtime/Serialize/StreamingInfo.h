#pragma once

// StreamingInfo: a reference to data stored outside the serialized file
// (offset and size in the file named by path). Converting reads accept it
// under any stored type name.

#include <cstdint>
#include <string>

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;

    static constexpr bool kAcceptAnyStoredTypeName = true;
    static const char* GetTypeString() { return "StreamingInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
