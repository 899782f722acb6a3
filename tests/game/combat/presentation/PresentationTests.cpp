// Presentation helpers: random clip choice without repeats, the sound-set
// library's cache and warnings, the delayed event sound, texture slots,
// the material cycler's wrap, invariant text parsing, bit-set combining.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "game/combat/presentation/CombatSceneUtilities.h"
#include "game/combat/presentation/PresentationHelpers.h"
#include "game/combat/presentation/SoundSets.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/EventBus.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/services/assets/AssetManager.h"
#include "game/shared/BitSet.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/AssetFakes.h"
#include "tests/support/game/TriggerFakes.h"

namespace
{
using namespace zz::game;

// The next values Random.Range answers, in turn (then 0).
std::vector<int32_t> g_Draws;
// Ignores the requested range, so a test must script values that fit the list it draws for. Once
// the script runs out the answer stays 0, which keeps tests that set no draws repeatable.
int32_t NextDraw(int32_t, int32_t)
{
    if (g_Draws.empty())
        return 0;
    int32_t v = g_Draws.front();
    g_Draws.erase(g_Draws.begin());
    return v;
}
// The midpoint depends on the two bounds alone, so a pitch is the same in every run.
float MidPitch(float lo, float hi)
{
    return (lo + hi) / 2;
}

// Puts recording fakes behind the static hooks the helpers call. The hooks outlive a test, so
// whatever SetUp installs TearDown takes out again; otherwise the next test would reach into a
// destroyed fixture.
class PresentationTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        PresentationRandom::rangeInt = &NextDraw;
        PresentationRandom::rangeFloat = &MidPitch;
        GameAudio::Install(&audio);
        TriggerScene::Install(&scene);
        g_Draws.clear();
    }
    void TearDown() override
    {
        // Both hooks go before ReleaseAll, so emptying the cache here does not report to a
        // recorder or an asset manager that the test had connected.
        SoundSetLibrary::load = nullptr;
        SoundSetLibrary::forget = nullptr;
        SoundSetLibrary::ReleaseAll();
        PresentationRandom::rangeInt = nullptr;
        PresentationRandom::rangeFloat = nullptr;
        GameAudio::Install(nullptr);
        TriggerScene::Install(nullptr);
        GameTestWorld::TearDown();
    }
    game_test::RecordingAudio audio;
    game_test::FakeTriggerScene scene;
};

