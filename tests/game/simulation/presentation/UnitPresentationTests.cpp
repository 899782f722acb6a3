// A fighter's presentation over the fake unit scene and fake materials:
// the tint blend step, the material cache, tint blending with its holds,
// mirroring by facing on and off the stage, and the release of the cache
// when the unit leaves play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"
#include "tests/support/game/FakeMaterials.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using Materials = game_test::FakeMaterials;
using ZazavEngine::Color;
using ZazavEngine::GameObject;
using ZazavEngine::Material;
using ZazavEngine::Vector3;
constexpr const char* kTint = UnitPresentation::kTintProperty;
constexpr const char* kFacing = UnitPresentation::kFacingProperty;

// The expected colour is variadic because the preprocessor splits a braced list such as {0.1f, 0,
// 0, 1} at its commas; __VA_ARGS__ joins the pieces again. The do/while body makes the macro a
// single statement and ends the trace's scope with it, so the expression text labels only this
// comparison's failures.
#define ExpectColour(actual, ...)                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        SCOPED_TRACE(#actual);                                                                                         \
        ExpectColourOf(actual, __VA_ARGS__);                                                                           \
    } while (false)
// Compares channel by channel with a small tolerance, since blended values such as 0.02 * 24 are
// not exact in float.
void ExpectColourOf(Color actual, Color expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST(UnitTintStep, MovesAtLeastATenthAndLandsOnceTheStepCoversTheRate)
{
    struct Case
    {
        float smooth, rate, expectedRed;
    };
    // Red runs from 0 to 1, so the resulting red is the blend fraction itself. Alpha is 1 at both
    // ends and has to stay there.
    const Color from{0, 0, 0, 1}, to{1, 0, 0, 1};
    for (const Case& c : std::vector<Case>{{0.0f, 10.0f, 0.1f},
                                           {0.05f, 10.0f, 0.5f},
                                           {0.1f, 10.0f, 1.0f},
                                           {0.5f, 10.0f, 1.0f},
                                           {1.0f / 24.0f, 24.0f, 1.0f},
                                           {0.02f, 24.0f, 0.48f}})
    {
        Color out = UnitPresentation::TintStep(from, to, c.smooth, c.rate);
        EXPECT_NEAR(out.r, c.expectedRed, 1e-5f) << c.smooth << " " << c.rate;
        EXPECT_FLOAT_EQ(out.a, 1.0f);
    }
    // All four channels blend.
    ExpectColour(UnitPresentation::TintStep({0, 0, 0, 0}, {1, 1, 1, 1}, 0.0f, 10.0f), {0.1f, 0.1f, 0.1f, 0.1f});
}

class UnitPresentationTest : public game_test::GameTestWorld
{
protected:
    // The base world comes up first, then the fakes, and only then the objects made through them.
    // The presentation is built last because it is constructed from the unit.
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        Materials::Install();
        unitObject = Scene::NewObject("hero");
        unit = Scene::Add<Unit>(unitObject);
        presentation = std::make_unique<UnitPresentation>(*unit);
    }
    // Takes things down in the reverse order: the presentation goes while its unit's world still
    // stands, and the rooted handles go before the base teardown. The reset does nothing in a test
    // that has already moved the presentation into the unit.
    void TearDown() override
    {
        presentation.reset();
        roots.clear();
        GameTestWorld::TearDown();
    }
    // Two renderers: the unit's own (a tinted and a plain material) and a
    // child's (one tinted material).
    void AddRenderers()
    {
        tinted1 = Materials::NewMaterial({kTint});
        plain = Materials::NewMaterial({});
        tinted2 = Materials::NewMaterial({kTint, kFacing});
        Materials::AddRenderer(unitObject, {tinted1, plain});
        Materials::AddRenderer(Scene::Child(unitObject, "Model"), {tinted2});
    }

    // Engine::Install receives this vector's address, so it has to live as long as the fake engine
    // is in use.
    std::vector<script::Rooted<script::Object>> roots;
    GameObject* unitObject = nullptr;
    Unit* unit = nullptr;
    std::unique_ptr<UnitPresentation> presentation;
    Material* tinted1 = nullptr;
    Material* plain = nullptr;
    Material* tinted2 = nullptr;
};

