#pragma once
// ActionSetAsset: a character's action data as the engine loads it, a
// scriptable object naming three script text assets and one binary text
// asset of shape data (each may be absent). ActionSetCache turns an asset
// into an ActionSet once per asset name (the engine object's name): it
// parses the scripts, reads the shape data, builds the trigger index and
// the resolved values, and keeps the set until removed or cleared. A
// script or shape error propagates and caches nothing. Main thread only.
//
// Aliases of another naming: ActionStateSetRegistry = ActionSetCache
// (Load = GetOrLoad, Release = Remove).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine-api/CommonClasses.h"
#include "engine-api/ScriptableObject.h"
#include "game/data/actions/ActionScriptParser.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{

class ActionSetAsset : public ZazavEngine::ScriptableObject
{
public:
    ZazavEngine::TextAsset* ShapeBytes = nullptr;
    ZazavEngine::TextAsset* ScriptA = nullptr;
    ZazavEngine::TextAsset* ScriptB = nullptr;
    ZazavEngine::TextAsset* ScriptC = nullptr;

    // The asset's name and the texts and bytes of its live text assets.
    ActionSetSource ToSource();
};

class ActionSetCache
{
public:
    using Callback = void (*)();
    static constexpr char DumpLabel[] = "ActionSetCache sets: ";

    static ActionSetCache& Instance();

    const std::map<Text, std::shared_ptr<ActionSet>>& Sets() const { return sets_; }
    // The cached set of the asset's name, or a new one (null when the
    // parser refuses the asset). A null asset raises the null-reference
    // error. skipIndexing leaves a new set without trigger index and
    // resolved values, also for later callers.
    std::shared_ptr<ActionSet> GetOrLoad(ActionSetAsset* asset, bool skipIndexing = false);
    std::shared_ptr<ActionSet> GetOrLoad(const ActionSetSource& source, bool skipIndexing = false);
    bool Remove(TextView assetName);
    // Empties the cache, resets the action numbering, then raises Cleared.
    void Clear();
    // One line with the count, then one line per cached name, indented.
    void Dump(std::string& text, int32_t depth) const;

    Callback Cleared = nullptr;

private:
    std::map<Text, std::shared_ptr<ActionSet>> sets_;
};

using ActionStateSetRegistry = ActionSetCache;

// ActionSetAsset in the game's image.
void RegisterActionClasses(script::ImageBuilder& image);

} // namespace zz::game
