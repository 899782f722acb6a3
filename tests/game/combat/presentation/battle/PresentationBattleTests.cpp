// The presentation helpers use the engine's random numbers and clocks and
// never the simulation's: the test battle's per-tick state hashes are the
// same whether they run between its frames or not.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "game/combat/presentation/CombatSceneUtilities.h"
#include "game/combat/presentation/SoundSets.h"
#include "game/flow/EventBus.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/TriggerFakes.h"

namespace battle_test
{
namespace
{
int32_t g_Draw = 0;
// Walks 0, 1, 2 and round again for a list of three. The lower bound is ignored and max must not
// be 0, as it is the divisor.
int32_t CountingDraw(int32_t, int32_t max)
{
    return g_Draw++ % max;
}

class PresentationBattleTest : public BattleWorld
{
protected:
    // Plays one battle and returns its recorded state hashes, one string per line. Both calls take
    // the same path through the battle; the flag decides just whether the helpers run beside it.
    std::vector<std::string> RunBattle(int32_t seed, bool withPresentation)
    {
        // The process id in the name keeps test processes running at the same time from writing to
        // one file.
        std::string path = "/tmp/zz-presentation-hash-" + std::to_string(getpid()) + ".txt";
        zz::game::SoundSet set;
        set.clips = {"Swish", "Thud", "Clang"};
        zz::game::ModelTurntable turntable;
        zz::game::EventSoundPlayer cheer;
        cheer.eventId = 304; // the round start
        cheer.soundName = "Cheer";
        ZazavEngine::Vector3 euler{0, 0, 0};
        MakeBattle(seed);
        if (withPresentation)
            cheer.OnEnable();
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        GameTime::GetInputPause().SetPaused(false);
        for (int i = 0; i < 150; ++i)
        {
            // The input depends on the frame number alone, so both runs press the same key at
            // frames 0, 7, 14 and so on.
            if (i % 7 == 0)
                PlayerInputList::Get(0).AddInput(0x11);
            Frames(1);
            if (withPresentation)
            {
                // The helpers run after the frame has finished. Had they drawn from the
                // simulation's random numbers, the hashes of the following frames would differ.
                set.PlayRandom(nullptr, 0);
                turntable.StepKeys(i % 3 == 0, false, 1.0f / 60.0f, euler);
            }
        }
        session->End();
        Frames(5);
        BattleStateHash::StopRecording();
        if (withPresentation)
            cheer.OnDisable();
        DropBattle();
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(path.c_str());
        return lines;
    }
};

TEST_F(PresentationBattleTest, TheHashesDoNotChangeWithThePresentationHelpersRunning)
{
    game_test::RecordingAudio audio;
    zz::game::GameAudio::Install(&audio);
    zz::game::PresentationRandom::rangeInt = &CountingDraw;
    zz::game::PresentationRandom::rangeFloat = [](float lo, float) { return lo; };
    std::vector<std::string> plain = RunBattle(23, false);
    std::vector<std::string> presented = RunBattle(23, true);
    zz::game::PresentationRandom::rangeInt = nullptr;
    zz::game::PresentationRandom::rangeFloat = nullptr;
    zz::game::GameAudio::Install(nullptr);
    // Two empty recordings would also compare equal, so the comparison counts for nothing without
    // this check.
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain, presented);
    // One clip is played after each of the 150 frames, so fewer calls would mean that the helpers
    // had not run.
    EXPECT_GE(audio.calls.size(), 150u) << "the helpers did run";
}

} // namespace
} // namespace battle_test
