/*
 * Declares the handler and the open file it hands out. ArchiveFileSystem finds a node by its path
 * and creates an ArchiveReadFile, which reads through the node's ArchiveStorageReader and keeps
 * that reader and its archive file in use until it is closed. Operations that would change an
 * archive answer false.
 */
#pragma once

// A read-only handler that serves the nodes of mounted archives as files
// under one mount point. Readers mounted by path are owned here; readers
// added directly stay owned by their caller.

#include <map>
#include <string>
#include <utility>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Threads/Mutex.h"

class ArchiveStorageReader;
struct ArchiveNode;

// One open node; holds a reference and a file use of its reader.
class ArchiveReadFile : public IFile
{
public:
    // Null when the archive file cannot be opened.
    static ArchiveReadFile* Open(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(uint64_t offset, uint32_t origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

    // Takes over a reference and a file use that Open has already acquired. Constructing a file
    // without them would make Close give back what was not taken.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);

private:
    // Null once the file is closed; IsOpen and ReadAt go by it.
    ArchiveStorageReader* m_Reader;
    // Points into the reader's node list, so it depends on the reader being held.
    const ArchiveNode* m_Node;
    // Counted from the node's start, not from the archive's.
    uint64_t m_Position;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    // Null counts as an empty mount point. One trailing slash is dropped, because paths are joined
    // with a slash of their own.
    explicit ArchiveFileSystem(const char* mountPoint);
    ~ArchiveFileSystem() override;

    // False when the archive cannot be opened or its path is already mounted. The prefix is put in
    // front of the node paths as it stands, with no slash added.
    bool Mount(const char* archivePath, const char* mountPrefix = nullptr);
    // Enters the nodes the reader has at this moment. No reference is taken, so the caller must
    // keep the reader alive until RemoveReader.
    bool AddReader(ArchiveStorageReader* reader);
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasArchives();
    std::string StripMountPoint(const char* path) const;
    const std::string& GetMountPoint() const { return m_MountPoint; }

    bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, uint64_t offset, uint32_t origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    // BindEntry stores pointers to this handler and allocates nothing, so there is nothing to give
    // back.
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "Archive"; }
    bool GetParentDirectory(const char* path, std::string& out) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlagBit2(FileEntry&) override { return false; }
    bool IsSymbolicLink(FileEntry&) override { return false; }
    FileDateTime GetLastModified(FileEntry&) override { return 0; }
    bool IsFileLocked(FileEntry&) override { return false; }
    bool SetFileFlags(FileEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool DeleteRecursive(FileEntry&) override { return false; }
    bool ResolveRealPath(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry&, uint32_t) override { return false; }
    bool Copy(FileEntry&, FileEntry&) override { return false; }
    bool CheckAccess(FileEntry&, uint32_t) override { return false; }
    bool Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t* reserved,
                   uint32_t flags) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    // A reader and one of its nodes; the pair owns neither.
    typedef std::pair<ArchiveStorageReader*, const ArchiveNode*> NodeRef;
    const NodeRef* FindNode(const char* path) const; // under m_Mutex
    void AddReaderLocked(ArchiveStorageReader* reader);

    // Defined in the .cpp, so code that includes this header does not need the hash map's header.
    struct MountedPaths;
    std::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    // Maps the archive path to its reader and holds the reference that the destructor releases.
    MountedPaths* m_MountedPaths;
    // Keys are mount prefix plus node path, without the mount point. Enumerate relies on the
    // sorted order: it starts at the directory's key and walks on from there.
    std::map<std::string, NodeRef> m_Nodes;
    // Guards the readers, the mounted paths and the nodes during lookups and changes.
    mutable Mutex m_Mutex;
};
