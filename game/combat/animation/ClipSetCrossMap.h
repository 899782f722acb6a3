#pragma once
// The cross map between two clip sets of a fighter: for a clip entry of the
// first set and a key of that entry's own name map, the entry of the second
// set whose clip has the mapped name (or none). The actor builds one in each
// direction.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zz::game
{

// A clip entry of a clip set: its clip name and its map from a key to a clip
// name of the other set.
struct ClipSetEntry
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> nameMap;
};

class ClipSetCrossMap
{
public:
    using ClipSet = std::vector<const ClipSetEntry*>;

    ClipSetCrossMap() = default;
    // An entry or a key given twice raises the duplicate-key error.
    void Build(const ClipSet& first, const ClipSet& second);
    // None for an unknown entry or key, or a key whose clip had no match.
    const ClipSetEntry* Lookup(const ClipSetEntry* entry, const std::string& key) const;

private:
    std::unordered_map<const ClipSetEntry*, std::unordered_map<std::string, const ClipSetEntry*>> map;
};

} // namespace zz::game
