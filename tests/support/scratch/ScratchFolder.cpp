/*
 * Gives a test its own temporary folder for the lifetime of one object.
 */
#include "tests/support/scratch/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

ScratchFolder::ScratchFolder(const char* prefix)
{
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
    const char* p = mkdtemp(tmpl.data());
    if (p == nullptr)
        throw std::runtime_error("mkdtemp");
    m_Path = p;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(m_Path, ec);
}

std::string ScratchFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::string path = File(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}
