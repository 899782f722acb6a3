// Character preloading and the battle preloader over recording pools,
// tables and clock: loads complete when the test says so, or at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/flow/scenes/BattlePreloader.h"
#include "game/flow/scenes/CharacterPreload.h"

namespace zz::game
{
namespace
{

// A load that was asked for but not answered yet. Complete matches on kind and name together, so
// the same name may be pending under two kinds; done is the answer still owed to the caller.
struct PendingLoad
{
    std::string kind;
    std::string name;
    IPreloadServices::NameDone done;
};

// Fake services with two ways to answer a load: inside the call itself, or later through Complete
// and CompleteAll. Warm-up calls take another path: they are noted in warmed, with a prefix for
// what is not a plain effect, and some of them move the clock.
class RecordingPreload final : public IPreloadServices
{
public:
    void LoadEffect(const std::string& n, int32_t, NameDone d) override { Issue("effect", n, std::move(d)); }
    void LoadSecondEffect(const std::string& n, NameDone d) override { Issue("extra", n, std::move(d)); }
    void LoadSound(const std::string& n, bool, NameDone d) override { Issue("sound", n, std::move(d)); }
    void LoadCharacterBundle(const std::string& n, NameDone d) override { Issue("bundle", n, std::move(d)); }
    // The second string of the three set loads is dropped here, so a test can tell these loads
    // apart by kind and first name alone.
    void LoadEffectSetA(const std::string& n, const std::string&, NameDone d) override
    {
        Issue("setA", n, std::move(d));
    }
    void LoadEffectSetB(const std::string& n, const std::string&, NameDone d) override
    {
        Issue("setB", n, std::move(d));
    }
    void LoadEffectSetC(const std::string& n, const std::string&, NameDone d) override
    {
        Issue("setC", n, std::move(d));
    }

    // An id that no test has entered gives nullopt, which is how a test plays a missing character
    // record.
    std::optional<CharacterAssetNames> GetCharacterNames(int32_t id, bool) override
    {
        auto it = characters.find(id);
        if (it == characters.end())
            return std::nullopt;
        return it->second;
    }
    // Looking up an unknown key through operator[] adds an empty list, so a character or owner
    // without rows simply has no effects.
    std::vector<CharacterEffectRow> GetEffectRows(const std::string& key) override { return rows[key]; }
    std::vector<std::string> GetAbilityEffects(const std::string& owner) override { return abilityEffects[owner]; }
    // Just the key "guard" resolves to a prefab; the battle test looks for "prefab_guard" among
    // the warmed names to see that this lookup was used.
    std::optional<std::string> GetEffectPrefab(const std::string& key) override
    {
        if (key == "guard")
            return std::string("prefab_guard");
        return std::nullopt;
    }
    std::vector<std::string> GetHitEffects() override { return {"hit_flare"}; }
    std::vector<std::string> GetMoverSoundSets() override { return {"whoosh"}; }
    void PreloadSoundSet(const std::string& n) override { warmed.push_back("soundset:" + n); }
    int32_t GetParticipantCount() override { return participants; }
    std::vector<PreloadUnit> GetUnits() override { return units; }
    // The name is noted and the clock moved before the answer is decided, so a refused effect
    // still counts as warmed and still costs time.
    bool PreloadEffect(const std::string& n) override
    {
        warmed.push_back(n);
        now += costPerItem;
        return n != "refused";
    }
    // Unlike plain effects and table rows, second effects cost no clock time, so they cannot use
    // up a frame's warm-up budget in these tests.
    bool PreloadSecondEffect(const std::string& n) override
    {
        warmed.push_back("extra:" + n);
        return true;
    }
    // Sounds go into their own list, so they do not change warmed.size(), which RunFrames uses to
    // count items per frame.
    void PreloadSound(const std::string& n) override { sounds.push_back(n); }
    void WarmTableRow(const std::string& n) override
    {
        warmed.push_back("row:" + n);
        now += costPerItem;
    }