TEST_F(PresentationTest, SoundSetsNeverRepeatAClipAndASingleClipAlwaysPlays)
{
    SoundSet two;
    two.clips = {"A", "B"};
    // Used directly as indices, these draws would play A, A, B, B, A. The second draw would repeat
    // A, and the third would then repeat the B that replaced it, so both have to turn into the
    // other clip. The fourth and fifth are new clips as they stand.
    g_Draws = {0, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(two.PlayRandom(nullptr, 0), 0);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play A", "play B", "play A", "play B", "play A"}));

    audio.calls.clear();
    // With one clip the rule against repeats has to give way, or the set would fall silent after
    // its first play.
    SoundSet one;
    one.clips = {"Solo"};
    one.volume = 0.7f;
    for (int i = 0; i < 3; ++i)
        one.PlayRandom(nullptr, 0);
    EXPECT_EQ(audio.calls, std::vector<std::string>(3, "play Solo"));
    EXPECT_FLOAT_EQ(audio.lastVolume, 0.7f);

    // A set without clips and a set whose chosen clip has an empty name both answer -1. The call
    // count below stays at the 3 solo plays, so neither reaches the audio.
    SoundSet none;
    EXPECT_EQ(none.PlayRandom(nullptr, 0), -1);
    SoundSet blank;
    blank.clips = {""};
    EXPECT_EQ(blank.PlayRandom(nullptr, 0), -1);
    EXPECT_EQ(audio.calls.size(), 3u);
}

// Gives the three answers a loader can return: "Hits" is a sound set, "Texture" exists but has
// another type, and other paths find nothing. The path arrives with the resource folder already in
// front, and the set's name is left unfilled.
SoundSetLibrary::LoadResult LoadFixture(const std::string& path, SoundSetAsset& out)
{
    if (path == std::string(SoundSetLibrary::kResourceFolder) + "Hits")
    {
        out.set.clips = {"Hit1"};
        return SoundSetLibrary::LoadResult::SoundSet;
    }
    if (path == std::string(SoundSetLibrary::kResourceFolder) + "Texture")
        return SoundSetLibrary::LoadResult::OtherType;
    return SoundSetLibrary::LoadResult::None;
}

// The forget hook is a plain function pointer and can capture nothing, so the paths it receives
// are kept in a global that the test clears before use.
std::vector<std::string> g_Forgotten;
void Forget(const std::string& path)
{
    g_Forgotten.push_back(path);
}

TEST_F(PresentationTest, TheLibraryCachesLoadedSetsAndPlaysNothingForMissingOnes)
{
    SoundSetLibrary::load = &LoadFixture;
    SoundSetLibrary::forget = &Forget;
    g_Forgotten.clear();
    SoundSetAsset* hits = SoundSetLibrary::Find("Hits");
    ASSERT_NE(hits, nullptr);
    // Comparing addresses proves that the second lookup returns the stored object and not an equal
    // copy.
    EXPECT_EQ(SoundSetLibrary::Find("Hits"), hits) << "cached";
    // The loader filled in the clips alone, so this name was set by the library from the name it
    // was asked for.
    EXPECT_EQ(hits->set.name, "Hits");
    EXPECT_EQ(SoundSetLibrary::Find(""), nullptr);
    EXPECT_EQ(SoundSetLibrary::Find("Texture"), nullptr);
    // A name that cannot be loaded gives -1, the same answer as a set with nothing to play, so
    // callers need no separate check.
    EXPECT_EQ(SoundSetLibrary::PlayByName("Nothing", nullptr, 0), -1);
    EXPECT_GT(SoundSetLibrary::PlayByName("Hits", nullptr, 0), 0);
    EXPECT_EQ(audio.calls, std::vector<std::string>{"play Hit1"});

    SoundSetLibrary::ReleaseAll();
    // One path is reported, with its folder. The failed lookups of "Texture" and "Nothing" left no
    // entry to forget.
    EXPECT_EQ(g_Forgotten, std::vector<std::string>{std::string(SoundSetLibrary::kResourceFolder) + "Hits"});
    EXPECT_EQ(SoundSetLibrary::CachedCount(), 0u);
}

// A text resource held in memory. The type name given to the base sets it apart from the texture
// object that the same test registers under "Crate".
class FakeTextAsset final : public game_test::FakeObject
{
public:
    // Inside the initialiser the inner body is the parameter, which hides the member of the same
    // name, so the text is moved from the argument into the member.
    FakeTextAsset(std::string name, std::string body)
        : FakeObject(std::move(name), "ZazavEngine.TextAsset"), body(std::move(body))
    {
    }
    bool ReadText(std::string& out) const override
    {
        out = body;
        return true;
    }
    std::string body;
};

TEST_F(PresentationTest, SoundSetsLoadAsTextResourcesThroughTheAssetManager)
{
    game_test::FakeAssetEnvironment env;
    game_test::ScopedAssetEnvironment scoped(&env);
    const std::string folder = SoundSetLibrary::kResourceFolder;
    // The text mixes both line endings, a comment line, and blanks around the equals sign and
    // after the comma. The parsed values below show that none of these end up in a clip name or a
    // number.
    env.resources[folder + "Swing"] = std::make_shared<FakeTextAsset>(
        "Swing", "# two swings\r\nclips = SwingA, SwingB\r\nvolume=0.5\npitchMin=0.9\npitchMax=1.1\nchannelFlag=2\n");
    env.resources[folder + "Notes"] = std::make_shared<FakeTextAsset>("Notes", "volume=0.5\n");
    env.resources[folder + "Crate"] = std::make_shared<game_test::FakeObject>("Crate", "ZazavEngine.Texture2D");
    // Connects the library's hooks to the asset manager, so from here Find goes through the fake
    // environment instead of a function of this test. The fixture's TearDown disconnects them.
    SoundSetLibrary::UseAssetManager();
    AssetManager::SetHostHooks(nullptr, nullptr); // no engine root object in this world

    SoundSetAsset* swing = SoundSetLibrary::Find("Swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->set.clips, (std::vector<std::string>{"SwingA", "SwingB"}));
    EXPECT_FLOAT_EQ(swing->set.volume, 0.5f);
    EXPECT_FLOAT_EQ(swing->set.pitchMin, 0.9f);
    EXPECT_FLOAT_EQ(swing->set.pitchMax, 1.1f);
    EXPECT_EQ(swing->set.channelFlag, 2);
    ASSERT_NE(AssetManager::Instance(), nullptr);
    // The manager keeps its own cache under the full resource path, while the library is asked by
    // the short name. The two caches have to be emptied together, which the release below checks.
    EXPECT_NE(AssetManager::Instance()->GetCachedResource(folder + "Swing"), nullptr);
    EXPECT_GT(SoundSetLibrary::PlayByName("Swing", nullptr, 0), 0);
    EXPECT_EQ(audio.calls.size(), 1u);

    // A text that is no sound set, another object type and a missing path.
    for (const char* name : {"Notes", "Crate", "Missing"})
        EXPECT_EQ(SoundSetLibrary::Find(name), nullptr) << name;
    // The three refused names add no entry, so Swing is still the one cached set.
    EXPECT_EQ(SoundSetLibrary::CachedCount(), 1u);

    // The library drops its entry and also tells the manager to forget the resource. If it emptied
    // just its own cache, the manager would go on holding the text.
    SoundSetLibrary::ReleaseAll();
    EXPECT_EQ(AssetManager::Instance()->GetCachedResource(folder + "Swing"), nullptr) << "the manager forgets it";
    AssetManager::UnloadAll();
}

TEST_F(PresentationTest, ASoundSetTextIsReadWholeOrNotAtAll)
{
    // One input text and whether it should be accepted. The refused texts cover a missing clips
    // line, values of the wrong form, an unknown key and a line without an equals sign.
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"clips=A", true},
        {"clips=\nvolume=1", true}, // an empty list is still a sound set
        {"volume=0.5", false},      // no clips line
        {"clips=A\nvolume=loud", false},
        {"clips=A\nchannelFlag=1.5", false},
        {"clips=A\nspeed=2", false}, // unknown key
        {"clips=A\nA B", false},     // no '='
    };
    for (const Case& c : cases)
    {
        SoundSet set;
        // None of the texts sets a volume of 7, so it works as a marker. In the case "volume=0.5"
        // the value itself is valid, yet the missing clips line must keep it from reaching the
        // set.
        set.volume = 7;
        EXPECT_EQ(SoundSetLibrary::Parse(c.text, set), c.ok) << c.text;
        if (!c.ok)
        {
            EXPECT_EQ(set.volume, 7) << "unchanged: " << c.text;
        }
    }
}

