#pragma once

// The game's table files in the sample folder, built from the table tool's
// rows with the game's record writers: one bundle per file in
// "TableBundles/<name>.bundle" (its main asset a text asset holding the
// stored bytes), where the boot's bundle mode opens them, and the same
// bytes as built-in text assets of kSampleTableResourceFile, each in the
// resource index under the file's name.

#include <string>

class ResourceManager;
class SerializedFileWriter;

extern const char kSampleTableBundleFolder[];
extern const char kSampleTableResourceFile[];

// The data folder's "TableBundles"; false on a write error.
bool WriteSampleTableBundles(const std::string& bundleFolder);
// The built-in text assets' file; false on a write error.
bool WriteSampleTableResources(const std::string& path);
// Their resource index entries, in the global managers.
void AddSampleTableResources(SerializedFileWriter& w, ResourceManager& manager);
