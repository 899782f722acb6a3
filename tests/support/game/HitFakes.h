/*
 * Lets the hit exchange run against scripted neighbours and checks what it did to them. A test
 * sets the plain fields that the queries return, runs the exchange, then reads the vectors and
 * counters that the actions filled. Each vector keeps its own call order, but order between
 * different vectors is not recorded. Actions do not feed back into the queries, apart from
 * SwitchTeamToPrimary, which changes the active team member.
 */
#pragma once
// Recording stand-ins for the combat exchange's neighbours: a fighter (its
// hurtbox, unit, actor and team in one), the presentation and the exchange
// rule source.
#include <map>
#include <utility>
#include <vector>

#include "game/scene/ExchangeRule.h"
#include "game/scene/HitPresentation.h"
#include "game/scene/HitRecord.h"
#include "game/scene/Hurtbox.h"

namespace game_test
{
using namespace zz::game;

// An index with no value reads as 0, so a test fills in only the stats it cares about.
class FakeHitStats final : public IHitStats
{
public:
    int32_t Get(int32_t index) const override
    {
        auto it = values.find(index);
        return it == values.end() ? 0 : it->second;
    }
    std::map<int32_t, int32_t> values;
};

class FakeFighter : public Hurtbox
{
public:
    // A fighter starts as its own active team member. The pointer refers to this very object, so a
    // copied fighter would still point at the one it was copied from.
    FakeFighter() { teamActive = this; }

    bool IsLive() const override { return live; }
    bool IsArmoured() const override { return armoured; }
    int32_t GetHitState() const override { return hitState; }
    bool IsInvulnerable() const override { return invulnerable; }
    // Records the hit before answering, so refused hits also appear in received when accepts is
    // false.
    bool ReceiveHit(const HitRecord& record) override
    {
        received.push_back(record);
        return accepts;
    }
    IUnit* GetUnitView() override { return nullptr; }
    bool IsActiveOfTeam() const override { return active; }
    int32_t GetActionKind() const override { return actionKind; }
    // Clearing hasStats makes this null, which stands for a fighter without stats; an empty
    // FakeHitStats instead answers 0 for each index.
    const IHitStats* GetHitStats() const override { return hasStats ? &stats : nullptr; }
    int32_t GetFacing() const override { return facing; }
    bool GetDataFlag() const override { return dataFlag; }
    bool UsesVariantReaction() const override { return variantReaction; }
    FixedVector3 GetFixedPosition() const override { return position; }
    bool MayTurn() const override { return mayTurn; }
    bool MayBeKnockedBack() const override { return mayKnock; }
    const Text& GetUnitKey() const override { return key; }
    int32_t GetActiveEffectCount() const override { return static_cast<int32_t>(effectNames.size()); }
    // i must lie between 0 and the effect count less one, as the index is not checked. The pointer
    // lasts until effectNames changes.
    const Text* GetActiveEffectName(int32_t i) const override { return &effectNames[static_cast<size_t>(i)]; }

    void FireTrigger(int32_t code, const HitRecord&) override { triggers.push_back(code); }
    void BroadcastState(int32_t code) override { broadcasts.push_back(code); }
    // Keeps the duration and drops the colour.
    void Flash(float seconds, ZazavEngine::Color) override { flashes.push_back(seconds); }
    void ApplyKnock(const FixedVector3& push, int32_t pause) override { knocks.emplace_back(push, pause); }
    // Keeps the side only; the second flag is not recorded.
    void FaceSide(bool side, bool) override { faced.push_back(side); }
    void ApplyEffect(const void* effect, Hurtbox* source) override { effects.emplace_back(effect, source); }
    void StartHitPause(int32_t ticks, int32_t role) override { pauses.emplace_back(ticks, role); }
    void PlayReaction(const Text& clip) override { reactions.push_back(clip); }
    void PlayClip(const Text& clip) override { clips.push_back(clip); }

