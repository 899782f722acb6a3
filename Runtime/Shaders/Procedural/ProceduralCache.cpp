/*
 * Keeps generated texture pixels on disk as LZ4-compressed files, one per output package ID,
 * inside a folder named from the material's hash. Read fills a map of pixel buffers and notes
 * which package IDs came from disk; Write takes the same map and set afterwards, and stores only
 * the buffers not in that set. Both keep the folder's info list in step with the files, dropping a
 * file that fails and removing the folder once its list is empty. Sizes are recomputed from each
 * record's packed description, so reading and writing agree on how many bytes a texture holds.
 */
#include "Runtime/Shaders/Procedural/ProceduralCache.h"

#include <lz4.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Image.h"
#include "platform/ios/DeviceInfo.h"

namespace ProceduralCache
{
namespace
{
const size_t kHeaderBytes = 20;

// Cache files are rebuilt on demand: the device backup skips them.
void ExcludeFromBackup(const std::string& path)
{
    SetExcludeFromBackup(path.c_str(), true);
}

bool UsesCache(const ProceduralMaterialData& s)
{
    return s.m_LoadingBehavior == 4 || s.m_LoadingBehavior == 5;
}

std::string FolderPath(const ProceduralMaterialData& s, bool create)
{
    return GetCachingManager().GetCurrentCache().GetFolderPath(GetFolderName(s.m_Hash), create);
}

std::string FileName(uint32_t packageID)
{
    // The longest name is ten digits plus ".cache" and the terminator, 17 bytes, so it fits.
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", packageID);
    return name;
}

void RemoveFolder(const std::string& folder)
{
    // rmdir succeeds only on an empty directory, so the info file has to go first. If other files
    // remain, the folder stays.
    std::remove((folder + "/__info").c_str());
    rmdir(folder.c_str());
}

// Bytes of every level the description names, in its kit format's texture
// format; 0 for descriptions that cannot be real.
uint64_t DescribedSize(uint64_t description)
{
    // Width sits in bits 0-15, height in 16-31, kit format in 32-39 and mip count in 48-55. For
    // example 0x0009000000800100 is 256 by 128, kit format 0, with 9 mips.
    const int width = int(description & 0xFFFF), height = int((description >> 16) & 0xFFFF);
    const int kitFormat = int((description >> 32) & 0xFF);
    int mips = int((description >> 48) & 0xFF);
    if (width == 0 || height == 0)
        return 0;
    const int full = GetFullMipCount(width, height);
    // A count of 0 stands for the full chain, while a count above the full chain is rejected.
    if (mips == 0)
        mips = full;
    if (mips > full)
        return 0;
    int format;
    // Maps the kit's format code to the engine's texture format. An unlisted code gives size 0,
    // which makes WriteFile refuse the record and ReadFile reject the file.
    switch (kitFormat)
    {
    case 0: format = 4; break;
    case 1: format = 10; break;
    case 7: format = 33; break;
    case 11: format = 34; break;
    case 17: format = 12; break;
    default: return 0;
    }
    const int64_t size = GetTextureDataSize(width, height, format, mips);
    return size > 0 ? uint64_t(size) : 0;
}
} // namespace

std::string GetFolderName(const Hash128& hash)
{
    std::string name;
    char digits[8];
    for (uint8_t b : hash.bytes)
    {
        std::snprintf(digits, sizeof(digits), "%d", int(b));
        name += digits;
    }
    return name;
}

uint64_t ExpectedDataSize(uint64_t description, int)
{
    return DescribedSize(description);
}

// Fills the record only on success, and the caller then owns its buffer. Each failure breaks out
// of the single-pass loop to the shared cleanup below, so nothing leaks and the file is closed.
bool ReadFile(const std::string& path, int formatCode, proctex::OutputRecord& record)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool ok = false;
    uint8_t header[kHeaderBytes];
    struct stat st;
    uint8_t* compressed = nullptr;
    void* pixels = nullptr;
    do
    {
        if (fstat(fileno(f), &st) != 0 || std::fread(header, 1, kHeaderBytes, f) != kHeaderBytes)
            break;
        uint32_t magic, c, u;
        std::memcpy(&magic, header, 4);
        std::memcpy(&c, header + 12, 4);
        std::memcpy(&u, header + 16, 4);
        // The file length must match exactly: with a compressed size of 1000 the file has to be
        // 1020 bytes. This catches truncated files before anything is allocated.
        if (magic != kMagic || c == 0 || u == 0 || uint64_t(st.st_size) != uint64_t(c) + kHeaderBytes)
            break;
        uint64_t description = 0;
        std::memcpy(&description, header + 4, 4);                 // width, height
        description |= uint64_t(header[8]) << 32;                 // kit format
        description |= uint64_t(header[9]) << 40;                 // further byte
        // Bytes 8 to 10 go back to the bit positions DescribedSize unpacks; byte 11 is not used.
        description |= uint64_t(header[10]) << 48;                // mip count
        // The uncompressed size must be what the description names.
        if (u != ExpectedDataSize(description, formatCode) || c > uint32_t(LZ4_compressBound(int(std::min<uint32_t>(u, 0x7E000000)))))
            break;
        compressed = static_cast<uint8_t*>(
            AllocateAligned(c, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (compressed == nullptr || std::fread(compressed, 1, c, f) != c)
            break;
        // Pixels come from the Substance allocator because Read releases replaced buffers with
        // OnFree.
        pixels = SubstanceSystem::OnMalloc(u, 16);
        if (pixels == nullptr)
            break;
        const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed), static_cast<char*>(pixels),
                                                 int(c), int(u));
        if (produced != int(u))
            break;
        record.buffer = pixels;
        record.description = description;
        // Ownership has moved to the record; clearing the pointer stops the cleanup from freeing
        // it.
        pixels = nullptr;
        ok = true;
    } while (false);
    if (compressed != nullptr)
        FreeWithLabel(compressed, kMemTempAlloc);
    if (pixels != nullptr)
        SubstanceSystem::OnFree(pixels);
    std::fclose(f);
    return ok;
}

