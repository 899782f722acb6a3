/*
 * Serves the nodes of mounted archives as read-only files under a mount point. Mount opens an
 * archive and stores its reader, AddReaderLocked enters the reader's nodes into a map keyed by
 * prefix and path, and Open looks a path up there and puts an ArchiveReadFile into the entry's
 * handle. Reads through that handle need no mutex here, since the file holds its own reference to
 * the reader. Calls that look up nodes take m_Mutex around the lookup.
 */
#include "Runtime/Archives/ArchiveFileSystem.h"

#include <cstring>
#include <sparsehash/dense_hash_map>

#include "Runtime/Archives/ArchiveStorageReader.h"

struct ArchiveFileSystem::MountedPaths
{
    google::dense_hash_map<std::string, ArchiveStorageReader*> map;
    MountedPaths()
    {
        // dense_hash_map needs its empty key set before the first insert and a deleted key before
        // an erase. Neither of the two may be used as an archive path.
        map.set_empty_key(std::string());
        map.set_deleted_key("<>");
    }
};

// ---- ArchiveReadFile ---------------------------------------------------------

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
}

ArchiveReadFile* ArchiveReadFile::Open(ArchiveStorageReader* reader, const ArchiveNode* node)
{
    // A file whose archive cannot be opened is not handed out: it would
    // read from a closed accessor.
    if (!reader->AcquireFile())
        return nullptr;
    // The file use keeps the archive open and the reference keeps the reader alive; Close gives
    // both back.
    reader->AddRef();
    return NewWithLabel<ArchiveReadFile>(kMemFile, reader, node);
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

// Gives back the file use before the reference, because Release may destroy the reader. The
// cleared pointer makes a second call, such as the destructor's after an explicit Close, do
// nothing, and makes later reads fail.
bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

// Reads inside the node's range of the archive's uncompressed data and leaves the position after
// what was read, so a following Read goes on there. With a node of 50 bytes at offset 1000, a
// request for 20 bytes at 40 is cut to 10 and read from 1040.
bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    length = std::min(length, m_Node->size - position);
    uint64_t got = 0;
    bool ok = m_Reader->ReadAt(m_Node->offset + position, length, buffer, &got);
    m_Position = position + (ok ? got : 0);
    if (bytesRead)
        *bytesRead = ok ? got : 0;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, length, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(uint64_t offset, uint32_t origin)
{
    // From the end the offset counts backwards: 10 on a node of 50 bytes gives 40. An offset
    // beyond the size wraps to a huge value, which the check below refuses.
    uint64_t target = origin == kFileSeekEnd ? m_Node->size - offset
                      : origin == kFileSeekCurrent ? m_Position + offset
                                                   : offset;
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node->size;
}

// ---- ArchiveFileSystem ------------------------------------------------------------

ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint)
    : m_MountPoint(mountPoint != nullptr ? mountPoint : ""), m_Readers(kMemDynamicArray),
      m_MountedPaths(NewWithLabel<MountedPaths>(kMemFile))
{
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Readers that came through AddReader are not in this map and stay with their caller.
    for (auto& m : m_MountedPaths->map)
        m.second->Release();
    DeleteObjectWithLabel(m_MountedPaths, kMemFile);
}

// Reads the archive's header before taking the mutex, so lookups in other archives do not wait for
// the file.
bool ArchiveFileSystem::Mount(const char* archivePath, const char* mountPrefix)
{
    ArchiveStorageReader* reader = ArchiveStorageReader::Create();
    FileEntry entry(archivePath);
    if (reader->OpenArchive(entry, 0) != 0)
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(mountPrefix != nullptr ? mountPrefix : "");
    {
        Mutex::AutoLock lock(m_Mutex);
        // The insert fails when this path is already mounted. The new reader then gives up its
        // file use and its reference, and the first mount stays as it is.
        if (!m_MountedPaths->map.insert(std::make_pair(std::string(archivePath), reader)).second)
        {
            reader->ReleaseFile();
            reader->Release();
            return false;
        }
        AddReaderLocked(reader);
    }
    // OpenArchive left a file use behind. Without this call the archive would stay open while no
    // node is in use; ArchiveReadFile::Open acquires it again.
    reader->ReleaseFile();
    return true;
}

// Needs m_Mutex. The map keeps pointers to the reader's nodes, so the node list must not change
// while the reader is registered. A path that is already present now leads to the new reader.
void ArchiveFileSystem::AddReaderLocked(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    const std::string& prefix = reader->GetMountPrefix();
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes[prefix + node.path] = NodeRef(reader, &node);
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    AddReaderLocked(reader);
    return true;
}

// Releases no reference; the caller still owns its reader. A reader that was not registered also
// gives true.
bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    for (ArchiveStorageReader** it = m_Readers.begin(); it != m_Readers.end(); ++it)
    {
        if (*it != reader)
            continue;
        const std::string& prefix = reader->GetMountPrefix();
        for (const ArchiveNode& node : reader->GetNodes())
            m_Nodes.erase(prefix + node.path);
        m_Readers.erase(it);
        break;
    }
    return true;
}

