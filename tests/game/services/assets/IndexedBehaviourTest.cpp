// The indexed behaviour's count and index, and the model preview view.
#include "game/services/assets/IndexedBehaviour.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::IndexedBehaviour;
using zz::game::ModelPreviewView;

// Two raises and one lower give 1. After the freeze, raises and lowers are both ignored, so one
// raise and two lowers leave the count at 1.
TEST(IndexedBehaviourTest, StartsUnassignedAndAFrozenCountStays)
{
    IndexedBehaviour b;
    EXPECT_EQ(b.GetUseCount(), 0);
    EXPECT_EQ(b.GetIndex(), -1);
    EXPECT_TRUE(b.CountIsLive());
    b.RaiseUseCount();
    b.RaiseUseCount();
    b.LowerUseCount();
    EXPECT_EQ(b.GetUseCount(), 1);
    b.FreezeCount();
    b.RaiseUseCount();
    b.LowerUseCount();
    b.LowerUseCount();
    EXPECT_EQ(b.GetUseCount(), 1);
    EXPECT_FALSE(b.CountIsLive());
}

class ModelPreviewViewTest : public AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        // Installed after the base SetUp and removed before its TearDown, so the pointer does not
        // outlive the services object.
        zz::game::SetPreviewServices(&services);
    }
    void TearDown() override
    {
        zz::game::SetPreviewServices(nullptr);
        AssetTest::TearDown();
    }
    FakePreviewServices services;
};

TEST_F(ModelPreviewViewTest, ShowRunsTheRoutineAndPopsToItself)
{
    ModelPreviewView view;
    view.prefab = std::make_shared<FakeNode>("Dragon");
    view.Show();
    // Show hands the routine over before it pops, and does not step it: the model is made only
    // when MoveNext is called.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"run", "pop"}));
    EXPECT_EQ(services.poppedTo, &view);
    ASSERT_EQ(services.routines.size(), 1u);
    auto* routine = dynamic_cast<zz::game::ShowModelRoutine*>(services.routines[0].get());
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->Model(), nullptr); // nothing before the first step
    // One step does all the work and then ends the routine, hence false at once.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(services.calls.back(), "leave");
    const auto& model = routine->Model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Parent(), &services.rig);
    // The model is placed relative to the rig it was attached to, 3.5 along z and turned 270
    // degrees about x.
    EXPECT_EQ(model->LocalPosition(), (zz::game::Vec3{0, 0, 3.5f}));
    EXPECT_EQ(model->LocalEulerAngles(), (zz::game::Vec3{270, 0, 0}));
    EXPECT_EQ(model->LocalScale(), (zz::game::Vec3{1, 1, 1}));
    EXPECT_FALSE(routine->MoveNext());
    // The extra MoveNext did nothing: there is still a single instance.
    EXPECT_EQ(env.instantiated, 1);
    EXPECT_THROW(routine->Reset(), zz::game::NotSupportedError);
}

TEST_F(ModelPreviewViewTest, WithoutAPrefabOrCamera)
{
    ModelPreviewView view;
    // Without a prefab there is no routine, but the pop still happens.
    view.Show();
    EXPECT_EQ(services.calls, std::vector<std::string>{"pop"});
    services.calls.clear();
    // Without a camera it is the other way round: the routine runs and the pop is left out.
    services.hasCamera = false;
    view.prefab = std::make_shared<FakeNode>("Dragon");
    view.Show();
    EXPECT_EQ(services.calls, std::vector<std::string>{"run"});
}

} // namespace
} // namespace game_test
