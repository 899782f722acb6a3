// Arbitrary bytes as a response header block and as request header names
// and values: the block parser must stay within its bytes, and a request
// header the checks accept must never carry a line break a peer would read
// as a new header.
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/WebRequest/WebRequestHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    HeaderMap block;
    HeaderHelper::ParseHeaderBlock(block, bytes, size);

    // The first zero byte, if any, splits a name from a value.
    const void* zero = std::memchr(data, 0, size);
    const size_t split = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - data) : size / 2;
    const std::string name(bytes, split);
    const std::string value(bytes + (zero != nullptr ? split + 1 : split), size - split - (zero != nullptr ? 1 : 0));
    HeaderMap request;
    const int result = HeaderHelper::SetRequestHeader(request, name, value, false);
    if (result == 0)
    {
        const std::string& stored = request.begin()->second;
        for (size_t i = 0; i < stored.size(); i++)
            if ((stored[i] == '\r' && (i + 2 >= stored.size() || stored[i + 1] != '\n' ||
                                       (stored[i + 2] != ' ' && stored[i + 2] != '\t'))) ||
                (stored[i] == '\n' && (i == 0 || stored[i - 1] != '\r')))
                __builtin_trap();
        if (name.find_first_of(":\r\n ") != std::string::npos)
            __builtin_trap();
    }
    else if (result != 32 && result != 33 && result != 34)
        __builtin_trap();
    return 0;
}
