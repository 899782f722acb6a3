#pragma once

// Runs a numpy reference script of peers/ on a flat float32 input and
// returns its flat float32 output (raw little-endian on both sides).

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

inline bool RunNumpyPeer(const char* script, const std::vector<float>& input, std::vector<float>& output)
{
    char path[] = "/tmp/zz_numpy_peerXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    const ssize_t bytes = ssize_t(input.size() * sizeof(float));
    const bool wrote = write(fd, input.data(), size_t(bytes)) == bytes;
    close(fd);
    if (!wrote)
    {
        unlink(path);
        return false;
    }
    const std::string command =
        std::string(ZZ_SYSTEM_PYTHON3) + " " + ZZ_ANIMDATA_PEER_DIR + "/" + script + " " + path;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        unlink(path);
        return false;
    }
    output.clear();
    float value;
    while (std::fread(&value, sizeof value, 1, pipe) == 1)
        output.push_back(value);
    const int status = pclose(pipe);
    unlink(path);
    return status == 0;
}
