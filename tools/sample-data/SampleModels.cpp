/*
 * Builds the sample's fighter models, an arena and two team materials in code and writes each into
 * its own asset bundle. One rest skeleton, made on first use, feeds the rig's transforms, the
 * skinned boxes, the clips' curves and the avatar, so they agree on bone order, places and paths.
 * Each model bundle gathers its objects in a list whose order gives both the preload indices and
 * the local ids. The materials refer to a shader in "sharedassets0.assets", which
 * AddSampleModelAssets adds, and the arena's boxes to that file's cube mesh. SampleFighterPose
 * gives the clips' middle poses without a clip.
 */
#include "tools/sample-data/SampleModels.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/AnimationData/AvatarBlocks.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tools/datawriter/HumanoidFixture.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "game/scene/units/SampleArena.h"
#include "tools/sample-data/SampleBundles.h"

const char* const kSampleModelKeys[] = {"Knight", "Archer", "Mage", "Golem", "Rogue", "Monk"};
const int kSampleModelKeyCount = 6;
// In the human bone order: a name's index here is also the index into the humanoid's bone table,
// the skeleton's arrays, the bind poses and the renderers' bone list. Reordering the names would
// put them on the wrong bones.
const char* const kSampleModelBones[] = {
    "Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg", "LeftFoot",     "RightFoot",
    "Spine",         "Chest",        "Neck",          "Head",          "LeftShoulder",  "RightShoulder", "LeftUpperArm",
    "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",      "RightHand"};
// The same 19 sizes the arrays in Skeleton and the bone array of BuildSampleFighterRig, and
// FighterAvatarBlocks::kNodes is this plus one for the root, so they change together.
const int kSampleModelBoneCount = 19;
// The first clip becomes the Animation's default, and TurnsOf and MakeClip choose the pose, length
// and wrap mode by these names. A name TurnsOf does not compare gets the pose that leans back.
const char* const kSampleModelClips[] = {"Idle",  "RoundStart", "TagIn",  "Strike",  "Shot",
                                         "Burst", "Guard",      "Flinch", "HitHigh", "HeavyHit"};
const int kSampleModelClipCount = 10;
const char* const kSampleTeamMaterials[2] = {"BodyRed", "BodyBlue"};
const float kSampleTeamColors[2][4] = {{0.9f, 0.15f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.95f, 1.0f}};
const float kSampleArenaGroundColor[4] = {0.4f, 0.5f, 0.3f, 1.0f};
const char kSampleModelBodyName[] = "BodyMesh";
const char kSampleModelShaderName[] = "Zazav/UnlitColorDepth";
const int64_t kSampleModelShaderLocalID = 31570;
const char kSampleModelHeadName[] = "HeadMesh";
const char kSampleModelChestMarkName[] = "ChestMark";

namespace arena = zz::game::sample_arena;
namespace human = zuzuvoz::human;

