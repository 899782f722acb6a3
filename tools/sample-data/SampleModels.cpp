#include "tools/sample-data/SampleModels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "game/scene/units/SampleArena.h"
#include "tools/sample-data/SampleBundles.h"

const char* const kSampleModelKeys[] = {"Knight", "Archer", "Mage", "Golem", "Rogue", "Monk"};
const int kSampleModelKeyCount = 6;
const char* const kSampleModelBones[] = {"Hips", "Spine", "Head", "LeftUpperArm", "RightUpperArm", "LeftUpperLeg",
                                         "RightUpperLeg"};
const int kSampleModelBoneCount = 7;
const char* const kSampleModelClips[] = {"Idle",  "RoundStart", "TagIn",  "Strike",  "Shot",
                                         "Burst", "Guard",      "Flinch", "HitHigh", "HeavyHit"};
const int kSampleModelClipCount = 10;
const char* const kSampleTeamMaterials[2] = {"BodyRed", "BodyBlue"};
const float kSampleTeamColors[2][4] = {{0.9f, 0.15f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.95f, 1.0f}};
const float kSampleArenaGroundColor[4] = {0.4f, 0.5f, 0.3f, 1.0f};

namespace arena = zz::game::sample_arena;

namespace
{
// In "sharedassets0.assets" (SampleData.cpp): the cube mesh and the unlit
// colour shader.
constexpr int64_t kSharedCubeMeshLocalID = 2;
constexpr int64_t kSharedShaderLocalID = 3;
constexpr const char* kSharedAssets = "sharedassets0.assets";
const float kSkinColor[4] = {0.95f, 0.8f, 0.6f, 1.0f};
const float kBaseColor[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const float kBoundColor[4] = {0.85f, 0.85f, 0.8f, 1.0f};

struct Bone
{
    float position[3]; // of the box's centre, above the feet
    float size[3];
};
// Hips, spine, head, arms, legs, about 1.8 units tall.
constexpr Bone kBones[7] = {
    {{0.0f, 0.95f, 0.0f}, {0.45f, 0.2f, 0.28f}}, {{0.0f, 1.3f, 0.0f}, {0.5f, 0.55f, 0.3f}},
    {{0.0f, 1.75f, 0.0f}, {0.3f, 0.3f, 0.3f}},   {{-0.37f, 1.25f, 0.0f}, {0.16f, 0.65f, 0.16f}},
    {{0.37f, 1.25f, 0.0f}, {0.16f, 0.65f, 0.16f}}, {{-0.13f, 0.43f, 0.0f}, {0.18f, 0.86f, 0.18f}},
    {{0.13f, 0.43f, 0.0f}, {0.18f, 0.86f, 0.18f}},
};

struct Marker
{
    const char* name;
    float position[3];
};
constexpr Marker kMarkers[] = {{"Chest", {0.0f, 1.4f, 0.16f}}};

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Material* MakeMaterial(const char* name, const float color[4], Shader& shader)
{
    Material* m = Make<Material>();
    m->SetName(name);
    m->SetShader(&shader);
    m->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(color[0], color[1], color[2], color[3]);
    return m;
}

// A bone's offset from its rest place over a clip: a rest key at 0 and at
// the end, the pose in the middle (a clip that loops comes back to rest).
struct Move
{
    int bone;
    float offset[3];
};

std::vector<Move> MovesOf(const char* clip)
{
    const std::string c = clip;
    if (c == "Idle" || c == "RoundStart" || c == "TagIn")
        return {{1, {0.0f, 0.04f, 0.0f}}, {2, {0.0f, 0.05f, 0.0f}}, {3, {0.0f, 0.03f, 0.0f}}, {4, {0.0f, 0.03f, 0.0f}}};
    if (c == "Strike")
        return {{4, {0.0f, 0.3f, 0.55f}}, {1, {0.0f, 0.0f, 0.12f}}};
    if (c == "Shot")
        return {{3, {0.0f, 0.3f, 0.5f}}, {4, {0.0f, 0.3f, 0.5f}}};
    if (c == "Burst")
        return {{3, {-0.3f, 0.45f, 0.0f}}, {4, {0.3f, 0.45f, 0.0f}}, {0, {0.0f, 0.2f, 0.0f}}, {1, {0.0f, 0.2f, 0.0f}},
                {2, {0.0f, 0.2f, 0.0f}}};
    if (c == "Guard")
        return {{3, {0.1f, 0.35f, 0.3f}}, {4, {-0.1f, 0.35f, 0.3f}}};
    // The reactions lean back.
    return {{1, {0.0f, 0.0f, -0.15f}}, {2, {0.0f, -0.05f, -0.25f}}};
}

AnimationClip* MakeClip(const char* name)
{
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    const bool loops = std::strcmp(name, "Idle") == 0;
    clip->SetWrapMode(loops ? 2 : 8);
    const float length = loops ? 1.0f : 0.5f;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    for (const Move& m : MovesOf(name))
    {
        const Bone& b = kBones[m.bone];
        const Vector3f rest(b.position[0], b.position[1], b.position[2]);
        const Vector3f pose = rest + Vector3f(m.offset[0], m.offset[1], m.offset[2]);
        Vector3Curve curve;
        curve.path = CoreString(kSampleModelBones[m.bone]);
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, rest, zero, zero));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(length * 0.5f, pose, zero, zero));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(length, rest, zero, zero));
        clip->GetPositionCurves().push_back(curve);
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
    std::sort(bundle->m_Container.begin(), bundle->m_Container.end(),
              [](const AssetBundleContainerEntry& a, const AssetBundleContainerEntry& b) { return a.first < b.first; });
    bundle->m_MainAsset.asset = PPtr<Object>(root);
    bundle->m_MainAsset.preloadIndex = 0;
    bundle->m_MainAsset.preloadSize = int(modelCount);
    bundle->m_RuntimeCompatibility = 1;
    const std::string name = "models/" + std::string(key);
    bundle->m_AssetBundleName.Assign(Lower(name).c_str(), kMemString);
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
    Shader* shader = Make<Shader>();
    w.MapReference(shader->GetInstanceID(), shared, kSharedShaderLocalID);
    Object* meshRef = Make<Mesh>();
    w.MapReference(meshRef->GetInstanceID(), shared, kSharedCubeMeshLocalID);

    std::vector<Object*> objects; // the preload table's order
    Transform* rootTransform = nullptr;
    GameObject* root = MakeObject(key, rootTransform);
    objects.push_back(root);
    objects.push_back(rootTransform);
    Material* body = MakeMaterial((std::string(key) + "Body").c_str(), kBaseColor, *shader);
    Material* skin = MakeMaterial((std::string(key) + "Skin").c_str(), kSkinColor, *shader);
    for (int i = 0; i < kSampleModelBoneCount; ++i)
    {
        Transform* t = nullptr;
        GameObject* go = MakeObject(kSampleModelBones[i], t);
        t->SetParent(rootTransform, 0);
        t->SetLocalPosition(Vector3f(kBones[i].position[0], kBones[i].position[1], kBones[i].position[2]));
        t->SetLocalScale(Vector3f(kBones[i].size[0], kBones[i].size[1], kBones[i].size[2]));
        MeshFilter* filter = Make<MeshFilter>();
        go->AddComponentInternal(filter);
        filter->SetSharedMesh(meshRef->GetInstanceID());
        MeshRenderer* renderer = Make<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial((i == 2 ? skin : body)->GetInstanceID(), 0);
        for (Object* o : {static_cast<Object*>(go), static_cast<Object*>(t), static_cast<Object*>(filter),
                          static_cast<Object*>(renderer)})
            objects.push_back(o);
    }
    // Markers the hits place their effects at, without a box of their own.
    for (const auto& marker : kMarkers)
    {
        Transform* t = nullptr;
        GameObject* go = MakeObject(marker.name, t);
        t->SetParent(rootTransform, 0);
        t->SetLocalPosition(Vector3f(marker.position[0], marker.position[1], marker.position[2]));
        objects.push_back(go);
        objects.push_back(t);
    }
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
    objects.push_back(body);
    objects.push_back(skin);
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