    void SetLoadingProgress(float p) override { progress.push_back(p); }
    int64_t NowMicroseconds() override { return now; }
    void LogWarning(const std::string& m) override { warnings.push_back(m); }
    void LogError(const std::string& m) override { errors.push_back(m); }
    void HandleSessionError(const std::string& m) override { sessionErrors.push_back(m); }
    // Steps are stored, not run: a test calls them by hand after moving the clock. A step returns
    // true while it wants further frames and false once it is finished.
    void AddFrameWatch(std::function<bool()> step) override { watches.push_back(std::move(step)); }

    void Issue(const std::string& kind, const std::string& name, NameDone done)
    {
        // In synchronous mode the callback runs before the load call returns, so the caller must
        // cope with completions that arrive while it is still issuing loads.
        if (synchronous)
        {
            done(name);
            return;
        }
        pending.push_back({kind, name, std::move(done)});
    }
    // Completes every pending load of that kind and name.
    void Complete(const std::string& kind, const std::string& name, const std::string& reported = "")
    {
        // The matches are moved out of pending before a callback runs, because a callback may
        // issue new loads and change that vector. This local hides the clock member of the same
        // name.
        std::vector<PendingLoad> now;
        // Entries to keep go to the front and matches to the back. std::partition does not keep
        // the relative order, so the order of pending may change after a call.
        auto it = std::partition(pending.begin(), pending.end(),
                                 [&](const PendingLoad& p) { return !(p.kind == kind && p.name == name); });
        now.assign(std::make_move_iterator(it), std::make_move_iterator(pending.end()));
        pending.erase(it, pending.end());
        // A test can answer with a name other than the requested one through reported; left empty,
        // the requested name is sent back.
        for (auto& p : now)
            p.done(reported.empty() ? name : reported);
    }
    void CompleteAll()
    {
        while (!pending.empty())
        {
            // The entry is taken out before its callback runs, and the loop tests the vector
            // afresh each time, so loads issued by a callback are completed too.
            PendingLoad p = std::move(pending.front());
            pending.erase(pending.begin());
            p.done(p.name);
        }
    }

