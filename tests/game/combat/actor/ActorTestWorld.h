/*
 * Provides the fixture and the fakes that let an actor run without a real scene or real clips. A
 * test describes its states in a SetScript, turns that into a reference, loads it into a fighter
 * from MakeFighter and then reads back the fake player's fields or the trace. The trace, the set
 * cache and the action numbering are shared by the whole process, so the fixture starts the cache
 * and the numbering afresh for each test, and tests clear the trace just before the step they
 * check.
 */
#pragma once
// A world for the actor suite: fighters made of a Unit, an ActionStateActor
// and a fake animation player, state sets loaded from small action scripts
// through the set cache, and recording tests, hooks and listeners that
// write what they see into one trace.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/combat/actor/ActionStateActor.h"
#include "game/data/TextUtf.h"
#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/ActionSetCache.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/simulation/units/UnitTestWorld.h"

namespace actor_test
{
using namespace zz::game;
using game_test::FakeUnitScene;

// This is the unit suite's own list, so lines from units and actors fall into one common order.
inline std::vector<std::string>& Trace()
{
    return units_test::Trace();
}

// Stands in for the player by keeping what it is told. Time does not pass in it: frame and
// frameCount change only when a test writes them, and an empty clip hides both behind -1 and 0.
class FakeActorPlayer : public AnimationPlayer, public IActorAnimation
{
public:
    int32_t GetCurrentFrame() const override { return clip.empty() ? -1 : frame; }
    int32_t GetCurrentFrameCount() const override { return clip.empty() ? 0 : frameCount; }
    const Text* GetCurrentClipName() const override { return clip.empty() ? nullptr : &clip; }
    bool HasClip(TextView name) const override
    {
        for (const auto& c : clips)
            if (c == name)
                return true;
        return false;
    }
    void AddClip(TextView name) override { clips.emplace_back(name); }
    // A set without a name still adds an entry, so the length of tracks counts the calls.
    void Initialise(const ActionSet& set) override { tracks.push_back(set.Name ? *set.Name : Text()); }
    void Play(TextView name, int32_t, int32_t, bool, int32_t, const std::vector<ActionEvent>& events) override
    {
        // Play leaves frame and frameCount as they were, so a test that needs certain values
        // writes them itself.
        clip = Text(name);
        playedEvents = events.size();
    }
    void StopAll() override { clip.clear(); }
    void AddListener(ActionStateActor* l) override { listener = l; }

    std::vector<Text> clips;
    std::vector<Text> tracks;
    Text clip;
    int32_t frame = 0;
    int32_t frameCount = 0;
    size_t playedEvents = 0;
    ActionStateActor* listener = nullptr;
};

// A test that traces its hooks under its label; CanEnter, the kind and the
// branch frame are set per case.
class TraceTest : public AbilityBranchingTest
{
public:
    explicit TraceTest(std::string label = "t") : label(std::move(label)) {}
    Text GetTypeName() const override { return u"TraceTest"; }
    // The copy keeps the label, the switches and onTick, so a clone traces exactly like its
    // source.
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return std::make_unique<TraceTest>(*this); }
    int32_t GetKindNumber() const override { return kind; }
    const Text* GetActionName() const override { return followUp.empty() ? nullptr : &followUp; }
    bool CanEnter(CharacterActor&, int32_t argument) override
    {
        // Traced before the answer is given, so a refused entry shows up in the trace too.
        Trace().push_back(label + ".CanEnter " + std::to_string(argument));
        return accept;
    }
    void OnEnter(CharacterActor&, int32_t argument) override
    {
        Trace().push_back(label + ".Enter " + std::to_string(argument));
    }
    void OnLeave(CharacterActor&, int32_t argument) override
    {
        Trace().push_back(label + ".Leave " + std::to_string(argument));
    }
    void OnTick(CharacterActor& actor) override
    {
        Trace().push_back(label + ".Tick");
        // Runs after the trace line, so what the callback causes is listed behind this tick. The
        // cast is unchecked and needs the actor to be an ActionStateActor.
        if (onTick)
            onTick(static_cast<ActionStateActor&>(actor));
    }
    // The target is filled in even when the button does not match, so a caller has to look at
    // matched first. With label a and matchButton 4, button 4 gives a match whose target is "from
    // a".
    AbilityBranchingTestResult Test(CharacterActor&, int32_t button) override
    {
        if (throws)
            throw std::runtime_error("broken test");
        AbilityBranchingTestResult r;
        r.matched = button == matchButton;
        r.target = u"from " + FromUtf8(label);
        return r;
    }

