// The rebuild pass through the canvases' will-render event: depth order,
// stage order, one rebuild per stage however often queued, what each stage
// refuses, and an element's exception logged with its transform.

#include <functional>
#include <string>
#include <vector>

#include "engine-api/Canvas.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace
{
using ZazavEngine::Transform;
using ZazavEngine::UI::CanvasUpdate;
using ZazavEngine::UI::CanvasUpdateRegistry;
using ZazavEngine::UI::ICanvasElement;

// One log is shared by the elements, so an expected string shows how the calls of different
// elements interleave. Entries stay until Joined reads them or SetUp clears them.
std::vector<std::string> g_Calls;

class Element : public script::Object, public ICanvasElement
{
public:
    std::string name;
    Transform* transform = nullptr;
    bool destroyed = false;
    std::function<void(CanvasUpdate)> during;

    // The entry is written before the hook runs, so a stage whose hook raises still appears in the
    // log. An entry is the name followed by the stage's number: element "a" in stage 0 gives "a0".
    void Rebuild(CanvasUpdate stage) override
    {
        g_Calls.push_back(name + std::to_string(int(stage)));
        if (during)
            during(stage);
    }
    Transform* get_transform() override { return transform; }
    void LayoutComplete() override { g_Calls.push_back(name + "L"); }
    void GraphicUpdateComplete() override { g_Calls.push_back(name + "G"); }
    bool IsDestroyed() override { return destroyed; }
};

// The UI image is opened before Element is declared, because the declaration names ICanvasElement,
// an interface of the UI library.
void RegisterElementImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<Element>("UITest", "Element").Implements<ICanvasElement>();
}

// Reading consumes the log: the next call returns only what was added since, and an empty string
// when nothing ran. Entries are joined by single spaces, as in "b0 c0 a0".
std::string Joined()
{
    std::string out;
    for (const std::string& c : g_Calls)
    {
        if (!out.empty())
            out += ' ';
        out += c;
    }
    g_Calls.clear();
    return out;
}

class RegistryTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        // The registrar is added once per process, while the image itself is opened again in each
        // SetUp. The flag must therefore be static and not a member, since the fixture object is
        // new for each test.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("RegistryTest.dll", &RegisterElementImage);
        added = true;
        UITest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "RegistryTest.dll"), nullptr);
        g_Calls.clear();
    }
    // An element whose transform has `depth` ancestors.
    Element* Make(const char* name, int depth)
    {
        auto* e = NewObject<Element>();
        e->name = name;
        Transform* child = nullptr;
        // The loop makes depth + 1 transforms. The first belongs to the element and each later one
        // becomes the parent of the one before it, so depth 2 gives three transforms and two
        // parent links, and depth 0 a transform without a parent.
        for (int i = 0; i <= depth; ++i)
        {
            auto* t = NewObject<Transform>();
            // An engine object with a null m_NativePtr counts as destroyed. The fixture's address
            // only serves as a non-null value here.
            t->m_NativePtr = this;
            if (child != nullptr)
                ui_test::Fakes().parents[child] = t;
            else
                e->transform = t;
            child = t;
        }
        return e;
    }
    static void Pass() { ZazavEngine::Canvas::SendWillRenderCanvases(); }
};
} // namespace

TEST_F(RegistryTest, LayoutRunsShallowestFirstStageByStage)
{
    // The depths 3, 1 and 2 are queued in the order a, b, c, so neither the queue order nor its
    // reverse gives the expected b, c, a. Each stage runs through all three elements before the
    // next stage starts, and the completion calls follow once, in the same order.
    Element* a = Make("a", 3);
    Element* b = Make("b", 1);
    Element* c = Make("c", 2);
    for (Element* e : {a, b, c})
        EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(e));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(a));
    bool rebuilding = false;
    // The hook samples the flag from inside a rebuild. It runs in each of b's three stages, so the
    // variable ends up with the answer of the last one.
    b->during = [&](CanvasUpdate) { rebuilding = CanvasUpdateRegistry::IsRebuildingLayout(); };
    Pass();
    EXPECT_EQ(Joined(), "b0 c0 a0 b1 c1 a1 b2 c2 a2 bL cL aL");
    EXPECT_TRUE(rebuilding);
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
    Pass(); // the queue is empty afterwards
    EXPECT_EQ(Joined(), "");
}

TEST_F(RegistryTest, GraphicsRebuildOncePerStageAndRefuseRegistrationMeanwhile)
{
    Element* g = Make("g", 0);
    Element* late = Make("x", 0);
    EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(g));
    EXPECT_FALSE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(g));
    bool refused = true;
    // The hook tries to queue a second element while the graphic pass is running. The attempt
    // returns false, leaves one message in the engine log, and "x" never shows up among the calls.
    g->during = [&](CanvasUpdate stage) {
        if (stage == CanvasUpdate::PreRender)
            refused = !CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(late);
    };
    engine_api_test::g_EngineLog.clear();
    Pass();
    EXPECT_EQ(Joined(), "g3 g4 gG");
    EXPECT_TRUE(refused);
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].text.find("Trying to add"), 0u);
}

TEST_F(RegistryTest, AThrowInLayoutIsLoggedWithTheTransformAndTheElementGoesOn)
{
    Element* t = Make("t", 0);
    // Only one stage raises. The expected "t0 t1 t2 tL" shows that the exception ends that single
    // call: the later stage and the completion call still happen.
    t->during = [](CanvasUpdate stage) {
        if (stage == CanvasUpdate::Layout)
            script::RaiseInvalidOperation("layout failed");
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(t);
    engine_api_test::g_EngineLog.clear();
    Pass();
    EXPECT_EQ(Joined(), "t0 t1 t2 tL");
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].text, "layout failed");
    // The logged context is the element's transform, which ties the message to an object in the
    // scene.
    EXPECT_EQ(engine_api_test::g_EngineLog[0].context, t->transform);
}

TEST_F(RegistryTest, WhatEachStageAcceptsAndRefuses)
{
    // Unregistering during the layout stages: logged, kept for layout,
    // dropped from the graphic queue.
    Element* u = Make("u", 0);
    Element* added = Make("n", 1);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(u);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(u);
    // In u's first stage the unregister call is refused for layout, which logs one message, but it
    // takes effect for graphics: "uG" follows "u0" at once and stages 3 and 4 never run for u. The
    // newly added n still gets its stage 0 call in the same pass, after u, and then takes part in
    // the remaining stages.
    u->during = [&](CanvasUpdate stage) {
        if (stage == CanvasUpdate::Prelayout)
        {
            CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(u);
            // A layout registration joins the running pass.
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(added);
        }
    };
    engine_api_test::g_EngineLog.clear();
    Pass();
    EXPECT_EQ(Joined(), "u0 uG n0 u1 n1 u2 n2 uL nL");
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].text.find("Trying to remove"), 0u);

    // Destroyed before the pass: cleaned out with its completion call, never
    // rebuilt; while idle, unregistering completes both sides at once.
    Element* gone = Make("d", 0);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(gone);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(gone);
    // The flag is set after both registrations, so the element is already queued when the pass
    // finds it destroyed.
    gone->destroyed = true;
    Pass();
    EXPECT_EQ(Joined(), "dL dG");
    // By now u is in neither queue, yet both completion calls are made: they do not depend on the
    // element being queued.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(u);
    EXPECT_EQ(Joined(), "uL uG");
}
