// Colour blocks, animation triggers, the mesh-effect base, navigation
// records and the destroy utility.

#include <cmath>
#include <string>

#include "engine-api/Mesh.h"
#include "engine-api/UI/BaseMeshEffect.h"
#include "engine-api/UI/ColorBlock.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/Navigation.h"
#include "engine-api/UI/ObjectPool.h"
#include "engine-api/UI/VertexHelper.h"
#include "tests/engine-api/UI/Masking/MaskingFixture.h"

namespace
{
using masking_test::Node;
using masking_scene::Add;
using masking_scene::Live;
using masking_scene::MakeNode;
using ZazavEngine::Color;
using ZazavEngine::UI::BaseMeshEffect;
using ZazavEngine::UI::ColorBlock;
using ZazavEngine::UI::DestroyUtility;
using ZazavEngine::UI::Graphic;
using ZazavEngine::UI::Navigation;
using ZazavEngine::UI::NavigationMode;
using ZazavEngine::UI::VertexHelper;

// Checks small UI value types and helpers one at a time, with nodes from the fake masking scene
// where components are needed. The graphic, effect and target classes here are script classes, so
// their image has to be registered and opened before a test can create them. The graphic replaces
// the dirtying of vertices by a counter, and the effect reports the vertex count it was handed,
// which lets the tests see calls that leave no other trace.
class PlainGraphic : public Graphic
{
public:
    int verticesDirtied = 0;
    void SetVerticesDirty() override { ++verticesDirtied; }
};

// Records what it saw; throws while `fail` is set.
class Effect : public BaseMeshEffect
{
public:
    bool fail = false;
    // Starts at -1, so a later 0 proves that the effect ran on an empty helper.
    int seen = -1;
    // The override below would hide the base's mesh overload by name, so this one keeps it
    // callable on an Effect. The base form builds a helper and comes back through the overload
    // below.
    void ModifyMesh(ZazavEngine::Mesh* mesh) override { BaseMeshEffect::ModifyMesh(mesh); }
    void ModifyMesh(VertexHelper* vh) override
    {
        // Taken before the throw, so it is recorded on a failing run too.
        seen = vh->get_vertexCount();
        if (fail)
            script::RaiseArgument("effect failed", nullptr);
    }
};

// A behaviour with nothing of its own, for places where just the identity of a component matters.
class Target : public ZazavEngine::Behaviour
{
};

void RegisterBlocksImage(script::ImageBuilder& b)
{
    // Opens the UI image before declaring classes that derive from its Graphic and BaseMeshEffect.
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<PlainGraphic>("MaskingTest", "PlainGraphic").Parent<Graphic>();
    b.Class<Effect>("MaskingTest", "Effect").Parent<BaseMeshEffect>();
    b.Class<Target>("MaskingTest", "Target").Parent<ZazavEngine::Behaviour>();
}

class BuildingBlocksTest : public masking_test::MaskingTest
{
protected:
    void SetUp() override
    {
        // SetUp runs once per test, while the registrar is added once per process; the static flag
        // keeps later tests from adding it again. The image itself is opened for each test, after
        // the base has set up the runtime.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("BuildingBlocksTest.dll", &RegisterBlocksImage);
        added = true;
        MaskingTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "BuildingBlocksTest.dll"), nullptr);
    }
};

TEST_F(BuildingBlocksTest, ColourBlocksCompareColoursWithinToleranceAndTheRestExactly)
{
    const ColorBlock base = ColorBlock::get_defaultColorBlock();
    struct Case
    {
        const char* what;
        void (*change)(ColorBlock&);
        bool equal;
    };
    // The pairing shows two rules at work: a colour channel may drift by 1e-6 and still be equal,
    // while the fade duration differs after the smallest step a float can take.
    const Case cases[] = {
        {"nothing", [](ColorBlock&) {}, true},
        {"a channel by 1e-6", [](ColorBlock& b) { b.m_PressedColor.g += 0.000001f; }, true},
        {"a channel by 0.01", [](ColorBlock& b) { b.m_DisabledColor.r -= 0.01f; }, false},
        {"the fade by one ulp", [](ColorBlock& b) { b.m_FadeDuration = std::nextafter(b.m_FadeDuration, 1.0f); }, false},
        {"the multiplier", [](ColorBlock& b) { b.m_ColorMultiplier = 1.5f; }, false},
    };
    for (const Case& c : cases)
    {
        ColorBlock other = base;
        c.change(other);
        EXPECT_EQ(ColorBlock::op_Equality(base, other), c.equal) << c.what;
        EXPECT_EQ(ColorBlock::op_Inequality(base, other), !c.equal) << c.what;
        // Boxing a copy reaches the overload that takes an object, which must agree with the typed
        // comparison.
        script::Object* boxed = script::Box(script::ClassOf<ColorBlock>(), &other);
        EXPECT_EQ(base.Equals(boxed), c.equal) << c.what;
    }
    Color colour{1, 1, 1, 1};
    // A box of another type and a null both compare unequal instead of raising.
    EXPECT_FALSE(base.Equals(script::Box(script::ClassOf<Color>(), &colour)));
    EXPECT_FALSE(base.Equals(static_cast<script::Object*>(nullptr)));
}