// Returns true only if each output with a nonzero instance ID loaded and files remain listed. On a
// partial failure it returns false, yet the loaded outputs are still handed over in buffers and
// cached, so only the rest need generating.
bool Read(ProceduralMaterialData& s, std::map<int32_t, proctex::OutputRecord>& buffers, std::set<uint32_t>& cached)
{
    if (!UsesCache(s) || (s.m_Flags & kProceduralCacheStale))
        return false;
    const std::string folder = FolderPath(s, false);
    if (folder.empty())
        return false;
    int64_t lastUsed = 0;
    std::vector<std::string> files;
    ReadBundleInfo(folder, &lastUsed, &files);
    if (files.empty())
        return false;
    bool result = true;
    std::map<int32_t, proctex::OutputRecord> read;
    for (const ProceduralTextureDesc& out : s.outputs)
    {
        if (out.textureInstanceID == 0)
            continue;
        const std::string name = FileName(out.PackageID());
        proctex::OutputRecord record{nullptr, 0};
        if (ReadFile(folder + "/" + name, out.formatCode, record))
        {
            cached.insert(out.PackageID());
            // If two outputs share an instance ID, the later one wins and the earlier buffer is
            // freed here.
            if (read.count(out.textureInstanceID) != 0)
                SubstanceSystem::OnFree(read[out.textureInstanceID].buffer);
            read[out.textureInstanceID] = record;
        }
        else
        {
            // Deleting and unlisting the bad file, with its ID left out of cached, lets a later
            // Write store a fresh copy.
            std::remove((folder + "/" + name).c_str());
            files.erase(std::remove(files.begin(), files.end(), name), files.end());
            result = false;
        }
    }
    for (auto& entry : read)
    {
        auto it = buffers.find(entry.first);
        // The map owns its buffers, so an entry being replaced is freed first.
        if (it != buffers.end())
            SubstanceSystem::OnFree(it->second.buffer);
        buffers[entry.first] = entry.second;
    }
    if (files.empty())
    {
        RemoveFolder(folder);
        return false;
    }
    const int64_t now = GetCacheTime();
    // A hit refreshes the last-used time both in the info file and in the cache's own record, with
    // the same value.
    WriteBundleInfo(folder, files, now);
    GetCachingManager().GetCurrentCache().UpdateTimestamp(folder, now);
    return result;
}

