#pragma once

// Checks of read results that avoid copying: under the sanitizers a copy of
// a large expected slice costs more than the read it checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "ArchiveTestSupport.h"

// got against Slice(data, at, n), without making the slice.
inline testing::AssertionResult IsSlice(const Bytes& got, const Bytes& data, size_t at, size_t n)
{
    at = std::min(at, data.size());
    const size_t size = std::min(n, data.size() - at);
    if (got.size() != size)
        return testing::AssertionFailure() << got.size() << " bytes, expected " << size;
    if (size == 0 || std::memcmp(got.data(), data.data() + at, size) == 0)
        return testing::AssertionSuccess();
    size_t first = 0;
    while (got[first] == data[at + first])
        ++first;
    return testing::AssertionFailure() << "the bytes differ first at " << first << " of " << size;
}

// The file's bytes in one read (empty when it cannot be read).
inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return Bytes();
    Bytes out(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    if (!in)
        out.clear();
    return out;
}