namespace
{
// In "sharedassets0.assets" (SampleData.cpp): the cube mesh and the unlit
// colour shader.
constexpr int64_t kSharedCubeMeshLocalID = 2;
// The models' own unlit colour shader, which writes depth (the sample's
// does not: a skinned body sorted before the ground was painted over).
const int64_t kSharedShaderLocalID = kSampleModelShaderLocalID;
constexpr const char* kSharedAssets = "sharedassets0.assets";
const float kSkinColor[4] = {0.95f, 0.8f, 0.6f, 1.0f};
const float kBaseColor[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const float kBoundColor[4] = {0.85f, 0.85f, 0.8f, 1.0f};
constexpr float kPi = 3.14159265f;

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The bundle writers pass an empty shader whose instance id they have mapped to the shared file,
// so the saved material refers to the shader stored there. The colour goes under _Color, the
// property that shader reads.
Material* MakeMaterial(const char* name, const float color[4], Shader& shader)
{
    Material* m = Make<Material>();
    m->SetName(name);
    m->SetShader(&shader);
    m->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(color[0], color[1], color[2], color[3]);
    return m;
}

// The axis has to be of unit length, as it is not normalised here. Half the angle in radians is
// degrees × pi / 360: 75 degrees about z gives 0.6545 and the quaternion (0, 0, 0.609, 0.793).
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * kPi / 360.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// The skeleton: the sample humanoid's body bones (its reference places,
// fingers, toes, eyes and jaw left out), the arms lowered from its T pose.
struct Skeleton
{
    // Indexed by human bone. The parent is -1 for a bone with none of ours above it; local values
    // are relative to the parent, world values to the model's root. A path joins the bones' names
    // with slashes and leaves the root's name out.
    int parent[19];
    Vector3f local[19];
    Quaternionf localRotation[19];
    Vector3f world[19];
    Quaternionf worldRotation[19];
    std::string path[19];
};

const Skeleton& TheSkeleton()
{
    static const Skeleton skeleton = []
    {
        Skeleton s;
        datawriter::Humanoid humanoid;
        for (int b = 0; b < kSampleModelBoneCount; ++b)
        {
            const int32_t node = humanoid.boneNode[b];
            const zuzuvoz::float3 t = humanoid.locals[size_t(node)].t;
            s.local[b] = Vector3f(t.x, t.y, t.z);
            // The nearest ancestor that is one of ours (all of them are).
            int32_t up = humanoid.parents[size_t(node)];
            // Climbs past nodes that carry no human bone, or one beyond the first 19, until an
            // ancestor qualifies or the top is passed and up is negative.
            while (up >= 0 && (humanoid.boneOfNode[size_t(up)] < 0 || humanoid.boneOfNode[size_t(up)] >= kSampleModelBoneCount))
                up = humanoid.parents[size_t(up)];
            s.parent[b] = up >= 0 ? humanoid.boneOfNode[size_t(up)] : -1;
            s.localRotation[b] = Quaternionf::identity();
        }
        // The arms stretch sideways in the humanoid; 75 degrees about z, mirrored for the right,
        // lowers them to about 15 degrees from the vertical. This rest turn also enters the bind
        // poses, so the mesh is modelled with its arms down.
        s.localRotation[human::kLeftUpperArm] = AxisAngle(Vector3f(0, 0, 1), 75.0f);
        s.localRotation[human::kRightUpperArm] = AxisAngle(Vector3f(0, 0, 1), -75.0f);
        // Parents come before their children in the human bone order.
        for (int b = 0; b < kSampleModelBoneCount; ++b)
        {
            const int p = s.parent[b];
            const Vector3f origin = p >= 0 ? s.world[p] : Vector3f(0, 0, 0);
            const Quaternionf turn = p >= 0 ? s.worldRotation[p] : Quaternionf::identity();
            // A bone's place uses its parent's turn, not its own, which moves just the bones below
            // it: the lowered upper arm stays at its shoulder and carries the lower arm and hand
            // down.
            s.world[b] = origin + RotateVectorByQuat(turn, s.local[b]);
            s.worldRotation[b] = Normalize(turn * s.localRotation[b]);
            s.path[b] = (p >= 0 ? s.path[p] + "/" : std::string()) + kSampleModelBones[b];
        }
        return s;
    }();
    return skeleton;
}

// The models' avatar blocks: the root, then the 19 bones in the human bone
// order, each named by its path under the root (as the animator binds), in
// their rest places; the human over them has the body bones the models
// have: toes, eyes, jaw and fingers, optional human bones, are left out.
// Built once, alive until exit (the writer reads the blocks when it writes
// each bundle).
struct FighterAvatarBlocks
{
    // The root at node 0 plus the 19 bones: bone b is node b + 1 throughout the blocks.
    static constexpr uint32_t kNodes = 20;
    CountingAllocator heap;
    zuzuvoz::Skeleton* skeleton = nullptr;
    zuzuvoz::SkeletonPose* pose = nullptr;
    zuzuvoz::Human* human = nullptr;
    zuzuvoz::Skeleton* avatarSkeleton = nullptr;
    zuzuvoz::SkeletonPose* avatarPose = nullptr;
    zuzuvoz::AvatarConstant* avatar = nullptr;
    // A member because the avatar is handed its data pointer: it gets its full size before that
    // and is not resized afterwards, which could move the storage.
    std::vector<uint32_t> names;

    FighterAvatarBlocks()
    {
        using namespace zuzuvoz;
        const auto& s = TheSkeleton();
        skeleton = CreateSkeleton(kNodes, kNodes, heap);
        pose = CreateSkeletonPose(skeleton, heap);
        avatarSkeleton = CreateSkeleton(kNodes, 0, heap);
        avatarPose = CreateSkeletonPose(avatarSkeleton, heap);
        names.assign(kNodes, AnimatorPathHash(""));
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            const int b = int(i) - 1;
            // Going from bones to nodes adds one on both sides: the hips, bone 0 with parent -1,
            // become node 1 under node 0, while the root itself has -1.
            const int32_t parent = b < 0 ? -1 : s.parent[b] + 1;
            xform x;
            if (b >= 0)
            {
                x.t = float3(s.local[b].x, s.local[b].y, s.local[b].z);
                const Quaternionf& q = s.localRotation[b];
                x.q = float4(q.x, q.y, q.z, q.w);
                names[i] = AnimatorPathHash(s.path[b].c_str());
            }
            for (zuzuvoz::Skeleton* k : {skeleton, avatarSkeleton})
            {
                k->m_Node[i].m_ParentId = parent;
                k->m_ID[i] = names[i];
            }
            pose->m_X[i] = x;
            avatarPose->m_X[i] = x;
            // Plain axes: the bone's own frame, a quarter turn either way.
            Axes& a = skeleton->m_AxesArray[i];
            a.m_Limit.m_Min = float3(-1.5f, -1.5f, -1.5f, 0);
            a.m_Limit.m_Max = float3(1.5f, 1.5f, 1.5f, 0);
            a.m_Length = 0.1f;
            a.m_Type = 1;
            skeleton->m_Node[i].m_AxesId = i == 0 ? -1 : int32_t(i);
        }
        human = CreateHuman(skeleton, pose, 0, 0, heap);
        // Human bones past the 19 get -1, no node; the others point one further on, the hips, bone
        // 0, at node 1.
        for (int b = 0; b < human::kBoneCount; ++b)
            human->m_HumanBoneIndex[b] = b < kSampleModelBoneCount ? b + 1 : -1;
        human->m_HasLeftHand = false;
        human->m_HasRightHand = false;
        avatar = CreateRuntimeAvatarConstant(avatarSkeleton, avatarPose, avatarPose, human, nullptr, -1, xform(), heap);
        avatar->m_SkeletonNameIDCount = kNodes;
        avatar->m_SkeletonNameIDArray.Set(names.data());
    }
    FighterAvatarBlocks(const FighterAvatarBlocks&) = delete;
    FighterAvatarBlocks& operator=(const FighterAvatarBlocks&) = delete;
};

// The fighters' avatars all share this one constant; MakeSampleFighterAvatar gives each its own
// name.
zuzuvoz::AvatarConstant* FighterAvatarConstant()
{
    static FighterAvatarBlocks* blocks = new FighterAvatarBlocks; // never freed: the bundles' writes read it
    return blocks->avatar;
}

// One box of the body mesh: either along a bone (from the bone to `to`,
// `width` across and `depth` front to back) or axis-aligned at a centre.
struct Piece
{
    // A piece along a bone uses width and depth, a box uses centre and size; the other pair is
    // ignored. Either way the piece follows this bone alone, also where it reaches to a second
    // one.
    int bone;
    int to; // a bone, or -1 for the box at `centre` (relative to the bone) of `size`
    float width, depth;
    float centre[3];
    float size[3];
};

constexpr Piece kBodyPieces[] = {
    {human::kHips, -1, 0, 0, {0.0f, -0.02f, 0.0f}, {0.36f, 0.22f, 0.24f}},
    {human::kLeftUpperLeg, human::kLeftLowerLeg, 0.16f, 0.17f, {}, {}},
    {human::kRightUpperLeg, human::kRightLowerLeg, 0.16f, 0.17f, {}, {}},
    {human::kLeftLowerLeg, human::kLeftFoot, 0.13f, 0.14f, {}, {}},
    {human::kRightLowerLeg, human::kRightFoot, 0.13f, 0.14f, {}, {}},
    // The soles at the model's root: its pivot is at the feet.
    {human::kLeftFoot, -1, 0, 0, {0.0f, -0.04f, 0.05f}, {0.13f, 0.14f, 0.28f}},
    {human::kRightFoot, -1, 0, 0, {0.0f, -0.04f, 0.05f}, {0.13f, 0.14f, 0.28f}},
    {human::kSpine, human::kChest, 0.34f, 0.22f, {}, {}},
    {human::kChest, human::kNeck, 0.44f, 0.26f, {}, {}},
    {human::kNeck, human::kHead, 0.11f, 0.11f, {}, {}},
    {human::kLeftShoulder, human::kLeftUpperArm, 0.13f, 0.13f, {}, {}},
    {human::kRightShoulder, human::kRightUpperArm, 0.13f, 0.13f, {}, {}},
    {human::kLeftUpperArm, human::kLeftLowerArm, 0.12f, 0.12f, {}, {}},
    {human::kRightUpperArm, human::kRightLowerArm, 0.12f, 0.12f, {}, {}},
    {human::kLeftLowerArm, human::kLeftHand, 0.1f, 0.1f, {}, {}},
    {human::kRightLowerArm, human::kRightHand, 0.1f, 0.1f, {}, {}},
    {human::kLeftHand, -1, 0, 0, {-0.02f, -0.06f, 0.0f}, {0.09f, 0.14f, 0.09f}},
    {human::kRightHand, -1, 0, 0, {0.02f, -0.06f, 0.0f}, {0.09f, 0.14f, 0.09f}},
};
constexpr Piece kHeadPieces[] = {
    {human::kHead, -1, 0, 0, {0.0f, 0.13f, 0.01f}, {0.26f, 0.28f, 0.26f}},
};

// Boxes as two-sided triangles (the winding never hides a face), each
// vertex fully on its piece's bone, in the model's rest space.
Mesh* MakeBodyMesh(const char* name, const Piece* pieces, int count)
{
    // Adds 8 vertices and 72 indices per piece: 6 faces of 2 triangles in both windings, so the
    // body's 18 pieces make 144 vertices. At least one piece is needed, and each needs some
    // extent, since the bounds and normals are worked out from the corners.
    const Skeleton& s = TheSkeleton();
    std::vector<Vector3f> positions, normals;
    std::vector<BoneInfluence> weights;
    std::vector<int32_t> indices;
    MinMaxAABB bounds;
    for (int i = 0; i < count; ++i)
    {
        const Piece& p = pieces[i];
        Vector3f corner[8];
        if (p.to >= 0)
        {
            const Vector3f a = s.world[p.bone], b = s.world[p.to];
            Vector3f u = b - a;
            u = u / Magnitude(u);
            // The cross product needs a second direction not parallel to the bone, so a bone
            // within about 26 degrees of z takes x instead. For a bone straight down, u = (0, -1,
            // 0), across comes out as (-1, 0, 0) and front as (0, 0, 1).
            const Vector3f ref = std::fabs(u.z) > 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
            Vector3f across = Cross(u, ref);
            across = across / Magnitude(across);
            const Vector3f front = Cross(across, u);
            // The corner's number is read as three bits: 5, binary 101, lies at the far end b, on
            // the positive side of across and the negative side of front.
            for (int c = 0; c < 8; ++c)
                corner[c] = ((c & 4) ? b : a) + across * ((c & 1) ? 0.5f : -0.5f) * p.width +
                            front * ((c & 2) ? 0.5f : -0.5f) * p.depth;
        }
        else
        {
            // Just the bone's place is used, not its rest rotation: the box stays along the
            // model's axes, so the hands' boxes are upright although the arms lean.
            const Vector3f centre = s.world[p.bone] + Vector3f(p.centre[0], p.centre[1], p.centre[2]);
            for (int c = 0; c < 8; ++c)
                corner[c] = centre + Vector3f(((c & 1) ? 0.5f : -0.5f) * p.size[0], ((c & 4) ? 0.5f : -0.5f) * p.size[1],
                                              ((c & 2) ? 0.5f : -0.5f) * p.size[2]);
        }
        Vector3f mid(0, 0, 0);
        for (const Vector3f& c : corner)
            mid = mid + c * 0.125f;
        const int32_t base = int32_t(positions.size());
        for (const Vector3f& c : corner)
        {
            positions.push_back(c);
            // The normal points from the box's middle out through the corner, so the three faces
            // meeting there share one vertex and one normal instead of having flat ones.
            Vector3f n = c - mid;
            normals.push_back(n / Magnitude(n));
            BoneInfluence w;
            w.weight[0] = 1.0f;
            w.boneIndex[0] = p.bone;
            weights.push_back(w);
            bounds.Encapsulate(c);
        }
        // The six faces by corner bits: x is bit 0, the depth bit 1, the length bit 2.
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : kFaces)
            for (const int* t : {f, f + 1})
            {
                // Stepping t by one makes a fan from f[0]: the face 0, 1, 3, 2 gives the triangles
                // 0, 1, 3 and 0, 3, 2. Each goes in twice, the second time with b and c swapped,
                // so it can be seen from either side.
                const int32_t a = base + f[0], b = base + t[1], c = base + t[2];
                indices.insert(indices.end(), {a, b, c, a, c, b});
            }
    }
    Mesh* mesh = Make<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    std::vector<float> uvs(positions.size() * 2, 0.0f);
    mesh->SetUv(0, uvs.data(), 2, uint32_t(positions.size()));
    mesh->SetIndicesFromInt32(indices.data(), uint32_t(indices.size()), 0, 0, true);
    // One per bone of the whole skeleton in both meshes, the head's too although its vertices name
    // a single bone, because both renderers use the same list of 19.
    std::vector<Matrix4x4f> poses(static_cast<size_t>(kSampleModelBoneCount));
    for (int b = 0; b < kSampleModelBoneCount; ++b)
    {
        Matrix4x4f world;
        world.SetTRS(s.world[b], s.worldRotation[b], Vector3f(1, 1, 1));
        // The inverse of the bone's rest matrix under the model's root. The bone's current matrix
        // cancels it at rest, which leaves the vertices where they were modelled; this holds
        // because BuildSampleFighterRig places its bones from the same skeleton.
        InvertMatrix4x4Full(world, poses[size_t(b)]);
    }
    mesh->SetBindposes(poses.data(), uint32_t(poses.size()));
    mesh->SetBoneWeights(weights.data(), uint32_t(weights.size()));
    mesh->SetBounds(AABB((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f));
    return mesh;
}

// A bone's turn away from its rest rotation over a clip (degrees about an
// axis of its parent's space): rest at 0 and at the end, the pose in the
// middle (a clip that loops comes back to rest).
struct Turn
{
    int bone;
    float axis[3];
    float degrees;
};

// Flinch, HitHigh, HeavyHit and any name not compared here fall through to the last list. A bone
// appears at most once per list, since MakeClip makes a curve for each entry and a second one
// would aim at the same path.
std::vector<Turn> TurnsOf(const char* clip)
{
    using namespace human;
    const std::string c = clip;
    // The arms hang along -y: a turn about -x (+x) swings one forward (back).
    if (c == "Idle" || c == "RoundStart" || c == "TagIn")
        return {{kSpine, {1, 0, 0}, 4.0f},
                {kLeftUpperArm, {1, 0, 0}, -12.0f},
                {kRightUpperArm, {1, 0, 0}, 12.0f},
                {kHead, {1, 0, 0}, 6.0f}};
    // The shin turns back by what the thigh turns forward: -25 and +25 degrees about the same axis
    // cancel, so the shin keeps its rest direction while the knee comes forward.
    if (c == "Strike")
        return {{kRightUpperArm, {1, 0, 0}, -85.0f},
                {kRightLowerArm, {0, 1, 0}, 30.0f},
                {kSpine, {0, 1, 0}, -25.0f},
                {kLeftUpperLeg, {1, 0, 0}, -25.0f},
                {kLeftLowerLeg, {1, 0, 0}, 25.0f}};
    if (c == "Shot")
        return {{kLeftUpperArm, {1, 0, 0}, -85.0f}, {kRightUpperArm, {1, 0, 0}, -85.0f}, {kSpine, {1, 0, 0}, 8.0f}};
    // The arms' turns undo most of their rest turn about the same axis: 75 - 70 leaves the left
    // arm 5 degrees from the T pose and -75 + 70 the right arm -5, so both spread sideways.
    if (c == "Burst")
        return {{kLeftUpperArm, {0, 0, 1}, -70.0f},
                {kRightUpperArm, {0, 0, 1}, 70.0f},
                {kHead, {1, 0, 0}, -15.0f},
                {kLeftUpperLeg, {0, 0, 1}, -12.0f},
                {kRightUpperLeg, {0, 0, 1}, 12.0f}};
    if (c == "Guard")
        return {{kLeftUpperArm, {1, 0, 0}, -60.0f},
                {kRightUpperArm, {1, 0, 0}, -60.0f},
                {kLeftLowerArm, {0, 1, 0}, 70.0f},
                {kRightLowerArm, {0, 1, 0}, -70.0f},
                {kSpine, {1, 0, 0}, 10.0f}};
    // The reactions lean back.
    return {{kSpine, {1, 0, 0}, -18.0f},
            {kHead, {1, 0, 0}, -22.0f},
            {kLeftUpperArm, {1, 0, 0}, 20.0f},
            {kRightUpperArm, {1, 0, 0}, 20.0f}};
}

AnimationClip* MakeClip(const char* name)
{
    const Skeleton& s = TheSkeleton();
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    const bool loops = std::strcmp(name, "Idle") == 0;
    clip->SetWrapMode(loops ? 2 : 8);
    // Idle lasts one second, the others half a second, so their middle key falls at 0.25.
    const float length = loops ? 1.0f : 0.5f;
    // Slopes for the keys, not a rotation: all zero, so the curve is flat at each key and the turn
    // eases in and out.
    const Quaternionf still(0.0f, 0.0f, 0.0f, 0.0f);
    for (const Turn& t : TurnsOf(name))
    {
        const Quaternionf rest = s.localRotation[t.bone];
        // The turn stands on the left, so its axis is one of the parent's space. The other way
        // round it would use the bone's own axes, which for the upper arms are already tilted by
        // 75 degrees.
        const Quaternionf pose =
            Normalize(AxisAngle(Vector3f(t.axis[0], t.axis[1], t.axis[2]), t.degrees) * rest);
        QuaternionCurve curve;
        // The same path the rig's objects form under the root. Bones without a turn get no curve,
        // so the clip does not move them.
        curve.path = CoreString(s.path[t.bone].c_str());
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, rest, still, still));
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(length * 0.5f, pose, still, still));
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(length, rest, still, still));
        clip->GetRotationCurves().push_back(curve);
    }
    return clip;
}

