#pragma once

// Helpers the cache's files share; not for other modules.

#include <cstdint>
#include <set>
#include <string>

bool IsDirectoryAtPath(const std::string& path);
// Creates the folder and its parents (CreateDirectoryRecursive) under the
// folder-creation mutex; the path, or "" on failure.
std::string CreateCacheFolder(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
// The folder's direct children in ascending byte order; paths under the
// current folder are given relative to it.
std::set<std::string> ListFolder(const std::string& path);
bool WriteCacheInfoFile(const std::string& folder, int64_t expiration, int64_t leastRecentlyUsed);
bool GetCacheDiskSpace(const std::string& path, uint64_t& bytes);
