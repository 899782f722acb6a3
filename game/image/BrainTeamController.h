#pragma once
// A computer team's brain behind the team's input controller: the game's
// image installs it as the teams' controller factory.
#include <memory>
#include <string>

#include "game/simulation/brain/BrainInputController.h"
#include "game/simulation/teams/Team.h"

namespace zz::game
{
// A computer team's brain behind the team's input controller.
class BrainTeamController final : public TeamInputController
{
public:
    BrainTeamController(Team& team, const std::string& kind)
        : controller(BrainInputController::ForKind(team, kind, BrainInputController::kBuiltInIntervalRaw))
    {
    }
    void Seed(int32_t battleSeed) override { controller->Seed(battleSeed); }
    void Start() override { controller->Start(); }
    void Stop() override { controller->Stop(); }
    void Tick() override { controller->Tick(); }
    void Write(GameBinaryWriter& writer) const override { controller->Write(writer); }
    void Read(GameBinaryReader& reader) override { controller->Read(reader); }
    BrainInputController& Get() { return *controller; }

private:
    std::unique_ptr<BrainInputController> controller;
};
} // namespace zz::game