TextAsset* MakeText(const std::string& name, const std::string& text)
{
    TextAsset* t = Make<TextAsset>();
    t->SetName(name.c_str());
    t->SetScript(CoreString(text.c_str()));
    return t;
}

GameObject* MakeObject(const char* name, Transform*& transform)
{
    GameObject* go = Make<GameObject>();
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    transform = Make<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    return go;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Writes the archive of one serialized file; objects after the bundle are
// numbered from 2 in the preload table's order.
bool WriteArchive(const std::string& path, const std::string& cab, SerializedFileWriter& w)
{
    // The serialized file is made whole in memory first, because the archive's node needs its
    // size. The calls are chained so that the first to fail stops the rest and the result is
    // false.
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);
    ArchiveWriter archive;
    return archive.BeginArchive(path.c_str(), false) && archive.BeginBlock(false, 0, 0, 1u << 20) &&
           archive.AddData(file.data(), file.size()) && archive.EndBlock(true) &&
           archive.AddNode(cab.c_str(), kNodeHoldsSerializedFile, 0, file.size()) && archive.EndArchive(nullptr);
}

std::string CabOf(const std::string& name)
{
    // A fixed, distinct name per bundle (the archive's file id).
    uint32_t h = 2166136261u;
    // FNV-1a over the name's bytes, so a name gives the same id in each run. The last eight digits
    // are the first eight xored with a constant, so the ids differ by 32 bits' worth. "CAB-" and
    // 16 digits make 20 characters, which fit the buffer.
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    char text[32];
    std::snprintf(text, sizeof text, "CAB-%08x%08x", h, h ^ 0x9e3779b9u);
    return text;
}