    Hurtbox* GetTeamActive() override { return teamActive; }
    // Counts the call even when no primary is set, and then the active member stays the same. With
    // a primary, later GetTeamActive calls on this fighter return it; other fighters keep their
    // own teamActive.
    Hurtbox* SwitchTeamToPrimary() override
    {
        ++switches;
        if (primary != nullptr)
            teamActive = primary;
        return teamActive;
    }
    void AddTeamGauge(int32_t amount) override { gauge += amount; }
    // Only the kind is kept, here and in CountCounter; the rule and the remaining argument are
    // dropped.
    void CountAttack(int32_t kind, const ExchangeRule&, uint8_t) override { attacksCounted.push_back(kind); }
    void CountCounter(int32_t kind, int32_t, const ExchangeRule&) override { countersCounted.push_back(kind); }
    void CountHeavyReaction() override { ++heavyCounted; }

    bool live = true, armoured = false, invulnerable = false, accepts = true, active = true, hasStats = true;
    int32_t hitState = 1, actionKind = 0, facing = 1;
    bool dataFlag = true, variantReaction = false, mayTurn = true, mayKnock = true;
    FixedVector3 position;
    Text key = u"Hero";
    std::vector<Text> effectNames;
    FakeHitStats stats;
    Hurtbox* teamActive;
    Hurtbox* primary = nullptr;

    std::vector<HitRecord> received;
    std::vector<int32_t> triggers, broadcasts;
    std::vector<float> flashes;
    std::vector<std::pair<FixedVector3, int32_t>> knocks;
    std::vector<bool> faced;
    // Plain pointers, compared by address in checks; the effect and its source are not owned.
    std::vector<std::pair<const void*, Hurtbox*>> effects;
    std::vector<std::pair<int32_t, int32_t>> pauses;
    std::vector<Text> reactions, clips;
    int32_t switches = 0, gauge = 0, heavyCounted = 0;
    std::vector<int32_t> attacksCounted, countersCounted;
};

// Records presentation requests without showing or playing anything. The anchor, bone and sound
// calls keep the names but not the hurtbox they were aimed at.
class RecordingHitPresentation final : public IHitPresentation
{
public:
    void PostEvent(int32_t id, const int32_t* value) override
    {
        // A missing value is stored as -1, so it looks the same as a real value of -1. The number
        // is copied, since the pointer may not outlive the call.
        events.emplace_back(id, value != nullptr ? *value : -1);
    }
    bool HasCameraManager() const override { return camera; }
    void PlayCameraEffect(const CameraEffectDescriptor& effect) override { cameraKinds.push_back(effect.kind); }
    void SpawnOnAnchor(Hurtbox&, const Text& name) override { anchorSpawns.push_back(name); }
    void SpawnAtBone(Hurtbox&, const Text& effect, const Text& bone) override { boneSpawns.emplace_back(effect, bone); }
    int32_t PlaySound(Hurtbox&, const Text& name) override
    {
        sounds.push_back(name);
        // The same result is returned for any name, so a test changes soundResult to play out
        // another outcome.
        return soundResult;
    }
    const HitFxRow* FindHitFx(const Text& key) override
    {
        auto it = rows.find(key);
        // Points into the map, where adding further rows does not move existing ones; it is valid
        // until that row is erased. An unknown key gives null.
        return it == rows.end() ? nullptr : &it->second;
    }

    bool camera = true;
    int32_t soundResult = 1;
    std::map<Text, HitFxRow> rows;
    std::vector<std::pair<int32_t, int32_t>> events;
    std::vector<int32_t> cameraKinds;
    std::vector<Text> anchorSpawns, sounds;
    std::vector<std::pair<Text, Text>> boneSpawns;
};

// Returns one rule whatever the kinds, and notes each question in asked as attack kind, then
// action kind. To check that the right pair was looked up, read asked rather than the rule.
class FixedRuleSource final : public IExchangeRuleSource
{
public:
    ExchangeRule GetExchangeRule(int32_t attackKind, int32_t actionKind) override
    {
        asked.emplace_back(attackKind, actionKind);
        return rule;
    }
    ExchangeRule rule;
    std::vector<std::pair<int32_t, int32_t>> asked;
};

} // namespace game_test
