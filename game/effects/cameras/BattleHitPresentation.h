#pragma once
// What the hit exchange shows and sounds in the battle: an attack's camera
// effect plays on the scene camera manager as a shake; effects come from
// the effect pool, on the fighter's anchor or at one of its model's bones;
// sounds play through the audio manager; the hit effect rows come from the
// "Data/HitFx" text resource. None of it feeds back into the simulation.
// Main thread only.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "game/effects/SceneCameraManager.h"
#include "game/scene/HitPresentation.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
class Unit;

// Rows by character key, read from the resource on the first lookup. A
// line is "key<TAB>sound<TAB>effect<TAB>bone"; empty lines and lines
// starting with '#' are skipped, a malformed line is skipped with a
// warning.
class HitFxTable
{
public:
    static constexpr const char* kResourcePath = "Data/HitFx";
    static constexpr const char* kBadLineWarning = "HitFxTable: bad line ";

    static HitFxTable& Instance();
    const HitFxRow* Find(const Text& key);
    void Add(const Text& key, HitFxRow row) { rows[key] = std::move(row); }
    // The rows read.
    int32_t Load(std::string_view text);
    // Forgets the rows and reads the resource again on the next lookup.
    void Clear()
    {
        rows.clear();
        resourceRead = false;
    }
    // How the resource's text is read; null reads nothing. The game image
    // installs the engine's resources.
    static inline std::optional<std::string> (*loadText)(const std::string& path) = nullptr;
    static void InstallResourceRead();

private:
    std::unordered_map<Text, HitFxRow> rows;
    bool resourceRead = false;
};

class BattleHitPresentation : public IHitPresentation
{
public:
    static constexpr const char* kMissingBoneWarning = "BattleHitPresentation: no bone ";

    bool HasCameraManager() const override { return SceneCameraManager::get_Instance() != nullptr; }
    void PlayCameraEffect(const CameraEffectDescriptor& effect) override;
    // The shake of a descriptor: its strength as the amplitude, its ticks
    // (60 a second) as the duration, running out to nothing over it.
    // False for a descriptor that shakes nothing (no strength or no time).
    static bool ShakeOf(const CameraEffectDescriptor& effect, ShakeParams& out);

    void SpawnOnAnchor(Hurtbox& hurtbox, const Text& effectName) override;
    // A bone the model does not have spawns on the fighter's own object,
    // with one warning per bone name.
    void SpawnAtBone(Hurtbox& hurtbox, const Text& effectName, const Text& boneName) override;
    // 0 while there is no audio manager (nothing plays, nothing to report).
    int32_t PlaySound(Hurtbox& hurtbox, const Text& soundName) override;
    const HitFxRow* FindHitFx(const Text& key) override { return HitFxTable::Instance().Find(key); }

    // The object a bone name stands for on a fighter: the model's bone
    // maps, then its first spawner's attach points; null when none has it.
    static ZazavEngine::GameObject* FindBone(Unit& unit, const std::string& boneName);

    static BattleHitPresentation& Shared();
    // The game image's: the shared one as the hit presentation, the rows
    // from the engine's resources.
    static void Install();

private:
    std::unordered_set<std::string> warnedBones;
};
} // namespace zz::game
