#pragma once

// The shell's SetExcludedFromBackup. Exclusion of a path from device backups: the extended attribute
// "com.apple.MobileBackup" (in the "user." namespace on Linux) holding the
// one byte 1. A file system that refuses extended attributes is not an error:
// there is no backup to be excluded from.

// Sets the attribute (exclude) or removes it; answers success.
bool PlatformSetExcludedFromBackup(const char* path, bool exclude);
// Whether the attribute is set with the byte 1.
bool PlatformIsExcludedFromBackup(const char* path);

// A file system's set-flags request: flag bits 0 and 3 both mean excluded
// from backup. Unless the mask names bit 0 or 3, and either the mask names
// bit 3 or the flags carry bit 0 or 3, nothing changes and the answer is
// true; otherwise the attribute is set (flags bit 0 or 3) or removed, and the
// answer is whether that worked.
bool SetFileBackupFlags(const char* path, unsigned mask, unsigned flags);

// The attribute's name as this platform spells it.
extern const char* const kBackupExclusionAttribute;
