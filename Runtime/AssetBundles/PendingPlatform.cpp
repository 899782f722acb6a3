/*
 * Finds the Library folder and supplies the SHA-1 text, GUID text and path joining used to name
 * things beneath it. The root override and the reported flag are shared by their setters and
 * GetLibraryFolder, and one mutex guards both. The root is worked out afresh on each lookup, so a
 * changed override takes effect at the next call.
 */
#include "Runtime/AssetBundles/PendingPlatform.h"

#include <cstdlib>
#include <mutex>
#include <openssl/sha.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace pending
{
namespace
{
std::mutex g_Mutex;
std::string g_Root;
bool g_Reported = true;
const char kHex[] = "0123456789abcdef";
} // namespace

void SetSandboxRoot(const char* root)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Root = root != nullptr ? root : "";
}

void SetLibraryFolderReported(bool reported)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Reported = reported;
}

std::string GetLibraryFolder()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!g_Reported)
        return std::string();
    std::string root = g_Root;
    if (root.empty())
        if (const char* env = std::getenv("ZZ_SANDBOX_ROOT"))
            root = env;
    if (root.empty())
    {
        char cwd[4096];
        root = std::string(getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".") + "/Sandbox";
    }
    return AppendPathName(root, "Library");
}

std::string ComputeSHA1HashString(const std::string& bytes)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string out;
    for (unsigned char b : digest)
    {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

std::string GenerateGUIDString()
{
    uuid_t id;
    uuid_generate_random(id);
    std::string out;
    for (int word = 0; word < 4; ++word)
    {
        // The word is built by shifts, so the text is the same on any byte order. Bytes 12 34 56
        // 78 (hexadecimal) give w = 0x78563412, written as "21436587".
        uint32_t w = uint32_t(id[4 * word]) | uint32_t(id[4 * word + 1]) << 8 | uint32_t(id[4 * word + 2]) << 16 |
                     uint32_t(id[4 * word + 3]) << 24;
        for (int nibble = 0; nibble < 8; ++nibble)
            out.push_back(kHex[(w >> (4 * nibble)) & 15]);
    }
    return out;
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // Slashes are trimmed only at the joint: "a//" and "/b" give "a/b", and "/" with "b" gives
    // "/b".
    size_t end = a.size();
    while (end > 0 && a[end - 1] == '/')
        --end;
    size_t start = 0;
    while (start < b.size() && b[start] == '/')
        ++start;
    return a.substr(0, end) + "/" + b.substr(start);
}
} // namespace pending