// The bundle "models/<key>": the model with everything it holds first (its
// main asset), then its part-name list and slot definition.
bool WriteBundle(SerializedFileWriter& w, const std::string& path, const char* key, const std::vector<Object*>& objects,
                 size_t modelCount, GameObject* root, TextAsset* partNames, TextAsset* slotDefinition)
{
    // The list has to hold the model's modelCount objects first, then partNames, then
    // slotDefinition, because the ranges below are worked out from that order. A fighter's
    // modelCount is 65, so its part names are at index 65 and its slots at 66.
    AssetBundle* bundle = Make<AssetBundle>();
    for (Object* o : objects)
        bundle->m_PreloadTable.push_back(PPtr<Object>(o));
    const std::string folder = "assets/models/" + Lower(key) + "/";
    auto entry = [&](const std::string& file, Object* asset, int index, int size)
    {
        AssetBundleContainerEntry e;
        e.first = folder + file;
        e.second.preloadIndex = index;
        e.second.preloadSize = size;
        e.second.asset = PPtr<Object>(asset);
        bundle->m_Container.push_back(e);
    };
    entry(Lower(key) + ".prefab", root, 0, int(modelCount));
    entry(Lower(key) + "_parts.txt", partNames, int(modelCount), 1);
    entry("slots.txt", slotDefinition, int(modelCount) + 1, 1);
    // Orders the container by path; each entry carries its own index range, so sorting does not
    // disturb the ranges.
    std::sort(bundle->m_Container.begin(), bundle->m_Container.end(),
              [](const AssetBundleContainerEntry& a, const AssetBundleContainerEntry& b) { return a.first < b.first; });
    bundle->m_MainAsset.asset = PPtr<Object>(root);
    bundle->m_MainAsset.preloadIndex = 0;
    bundle->m_MainAsset.preloadSize = int(modelCount);
    bundle->m_RuntimeCompatibility = 1;
    const std::string name = "models/" + std::string(key);
    bundle->m_AssetBundleName.Assign(Lower(name).c_str(), kMemString);
    // The bundle itself takes id 1, and objects[i] gets id i + 2: a fighter's root is 2 and its
    // slots text 68.
    w.AddObject(1, *bundle);
    int64_t id = 2;
    for (Object* o : objects)
        w.AddObject(id++, *o);
    return WriteArchive(path, CabOf(name), w);
}

