#pragma once

// Serves "data.rizad3o" in front of the loose data files: its nodes answer
// first, files it lacks fall through to the local file system.

// The start-up passes the data folder and the data folder joined with
// "data.rizad3o". A missing archive is not an error.
void MountPlayerDataArchive(const char* mountPoint, const char* archivePath);