TEST_F(UnitPresentationTest, CacheKeepsCopiesOfEveryMaterialAndTintsOnlyThoseWithTheProperty)
{
    AddRenderers();
    presentation->BuildMaterialCache();
    // The two lists run in parallel: savedMaterials[i] belongs to renderers[i], with the unit's
    // own renderer ahead of the child's.
    ASSERT_EQ(presentation->renderers.size(), 2u);
    ASSERT_EQ(presentation->savedMaterials.size(), 2u);
    EXPECT_EQ(presentation->savedMaterials[0].size(), 2u);
    EXPECT_EQ(presentation->savedMaterials[1].size(), 1u);
    EXPECT_NE(presentation->savedMaterials[0][0], tinted1); // copies, not the instances
    EXPECT_EQ(Materials::copiedFrom, (std::vector<Material*>{tinted1, plain, tinted2}));
    // The tint list points at the live materials, not at the saved copies, so tinting shows on
    // screen and leaves the copies untouched for a later restore.
    EXPECT_EQ(presentation->tintMaterials, (std::vector<Material*>{tinted1, tinted2}));

    // Built once: a second call adds nothing.
    presentation->BuildMaterialCache();
    EXPECT_EQ(presentation->renderers.size(), 2u);
    EXPECT_EQ(Materials::copiedFrom.size(), 3u);

    // Restoring hands each renderer its saved copies.
    presentation->RestoreMaterials();
    EXPECT_EQ(Materials::materials[presentation->renderers[0]], presentation->savedMaterials[0]);
}

TEST_F(UnitPresentationTest, UnitWithoutTintPropertyGetsNoTintMaterialsAndTintsNothing)
{
    Material* m = Materials::NewMaterial({});
    Materials::AddRenderer(unitObject, {m});
    presentation->BuildMaterialCache();
    EXPECT_TRUE(presentation->tintMaterials.empty());
    StatusEffect effect;
    effect.colour = Color{1, 0, 0, 1};
    presentation->UpdateTint(&effect);
    EXPECT_TRUE(Materials::colours.empty());
    // The effect is recorded even though there was no material to write its colour to.
    EXPECT_EQ(presentation->tintEffect, &effect);
}

// Walks one pair of materials through successive updates, so each expected colour depends on the
// one before it.
TEST_F(UnitPresentationTest, TintFollowsTheEffectAndHoldsWhileFlashingOrPending)
{
    AddRenderers();
    presentation->BuildMaterialCache();
    // Seeds a known starting colour; the first step then gives a red of 0 + 0.1 * (1 - 0) = 0.1.
    Materials::colours[{tinted1, Materials::Id(kTint)}] = Color{0, 0, 0, 1};
    StatusEffect effect;
    effect.colour = Color{1, 0, 0, 1};
    presentation->UpdateTint(&effect); // smoothDeltaTime 0: a tenth of the way
    ExpectColour(Materials::ColourOf(tinted1, kTint), {0.1f, 0, 0, 1});

    // Each hold is tried alone, with the other flag off, so either one must be enough to stop the
    // blend. Had an update slipped through, red would have moved on to 0.1 + 0.1 * 0.9 = 0.19.
    unit->flashActive = true;
    presentation->UpdateTint(&effect);
    ExpectColour(Materials::ColourOf(tinted1, kTint), {0.1f, 0, 0, 1});
    unit->flashActive = false;
    presentation->tintPending = true;
    presentation->UpdateTint(&effect);
    ExpectColour(Materials::ColourOf(tinted1, kTint), {0.1f, 0, 0, 1});
    presentation->tintPending = false;

    // Without an effect it returns to the base tint at rate 24.
    Materials::smoothDeltaTime = 1.0f / 24.0f;
    unit->baseTint = Color{0, 0, 1, 1};
    presentation->UpdateTint(nullptr);
    ExpectColour(Materials::ColourOf(tinted1, kTint), {0, 0, 1, 1});
    // This material's colour was never seeded; a full step makes the starting value irrelevant.
    ExpectColour(Materials::ColourOf(tinted2, kTint), {0, 0, 1, 1});
    EXPECT_EQ(Materials::colours.count({plain, Materials::Id(kTint)}), 0u);

    // Through the unit: the last effect of list B is the tint effect.
    unit->presentation = std::move(presentation);
    StatusEffect other;
    other.colour = Color{0, 1, 0, 1};
    // A green effect in the other list shows that list C does not decide the tint: the result must
    // be red.
    unit->GetEffectsC().Add(&other);
    unit->GetEffectsB().Add(&effect);
    Materials::smoothDeltaTime = 0.1f;
    unit->UpdateTint();
    ExpectColour(Materials::ColourOf(tinted1, kTint), {1, 0, 0, 1});
    // The effects are locals whose addresses were added to the lists, so they are taken out before
    // they go out of scope while the unit lives on.
    unit->GetEffectsB().Clear();
    unit->GetEffectsC().Clear();
}