TEST_F(PresentationTest, EventSoundPlayerPlaysOnItsEventAtOnceOrAfterRealTime)
{
    EventSoundPlayer player;
    player.eventId = 4410;
    player.soundName = "Cheer";
    player.OnEnable();
    // The player is subscribed by now, so silence here shows that it tells event ids apart.
    EventBus::get_Instance()->Post(4411, script::ArrayOf<script::Object*>::New(0));
    EXPECT_TRUE(audio.calls.empty());
    EventBus::get_Instance()->Post(4410, script::ArrayOf<script::Object*>::New(0));
    EXPECT_EQ(audio.calls, std::vector<std::string>{"play Cheer"});
    // The delay is changed after OnEnable and still takes effect, because it is read when the
    // event arrives. With 0 the sound plays inside Post; with 1.5 Post queues a wait and the call
    // count stays at 1.
    player.delay = 1.5f;
    EventBus::get_Instance()->Post(4410, script::ArrayOf<script::Object*>::New(0));
    ASSERT_EQ(scene.waits.size(), 1u);
    EXPECT_EQ(scene.waits[0].ticks, -2) << "a real-clock wait";
    EXPECT_EQ(audio.calls.size(), 1u);
    // Runs the queued wait to its end, which brings the second play. No real time passes in the
    // test.
    scene.RunWaits();
    EXPECT_EQ(audio.calls.size(), 2u);
    // The player is a local object while the bus is reached through a shared instance, so the
    // player is disabled before it goes out of scope.
    player.OnDisable();
}

// A material reduced to a shader name and a map of textures. Reading a property that was not set
// gives null, and an empty map proves that a refused call wrote nothing.
class FakeMaterial final : public IMaterialSlots
{
public:
    bool HasShader() const override { return true; }
    std::string ShaderName() const override { return shader; }
    ZazavEngine::Texture* GetTexture(const std::string& p) const override
    {
        auto it = textures.find(p);
        return it == textures.end() ? nullptr : it->second;
    }
    void SetTexture(const std::string& p, ZazavEngine::Texture* t) override { textures[p] = t; }
    std::string shader = "Game/Skin";
    std::map<std::string, ZazavEngine::Texture*> textures;
};

