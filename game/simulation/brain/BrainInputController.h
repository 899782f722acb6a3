#pragma once
// The input controller of a computer-controlled team: it sets its brain up
// for the team, hands it the member actions it thinks over, seeds, starts,
// stops and resumes it, lets it think once per simulation tick and carries
// its state block in the team's snapshot. The brain's choices come back
// through the action handler, which hands them to the installed sink (the
// combat layer turns them into the team's input). Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/simulation/brain/TeamBrain.h"

namespace zz::game
{

class BrainInputController
{
public:
    // The built-in brain's think interval (raw fixed-point seconds).
    static constexpr int32_t kBuiltInIntervalRaw = 150;
    using ActionSink = void (*)(Team& team, const AbilityValue& action, int32_t slot);

    // A null brain gets the built-in one.
    BrainInputController(Team& team, std::unique_ptr<TeamBrain> brain);
    // The brain of a kind name, the built-in one for an unknown name.
    static std::unique_ptr<BrainInputController> ForKind(Team& team, const std::string& kind, int32_t intervalRaw);

    // Seeds from the battle seed and the team's player, never 0 (a zero
    // seed leaves one of the generator's streams at 0 for good).
    void Seed(int32_t battleSeed);
    static int32_t SeedFor(int32_t battleSeed, int32_t playerIndex);
    void Start() { brain->Start(members.data()); }
    void Stop() { brain->Stop(); }
    void Resume() { brain->Resume(); }
    void Tick() { brain->Think(); }
    void Write(GameBinaryWriter& writer) const { brain->Write(writer); }
    void Read(GameBinaryReader& reader) { brain->Read(reader); }

    void SetMemberAction(int32_t slot, const AbilityValue& value) { members.at(static_cast<size_t>(slot)) = value; }
    const std::array<AbilityValue, 3>& GetMemberActions() const { return members; }
    TeamBrain& GetBrain() { return *brain; }
    Team& GetTeam() { return *team; }
    // The last action the brain chose per slot and how many it chose.
    const AbilityValue& GetLastAction(int32_t slot) const { return last.at(static_cast<size_t>(slot)); }
    int32_t GetActionCount() const { return actionCount; }

    static void SetActionSink(ActionSink sink) { actionSink = sink; }

private:
    static void OnAction(void* context, const AbilityValue& action, int32_t slot);

    Team* team;
    std::unique_ptr<TeamBrain> brain;
    std::array<AbilityValue, 3> members{};
    std::array<AbilityValue, 3> last{};
    int32_t actionCount = 0;
    static inline ActionSink actionSink = nullptr;
};

} // namespace zz::game
