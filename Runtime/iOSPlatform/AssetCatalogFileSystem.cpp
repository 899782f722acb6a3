/*
 * Serves the app's data assets through the engine's file interface, for reading only. Open turns
 * the entry's path into an asset name, looks the asset up and hangs a heap record on the entry's
 * handle. Reads and seeks then work from that record until Close or ReleaseEntry frees it. Size
 * and Exists need no open file, since they can look the asset up afresh from the path. Entries
 * share nothing but the handler's root.
 */
#include "Runtime/iOSPlatform/AssetCatalogFileSystem.h"

#include <cstring>
#include <new>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/ios/SystemClasses.h"

namespace
{
// The per-open data in a FileEntry's handle.
struct AssetCatalogFile
{
    // Holding the reference keeps the asset's bytes alive for as long as the entry is open.
    std::shared_ptr<NSDataAsset> asset;
    uint64_t length = 0;
    uint64_t position = 0;
};

// A present asset: it exists and has data.
std::shared_ptr<NSDataAsset> AssetCatalogLookup(const std::string& name)
{
    // On a system without the class the lookup ends like that of a missing asset, with a console
    // line to tell the two apart.
    if (!HostClassExists("NSDataAsset"))
    {
        PrintConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return nullptr;
    }
    auto asset = NSDataAsset::initWithName(name);
    // An asset without data counts as absent, so callers use data() on the result without testing
    // it.
    return asset && asset->data() ? asset : nullptr;
}

AssetCatalogFile* Handle(FileEntry& entry)
{
    return static_cast<AssetCatalogFile*>(entry.handle);
}

// The record was built by placement new in labelled memory, so it is destroyed by hand and given
// back under the same label; a plain delete would not match. The handle must not be null on entry,
// and is null afterwards so that later calls see a closed file.
void FreeHandle(FileEntry& entry)
{
    AssetCatalogFile* file = Handle(entry);
    file->~AssetCatalogFile();
    FreeWithLabel(file, kMemFile);
    entry.handle = nullptr;
}
} // namespace

std::string AssetCatalogAssetName(const char* path, const std::string& root)
{
    // With root "res:" and path "res:/icon" the first loop stops at index 4, the second steps over
    // the slash to 5, and "icon" is left.
    size_t i = 0;
    while (path[i] != 0 && i < root.size() && path[i] == root[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return path + i;
}

// A null root becomes the empty string, and OwnsPath then accepts every path that is not null, as
// it compares zero characters.
AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root) : m_Root(root != nullptr ? root : "") {}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, uint32_t mode, uint32_t flags)
{
    // The mode must equal read exactly; read combined with another bit is refused too.
    if (mode != kFileOpenRead)
        return false;
    auto asset = AssetCatalogLookup(AssetCatalogAssetName(entry.path, m_Root));
    if (!asset)
        return false;
    // Reopening frees the earlier record only if this handler made it, because another handler's
    // handle has a different type. The lookup comes first, so a failed reopen leaves the open file
    // as it was.
    if (entry.handle != nullptr && entry.handler == this)
        FreeHandle(entry);
    void* memory = AllocateAligned(sizeof(AssetCatalogFile), 16, kMemFile, kAllocateOptionNone, "", 0);
    AssetCatalogFile* file = new (memory) AssetCatalogFile();
    file->asset = asset;
    file->length = asset->data()->length();
    file->position = 0;
    BindEntry(entry);
    entry.handle = file;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer,
                                           uint64_t* bytesRead)
{
    AssetCatalogFile* file = Handle(entry);
    if (file == nullptr || !file->asset)
        return false;
    uint64_t count = 0;
    // The test before the subtraction keeps the unsigned difference from wrapping. With 10 bytes,
    // a read of 5 at position 8 gives min(5, 2) = 2, and a read at 12 gives 0 and still succeeds.
    if (file->length >= position)
        count = std::min(length, file->length - position);
    if (count > 0)
        file->asset->data()->getBytes(buffer, position, count);
    if (bytesRead != nullptr)
        *bytesRead = count;
    // A positional read moves the file position too, and Read relies on this to advance.
    file->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFile* file = Handle(entry);
    if (file == nullptr)
        return false;
    return ReadAt(entry, file->position, length, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    if (Handle(entry) == nullptr)
        return false;
    FreeHandle(entry);
    entry.error = kFileErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, uint64_t offset, uint32_t origin)
{
    AssetCatalogFile* file = Handle(entry);
    if (file == nullptr || !file->asset)
        return false;
    uint64_t target = 0;
    if (origin == kFileSeekBegin)
        target = offset;
    else if (origin == kFileSeekCurrent)
        target = file->position + offset;
    else if (origin == kFileSeekEnd)
    {
        // Offsets from the end count backwards: length 100 and offset 10 give 90. A larger offset
        // than the length would wrap below zero.
        if (offset > file->length)
            return false;
        target = file->length - offset;
    }
    else
    {
        file->position = 0;
        return true;
    }
    // A current-relative seek that wraps is past the end too.
    if (target > file->length || (origin == kFileSeekCurrent && target < file->position))
        return false;
    file->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    AssetCatalogFile* file = Handle(entry);
    return file != nullptr ? file->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    // An open entry answers from the length stored by Open; a closed one costs a fresh lookup.
    if (AssetCatalogFile* file = Handle(entry))
        return file->length;
    auto asset = AssetCatalogLookup(AssetCatalogAssetName(entry.path, m_Root));
    return asset ? asset->data()->length() : 0;
}

bool AssetCatalogFileSystemHandler::OwnsPath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

std::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, path != nullptr ? path : "");
}

void AssetCatalogFileSystemHandler::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.adapter = this;
}

void AssetCatalogFileSystemHandler::ReleaseEntry(FileEntry& entry)
{
    // An entry dropped while open gives its asset back.
    if (Handle(entry) != nullptr)
        FreeHandle(entry);
}

bool AssetCatalogFileSystemHandler::CheckAccess(FileEntry& entry, uint32_t mode)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    return AssetCatalogLookup(AssetCatalogAssetName(entry.path, m_Root)) != nullptr;
}
