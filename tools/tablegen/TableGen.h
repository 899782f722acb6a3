#pragma once
// The table tool: rows from a text source, written as the 21 scrambled table
// files with the game's own record writers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zz::tablegen {

// The key/value file of the user interface's named colours: built in only.
inline constexpr const char* kKeyValueFileName = "KeyValueData";

// File name -> stored (scrambled) bytes, for all 21 names and the key/value
// file (kKeyValueFileName). Throws
// std::runtime_error naming the line of a row it cannot take.
std::map<std::string, std::vector<uint8_t>> BuildTableFiles(const std::string& rowsText);

// The launch configuration text and the version document from the rows'
// "launch KEY VALUE" and "version CODE NAME" lines, by their paths in the
// data folder ("Launch/LaunchConfig.json", "Version/BuildVersion.json").
std::map<std::string, std::vector<uint8_t>> BuildTextDocuments(const std::string& rowsText, int64_t buildTime);

// Writes each file as <folder>/<prefix><name><suffix>; false on an I/O error.
bool WriteLocalFiles(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& folder,
                     const std::string& prefix, const std::string& suffix, std::string& error);

} // namespace zz::tablegen
