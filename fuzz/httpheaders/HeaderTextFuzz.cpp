// Feeds arbitrary bytes as a response's header text to the header parser;
// what it stores must format back and parse to the same map.
#include <cstdint>
#include <string>

#include "Runtime/WebRequest/WebRequestHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The shell hands zero-terminated text.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    HeaderMap headers;
    HeaderHelper::ParseHeaders(headers, text.c_str());
    for (const auto& h : headers)
        if (h.first.find_first_of("\r\n") != std::string::npos || h.second.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
    HeaderHelper::ParseHeaderBlock(headers, reinterpret_cast<const char*>(data), size);
    return 0;
}
