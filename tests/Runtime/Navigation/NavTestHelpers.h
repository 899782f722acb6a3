/*
 * Lets tests compare results with a separate Python program: a test names a file in the temporary
 * directory, runs the peer through the shell and reads back what it wrote.
 */
#pragma once

// Shared by the navigation suites: the Python peer and file reading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Memory/DynamicArray.h"

extern const char* const kNavPeerPython;
extern const char* const kNavPeerScript;

namespace navtest
{
inline std::string PeerOutput(const std::string& name)
{
    return testing::TempDir() + "/nav_peer_" + name;
}

// Runs the peer; false when it did not exit with 0.
inline bool RunPeer(const std::string& arguments)
{
    std::string command = std::string(kNavPeerPython) + " " + kNavPeerScript + " " + arguments;
    return std::system(command.c_str()) == 0;
}

inline dynamic_array<uint8_t> ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty array, so callers have to check the size.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    bytes.resize_initialized(text.size(), 0);
    if (!text.empty())
        std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

inline bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    // Empty arrays never reach memcmp, since their data pointer may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
} // namespace navtest