bool ArchiveFileSystem::HasArchives()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Readers.empty();
}

// Turns a path into a key of m_Nodes: with the mount point "/data", "/data/a/b" becomes "a/b". A
// path without the mount point loses at most one leading slash. The path must not be null.
std::string ArchiveFileSystem::StripMountPoint(const char* path) const
{
    const char* p = path;
    if (!m_MountPoint.empty() && std::strncmp(p, m_MountPoint.c_str(), m_MountPoint.size()) == 0)
        p += m_MountPoint.size();
    if (*p == '/')
        ++p;
    return p;
}

// The result points into m_Nodes and may be used only while the caller holds m_Mutex.
const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNode(const char* path) const
{
    auto it = m_Nodes.find(StripMountPoint(path));
    return it != m_Nodes.end() ? &it->second : nullptr;
}

static ArchiveReadFile* File(FileEntry& entry)
{
    return static_cast<ArchiveReadFile*>(entry.handle);
}

bool ArchiveFileSystem::Open(FileEntry& entry, uint32_t mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    // Held until the file exists, so the reader cannot be unregistered between the lookup and the
    // reference that ArchiveReadFile::Open takes.
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = FindNode(entry.path);
    if (ref == nullptr)
        return false;
    ArchiveReadFile* file = ArchiveReadFile::Open(ref->first, ref->second);
    if (file == nullptr)
    {
        entry.error = kFileErrorOther;
        return false;
    }
    entry.handler = this;
    entry.adapter = this;
    entry.handle = file;
    entry.error = 0;
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return File(entry) != nullptr && File(entry)->ReadAt(position, length, buffer, bytesRead);
}
bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return File(entry) != nullptr && File(entry)->Read(length, buffer, bytesRead);
}
bool ArchiveFileSystem::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}
bool ArchiveFileSystem::Write(FileEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}
bool ArchiveFileSystem::Close(FileEntry& entry)
{
    if (File(entry) == nullptr)
        return false;
    // The destructor closes the file and so gives back the reader; with the handle cleared, later
    // reads on the entry fail.
    DeleteObjectWithLabel(File(entry), kMemFile);
    entry.handle = nullptr;
    entry.error = 0;
    return true;
}
bool ArchiveFileSystem::Seek(FileEntry& entry, uint64_t offset, uint32_t origin)
{
    return File(entry) != nullptr && File(entry)->Seek(offset, origin);
}
uint64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    return File(entry) != nullptr ? File(entry)->Position() : 0;
}
uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    // An open entry answers from its file. A closed one is looked up by path and gives 0 where no
    // node matches.
    if (File(entry) != nullptr)
        return File(entry)->Size();
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = FindNode(entry.path);
    return ref != nullptr ? ref->second->size : 0;
}

bool ArchiveFileSystem::OwnsPath(const char* path)
{
    return path != nullptr && std::strstr(path, m_MountPoint.c_str()) != nullptr;
}

// Slashes are trimmed on both sides of the joint, so "/data" and "//a" give "/data/a". With an
// empty mount point the path comes back without its leading slashes.
std::string ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    std::string out = m_MountPoint;
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    const char* p = path;
    while (*p == '/')
        ++p;
    return out.empty() ? std::string(p) : out + "/" + p;
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}

void ArchiveFileSystem::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.adapter = this;
}

// Trailing slashes are ignored: "a/b/" gives "a", "/a" gives "/" and "a" gives an empty string.
// The result tells whether that parent is a node; out is set in either case.
bool ArchiveFileSystem::GetParentDirectory(const char* path, std::string& out)
{
    std::string p = path;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    out = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : p.substr(0, slash);
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(out.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = FindNode(entry.path);
    return ref != nullptr && (ref->second->flags & kNodeIsDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t*, uint32_t flags)
{
    std::string key = StripMountPoint(entry.path);
    bool absolute = IsAbsolutePath(entry.path);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.begin();
    size_t childPos = 0;
    if (!key.empty())
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
        // Steps past the directory's own node, which is not part of its listing.
        ++it;
        childPos = key.size() + 1;
    }
    for (; it != m_Nodes.end(); ++it)
    {
        const std::string& k = it->first;
        if (!key.empty() && k.compare(0, key.size(), key) != 0)
            break;
        // A slash from childPos on means a deeper level: for the key "a" childPos is 2, so "a/b"
        // is listed and "a/b/c" is skipped.
        if (!recursive && k.find('/', childPos) != std::string::npos)
            continue;
        std::string path = absolute ? m_MountPoint + "/" + k : k;
        // A path that does not fit the record together with its terminating null is left out, and
        // the listing goes on.
        if (path.size() >= kFileEntryPathSize)
            continue;
        bool isDir = (it->second.second->flags & kNodeIsDirectory) != 0;
        size_t slash = k.rfind('/');
        const char* name = k.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (IsDroppedByEnumerateFlags(name, isDir, flags))
            continue;
        DirectoryEntry& rec = list.emplace_back();
        std::memset(&rec, 0, sizeof(rec));
        std::memcpy(rec.path, path.c_str(), path.size() + 1);
        rec.isDirectory = isDir;
    }
    return true;
}