bool WriteModelBundle(const std::string& path, const char* key)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    const int32_t shared = w.AddExternal(kSharedAssets);
    // An empty shader that is not added to this file: it serves for its instance id, which the
    // mapping turns into the shared file's shader wherever a material points at it.
    Shader* shader = Make<Shader>();
    w.MapReference(shader->GetInstanceID(), shared, kSharedShaderLocalID);

    std::vector<Object*> objects; // the preload table's order
    Material* body = MakeMaterial((std::string(key) + "Body").c_str(), kBaseColor, *shader);
    Material* skin = MakeMaterial((std::string(key) + "Skin").c_str(), kSkinColor, *shader);
    GameObject* root = BuildSampleFighterRig(key, *body, *skin, objects);
    Animation* animation = Make<Animation>();
    animation->Reset();
    animation->SetCullingType(Animation::kCulling_AlwaysAnimate);
    animation->SetPlayAutomatically(false);
    for (int i = 0; i < kSampleModelClipCount; ++i)
    {
        AnimationClip* clip = MakeClip(kSampleModelClips[i]);
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        if (i == 0)
            animation->SetClip(PPtr<AnimationClip>(clip));
        objects.push_back(clip);
    }
    root->AddComponentInternal(animation);
    objects.push_back(animation);
    // The humanoid's avatar on an animator without a controller: the bones
    // stay the legacy Animation's to turn.
    Avatar* avatar = MakeSampleFighterAvatar(key);
    Animator* animator = Make<Animator>();
    animator->Reset();
    animator->m_Avatar = PPtr<Avatar>(avatar);
    animator->m_CullingMode = 0;
    animator->m_HasTransformHierarchy = true;
    root->AddComponentInternal(animator);
    objects.push_back(animator);
    objects.push_back(avatar);
    objects.push_back(body);
    objects.push_back(skin);
    // Taken before the two texts are added, so the prefab's preload range leaves them out: 50
    // objects from the rig, 11 for the clips and their Animation, and 4 for the animator, avatar
    // and materials.
    const size_t modelCount = objects.size();

    std::string parts;
    for (int i = 0; i < kSampleModelBoneCount; ++i)
        parts += std::string(kSampleModelBones[i]) + "\n";
    TextAsset* partNames = MakeText(std::string(key) + "_parts", parts);
    TextAsset* slotDefinition = MakeText("slots", "Body\n");
    objects.push_back(partNames);
    objects.push_back(slotDefinition);
    return WriteBundle(w, path, key, objects, modelCount, root, partNames, slotDefinition);
}