TEST_F(PresentationTest, TextureSlotsNeedTheShaderAndATextureForEveryName)
{
    ShaderTextureSlots slots;
    slots.shaderName = "Game/Skin";
    slots.propertyNames = {"_MainTex", "_Mask"};
    FakeMaterial material;
    // The addresses of two ints serve as distinct texture pointers. They may be compared and
    // stored but not dereferenced, since no texture lies behind them.
    int a = 0, b = 0;
    auto* ta = reinterpret_cast<ZazavEngine::Texture*>(&a);
    auto* tb = reinterpret_cast<ZazavEngine::Texture*>(&b);

    // One texture for two property names. The lengths have to be checked before the first write,
    // or _MainTex would change while _Mask kept its old texture.
    std::vector<ZazavEngine::Texture*> shortList = {ta};
    EXPECT_FALSE(slots.SetTextures(&material, &shortList));
    EXPECT_TRUE(material.textures.empty()) << "nothing changes";
    EXPECT_FALSE(slots.SetTextures(&material, nullptr));

    std::vector<ZazavEngine::Texture*> both = {ta, tb};
    EXPECT_TRUE(slots.SetTextures(&material, &both));
    std::vector<ZazavEngine::Texture*> read;
    EXPECT_TRUE(slots.GetTextures(&material, read));
    EXPECT_EQ(read, both);

    material.shader = "Game/Other";
    // The same list was accepted a moment ago, so the shader name alone causes this refusal. The
    // failed read also empties its output, so a caller cannot mistake the earlier textures for
    // current ones.
    EXPECT_FALSE(slots.SetTextures(&material, &both));
    EXPECT_FALSE(slots.GetTextures(&material, read));
    EXPECT_TRUE(read.empty());
}

// Records the materials handed to the assign hook, in order. The hook is a plain function pointer,
// so the list is global.
std::vector<ZazavEngine::Material*> g_Assigned;
void Assign(ZazavEngine::GameObject*, ZazavEngine::Material* m)
{
    g_Assigned.push_back(m);
}

TEST_F(PresentationTest, MaterialCyclerWrapsBothWays)
{
    MaterialCycler::assign = &Assign;
    g_Assigned.clear();
    int m[3];
    MaterialCycler cycler(nullptr);
    for (int& x : m)
        cycler.materials.push_back(reinterpret_cast<ZazavEngine::Material*>(&x));
    // Stepping back from 0 must give 2. A plain remainder would not do, since in C++ -1 % 3 is -1.
    cycler.Step(-1);
    EXPECT_EQ(cycler.index, 2) << "from 0 back to the last";
    cycler.Step(1);
    EXPECT_EQ(cycler.index, 0) << "past the end to the first";
    // The third step lands on this empty entry at index 1. The list of assignments therefore stays
    // at two, the materials at indices 2 and 0.
    cycler.materials[1] = nullptr;
    cycler.Step(1); // a missing material assigns nothing
    ASSERT_EQ(g_Assigned.size(), 2u);
    EXPECT_EQ(g_Assigned[0], cycler.materials[2]);
    EXPECT_EQ(g_Assigned[1], cycler.materials[0]);
    // The fixture's TearDown does not reset this hook, so the test does it itself.
    MaterialCycler::assign = nullptr;
}

