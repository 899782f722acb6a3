#pragma once

// Directory and file preparation through the engine's file system (every
// path goes to the handler that owns it, never straight to the operating
// system): uniquely named temporary cache folders, folders made on demand,
// files made empty so they can be written, deletion.

#include <string>

// base followed directly by a fresh GUID's 32 hex digits, made as one
// folder; an existing or failing candidate logs its warning and the next
// attempt tries another. Empty after the last attempt (0 attempts: at once).
std::string CreateTemporaryCacheDirectory(const std::string& base, int attempts);
// An existing path: whether it is a directory. Else the whole chain
// (recursive) or the last level only.
bool CreateDirectoryAt(const std::string& path, bool recursive);
// An existing path: true unless it is a directory. Else an empty file is
// made; false when it could not be.
bool EnsureFileCanBeCreated(const std::string& path);
// False when the path does not exist.
bool DeleteFileOrDirectory(const std::string& path, bool recursive);
// The application's contents path as the file-system root reports it.
std::string GetApplicationContentsPath();