// A box under the root: its game object, transform, filter and renderer.
void AddBox(std::vector<Object*>& objects, Transform& root, const char* name, const float position[3],
            const float size[3], Object& mesh, Material& material)
{
    Transform* t = nullptr;
    GameObject* go = MakeObject(name, t);
    t->SetParent(&root, 0);
    t->SetLocalPosition(Vector3f(position[0], position[1], position[2]));
    // The size is set as the scale, so it counts in units of the shared cube mesh. Place and scale
    // come after the parent because they are relative to it.
    t->SetLocalScale(Vector3f(size[0], size[1], size[2]));
    MeshFilter* filter = Make<MeshFilter>();
    go->AddComponentInternal(filter);
    filter->SetSharedMesh(mesh.GetInstanceID());
    MeshRenderer* renderer = Make<MeshRenderer>();
    go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material.GetInstanceID(), 0);
    for (Object* o : {static_cast<Object*>(go), static_cast<Object*>(t), static_cast<Object*>(filter),
                      static_cast<Object*>(renderer)})
        objects.push_back(o);
}

// The arena: the walk floor's top as its ground, a post at each edge (the
// program moves them to the game root's edges).
bool WriteArenaBundle(const std::string& path)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    const int32_t shared = w.AddExternal(kSharedAssets);
    Shader* shader = Make<Shader>();
    w.MapReference(shader->GetInstanceID(), shared, kSharedShaderLocalID);
    Object* meshRef = Make<Mesh>();
    w.MapReference(meshRef->GetInstanceID(), shared, kSharedCubeMeshLocalID);
    const char* key = arena::kArenaModelName;
    std::vector<Object*> objects;
    Transform* rootTransform = nullptr;
    GameObject* root = MakeObject(key, rootTransform);
    objects.push_back(root);
    objects.push_back(rootTransform);
    Material* ground = MakeMaterial("ArenaGround", kSampleArenaGroundColor, *shader);
    Material* post = MakeMaterial("ArenaBound", kBoundColor, *shader);
    const arena::Box& floor = arena::kSurfaces[0];
    // The ground is a slab 0.1 thick centred 0.05 below the floor's top, so its upper face is
    // level with that top whatever the floor's own thickness. The posts, 3 high and centred 1.5
    // above it, stand on that face.
    const float top = floor.centre[1] + floor.size[1] * 0.5f;
    const float groundAt[3] = {floor.centre[0], top - 0.05f, floor.centre[2]};
    const float groundSize[3] = {floor.size[0], 0.1f, floor.size[2]};
    AddBox(objects, *rootTransform, "Ground", groundAt, groundSize, *meshRef, *ground);
    for (int i = 0; i < 2; ++i)
    {
        const float x = (i == 0 ? -0.5f : 0.5f) * floor.size[0];
        const float at[3] = {x, top + 1.5f, floor.centre[2]};
        const float size[3] = {0.2f, 3.0f, 0.2f};
        AddBox(objects, *rootTransform, arena::kArenaBoundNames[i], at, size, *meshRef, *post);
    }
    objects.push_back(ground);
    objects.push_back(post);
    const size_t modelCount = objects.size();
    TextAsset* partNames = MakeText(std::string(key) + "_parts", "Ground\n");
    TextAsset* slotDefinition = MakeText("slots", "");
    objects.push_back(partNames);
    objects.push_back(slotDefinition);
    return WriteBundle(w, path, key, objects, modelCount, root, partNames, slotDefinition);
}