TEST_F(BuildingBlocksTest, TheDefaultColourBlockHoldsTheStateColours)
{
    const ColorBlock b = ColorBlock::get_defaultColorBlock();
    EXPECT_EQ(b.m_NormalColor.r, 1.0f);
    EXPECT_FLOAT_EQ(b.m_HighlightedColor.g, 245.0f / 255.0f);
    EXPECT_FLOAT_EQ(b.m_PressedColor.b, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(b.m_DisabledColor.a, 128.0f / 255.0f);
    // 128 / 255 is about 0.50196, and the tolerance is tight enough to tell it from 0.5.
    EXPECT_NEAR(b.m_DisabledColor.a, 0.50196f, 1e-5f);
    EXPECT_EQ(b.m_ColorMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(b.m_FadeDuration, 0.1f);
}

TEST_F(BuildingBlocksTest, AnimationTriggersStartWithTheirNames)
{
    auto* t = ZazavEngine::UI::AnimationTriggers::New();
    EXPECT_EQ(engine_api_test::Utf8(t->get_normalTrigger()), "Normal");
    EXPECT_EQ(engine_api_test::Utf8(t->get_highlightedTrigger()), "Highlighted");
    EXPECT_EQ(engine_api_test::Utf8(t->get_pressedTrigger()), "Pressed");
    EXPECT_EQ(engine_api_test::Utf8(t->get_disabledTrigger()), "Disabled");
}

TEST_F(BuildingBlocksTest, AMeshEffectDirtiesItsGraphicOnlyWhenThereIsOne)
{
    Node* alone = MakeNode(nullptr, 0, 0, 10, 10);
    // With no graphic on the node, enabling and disabling must pass without one to dirty.
    auto* lonely = Add<Effect>(alone);
    lonely->OnEnable();
    lonely->OnDisable();
    EXPECT_EQ(lonely->get_graphic(), nullptr);

    Node* n = MakeNode(nullptr, 0, 0, 10, 10);
    auto* graphic = Add<PlainGraphic>(n);
    auto* effect = Add<Effect>(n);
    EXPECT_EQ(effect->get_graphic(), graphic);
    effect->OnEnable();
    effect->OnDisable();
    effect->OnDidApplyAnimationProperties();
    // One each for enabling, disabling and the applied animation.
    EXPECT_EQ(graphic->verticesDirtied, 3);
}

TEST_F(BuildingBlocksTest, TheMeshFormReleasesItsHelperAlsoWhenTheEffectThrows)
{
    Node* n = MakeNode(nullptr, 0, 0, 10, 10);
    auto* effect = Add<Effect>(n);
    auto* mesh = Live<ZazavEngine::Mesh>();
    // The helper's lists come from the pools: one kept would stay active.
    auto* positions = ZazavEngine::UI::ListPool<ZazavEngine::Vector3>::GetPool();
    // A run that succeeds comes first, so the count taken below is the resting level of the pool
    // after a complete call.
    effect->ModifyMesh(mesh);
    // The fake mesh reports no channels and no indices, so the helper made from it is empty.
    EXPECT_EQ(effect->seen, 0);
    const int32_t active = positions->get_countActive();
    effect->fail = true;
    EXPECT_THROW(effect->ModifyMesh(mesh), script::ManagedException);
    // Back at the resting level, so the helper's lists were returned while the exception passed
    // through.
    EXPECT_EQ(positions->get_countActive(), active);
}

TEST_F(BuildingBlocksTest, NavigationsCompareModesAndTargetsUnderEngineEquality)
{
    const Navigation a = Navigation::get_defaultNavigation();
    EXPECT_EQ(a.m_Mode, NavigationMode::Automatic);
    EXPECT_TRUE(a.Equals(Navigation::get_defaultNavigation()));

    Node* n = MakeNode(nullptr, 0, 0, 1, 1);
    auto* up = Add<Target>(n);
    auto* other = Add<Target>(n);
    Navigation b = a;
    b.m_Mode = NavigationMode::Explicit;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.m_SelectOnUp = up;
    EXPECT_FALSE(a.Equals(b));
    Navigation c = a;
    c.m_SelectOnUp = other;
    // Two different live targets are unequal, even though the modes match.
    EXPECT_FALSE(b.Equals(c));
    // Destroyed, both count as none.
    up->m_NativePtr = nullptr;
    other->m_NativePtr = nullptr;
    EXPECT_TRUE(b.Equals(c));
    // The default has no target at all, so a destroyed target and a missing one compare equal.
    EXPECT_TRUE(b.Equals(a));
}

TEST_F(BuildingBlocksTest, DestroyDuringPlayDetachesAGameObjectAtOnce)
{
    Node* parent = MakeNode(nullptr, 0, 0, 1, 1);
    Node* child = MakeNode(parent, 0, 0, 1, 1);
    // The static type is the plain engine object, so that it is a game object has to be found out
    // at run time.
    DestroyUtility::Destroy(static_cast<ZazavEngine::Object*>(child->go));
    ASSERT_EQ(S().detached.size(), 1u);
    // Detaching goes through the transform, so that is what the scene records, not the game
    // object.
    EXPECT_EQ(S().detached[0], child->transform);
    EXPECT_TRUE(parent->children.empty());
    EXPECT_EQ(S().destroyed.size(), 1u);

    // A component is not detached; outside play mode it goes at once too;
    // a destroyed object is left alone.
    S().playing = false;
    auto* t = Add<Target>(parent);
    DestroyUtility::Destroy(t);
    // The first call cleared the native pointer through the fake, so this one meets a dead object
    // and records nothing.
    DestroyUtility::Destroy(t);
    DestroyUtility::DestroyImmediate(nullptr);
    EXPECT_EQ(S().detached.size(), 1u);
    // One game object and one component; the repeated call and the null added none.
    EXPECT_EQ(S().destroyed.size(), 2u);
}
} // namespace
