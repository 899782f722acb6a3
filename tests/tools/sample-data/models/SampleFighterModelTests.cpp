// The sample fighters' models as the engine skins them: built as the data
// builder writes them, their two skinned meshes skinned on the CPU. At rest
// the skin leaves every vertex where the mesh has it (the bind poses are the
// bones' places) and the soles touch the model's pivot; each clip's middle
// pose turns bones the model has, and the vertices on those bones move
// with them while the rest stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/Skinning/SkinningTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/sample-data/SampleModels.h"

namespace
{
class SampleFighterModel : public SkinningTest
{
protected:
    void SetUp() override
    {
        SkinningTest::SetUp();
        root = BuildSampleFighterRig("Knight", *NewTestObject<Material>(), *NewTestObject<Material>(), objects);
        for (Object* o : objects)
            if (o->Is<SkinnedMeshRenderer>())
                renderers.push_back(static_cast<SkinnedMeshRenderer*>(o));
    }
    void TearDown() override
    {
        for (Object* o : objects)
            if (o->Is<Mesh>())
                DestroySingleObject(o);
        SkinningTest::TearDown();
    }
    // Every renderer's skinned vertices, in its mesh's order.
    std::vector<std::vector<Vector3f>> Skin()
    {
        std::vector<std::vector<Vector3f>> all;
        for (SkinnedMeshRenderer* r : renderers)
        {
            EXPECT_TRUE(r->SkinNow());
            std::vector<Vector3f> v;
            for (uint32_t i = 0; i < r->GetMesh()->GetVertexCount(); ++i)
                v.push_back(SkinnedPosition(*r, i));
            all.push_back(v);
        }
        return all;
    }
    std::vector<Vector3f> Rest(SkinnedMeshRenderer& r)
    {
        std::vector<Vector3f> v(r.GetMesh()->GetVertexCount());
        r.GetMesh()->GetVertices(v.data());
        return v;
    }

    std::vector<Object*> objects;
    GameObject* root = nullptr;
    std::vector<SkinnedMeshRenderer*> renderers;
};

float Distance(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b);
}

TEST_F(SampleFighterModel, AtRestTheSkinKeepsTheMeshAndTheSolesAreAtThePivot)
{
    ASSERT_EQ(renderers.size(), 2u);
    const auto skinned = Skin();
    float low = 1e9f, high = -1e9f;
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        EXPECT_EQ(int(renderers[r]->GetBones().size()), kSampleModelBoneCount);
        const std::vector<Vector3f> rest = Rest(*renderers[r]);
        ASSERT_EQ(skinned[r].size(), rest.size());
        for (size_t i = 0; i < rest.size(); ++i)
        {
            EXPECT_LT(Distance(skinned[r][i], rest[i]), 1e-4f) << "renderer " << r << " vertex " << i;
            low = std::min(low, skinned[r][i].y);
            high = std::max(high, skinned[r][i].y);
        }
    }
    EXPECT_NEAR(low, 0.0f, 1e-4f) << "the soles stand on the model's pivot";
    EXPECT_GT(high, 1.6f);
    EXPECT_LT(high, 2.0f);
}