bool WriteTeamMaterialBundle(const std::string& path, int side)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    const int32_t shared = w.AddExternal(kSharedAssets);
    Shader* shader = Make<Shader>();
    w.MapReference(shader->GetInstanceID(), shared, kSharedShaderLocalID);
    // The side indexes both team tables, so it has to be 0 (red) or 1 (blue).
    Material* m = MakeMaterial(kSampleTeamMaterials[side], kSampleTeamColors[side], *shader);
    AssetBundle* bundle = Make<AssetBundle>();
    bundle->m_PreloadTable.push_back(PPtr<Object>(m));
    AssetBundleContainerEntry e;
    e.first = "assets/teams/" + Lower(kSampleTeamMaterials[side]) + ".mat";
    e.second.preloadIndex = 0;
    e.second.preloadSize = 1;
    e.second.asset = PPtr<Object>(m);
    bundle->m_Container.push_back(e);
    bundle->m_MainAsset.asset = PPtr<Object>(m);
    bundle->m_MainAsset.preloadSize = 1;
    bundle->m_RuntimeCompatibility = 1;
    const std::string name = "teams/body/" + std::string(kSampleTeamMaterials[side]);
    bundle->m_AssetBundleName.Assign(Lower(name).c_str(), kMemString);
    w.AddObject(1, *bundle);
    w.AddObject(2, *m);
    return WriteArchive(path, CabOf(name), w);
}
} // namespace

// The bundles' materials refer to this shader by its local id in "sharedassets0.assets", so w has
// to be the writer of that file.
void AddSampleModelAssets(SerializedFileWriter& w)
{
    SerializedShader parsed = GlslOnePassShader(kSampleModelShaderName);
    // The depth states are changed before WriteGlslShader turns the parsed shader into bytes; a
    // later change would not reach the file.
    parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 4.0f; // less or equal
    parsed.m_SubShaders[0].m_Passes[0].m_State.zWrite.val = 1.0f;
    w.AddRawObject(kSampleModelShaderLocalID, 48,
                   WriteGlslShader("UnlitColorDepth", parsed,
                                   {{GlslColorText("_Color"), {}, Gles2GlslColorText("_Color"),
                                     MetalColorProgram("FGlobals._Color")}}));
}