// Starts facing left so that mirroring, when it applies, is visible as a change of sign.
TEST_F(UnitPresentationTest, ApplyScaleMirrorsTheModelOnlyOnStage)
{
    AddRenderers();
    GameObject* rootObject = Scene::Child(unitObject, "Root");
    unit->renderRoot = rootObject->get_transform();
    auto* rootTransform = unit->renderRoot;
    // Three different sizes with unequal x and z show which axes are flipped and that the root
    // keeps its own proportions rather than taking the applied scale.
    Scene::scales[rootTransform] = Vector3{2, 1, 3};
    unit->SetFacingRight(false);
    FixedVector3 two(Fixed::FromInt(2), Fixed::FromInt(2), Fixed::FromInt(2));

    unit->onStage = false;
    presentation->ApplyScale(two);
    // A Fixed of 2 has a raw value of 200, so raw values count hundredths.
    EXPECT_EQ(unit->GetScale().x.raw, 200);
    EXPECT_FLOAT_EQ(Scene::scales[unit->get_transform()].x, 2.0f); // not mirrored off the stage
    EXPECT_FLOAT_EQ(Scene::scales[rootTransform].x, 2.0f);
    EXPECT_TRUE(Materials::floats.empty());

    unit->onStage = true;
    presentation->ApplyScale(two);
    EXPECT_FLOAT_EQ(Scene::scales[unit->get_transform()].x, -2.0f);
    Vector3 root = Scene::scales[rootTransform];
    // Facing left negates x and z and leaves y alone, turning (2, 1, 3) into (-2, 1, -3).
    EXPECT_FLOAT_EQ(root.x, -2.0f);
    EXPECT_FLOAT_EQ(root.y, 1.0f);
    EXPECT_FLOAT_EQ(root.z, -3.0f);
    // A quaternion with y = 1 is a half turn about the vertical axis; the w = 1 checked after
    // turning right is no rotation.
    EXPECT_FLOAT_EQ(Engine::localRotations[rootTransform].y, 1.0f);
    // Unlike the tint, the facing value is written to materials that do not declare the property:
    // only tinted2 was created with it.
    for (Material* m : {tinted1, plain, tinted2})
        EXPECT_FLOAT_EQ(Materials::FloatOf(m, kFacing), -1.0f);

    unit->SetFacingRight(true);
    presentation->ApplyScale(two);
    // The signs come back positive from the already mirrored scale, so repeated calls do not pile
    // up flips.
    EXPECT_FLOAT_EQ(Scene::scales[rootTransform].x, 2.0f);
    EXPECT_FLOAT_EQ(Scene::scales[rootTransform].z, 3.0f);
    EXPECT_FLOAT_EQ(Engine::localRotations[rootTransform].w, 1.0f);
    EXPECT_FLOAT_EQ(Materials::FloatOf(plain, kFacing), 1.0f);
    EXPECT_FALSE(unit->mirrorScaleWithFacing);
}

