#include "Runtime/Audio/AudioManager.h"

#include <new>
#include <string>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/PathNameUtility.h"

// The kit reads every file through the engine's file system, so clips in
// archives and data folders open like any other file.
FMOD::RESULT AudioKitFileOpen(const char* name, int, unsigned* filesize, void** handle, void**)
{
    void* p = AllocateAligned(sizeof(FileAccessor), alignof(FileAccessor), kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (p == nullptr)
        return FMOD::ERR_MEMORY;
    auto* file = new (p) FileAccessor();
    std::string path = name != nullptr ? name : "";
    ConvertBackslashes(path);
    // A clip's resource path is relative to the data folder (the file
    // system's current directory), as the serialized files' are.
    if (FileSystem* fs = GetFileSystem())
        path = fs->ToAbsolutePath(path.c_str());
    if (!file->OpenPath(path.c_str(), kFileOpenRead, 0))
    {
        DeleteObjectWithLabel(file, kMemAudio);
        return FMOD::ERR_FILE_NOTFOUND;
    }
    if (filesize != nullptr)
    {
        const uint64_t size = file->Size();
        *filesize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(size);
    }
    *handle = file;
    return FMOD::OK;
}

FMOD::RESULT AudioKitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_FILE_BAD;
    auto* file = static_cast<FileAccessor*>(handle);
    const bool closed = file->Close();
    DeleteObjectWithLabel(file, kMemAudio);
    return closed ? FMOD::OK : FMOD::ERR_FILE_BAD;
}

FMOD::RESULT AudioKitFileRead(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    uint64_t got = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, &got))
        return FMOD::ERR_FILE_BAD;
    if (bytesread != nullptr)
        *bytesread = unsigned(got);
    return got < sizebytes ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT AudioKitFileSeek(void* handle, unsigned pos, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(pos, kFileSeekBegin) ? FMOD::OK : FMOD::ERR_FILE_BAD;
}

