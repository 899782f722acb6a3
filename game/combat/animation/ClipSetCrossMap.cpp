/*
 * Build resolves each key of the first set's entries by searching the second set, so that Lookup
 * needs only two hash finds. The map keeps the raw entry pointers of both sets, so the entries
 * must outlive it. Build does not clear the map: an entry already in it throws.
 */
#include "game/combat/animation/ClipSetCrossMap.h"

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

void ClipSetCrossMap::Build(const ClipSet& first, const ClipSet& second)
{
    for (const ClipSetEntry* entry : first)
    {
        // A null entry is a key too: one gets an empty map, a second throws.
        auto [inner, added] = map.try_emplace(entry);
        if (!added)
            throw DuplicateKeyError("ClipSetCrossMap: the clip entry " + (entry ? entry->name : std::string()) +
                                    " is given twice");
        if (entry == nullptr)
            continue;
        for (const auto& [key, clipName] : entry->nameMap)
        {
            const ClipSetEntry* match = nullptr;
            for (const ClipSetEntry* other : second)
                if (other != nullptr && other->name == clipName)
                {
                    match = other;
                    break;
                }
            // A key without a match is stored with null, so its repetition is still caught.
            if (!inner->second.emplace(key, match).second)
                throw DuplicateKeyError("ClipSetCrossMap: the key " + key + " of " + entry->name + " is given twice");
        }
    }
}

const ClipSetEntry* ClipSetCrossMap::Lookup(const ClipSetEntry* entry, const std::string& key) const
{
    auto it = map.find(entry);
    if (it == map.end())
        return nullptr;
    auto found = it->second.find(key);
    return found != it->second.end() ? found->second : nullptr;
}

} // namespace zz::game