bool WriteFile(const std::string& path, const ProceduralTextureDesc& output, const proctex::OutputRecord& record)
{
    struct stat st;
    // An existing file is kept only for outputs in these two upload states; otherwise it is
    // overwritten.
    if (stat(path.c_str(), &st) == 0 &&
        (output.uploadState == kUploadStored || output.uploadState == kUploadGenerated))
        return true;
    // The pixels are in the record's own format: that is what the file holds.
    const uint64_t size = DescribedSize(record.description);
    // The upper limit keeps the size valid as an int for the LZ4 calls.
    if (size == 0 || size > 0x7FFFFFFE || record.buffer == nullptr)
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const int bound = LZ4_compressBound(int(size));
    char* block = static_cast<char*>(
        AllocateAligned(size_t(bound), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    bool ok = false;
    do
    {
        if (block == nullptr)
        {
            LogFormatted(kLogError, 0, "Could not allocate %d bytes for cache data compression", bound);
            break;
        }
        const int c = LZ4_compress_default(static_cast<const char*>(record.buffer), block, int(size), bound);
        if (c <= 0)
        {
            LogFormatted(kLogError, 0, "LZ4 compression failure during cache data compression");
            break;
        }
        // Room is requested only now because the compressed size was unknown before. A refusal
        // leaves an empty file behind, which Write removes.
        if (!GetCachingManager().GetCurrentCache().FreeSpace(uint64_t(c) + kHeaderBytes))
            break;
        uint8_t header[kHeaderBytes] = {};
        const uint32_t magic = kMagic, cs = uint32_t(c), us = uint32_t(size);
        int mips = int((record.description >> 48) & 0xFF);
        const int width = int(record.description & 0xFFFF), height = int((record.description >> 16) & 0xFFFF);
        // The resolved count is stored instead of 0. Both give the same DescribedSize, so the
        // check in ReadFile still holds.
        if (mips == 0)
            mips = GetFullMipCount(width, height);
        std::memcpy(header, &magic, 4);
        std::memcpy(header + 4, &record.description, 4);
        header[8] = uint8_t(record.description >> 32);
        header[9] = uint8_t(record.description >> 40);
        header[10] = uint8_t(mips);
        std::memcpy(header + 12, &cs, 4);
        std::memcpy(header + 16, &us, 4);
        if (std::fwrite(header, 1, kHeaderBytes, f) != kHeaderBytes || std::fwrite(block, 1, size_t(c), f) != size_t(c))
        {
            LogFormatted(kLogError, 0, "Error while writing compressed cache data");
            break;
        }
        ok = true;
    } while (false);
    if (block != nullptr)
        FreeWithLabel(block, kMemTempAlloc);
    // Buffered data may reach the disk only at close, so a full disk can first show up here and
    // must count as failure.
    if (std::fclose(f) != 0 && ok)
    {
        LogFormatted(kLogError, 0, "Error while writing compressed cache data");
        ok = false;
    }
    if (ok)
        ExcludeFromBackup(path);
    return ok;
}

void Write(ProceduralMaterialData& s, std::map<int32_t, proctex::OutputRecord>& buffers,
           const std::set<uint32_t>& cached)
{
    // A material already flagged as cached is not written again, and a stale one is neither read
    // nor written.
    if (!UsesCache(s) || (s.m_Flags & (kProceduralCached | kProceduralCacheStale)))
        return;
    const std::string folder = FolderPath(s, true);
    if (folder.empty())
        return;
    int64_t lastUsed = 0;
    std::vector<std::string> files;
    ReadBundleInfo(folder, &lastUsed, &files);
    for (auto& entry : buffers)
    {
        const ProceduralTextureDesc* out = nullptr;
        for (const ProceduralTextureDesc& o : s.outputs)
            if (o.textureInstanceID == entry.first)
            {
                out = &o;
                break;
            }
        // Skips buffers that match no output, and those Read has just loaded from disk.
        if (out == nullptr || cached.count(out->PackageID()) != 0)
            continue;
        const std::string name = FileName(out->PackageID());
        if (WriteFile(folder + "/" + name, *out, entry.second))
        {
            // Rewriting a listed file must not add its name twice.
            if (std::find(files.begin(), files.end(), name) == files.end())
                files.push_back(name);
        }
        else
        {
            std::remove((folder + "/" + name).c_str());
            files.erase(std::remove(files.begin(), files.end(), name), files.end());
        }
    }
    if (files.empty())
    {
        RemoveFolder(folder);
        return;
    }
    Cache& cache = GetCachingManager().GetCurrentCache();
    WriteBundleInfo(folder, files, GetCacheTime());
    // The folder is measured after the info file is written, so its size can be counted too.
    cache.AddFolder(folder, GetFolderSize(folder));
    s.m_Flags |= kProceduralCached;
}
} // namespace ProceduralCache
