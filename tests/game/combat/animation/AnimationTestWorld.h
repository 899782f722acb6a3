/*
 * Builds the surroundings the animation tests run in and records what the player sends out. SetUp
 * installs the fake scene and resets the state shared between tests, such as the clocks, the event
 * bus and the callback table, before a test creates a player, and TearDown clears the sinks before
 * the objects go. MakePlayer then wires a fighter, its placement and a view together and leaves
 * pointers to them in the fixture. The free functions make clips and events whose expected results
 * are easy to work out by hand.
 */
#pragma once
// A fighter object with an animation player on a value-store clip view, its
// placement (facing) and recording listeners, inside the fake unit scene.
#include <memory>
#include <string>
#include <vector>

#include "game/combat/animation/AnimationImage.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/data/actions/DataObjects.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/shared/DiagnosticSinks.h"
#include "game/shared/EventListeners.h"
#include "game/simulation/SimObjectTable.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/AnimationSceneFakes.h"
#include "tests/support/game/FakeUnitScene.h"

namespace anim_test
{
using namespace zz::game;
using game_test::AnimationSceneFakes;
using game_test::FakeUnitScene;

// A static inside an inline function gives one list for all test files that include this header,
// so SetUp has to empty it.
inline std::vector<std::string>& Warnings()
{
    static std::vector<std::string> warnings;
    return warnings;
}

struct EventLog : AnimationEventListener
{
    explicit EventLog(std::string tag = "") : tag(std::move(tag)) {}
    void OnAnimationEvent(TextView name, DataObject* argument) override
    {
        std::string n(name.begin(), name.end());
        log->push_back(tag + n);
        (void)argument;
    }
    std::string tag;
    std::vector<std::string> own;
    // Points at the object's own list until a test redirects it. Several logs sharing one list
    // show the order of calls between them. A copied EventLog would still write to the list of the
    // one it was copied from.
    std::vector<std::string>* log = &own;
};

class BusRecorder : public script::Object, public IEventListener, public INamedEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        // Holds just the first argument of the latest call, and turns null again when a call has
        // none.
        arg = args.Length() > 0 ? args[0] : nullptr;
    }
    void OnNamedEvent(script::String* name, ZazavEngine::GameObject* source) override
    {
        names.push_back(game_test::Utf8(name));
        sources.push_back(source);
    }
    std::vector<int32_t> ids;
    script::Object* arg = nullptr;
    std::vector<std::string> names;
    std::vector<ZazavEngine::GameObject*> sources;
};

inline void RegisterAnimationTestClasses(script::ImageBuilder& image)
{
    image.Class<BusRecorder>("", "AnimBusRecorder")
        .Implements<IEventListener>()
        .Implements<INamedEventListener>()
        .VirtualMethod("OnEvent", &BusRecorder::OnEvent)
        .VirtualMethod("OnNamedEvent", &BusRecorder::OnNamedEvent);
}

// Frames whose root z grows by the square of the frame (raw), so each step's
// motion differs from every other.
inline ClipEntry SquareClip(const std::string& name, int32_t frames)
{
    ClipEntry e{name, {}};
    // The step from frame f to f + 1 moves 2f + 1: frame 3 is at 9 and frame 4 at 16, a step of 7.
    // The motion alone thus tells which step ran.
    for (int32_t i = 0; i < frames; ++i)
        e.frames.push_back(ClipFrame{FixedVector3::FromRaw(0, 0, i * i), {}});
    return e;
}

inline FrameEvent Event(int32_t frame, const char16_t* name)
{
    FrameEvent e;
    e.Tick = frame;
    e.KindName = name;
    e.Data = DataObjectRegistry::Create(e.KindName, nullptr);
    return e;
}

inline FrameEvent EventWith(int32_t frame, const char16_t* name, const char16_t* text)
{
    FrameEvent e;
    e.Tick = frame;
    e.KindName = name;
    e.ArgumentText = Text(text);
    // The text must be stored first, because Create is given a pointer to the stored copy.
    e.Data = DataObjectRegistry::Create(e.KindName, &*e.ArgumentText);
    return e;
}

constexpr RootMotionMask kAllAxes{true, true, true};

class AnimationWorld : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterAnimationTestClasses); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        FakeUnitScene::Install(&roots);
        AnimationSceneFakes::Install();
        SimObjectTable::Teardown();
        EventBus::Reset();
        GameTime::GetGameClock().SetPaused(false);
        GameTime::GetSimTime().SetPaused(false);
        AnimationCallbackTable::Clear();
        Warnings().clear();
        // The message is only a view, so it is copied into a string before the sink returns.
        SetWarningSink([](std::string_view m) { Warnings().emplace_back(m); });
    }
    void TearDown() override
    {
        SetWarningSink(nullptr);
        // This static may still point at a recorder local to the test that just ended.
        AnimationPlayer::soundSink = nullptr;
        EventBus::Reset();
        SimObjectTable::Teardown();
        // The rooted handles are released while the base world they belong to is still up.
        roots.clear();
        GameTestWorld::TearDown();
    }

    // A woken player; its view gets one state per clip name (1 s each).
    AnimationPlayer* MakePlayer(const std::vector<std::string>& states, bool facingRight = true)
    {
        // A further call replaces the fixture's pointers, so StateOf then looks at the newest
        // player only.
        fighter = FakeUnitScene::NewObject("Fighter");
        placement = FakeUnitScene::Add<FixedTransform>(fighter);
        placement->SetFacingRight(facingRight);
        AnimationPlayer* p = FakeUnitScene::Add<AnimationPlayer>(fighter);
        auto view = std::make_unique<ValueAnimationView>();
        for (const std::string& s : states)
            view->AddState(s, 1.0f);
        // Taken before the move, which leaves the local pointer empty. The player owns the view
        // from then on.
        values = view.get();
        p->SetAnimation(std::move(view));
        p->Awake();
        p->SetOwner(placement);
        return p;
    }
    ValueAnimationState* StateOf(const std::string& name)
    {
        // Needs a MakePlayer call first, as the view pointer starts out null.
        return static_cast<ValueAnimationState*>(values->GetState(name));
    }

    std::vector<script::Rooted<script::Object>> roots;
    ZazavEngine::GameObject* fighter = nullptr;
    FixedTransform* placement = nullptr;
    ValueAnimationView* values = nullptr;
};

} // namespace anim_test
