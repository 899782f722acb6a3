#pragma once
// The headless battle's game side: a data folder's level0, booted as the run
// boots it, lets
// its GameRoot take the direct start with the run's recorded login answer
// in place of the server's (the same login callback, so the same current
// entry, local match and battle), and steps the player's frames on a
// virtual 60 Hz clock until the battle has ended. The run's switches carry
// the recorded seed and the hash file into the game, as they do for the
// run. Main thread only; one replay per process.
#include <cstdint>
#include <functional>
#include <string>

#include "game/flow/root/GameRoot.h"
#include "game/tools/battle/StartFile.h"

namespace zz::game
{
// The direct start's login answered from the start file. As the server's
// answer does, it arrives on a later frame (Answer, from the frame loop),
// once the objects the start made have started.
class ReplayRootServices final : public IGameRootServices
{
public:
    static constexpr const char* kAnswerError = "zazav_battle: handling the recorded login answer raised: ";
    explicit ReplayRootServices(const StartFile& file) : start(file) {}
    void Login(LoginCallback callback) override;
    // Delivers the answer when one is asked for; true when it did. What its
    // handling raises is one line, as the run's web call logs it.
    bool Answer();
    bool LoggedIn() const { return loggedIn; }

private:
    const StartFile& start;
    LoginCallback pending;
    bool loggedIn = false;
};

struct BattleReplayOptions
{
    static constexpr int32_t kDefaultMaxFrames = 60 * 60 * 3;
    static constexpr int32_t kDefaultStartFrames = 60 * 10;

    std::string dataFolder; // the app bundle's "Data"
    std::string startFile;
    std::string hashFile;                      // none: no hash file
    int32_t maxFrames = kDefaultMaxFrames;     // the battle must end within these
    int32_t startFrames = kDefaultStartFrames; // and start within these
    // After each frame once the battle has started, with the count of such
    // frames: true stops the frames there (a benchmark takes the battle
    // over). None: the battle plays to its end.
    std::function<bool(int32_t battleFrames)> onBattleFrame;
};

struct BattleReplayResult
{
    static constexpr const char* kNoDataFolder = "no level0 in the data folder ";
    static constexpr const char* kNoTables = "no ";
    static constexpr const char* kNoBundle = "no bundle folder could be made around the data folder ";
    static constexpr const char* kBootFailed = "the player did not start: ";
    static constexpr const char* kNoLogin = "level0's game root did not take the direct start";
    static constexpr const char* kNoBattle = "the start file's battle did not start within the frames allowed";
    static constexpr const char* kNoEnd = "the battle did not end within the frames allowed";

    bool ok = false;
    std::string error;  // why not, when not ok
    std::string line;   // the battle line the game printed, when ok
    int32_t frames = 0; // player frames stepped
    bool stopped = false; // onBattleFrame stopped the frames
    // The hits each side landed (delivered to the exchange), when ok.
    int32_t hits[2] = {0, 0};
};

// Sets the run's switches for the replay (seed, hash file; no start file
// of its own) before anything reads them.
void SetReplaySwitches(const StartFile& file, const std::string& hashFile);

// The game's half of a replay: the host (tools/battle) boots the player on
// the data folder and steps its frames around these calls.
class BattleReplayGame
{
public:
    explicit BattleReplayGame(const StartFile& startFile) : file(startFile), services(startFile) {}
    ~BattleReplayGame() { End(); }
    BattleReplayGame(const BattleReplayGame&) = delete;
    BattleReplayGame& operator=(const BattleReplayGame&) = delete;

    // Before the player boots: the run's switches, the login answered from
    // the start file, the battle's end caught, the images registered.
    void Begin(const std::string& hashFile);
    // Before each frame: the recorded answer, once it is asked for.
    void BeforeFrame() { services.Answer(); }
    // After each frame: true once the battle has ended.
    bool AfterFrame();
    bool Started() const { return started; }
    // Why the frames were not enough, or the game's battle line.
    void Finish(BattleReplayResult& result) const;
    // After the player's clean-up: the game's hooks put back.
    void End();

private:
    const StartFile& file;
    ReplayRootServices services;
    bool started = false;
    bool ended = false;
    bool begun = false;
};
} // namespace zz::game