TEST_F(UnitPresentationTest, LeavingPlayRestoresMaterialsAndEmptiesTheCache)
{
    AddRenderers();
    presentation->BuildMaterialCache();
    // The renderer and its copies are noted beforehand, because LeavePlay empties the lists that
    // hold them.
    auto* own = presentation->renderers[0];
    std::vector<Material*> saved = presentation->savedMaterials[0];
    presentation->scaleEndFrame = 12;
    StatusEffect effect;
    unit->GetEffectsB().Add(&effect);
    presentation->LeavePlay();
    EXPECT_EQ(Materials::materials[own], saved);
    EXPECT_TRUE(presentation->renderers.empty());
    EXPECT_TRUE(presentation->tintMaterials.empty());
    EXPECT_TRUE(presentation->savedMaterials.empty());
    EXPECT_EQ(presentation->scaleEndFrame, 0);
    EXPECT_EQ(unit->GetEffectsB().Count(), 0);

    // Deactivation also resets the base tint on the tint materials (now
    // the restored copies) first.
    presentation->BuildMaterialCache();
    // Fetched before Deactivate, which clears the cache and would leave no way to look the
    // material up.
    Material* restored = presentation->tintMaterials.at(0);
    EXPECT_EQ(restored, saved[0]);
    unit->baseTint = Color{0, 1, 0, 1};
    presentation->Deactivate();
    ExpectColour(unit->baseTint, {0, 0, 0, 1});
    ExpectColour(Materials::ColourOf(restored, kTint), {0, 0, 0, 1});
    EXPECT_TRUE(presentation->renderers.empty());
}

TEST_F(UnitPresentationTest, OverlaysFollowTheirChildrenAndSkipAbsentOnes)
{
    // Binds the engine's active-state query to the fake scene, which IsChildAShown is then checked
    // against.
    script::AddInternalCall("ZazavEngine.GameObject::get_activeSelf()", &Scene::GetActive);
    EXPECT_FALSE(presentation->IsChildAShown());
    presentation->SetOverlaysVisible(false); // no children: nothing to do
    unit->childA = Scene::Child(unitObject, "A");
    unit->childC = Scene::Child(unitObject, "C");
    EXPECT_TRUE(presentation->IsChildAShown());
    presentation->SetOverlaysVisible(false);
    EXPECT_FALSE(Scene::active[unit->childA]);
    EXPECT_FALSE(Scene::active[unit->childC]);
    EXPECT_FALSE(presentation->IsChildAShown());
    presentation->SetChildCActive(true);
    EXPECT_TRUE(Scene::active[unit->childC]);
    presentation->SetChildBActive(true); // absent child B
    // Child B arrives only now, so the earlier calls ran with it null and this one proves that it
    // is hidden along with the others.
    unit->childB = Scene::Child(unitObject, "B");
    presentation->SetOverlaysVisible(false);
    EXPECT_FALSE(Scene::active[unit->childB]);
}

// The player reports frame -1, so the scaling window is placed around that frame instead of
// advancing an animation.
TEST_F(UnitPresentationTest, AttachmentScalingFollowsTheFrameAndEndsOnlyAtItsEndFrame)
{
    unit->animationPlayer = Scene::Add<AnimationPlayer>(unitObject); // no clip: frame -1
    GameObject* attachment = Scene::Child(unitObject, "Blade");
    presentation->scaledAttachment = attachment;
    presentation->scaleFrom = FixedVector3(Fixed::Zero, Fixed::Zero, Fixed::Zero);
    presentation->scaleTo = FixedVector3(Fixed::FromInt(4), Fixed::FromInt(2), Fixed::FromInt(4));
    // Progress is (-1 - -3) / (1 - -3) = 2 / 4, so x goes halfway from 0 to 4 and y halfway from 0
    // to 2.
    presentation->scaleStartFrame = -3;
    presentation->scaleEndFrame = 1;
    presentation->UpdateView();
    Vector3 half = Scene::scales[attachment->get_transform()];
    EXPECT_FLOAT_EQ(half.x, 2.0f);
    EXPECT_FLOAT_EQ(half.y, 1.0f);
    EXPECT_EQ(presentation->scaleEndFrame, 1); // its end frame has not come

    // Moving the end onto the current frame finishes the scaling: the attachment takes scaleTo
    // exactly, and the end frame returns to 0, the value that means none is pending.
    presentation->scaleEndFrame = -1;
    presentation->UpdateView();
    EXPECT_FLOAT_EQ(Scene::scales[attachment->get_transform()].x, 4.0f);
    EXPECT_EQ(presentation->scaleEndFrame, 0);

    // Nothing pending: the attachment keeps its scale.
    Scene::scales[attachment->get_transform()] = Vector3{9, 9, 9};
    presentation->UpdateView();
    EXPECT_FLOAT_EQ(Scene::scales[attachment->get_transform()].x, 9.0f);
}

} // namespace
