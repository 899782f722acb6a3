#pragma once

// A fresh folder under /tmp for a suite's or a benchmark's files, removed
// with everything in it when the folder object goes.

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder
{
public:
    // /tmp/<prefix>-XXXXXX; throws std::runtime_error when it cannot be made.
    explicit ScratchFolder(const char* prefix = "zz-scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes `bytes` to the named file in the folder; returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string m_Path;
};
