// The presentation never feeds the simulation: the 2x3 test battle gives
// the same per-tick state hashes with every unit's presentation on as with
// none at all.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "game/simulation/presentation/HitVisuals.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
class PresentationBattleTest : public BattleWorld
{
protected:
    // One whole battle; the recorded hash lines and how many units had a
    // presentation while it ran.
    std::vector<std::string> RunBattle(int32_t seed, int& presented)
    {
        std::string path = "/tmp/zz-presentation-hash-" + std::to_string(getpid()) + ".txt";
        MakeBattle(seed);
        presented = 0;
        for (zz::game::Unit* u : zz::game::UnitRegistry::get_Instance()->Units)
            presented += u->presentation != nullptr;
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        GameTime::GetInputPause().SetPaused(false);
        for (int i = 0; i < 150; ++i)
        {
            if (i % 7 == 0)
                PlayerInputList::Get(0).AddInput(0x11);
            Frames(1);
            // Every fighter shows a hit between frames, as a landed one would.
            for (zz::game::Unit* u : zz::game::UnitRegistry::get_Instance()->Units)
                if (u->presentation != nullptr && u->GetHitReceiver() != nullptr)
                {
                    u->GetHitReceiver()->currentHit.SetFirstName(u"shown");
                    u->GetHitReceiver()->hasCurrentHit = true;
                    zz::game::HitVisualsTable::Instance().Add(u->GetBaseName(), "shown", {"spark", "HandL", "thud"});
                    u->presentation->PlayHitVisuals();
                }
        }
        session->End();
        Frames(5);
        BattleStateHash::StopRecording();
        zz::game::HitVisualsTable::Instance().Clear();
        DropBattle();
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(path.c_str());
        return lines;
    }
};

TEST_F(PresentationBattleTest, StateHashesAreTheSameWithPresentationOnAndOff)
{
    auto make = zz::game::UnitPresentationHooks::make;
    ASSERT_NE(make, nullptr);
    int on = 0, off = 0;
    std::vector<std::string> with = RunBattle(11, on);
    zz::game::UnitPresentationHooks::make = nullptr;
    std::vector<std::string> without = RunBattle(11, off);
    zz::game::UnitPresentationHooks::make = make;
    EXPECT_GT(on, 0);
    EXPECT_EQ(off, 0);
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with, without);
}

} // namespace
} // namespace battle_test
