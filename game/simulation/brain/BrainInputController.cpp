/*
 * Connects one team to the brain it owns. Construction prepares the brain and registers OnAction;
 * later choices return through that callback, are recorded per slot and then go to a sink shared
 * by all controllers.
 */
#include "game/simulation/brain/BrainInputController.h"

#include "game/simulation/teams/Team.h"

namespace zz::game
{

BrainInputController::BrainInputController(Team& owner, std::unique_ptr<TeamBrain> b)
    : team(&owner), brain(b != nullptr ? std::move(b) : std::make_unique<TeamBrain>(kBuiltInIntervalRaw))
{
    brain->SetUp(owner);
    // The brain keeps this raw pointer, so the controller must stay at its address.
    brain->SetCallback(&OnAction, this);
}

std::unique_ptr<BrainInputController> BrainInputController::ForKind(Team& team, const std::string& kind,
                                                                    int32_t intervalRaw)
{
    // For an unknown kind, intervalRaw is dropped too: the constructor's fallback uses
    // kBuiltInIntervalRaw.
    return std::make_unique<BrainInputController>(team, TeamBrain::Create(kind, intervalRaw));
}

int32_t BrainInputController::SeedFor(int32_t battleSeed, int32_t playerIndex)
{
    // One odd multiplier spreads the players apart; the sum wraps in 32 bits.
    const uint32_t s = static_cast<uint32_t>(battleSeed) + static_cast<uint32_t>(playerIndex + 1) * 0x9E3779B9u;
    return s != 0 ? static_cast<int32_t>(s) : 1;
}

void BrainInputController::Seed(int32_t battleSeed)
{
    brain->Seed(SeedFor(battleSeed, team->GetPlayerIndex()));
}

void BrainInputController::OnAction(void* context, const AbilityValue& action, int32_t slot)
{
    auto* self = static_cast<BrainInputController*>(context);
    // Recorded before the sink runs, so the sink already sees the new action and count.
    self->last.at(static_cast<size_t>(slot)) = action;
    ++self->actionCount;
    if (actionSink != nullptr)
        actionSink(*self->team, action, slot);
}

} // namespace zz::game
