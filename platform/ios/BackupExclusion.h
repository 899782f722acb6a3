#pragma once

// The shell's SetExcludedFromBackup. Exclusion of a path from device backups: the extended attribute
// "com.apple.MobileBackup" (in the "user." namespace on Linux) holding the
// one byte 1. A file system that refuses extended attributes is not an error:
// there is no backup to be excluded from.

// Sets the attribute (exclude) or removes it; answers success.
bool PlatformSetExcludedFromBackup(const char* path, bool exclude);
// Whether the attribute is set with the byte 1.
bool PlatformIsExcludedFromBackup(const char* path);

// The attribute's name as this platform spells it.
extern const char* const kBackupExclusionAttribute;