    bool synchronous = false;
    std::vector<PendingLoad> pending;
    std::map<int32_t, CharacterAssetNames> characters;
    std::map<std::string, std::vector<CharacterEffectRow>> rows;
    std::map<std::string, std::vector<std::string>> abilityEffects;
    int32_t participants = 2;
    std::vector<PreloadUnit> units;
    std::vector<std::string> warmed, sounds, warnings, errors, sessionErrors;
    std::vector<float> progress;
    std::vector<std::function<bool()>> watches;
    // Time in microseconds. It moves when a test adds to it or when a warm-up call adds
    // costPerItem, which makes time limits and frame budgets exact.
    int64_t now = 1000;
    int64_t costPerItem = 0;
};

// The services are reached through a global pointer. TearDown clears it while the services member
// still exists, and this also makes room for the next test, since the installer keeps the first
// one set.
class PreloadTest : public ::testing::Test
{
protected:
    void SetUp() override { SetPreloadServices(&services); }
    void TearDown() override { SetPreloadServices(nullptr); }
    RecordingPreload services;
};

// A minimal character: two bundles and an effect set key. The sound, single effect and optional
// bundle stay unset, and tests fill them in when they want those loads counted.
CharacterAssetNames Hero()
{
    CharacterAssetNames n;
    n.modelName = "hero_model";
    n.effectSetKey = "hero_fx";
    n.secondBundleName = "hero_anim";
    return n;
}

// With no characters just the shared loads remain, and they finish inside Start. The group must
// not take an early answer for the end while it is still issuing, or the callback would run too
// soon or twice.
TEST_F(PreloadTest, EmptyGroupWithSynchronousSharedLoadsCompletesOnceAtTheEnd)
{
    services.synchronous = true;
    CharacterPreloadGroup group;
    int completions = 0;
    group.Start({}, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(group.PendingCount(), 0);
    EXPECT_EQ(services.progress.front(), 0.5f);
    // The group's share of the loading bar runs from 0.5 to 0.5 + 0.4 * 0.9 = 0.86; the battle
    // preloader takes over at 0.9.
    EXPECT_FLOAT_EQ(services.progress.back(), 0.5f + 0.4f * 0.9f);
    // A further progress update after the end must not call the completion again.
    group.UpdateProgress();
    EXPECT_EQ(completions, 1);
}

TEST_F(PreloadTest, GroupCountsEveryLoadAndCompletesWhenTheLastArrives)
{
    CharacterAssetNames hero = Hero();
    hero.soundName = "hero_voice";
    hero.effectName = "hero_aura";
    services.characters[7] = hero;
    // Row one feeds set A, and row two gives the owner key and the set C name. Row three has an
    // empty first name and is passed over whole: otherwise "x" would appear in set C and "o" would
    // replace "owner2".
    services.rows["hero_fx"] = {
        {"fx_a", "", "owner1", true}, {"fx_b", "fx_b2", "owner2", false}, {"", "x", "o", false}};
    CharacterPreloadGroup group;
    int completions = 0;
    // The high half of a key is not the id.
    group.Start({(int64_t{5} << 32) | 7}, [&] { ++completions; });
    ASSERT_EQ(group.items.size(), 1u);
    const auto& item = *group.items[0];
    EXPECT_TRUE(item.optionalDone); // no optional bundle: done from the start
    EXPECT_EQ(item.effectOwnerKey, "owner2");
    EXPECT_EQ(item.effectSetA, std::vector<std::string>{"fx_a"});
    EXPECT_EQ(item.effectSetC, std::vector<std::string>{"fx_b2"});
    // initialPending: 2 shared + 3 bundles + 3 set names; the single sound and
    // effect come on top, so the first report falls below 0.5.
    EXPECT_EQ(group.initialPending, 8);
    // Really issued: 2 shared loads, 2 bundles, 3 set names, and the single sound and effect, 9 in
    // all. The optional bundle is part of initialPending but is not requested here, as it has no
    // name.
    EXPECT_EQ(group.PendingCount(), 2 + 2 + 3 + 2);
    EXPECT_LT(services.progress.back(), 0.5f);

    size_t reports = services.progress.size();
    // Answers each character load with a name the group is not waiting for. The loop works on a
    // copy, so the originals stay in pending and can still be completed properly below.
    for (auto& p : std::vector<PendingLoad>(services.pending))
        if (p.kind != "effect" || p.name != CharacterPreloadGroup::kSharedEffect)
            if (p.kind != "sound" || p.name != CharacterPreloadGroup::kSharedSound)
                p.done("someone_else");
    EXPECT_EQ(services.progress.size(), reports); // not pending: nothing moves
    EXPECT_EQ(group.PendingCount(), 9);

    // Complete removes entries from services.pending, so the loop needs its own copy to walk over.
    std::vector<PendingLoad> left = services.pending;
    for (auto& p : left)
    {
        // Checked before each completion, so the callback can come from nothing but the last one.
        EXPECT_EQ(completions, 0);
        services.Complete(p.kind, p.name);
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(group.PendingCount(), 0);
    float last = services.progress.back();
    EXPECT_FLOAT_EQ(last, 0.86f);
    for (float p : services.progress)
        EXPECT_LE(p, 0.86f + 1e-6f);
}

TEST_F(PreloadTest, OptionalBundleIsAwaitedWhenNamed)
{
    CharacterAssetNames hero = Hero();
    hero.optionalBundleName = "hero_extra";
    services.characters[1] = hero;
    CharacterPreloadGroup group;
    bool done = false;
    group.Start({1}, [&] { done = true; });
    EXPECT_FALSE(group.items[0]->optionalDone);
    // The optional bundle is answered first and alone, so the flag can change for no other reason;
    // the group as a whole still waits for the rest.
    services.Complete("bundle", "hero_extra");
    EXPECT_TRUE(group.items[0]->optionalDone);
    services.CompleteAll();
    EXPECT_TRUE(done);
}

TEST_F(PreloadTest, MissingCharacterRecordRaisesAndStartsNothing)
{
    CharacterPreloadGroup group;
    // The record is looked up before anything is issued: after the exception not even the shared
    // loads are pending, so no callback is left behind.
    EXPECT_THROW(group.Start({99}, nullptr), std::runtime_error);
    EXPECT_TRUE(services.pending.empty());
}

TEST_F(PreloadTest, LoadThatNeverCompletesEndsAtTheTimeLimit)
{
    services.characters[1] = Hero();
    CharacterPreloadGroup group;
    // The limit is 2 s and the clock counts microseconds. After 1 s the watch asks to go on;
    // another 1.5 s makes 2.5 s, which ends it with one logged error and one session error.
    group.timeLimitSeconds = 2.0f;
    bool done = false;
    group.Start({1}, [&] { done = true; });
    ASSERT_EQ(services.watches.size(), 1u);
    services.now += 1'000'000;
    EXPECT_TRUE(services.watches[0]());
    EXPECT_TRUE(services.sessionErrors.empty());
    services.now += 1'500'000;
    EXPECT_FALSE(services.watches[0]());
    EXPECT_TRUE(group.HasTimedOut());
    EXPECT_EQ(services.sessionErrors.size(), 1u);
    EXPECT_EQ(services.errors.size(), 1u);
    services.CompleteAll(); // late arrivals after the error do nothing
    EXPECT_FALSE(done);
}

TEST_F(PreloadTest, CompletedGroupStopsItsWatch)
{
    services.characters[1] = Hero();
    CharacterPreloadGroup group;
    // A null completion callback is allowed: the group finishes all the same.
    group.Start({1}, nullptr);
    services.CompleteAll();
    ASSERT_EQ(services.watches.size(), 1u);
    services.now += 100'000'000;
    // The watch first sees the finished group 100 s later. Completion has to be tested before
    // elapsed time, or this would be reported as a timeout.
    EXPECT_FALSE(services.watches[0]());
    EXPECT_TRUE(services.sessionErrors.empty());
}

PreloadAbility Ability(std::string name, std::vector<AbilityEffectEntry> effects)
{
    return PreloadAbility{std::move(name), std::move(effects)};
}

// Runs the routine like the host: nested routines to their end first.
int RunFrames(SceneRoutine& routine, RecordingPreload& services, std::vector<size_t>* warmedPerFrame = nullptr)
{
    int frames = 0;
    // Items are counted as growth of warmed since the last frame. What is warmed in the final
    // MoveNext, the one returning false, gets no entry, so tests check the total separately.
    size_t before = services.warmed.size();
    while (routine.MoveNext())
    {
        ++frames;
        if (warmedPerFrame)
        {
            warmedPerFrame->push_back(services.warmed.size() - before);
            before = services.warmed.size();
        }
        // A routine that never finishes fails the test at frame 1000 and leaves the loop instead
        // of hanging the run.
        EXPECT_LT(frames, 1000);
        if (frames >= 1000)
            break;
    }
    return frames;
}

TEST_F(PreloadTest, BattlePreloaderCollectsAssetsByKindAndReportsUpToTheEnd)
{
    // The effect kinds carry a real name and an empty one, and the prefab list repeats "p1". No
    // empty name may reach a collected list, the repeat must fold into one flag, and the unknown
    // kind is passed over although its value is an int.
    PreloadAbility punch = Ability("punch", {{"prefabs", EffectNameList{{"p1", "", "p1"}, true}},
                                             {"effect", std::string("fx_punch")},
                                             {"effect", std::string("")},
                                             {"extraEffect", std::string("ex_punch")},
                                             {"extraEffect", std::string("")},
                                             {"tableRow", std::string("row_punch")},
                                             {"tableRow", std::string("")},
                                             {"sound", std::string("se_punch")},
                                             {"unknown", 42}});
    PreloadAbility kick = Ability("kick", {{"effect", std::string("fx_kick")}});
    PreloadAbility skipped = Ability("skipped", {{"effect", std::string("fx_skipped")}});
    PreloadUnit a;
    // This ability is both listed and marked as skipped; the mark wins, so "fx_skipped" is absent
    // from the names expected below.
    a.firstAbilities = {&punch, &skipped};
    a.skipped = {&skipped};
    a.secondAbilities = {&kick};
    a.hasSecondAbilities = true;
    a.dataFlag = true;
    // Unit a brings in table effects through its ability keys, unit b through its record name.
    // "fx_punch" is already known from the ability itself, so key "k1" adds just "fx_row1".
    a.abilityKeys = {"k1"};
    PreloadUnit b;
    b.firstAbilities = {&punch};
    b.recordName = "rec_b";
    services.units = {a, b};
    services.abilityEffects["k1"] = {"fx_row1", "fx_punch"};
    services.abilityEffects["rec_b"] = {"fx_row2"};

    BattlePreloader preloader;
    std::shared_ptr<SceneRoutine> routine = preloader.PreloadRoutine();
    // The first step does all the collecting, so the lists can be checked here before any later
    // step runs.
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_EQ(preloader.effectNames,
              (std::vector<std::string>{BattlePreloader::kFirstEffect, "fx_punch", "fx_kick", "fx_row1", "fx_row2"}));
    EXPECT_EQ(preloader.extraEffectNames, std::vector<std::string>{"ex_punch"});
    EXPECT_EQ(preloader.tableRowNames, std::vector<std::string>{"row_punch"});
    EXPECT_EQ(preloader.effectFlags.size(), 1u);
    EXPECT_TRUE(preloader.effectFlags["p1"]);
    // Sounds are handed over at once and not folded: both units have punch, so its sound comes
    // twice, while its effect name is collected once.
    EXPECT_EQ(services.sounds, (std::vector<std::string>{"se_punch", "se_punch"}));
    EXPECT_EQ(services.warnings.size(), 4u); // two empty names, once per unit
    EXPECT_TRUE(BattlePreloader::preloading);

    RunFrames(*routine, services);
    EXPECT_FALSE(BattlePreloader::preloading);
    EXPECT_FALSE(BattlePreloader::warming);
    // After the opening 0.9 the two units report 0.9 + 0.1 * 0/2 = 0.9 and 0.9 + 0.1 * 1/2 = 0.95.
    // The end value follows in a later step.
    EXPECT_EQ(services.progress, (std::vector<float>{0.9f, 0.9f, 0.95f, 1.0f}));
    EXPECT_NE(std::find(services.warmed.begin(), services.warmed.end(), "prefab_guard"), services.warmed.end());
    // The hits' own effects too, so a status effect's first hit loads nothing.
    EXPECT_NE(std::find(services.warmed.begin(), services.warmed.end(), "hit_flare"), services.warmed.end());
    // And the movers' sound sets: a mover's first spawn reads no file.
    EXPECT_NE(std::find(services.warmed.begin(), services.warmed.end(), "soundset:whoosh"), services.warmed.end());
    EXPECT_NE(std::find(services.warmed.begin(), services.warmed.end(), "row:row_punch"), services.warmed.end());
    EXPECT_NE(std::find(services.warmed.begin(), services.warmed.end(), "extra:ex_punch"), services.warmed.end());
}

TEST_F(PreloadTest, BattleProgressStaysBelowTheEndUntilStepTwoAndCountsNoParticipantsAsDone)
{
    PreloadUnit u;
    services.units = {u, u, u};
    services.participants = 3;
    BattlePreloader preloader;
    auto routine = preloader.PreloadRoutine();
    routine->MoveNext();
    for (float p : services.progress)
        EXPECT_LT(p, BattlePreloader::battleProgressEnd);
    RunFrames(*routine, services);
    EXPECT_EQ(services.progress.back(), BattlePreloader::battleProgressEnd);

    // Both preloaders report into the same services, so the first one's values must go before
    // positions are checked.
    services.progress.clear();
    services.participants = 0;
    BattlePreloader none;
    auto second = none.PreloadRoutine();
    second->MoveNext();
    // One opening report and one for each of the three units. With zero participants there is
    // nothing to divide by, and the share counts as complete from the first unit on.
    ASSERT_EQ(services.progress.size(), 4u);
    EXPECT_EQ(services.progress[1], BattlePreloader::battleProgressEnd);
}

TEST_F(PreloadTest, DataOfTheWrongClassEndsThePreloadWhereItStood)
{
    // An int stands where an effect name is expected. The routine must log this and end rather
    // than let the exception out, and must clear the static preloading flag, which would otherwise
    // stay set for the next battle.
    PreloadAbility bad = Ability("bad", {{"effect", 5}});
    PreloadUnit u;
    u.firstAbilities = {&bad};
    services.units = {u};
    BattlePreloader preloader;
    auto routine = preloader.PreloadRoutine();
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(routine->IsFinished());
    EXPECT_EQ(services.progress, std::vector<float>{0.9f});
    EXPECT_EQ(services.errors.size(), 1u);
    EXPECT_FALSE(BattlePreloader::preloading);
}

TEST_F(PreloadTest, WarmUpSpreadsOverFramesWithAtLeastOneItemEach)
{
    BattlePreloader preloader;
    // The lists are filled by hand, so the warm-up runs without the collecting step.
    for (int i = 0; i < 6; ++i)
        preloader.effectNames.push_back("fx" + std::to_string(i));
    preloader.effectNames.push_back("refused");
    preloader.tableRowNames = {"r1", "r2", "r3"};
    services.costPerItem = 30; // two items pass the 50-us budget
    auto warmUp = preloader.WarmUpRoutine();
    std::vector<size_t> perFrame;
    RunFrames(*warmUp, services, &perFrame);
    // Six effects, the refused one and three table rows. The refusal costs one warning and does
    // not stop the items after it.
    EXPECT_EQ(services.warmed.size(), 10u);
    ASSERT_GE(perFrame.size(), 2u);
    EXPECT_EQ(perFrame[0], 0u); // the clock starts, then a frame passes
    // After one item 30 us are used, below 50, so a second may start; then 60 us are used and the
    // frame ends.
    for (size_t i = 1; i < perFrame.size(); ++i)
        EXPECT_LE(perFrame[i], 2u) << i;
    EXPECT_EQ(services.warnings.size(), 1u);

    // Over budget on every item: still one item per frame.
    RecordingPreload slow;
    slow.costPerItem = 1000;
    SetPreloadServices(nullptr); // the installer keeps the first
    SetPreloadServices(&slow);
    BattlePreloader second;
    second.effectNames = {"a", "b", "c"};
    auto routine = second.WarmUpRoutine();
    std::vector<size_t> slowFrames;
    RunFrames(*routine, slow, &slowFrames);
    EXPECT_EQ(slow.warmed.size(), 3u);
    for (size_t i = 1; i < slowFrames.size(); ++i)
        EXPECT_LE(slowFrames[i], 1u);
}

} // namespace
} // namespace zz::game

#include "game/flow/scenes/SceneLoaders.h"

namespace zz::game
{
namespace
{
TEST_F(PreloadTest, SceneSetUpReachesTheGroupAndThePreloaderThroughItsLoaders)
{
    // The scene setup services are global, so the earlier set is kept and put back at the end for
    // other tests.
    SceneSetupServices before = SceneSetupServices::Get();
    InstallSceneLoaders();
    ISceneLoaders* loaders = SceneSetupServices::Get().loaders;
    EXPECT_EQ(loaders, GetSceneLoaders());
    EXPECT_NE(SceneSetupServices::Get().flow, nullptr);

    services.synchronous = true;
    int done = 0;
    auto assets = loaders->CreateUnitAssetLoader();
    // With no characters and synchronous loads the callback has already run when Start returns.
    assets->Start({}, [&] { ++done; });
    EXPECT_EQ(done, 1);
    auto routine = loaders->CreatePreloader()->CreateRoutine();
    RunFrames(*routine, services);
    EXPECT_EQ(services.progress.back(), BattlePreloader::battleProgressEnd);
    EXPECT_NE(loaders->CreateContentLoader(), nullptr); // the previous one's
    SceneSetupServices::Install(before);
}
} // namespace
} // namespace zz::game