// The same product as the middle key in MakeClip; the two have to stay alike for a pose taken from
// here to match the clip. Bones without an entry are at rest.
std::vector<SampleFighterTurn> SampleFighterPose(const char* clip)
{
    const Skeleton& s = TheSkeleton();
    std::vector<SampleFighterTurn> pose;
    for (const Turn& t : TurnsOf(clip))
        pose.push_back({s.path[t.bone],
                        Normalize(AxisAngle(Vector3f(t.axis[0], t.axis[1], t.axis[2]), t.degrees) * s.localRotation[t.bone])});
    return pose;
}

Avatar* MakeSampleFighterAvatar(const char* key)
{
    Avatar* avatar = Make<Avatar>();
    avatar->SetName((std::string(key) + "Avatar").c_str());
    avatar->SetAsset(FighterAvatarConstant());
    return avatar;
}

// Appends 50 objects, each parent before its children, and leaves adding the materials to the
// caller. The root goes in first: with an empty list it gets index 0, where WriteBundle starts the
// prefab's range.
GameObject* BuildSampleFighterRig(const char* key, Material& body, Material& skin, std::vector<Object*>& objects)
{
    const Skeleton& s = TheSkeleton();
    Transform* rootTransform = nullptr;
    GameObject* root = MakeObject(key, rootTransform);
    objects.push_back(root);
    objects.push_back(rootTransform);
    Transform* bones[19] = {};
    for (int b = 0; b < kSampleModelBoneCount; ++b)
    {
        GameObject* go = MakeObject(kSampleModelBones[b], bones[b]);
        // Works because parents come earlier in the bone order, so bones[parent] is already
        // filled. The rest place is set after the parent, as it is relative to it.
        bones[b]->SetParent(s.parent[b] >= 0 ? bones[s.parent[b]] : rootTransform, 0);
        bones[b]->SetLocalPosition(s.local[b]);
        bones[b]->SetLocalRotation(s.localRotation[b]);
        objects.push_back(go);
        objects.push_back(bones[b]);
    }
    // Where a hit's effect shows on the chest: on the body's front, not
    // inside the chest's box, which writes depth.
    Transform* mark = nullptr;
    GameObject* markObject = MakeObject(kSampleModelChestMarkName, mark);
    mark->SetParent(bones[human::kChest], 0);
    // The chest's box is 0.26 deep, so its front lies about 0.13 ahead of the bone; 0.3 puts the
    // mark some 0.17 before it. As the chest's child it follows the turns of the spine.
    mark->SetLocalPosition(Vector3f(0.0f, 0.1f, 0.3f));
    objects.push_back(markObject);
    objects.push_back(mark);
    // In human bone order, which the vertices' bone indices and the bind poses count in. The chest
    // mark is not a bone and stays out.
    dynamic_array<PPtr<Transform>> boneList(kMemTempAlloc);
    for (Transform* t : bones)
        boneList.push_back(PPtr<Transform>(t));
    // Two skinned renderers over one bone array: the body, which wears the
    // team's material, and the head in its own.
    const struct
    {
        const char* name;
        const Piece* pieces;
        int count;
        Material* material;
    } meshes[] = {{kSampleModelBodyName, kBodyPieces, int(std::size(kBodyPieces)), &body},
                  {kSampleModelHeadName, kHeadPieces, int(std::size(kHeadPieces)), &skin}};
    for (const auto& m : meshes)
    {
        Transform* t = nullptr;
        GameObject* go = MakeObject(m.name, t);
        t->SetParent(rootTransform, 0);
        Mesh* mesh = MakeBodyMesh((std::string(key) + m.name).c_str(), m.pieces, m.count);
        SkinnedMeshRenderer* renderer = Make<SkinnedMeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m.material->GetInstanceID(), 0);
        renderer->SetMesh(mesh);
        renderer->SetBones(boneList);
        // Posed every frame by its fighter, wherever the camera looks.
        renderer->SetUpdateWhenOffscreen(true);
        for (Object* o : {static_cast<Object*>(go), static_cast<Object*>(t), static_cast<Object*>(renderer),
                          static_cast<Object*>(mesh)})
            objects.push_back(o);
    }
    return root;
}

// Nine files: six fighters, the arena and two team materials. The folders are made first; the
// first failure returns false, and the bundles written before it stay on disk.
bool WriteSampleModelBundles(const std::string& rawFolder)
{
    const std::string models = AppendPathName(rawFolder, "models");
    const std::string teams = AppendPathName(rawFolder, "teams/body");
    if (!MakeSampleFolders(models) || !MakeSampleFolders(teams))
        return false;
    for (int i = 0; i < kSampleModelKeyCount; ++i)
        if (!WriteModelBundle(AppendPathName(models, std::string(kSampleModelKeys[i]) + ".bundle"),
                              kSampleModelKeys[i]))
            return false;
    if (!WriteArenaBundle(AppendPathName(models, std::string(arena::kArenaModelName) + ".bundle")))
        return false;
    for (int side = 0; side < 2; ++side)
        if (!WriteTeamMaterialBundle(AppendPathName(teams, std::string(kSampleTeamMaterials[side]) + ".bundle"), side))
            return false;
    return true;
}