    std::string label;
    bool accept = true;
    int32_t kind = 0;
    int32_t matchButton = -1;
    bool throws = false;
    Text followUp;
    std::function<void(ActionStateActor&)> onTick;
};

// A skill-button test that branches at a frame.
class ButtonTest : public SkillButtonTest
{
public:
    explicit ButtonTest(int32_t frame) { branchFrame = frame; }
    Text GetTypeName() const override { return u"ButtonTest"; }
    std::unique_ptr<AbilityBranchingTest> Clone() const override { return std::make_unique<ButtonTest>(*this); }
};

// Writes the end and the release as separate lines, which lets a test see that a hook is first
// told and then let go.
class TraceEndHook : public ActionEndHook
{
public:
    void OnActionEnded(ActionStateActor&, ActionDef* state, int32_t argument) override
    {
        Trace().push_back("end " + (state != nullptr ? ToUtf8(state->Name) : std::string("none")) + " " +
                          std::to_string(argument));
    }
    void Release() override { Trace().push_back("release"); }
};

class TraceStartListener : public ActionStartListener
{
public:
    void OnActionStarted(ActionStateActor&, ActionDef& state, int32_t argument) override
    {
        Trace().push_back("start " + ToUtf8(state.Name) + " " + std::to_string(argument));
    }
    void Detach() override { Trace().push_back("detach"); }
};

class CountingCallback : public DelayedActionCallback
{
public:
    void Run() override { ++runs; }
    int runs = 0;
};

inline void RegisterActorTestClasses(script::ImageBuilder& image)
{
    units_test::RegisterUnitTestClasses(image);
    image.Class<FakeActorPlayer>("", "FakeActorPlayer").Parent<AnimationPlayer>();
}

// Scripts: one state per name, links as "From Trigger To", self links
// (global transitions) as "State Trigger".
struct SetScript
{
    std::string name;
    std::vector<std::string> states;
    std::vector<std::array<std::string, 3>> links;
    std::vector<std::array<std::string, 2>> selfLinks;

    // The target is written before the trigger although it comes last in the link: {"Idle",
    // "Punch", "Jab"} becomes [Idle], Target Jab, Trigger Punch. The three section headings are
    // written even when their lists are empty.
    ActionSetSource Source() const
    {
        std::string text = "==actions==\n";
        for (const auto& s : states)
            text += "[" + s + "]\n";
        text += "==links==\n";
        for (const auto& l : links)
            text += "[" + l[0] + "]\nTarget " + l[2] + "\nTrigger " + l[1] + "\n";
        text += "==selflinks==\n";
        for (const auto& l : selfLinks)
            text += "[" + l[0] + "]\nTrigger " + l[1] + "\n";
        ActionSetSource source;
        source.Name = FromUtf8(name);
        source.ScriptA = FromUtf8(text);
        return source;
    }
};

class ActorWorld : public units_test::UnitWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterActorTestClasses); }
    void SetUp() override
    {
        UnitWorld::SetUp();
        // The cache and the numbering outlive a test, so both start over here; otherwise state
        // numbers would depend on which tests ran before.
        ActionSetCache::Instance().Clear();
        ActionNumbering::Reset();
    }
    void TearDown() override
    {
        // The list holds plain pointers, so it is dropped before the base fixture takes its world
        // down.
        fighters.clear();
        ActionSetCache::Instance().Clear();
        UnitWorld::TearDown();
    }

    struct Fighter
    {
        Unit* unit = nullptr;
        ActionStateActor* actor = nullptr;
        FakeActorPlayer* player = nullptr;
    };

    // Awake comes last, once the player, the actor and the unit share the object. An actor that
    // wakes without a player makes one for itself, and the test would then not be talking to the
    // fake.
    Fighter MakeFighter(const std::string& name)
    {
        ZazavEngine::GameObject* go = FakeUnitScene::NewObject(name);
        Fighter f;
        f.player = FakeUnitScene::Add<FakeActorPlayer>(go);
        f.actor = FakeUnitScene::Add<ActionStateActor>(go);
        f.unit = FakeUnitScene::Add<Unit>(go);
        f.unit->Name = name;
        f.unit->actor = f.actor;
        f.actor->Awake();
        fighters.push_back(f);
        return f;
    }

    // The default is a clip list that is present but empty, which loads. A reference whose list is
    // absent altogether is refused by SetStateSets.
    static ActionStateSetReference Reference(const SetScript& script, std::vector<std::optional<Text>> clips = {})
    {
        ActionStateSetReference r;
        r.clips = std::move(clips);
        r.source = script.Source();
        return r;
    }

    std::vector<Fighter> fighters;
};

} // namespace actor_test
