// The bundle cache's model neighbours over a fake engine scene: a spawned
// model's rig is its CharacterModel, added once, its bone maps and bones
// from the template's paths and part names (what is not there is skipped),
// its slots from the slot definition's lines; the data binding readies the
// model's animation; a model without a unit has no unit body.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/scene/models/ModelNeighbours.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::GameObject;

// A text asset as a model bundle holds its lists.
class Text final : public AssetObject
{
public:
    // With isText false the asset reports a material's type name and its read fails, though it
    // holds the same text.
    explicit Text(std::string text, bool isText = true) : text_(std::move(text)), isText_(isText) {}
    bool Alive() const override { return true; }
    std::string Name() const override { return "list"; }
    void SetName(const std::string&) override {}
    int32_t Id() const override { return 1; }
    std::string TypeName() const override { return isText_ ? "ZazavEngine.TextAsset" : "ZazavEngine.Material"; }
    // The text is written out even when the answer is false, so a reader that ignored the result
    // would still see lines; the last case below relies on this.
    bool ReadText(std::string& out) const override
    {
        out = text_;
        return isText_;
    }

private:
    std::string text_;
    bool isText_;
};

TEST(ModelNeighbourLists, TheLinesOfATextAssetWithoutEmptyOnes)
{
    // The second case mixes line ends: the carriage returns go, the two blank lines are dropped,
    // and "Head" counts although no line break follows it.
    struct Case
    {
        std::string text;
        bool isText;
        std::vector<std::string> lines;
    } cases[] = {
        {"Hips\nSpine\nHead\n", true, {"Hips", "Spine", "Head"}},
        {"Body\r\n\r\n\nHead", true, {"Body", "Head"}},
        {"", true, {}},
        {"Body\n", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineModelServices::Lines(std::make_shared<Text>(c.text, c.isText)), c.lines) << c.text;
    // A null asset gives an empty list, as an asset that is not text does.
    EXPECT_TRUE(EngineModelServices::Lines(nullptr).empty());
}

// Each test gets a "Knight" object with three child bones, and its node as the services take it.
// "Tail" and "Wing", used below, are deliberately not among the children.
class ModelNeighboursTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        modelObject = Scene::NewObject("Knight");
        for (const char* bone : {"Hips", "Spine", "Head"})
            Scene::Child(modelObject, bone);
        // The cast gives null when the wrapped object is not a scene node, so the first test
        // asserts the node before using it.
        node = std::dynamic_pointer_cast<SceneNode>(EngineAsset(modelObject));
    }
    void TearDown() override
    {
        // The node refers to the model object, so it is let go before the roots that keep the
        // scene's objects.
        node = nullptr;
        roots.clear();
        GameTestWorld::TearDown();
    }
    // The lookup goes by CharacterModel's own system type, which is what makes the static cast
    // valid.
    CharacterModel* ModelOf(GameObject* go)
    {
        return static_cast<CharacterModel*>(
            Scene::FindIn(go, script::ClassGetSystemType(script::ClassOf<CharacterModel>())));
    }

    std::vector<script::Rooted<script::Object>> roots;
    GameObject* modelObject = nullptr;
    NodeRef node;
};

TEST_F(ModelNeighboursTest, TheRigIsTheModelsCharacterModelFilledFromTheTemplate)
{
    ASSERT_TRUE(node);
    EngineModelServices services;
    ModelRig* rig = services.AddModelRig(*node);
    ASSERT_NE(rig, nullptr);
    // Asking again returns the rig already on the object, so callers need not check first whether
    // one was added.
    EXPECT_EQ(services.AddModelRig(*node), rig);
    CharacterModel* model = ModelOf(modelObject);
    ASSERT_NE(model, nullptr);

    // The primary part fills boneMapA and the secondary boneMapB. "Tail" has no child object, so
    // two of the three names are kept and no empty entry is left for it.
    rig->CreatePrimaryPart({"Hips", "Spine", "Tail"});
    rig->CreateSecondaryPart({"Head"});
    EXPECT_EQ(model->boneMapA.bonesByName.size(), 2u);
    EXPECT_EQ(model->boneMapA.bonesByName.count("Tail"), 0u);
    EXPECT_EQ(model->boneMapB.bonesByName.size(), 1u);
    ASSERT_TRUE(rig->PrimaryPart());
    EXPECT_TRUE(rig->PrimaryPart()->Alive());
    EXPECT_NE(rig->PrimaryPart(), rig->SecondaryPart());

    // PartNames splits the text into names and the rig looks each one up under the model. "Wing"
    // is not found, which leaves two bones.
    rig->CollectNamedParts(services.PartNames(std::make_shared<Text>("Head\nHips\nWing\n")));
    ASSERT_EQ(model->bones.Length(), 2);
    // The bones follow the order of the list, not of the hierarchy: "Head" comes first although
    // "Hips" was created before it. The fake keys children by parent transform and name.
    EXPECT_EQ(model->bones[0], (Scene::children[{Scene::transformOf[modelObject], "Head"}]));

    // Slots come straight from the lines and need no object of that name: "Body" is no child of
    // the model. Each slot gets one entry in parts, and its index is its line counted from 0.
    rig->InitSlots(std::make_shared<Text>("Body\nHead\n"));
    EXPECT_EQ(model->slotNames, (std::vector<std::string>{"Body", "Head"}));
    EXPECT_EQ(model->parts.size(), 2u);
    EXPECT_EQ(model->IndexOfSlot("Head"), 1);
}

TEST_F(ModelNeighboursTest, TheBinderReadiesTheModelsAnimationAndAModelWithoutAUnitHasNoBody)
{
    EngineModelServices services;
    // No rig yet: nothing to bind to.
    EXPECT_EQ(services.GetDataBinder(*node), nullptr);
    ASSERT_NE(services.AddModelRig(*node), nullptr);
    ModelDataBinder* binder = services.GetDataBinder(*node);
    ASSERT_NE(binder, nullptr);
    // Binding readies the animation even with both arguments null.
    binder->Bind(nullptr, nullptr);
    EXPECT_TRUE(ModelOf(modelObject)->IsAnimationReady());
    binder->Release();
    EXPECT_EQ(services.GetUnitBody(*node), nullptr);
    EXPECT_FALSE(services.HasShaderLibrary());
}
} // namespace
