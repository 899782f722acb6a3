#pragma once

// The real peers the block decoders are checked against: programs run in a
// scratch folder (etc1tool, astcenc, the Python PVRTC reference), PNG files
// through libpng, and Mesa's decoders through a compressed upload drawn with
// texel fetches into a framebuffer and read back.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

Bytes RandomBytes(uint64_t seed, size_t count);
bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
// Runs a shell command; true when it exited with 0.
bool RunCommand(const std::string& command);
// RGBA8 pixels of a PNG, first row first; empty on failure.
Bytes ReadPng(const std::string& path, int* width, int* height);
bool WritePng(const std::string& path, const Bytes& rgba, int width, int height);

// Mesa's decoding of one compressed level (GL internal format), RGBA8 rows
// in data order. Empty with `*why` set when the context or format is absent.
Bytes MesaDecode(uint32_t glFormat, const Bytes& data, int width, int height, std::string* why);