TEST_F(SampleFighterModel, EachClipTurnsBonesOfTheModelAndTheirVerticesFollow)
{
    const auto rest = Skin();
    const dynamic_array<BoneInfluence>& weights = renderers[0]->GetMesh()->GetBoneWeights();
    Transform& top = *root->GetTransform();
    for (int c = 0; c < kSampleModelClipCount; ++c)
    {
        SCOPED_TRACE(kSampleModelClips[c]);
        const std::vector<SampleFighterTurn> pose = SampleFighterPose(kSampleModelClips[c]);
        ASSERT_FALSE(pose.empty());
        std::map<Transform*, Quaternionf> saved;
        for (const SampleFighterTurn& turn : pose)
        {
            Transform* bone = top.Find(turn.path.c_str());
            ASSERT_NE(bone, nullptr) << turn.path << " is no bone of the model";
            saved.emplace(bone, bone->GetLocalRotation());
            bone->SetLocalRotation(turn.rotation);
        }
        const auto posed = Skin();
        // A vertex moves exactly when its bone is a turned bone or under one.
        for (size_t i = 0; i < weights.size(); ++i)
        {
            Transform* bone = renderers[0]->GetBones()[size_t(weights[i].boneIndex[0])];
            bool turned = false;
            for (Transform* t = bone; t != nullptr && t != &top; t = t->GetParent())
                turned = turned || saved.count(t) != 0;
            if (!turned)
            {
                EXPECT_LT(Distance(posed[0][i], rest[0][i]), 1e-4f) << "vertex " << i << " of " << bone->GetName();
            }
        }
        float most = 0.0f;
        for (size_t i = 0; i < weights.size(); ++i)
            most = std::max(most, Distance(posed[0][i], rest[0][i]));
        EXPECT_GT(most, 0.1f) << "the pose moves the body";
        for (auto& [bone, rotation] : saved)
            bone->SetLocalRotation(rotation);
    }
    // Forward is +z: the shot raises both hands in front of the chest.
    for (const SampleFighterTurn& turn : SampleFighterPose("Shot"))
        top.Find(turn.path.c_str())->SetLocalRotation(turn.rotation);
    const auto shot = Skin();
    for (size_t i = 0; i < weights.size(); ++i)
        if (std::string(kSampleModelBones[weights[i].boneIndex[0]]).ends_with("Hand"))
        {
            EXPECT_GT(shot[0][i].z, 0.35f) << "vertex " << i;
        }
}
} // namespace

// The model is a humanoid: its avatar names every bone by its path under
// the model's root (as the animator binds transforms: the paths the clips
// turn, which the rig has, are among them), its human maps each human bone
// the model has to that bone's node and leaves out the ones the model lacks
// (toes, eyes, jaw, fingers).
class SampleFighterAvatar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Avatar::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

TEST_F(SampleFighterAvatar, IsAHumanOverTheRigsBonePaths)
{
    Avatar* avatar = MakeSampleFighterAvatar("Knight");
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar->GetName(), "KnightAvatar");
    ASSERT_TRUE(avatar->IsHuman());
    const zuzuvoz::AvatarConstant& c = *avatar->GetAsset();
    const zuzuvoz::Human& human = *c.m_Human.Get();
    EXPECT_TRUE(zuzuvoz::ValidateHuman(human));
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
    ASSERT_EQ(c.m_SkeletonNameIDCount, uint32_t(kSampleModelBoneCount + 1));
    const uint32_t* names = c.m_SkeletonNameIDArray.Get();
    const std::vector<uint32_t> named(names, names + c.m_SkeletonNameIDCount);

    // Every bone a clip turns is named by its path.
    std::map<std::string, std::string> pathOf; // bone name -> its path
    for (int clip = 0; clip < kSampleModelClipCount; ++clip)
        for (const SampleFighterTurn& turn : SampleFighterPose(kSampleModelClips[clip]))
        {
            const size_t slash = turn.path.rfind('/');
            pathOf[slash == std::string::npos ? turn.path : turn.path.substr(slash + 1)] = turn.path;
        }
    ASSERT_GT(pathOf.size(), 5u);

    for (int b = 0; b < zuzuvoz::human::kBoneCount; ++b)
    {
        const int32_t node = human.m_HumanBoneIndex[b];
        if (b >= kSampleModelBoneCount)
        {
            EXPECT_EQ(node, -1) << "human bone " << b << " is none of the model's";
            continue;
        }
        SCOPED_TRACE(kSampleModelBones[b]);
        ASSERT_GE(node, 0);
        const int32_t avatarNode = c.m_HumanSkeletonIndexArray.Get()[node];
        ASSERT_GE(avatarNode, 0);
        ASSERT_LT(uint32_t(avatarNode), c.m_SkeletonNameIDCount);
        auto turned = pathOf.find(kSampleModelBones[b]);
        if (turned != pathOf.end())
        {
            EXPECT_EQ(names[avatarNode], AnimatorPathHash(turned->second.c_str())) << turned->second;
        }
        EXPECT_EQ(std::count(named.begin(), named.end(), names[avatarNode]), 1) << "one node a path";
    }
}