TEST(TextHelpersTest, InvariantParsing)
{
    // The match is exact and in lower case; everything else tried below, even "True" and "1",
    // reads as false without an error.
    EXPECT_TRUE(TextHelpers::ParseFlag("true"));
    for (const char* no : {"True", "1", "", "yes"})
        EXPECT_FALSE(TextHelpers::ParseFlag(no)) << no;
    EXPECT_FLOAT_EQ(TextHelpers::ParseFloat("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(TextHelpers::ParseFloat("-0.125"), -0.125f);
    EXPECT_EQ(TextHelpers::ParseInt("-42"), -42);
    EXPECT_EQ(TextHelpers::ParseInt("+7"), 7);
    // Number parsing takes the whole text or throws: a decimal comma, a trailing letter and a
    // leading blank are all refused, whatever the locale.
    for (const char* bad : {"2,5", "", "1.5x", " 3"})
        EXPECT_THROW(TextHelpers::ParseFloat(bad), FormatError) << bad;
    for (const char* bad : {"4.0", "", "+", "12a"})
        EXPECT_THROW(TextHelpers::ParseInt(bad), FormatError) << bad;
    // One more than the largest 32-bit value, 2147483647. The digits are well formed, so the error
    // is an overflow and not a format error.
    EXPECT_THROW(TextHelpers::ParseInt("2147483648"), OverflowError);
}

TEST(BitSetOpsTest, AndAndOrCombineWordByWord)
{
    // Forty bits do not fit in one 32-bit word. Bits 33 and 39 lie beyond the first 32, so a
    // combine that stopped there would lose them.
    BitSet a(40), b(40);
    for (int i : {0, 5, 33, 39})
        a.Set(i, true);
    for (int i : {5, 6, 39})
        b.Set(i, true);
    // And writes its result into its first argument. Working on a clone keeps a intact for the Or
    // that follows.
    BitSet both = a.Clone();
    BitSetOps::And(both, b);
    BitSetOps::Or(a, b);
    std::vector<int> andBits, orBits;
    for (int i = 0; i < 40; ++i)
    {
        if (both.Get(i))
            andBits.push_back(i);
        if (a.Get(i))
            orBits.push_back(i);
    }
    EXPECT_EQ(andBits, (std::vector<int>{5, 39}));
    EXPECT_EQ(orBits, (std::vector<int>{0, 5, 6, 33, 39}));
    // The sizes 40 and 8 differ, so the combine throws. The count of 5 afterwards shows that it
    // did so without changing a.
    BitSet small(8);
    EXPECT_THROW(BitSetOps::Or(a, small), IndexOutOfRangeError);
    EXPECT_EQ(a.CountSet(), 5) << "unchanged by the refused combine";
}

} // namespace

namespace
{
using namespace zz::game;

TEST(StateClashRuleTest, RowsAndBuiltInRules)
{
    PairEffectRecord row;
    row.set_Value(2);
    // A first kind of 0 means none, so the event argument falls back to the second kind, 3. The
    // same two numbers decide which side's stat counts as set: here the second alone.
    row.set_Amount1(0);
    row.set_Param1(80);
    row.set_Time1Ms(250);
    row.set_Param2(3);
    row.set_Amount2(3);
    row.set_Color2(u"FF0000");
    StateClashRule rule(row);
    EXPECT_EQ(rule.eventArgument, 3) << "the second kind when the first is 0";
    EXPECT_TRUE(rule.postEvent);
    EXPECT_FALSE(rule.firstStatSet);
    EXPECT_TRUE(rule.secondStatSet);
    // The row holds milliseconds and the rule holds seconds: 250 / 1000 = 0.25.
    EXPECT_FLOAT_EQ(rule.firstFlashSeconds, 0.25f);
    EXPECT_FLOAT_EQ(rule.secondFlashColour.r, 1.0f);
    EXPECT_FLOAT_EQ(rule.firstFlashColour.r, 0.0f) << "an empty colour is black";

    ExchangeRule e = rule.ToExchangeRule();
    EXPECT_EQ(e.targetOutcome, 2);
    EXPECT_EQ(e.damagePercent, 80);
    EXPECT_EQ(e.attackerOutcome, 3);
    EXPECT_EQ(e.eventValue, 3);
    EXPECT_EQ(e.postsEvent, 1);

    // The rule is built again from the changed row. Both kinds are now set, 5 and 3, and the first
    // is taken; with both at 0 no event is posted at all.
    row.set_Amount1(5);
    EXPECT_EQ(StateClashRule(row).eventArgument, 5) << "the first kind wins";
    row.set_Amount1(0);
    row.set_Amount2(0);
    EXPECT_FALSE(StateClashRule(row).postEvent);

    // The built-in rules need no table row. They share the second outcome 1 and post no event;
    // they differ in the first outcome and in the first value, 100 for neutral and 0 for blocked.
    StateClashRule neutral = StateClashRule::Neutral(), blocked = StateClashRule::Blocked();
    EXPECT_EQ(std::make_tuple(neutral.firstOutcome, neutral.firstValue, neutral.secondOutcome, neutral.postEvent),
              std::make_tuple(0, 100, 1, false));
    EXPECT_EQ(std::make_tuple(blocked.firstOutcome, blocked.firstValue, blocked.secondOutcome, blocked.postEvent),
              std::make_tuple(1, 0, 1, false));
}

TEST(ModelTurntableTest, HeldArrowsSpinUpToTheMaximumAndDampingSlowsDown)
{
    ModelTurntable turntable;
    ZazavEngine::Vector3 euler{0, 0, 0};
    const float dt = 1.0f / 60.0f;
    float peak = 0;
    // 600 frames of 1/60 second make ten seconds, long enough to reach the limit and stay there.
    for (int frame = 0; frame < 600; ++frame)
    {
        turntable.StepKeys(true, false, dt, euler);
        peak = std::max(peak, turntable.angularVelocity.y);
    }
    EXPECT_LE(peak, 10.0f) << "never above the maximum";
    // The order within a step matters: the speed is limited to 10 first and damped afterwards,
    // leaving 10 * (1 - 0.5 / 60), about 9.92. Damping before the limit would leave exactly 10.
    EXPECT_FLOAT_EQ(turntable.angularVelocity.y, 10.0f * (1 - 0.5f * dt)) << "clamped at 10, then damped";
    EXPECT_GT(euler.y, 95.0f) << "about 10 degrees a second for 10 seconds";

    // Released: no key leaves the spin to the damping alone.
    float before = turntable.angularVelocity.y;
    turntable.StepKeys(false, false, dt, euler);
    EXPECT_LT(turntable.angularVelocity.y, before);
    // Ten frames are a sixth of a second, so the arrow has to take away nearly 1 degree a second
    // per frame to bring the spin from about 9.8 to below 0.
    for (int frame = 0; frame < 10; ++frame)
        turntable.StepKeys(false, true, dt, euler);
    EXPECT_LT(turntable.angularVelocity.y, 0.0f) << "the right arrow turns it back";
    EXPECT_GE(turntable.angularVelocity.y, -10.0f);
}

TEST(CameraOrbitRigTest, StandsBetweenTargetAndCameraFacingTheTarget)
{
    ZazavEngine::Vector3 look;
    // The target is at z 0 and the camera at z 50. A distance of 20 from the target along that
    // line gives z 20, and from there the way back to the target points to negative z.
    ZazavEngine::Vector3 at = CameraOrbitRig::PlaceBetween({1, 0, 0}, {1, 0, 50}, 20.0f, look);
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.z, 20.0f);
    EXPECT_LT(look.z, 0.0f) << "looks back at the target";
}

TEST(KeyedTextTest, RecordsRoundTripAndTheDebugLineSkipsEndedEntries)
{
    KeyedTextPair pair;
    pair.first = u"alpha";
    pair.second = u"beta";
    KeyValueArchive out;
    pair.Serialize(out);
    KeyedTextPair back = KeyedTextPair::FromText(&out.get_Text());
    EXPECT_EQ(back.first, u"alpha");
    EXPECT_EQ(back.second, u"beta");

    std::string text;
    // An entry with no time left adds nothing to the text. The second call has 1.5 seconds left,
    // printed with two decimals, and its last argument brings in the gone marker.
    TimedEntryDebug::AppendLine(text, 1, 0.0f, 7, false);
    EXPECT_TRUE(text.empty());
    TimedEntryDebug::AppendLine(text, 1, 1.5f, 7, true);
    EXPECT_NE(text.find("1.50"), std::string::npos);
    EXPECT_NE(text.find("7"), std::string::npos);
    EXPECT_NE(text.find(TimedEntryDebug::kGoneMarker), std::string::npos);
}

} // namespace

#include "game/simulation/brain/TeamBrain.h"

namespace
{
// The default brain is the base brain with only its two answers changed.
TEST(TeamBrainDefaultTest, AnswersModeZeroAndChoiceZeroForEverySlot)
{
    // Both brains get the same constructor argument, so an equal interval shows that the default
    // brain leaves it alone. The base mode is checked to be other than 0, or the zero mode below
    // would prove nothing.
    zz::game::TeamBrain base(150);
    zz::game::TeamBrainDefault brain(150);
    EXPECT_EQ(brain.GetInterval(), base.GetInterval());
    for (int32_t slot : {0, 1, 2, 5})
    {
        EXPECT_NE(base.GetMode(slot), 0) << slot;
        EXPECT_EQ(brain.GetMode(slot), 0) << slot;
        EXPECT_EQ(brain.PickChoice(slot), 0) << slot;
    }
}
} // namespace
