/*
 * Builds a sample terrain in three parts that go to three files. AddSampleTerrainAssets writes the
 * terrain data with its heights, layer, trees and grass; AddSampleTerrainObjects places the
 * terrain, a falling crate, a camera and a tree copy in the level; AddTerrainShaders writes the
 * shaders as generated GLSL. The parts meet only through the fixed local ids at the top, so an id
 * has to change in step with all its users. SampleHeight is also shared: it fills the height map
 * and later tells where the ground is under the tree copy.
 */
#include "tools/sample-data/SampleTerrain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tools/sample-data/PrimitiveMeshes.h"

namespace
{
// In "sharedassets0.assets".
const int64_t kDataLocalID = 34000;
// The six objects take 34001 to 34006, so the block ends right before the terrain material's id.
const int64_t kTreeObjectLocalID = 34001; // its transform, capsule, LOD group, filter and renderer after it
const int64_t kTerrainMaterialLocalID = 34007;
const int64_t kLayerTextureLocalID = 34008;
const int64_t kDetailTextureLocalID = 34009;
const int64_t kTreeWindLocalID = 34011;
const int64_t kTreeLeavesLocalID = 34012;
// Kept outside the prefab's block because the ids after 34006 are already taken.
const int64_t kTreeComponentLocalID = 34013; // on the prefab
const int64_t kTreeMeshLocalID = 34014;
const int64_t kMeshTreeObjectLocalID = 34050; // its transform, filter and renderer after it
// In "level0", clear of the scene's other objects.
const int64_t kTerrainObjectLocalID = 34010; // its transform, collider and wind zone after it
const int64_t kCrateObjectLocalID = 34020;   // its transform, box and body after it
const int64_t kViewObjectLocalID = 34030;    // its transform and camera after it
// Takes 34040 to 34044, below the mesh tree's number; that one is in another file, so the two
// ranges would not clash anyway.
const int64_t kTreeCopyLocalID = 34040;      // its transform, filter, renderer and tree after it
// In "globalgamemanagers", after the other terrain shaders.
const int64_t kTreeMeshShaderLocalID = 1912;

const int kLevels = 4; // 16 * 2^4 + 1 = 257 samples a side
// Samples lie 1 unit apart, so the 256 cells make the terrain 256 units a side, and a full height
// sample stands for 16 units.
const Vector3f kScale(1.0f, 16.0f, 1.0f);
const int16_t kSquareHeight = 16383; // half the full height: 8 units
const int kSquareSide = 8;           // cells
const float kCrateDrop = 20.0f;

// Creates an object and resets it before the caller sets its fields, so the reset cannot overwrite
// them.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Creates an active object with its transform already attached. The transform is returned too,
// since it needs its own entry in the file and often a parent and a position.
GameObject* MakeObject(const char* name, Transform*& transform)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    transform = Make<Transform>();
    go->AddComponentInternal(transform);
    return go;
}

// Low rolling hills, all below the square, with the square raised flat in
// the middle.
int16_t SampleHeight(int x, int z, int side)
{
    // With 257 samples a side the middle is 128, and the square covers samples 124 to 132, both
    // included: nine samples, which bound eight cells. The hills stay between 6000 - 4500 = 1500
    // and 6000 + 4500 = 10500, so they remain below the square's 16383 and fit in int16_t. In
    // units their top is about 5.1 against the square's 8.
    const int middle = side / 2;
    const int lo = middle - kSquareSide / 2, hi = middle + kSquareSide / 2;
    const bool square = x >= lo && x <= hi && z >= lo && z <= hi;
    const float rolling = 6000.0f + 2500.0f * std::sin(float(x) * 0.09f) + 2000.0f * std::cos(float(z) * 0.07f);
    return square ? kSquareHeight : int16_t(rolling);
}

// Resize must have set the map's width and height before this. The width is passed as the side,
// which relies on the map being square.
void FillHeights(Heightmap& map)
{
    for (int x = 0; x < map.m_Width; ++x)
        for (int z = 0; z < map.m_Height; ++z)
            map.SetSample(x, z, SampleHeight(x, z, map.m_Width));
    // Comes after all samples are set, because the error of a patch is worked out from its
    // heights.
    map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
}

// The tree copy: a cube 6 on a side, 10 samples right of and ahead of the
// square's middle, between the view's foot and the grass.
const int kTreeCopyOffset = 10;
// The cube is centred on its origin, so AddSampleTerrainObjects lifts it by half of this, 3 units,
// to stand it on the ground.
const float kTreeCopySize = 6.0f;
} // namespace

// The terrain, the crate, the view and the tree copy. Keep this in step with the objects
// AddSampleTerrainObjects makes.
const int kSampleTerrainGameObjectCount = 4;
const char* const kSampleTerrainName = "Terrain";
const char* const kSampleTerrainCrateName = "TerrainCrate";
// Beside the 2D sample's corner (x 1000, y -500), well above it.
const Vector3f kSampleTerrainPosition(1000.0f, 0.0f, 0.0f);
const int kSampleTerrainTreeCount = 60;
// The first three stand near the view and the other 197 on the outer ring.
const int kSampleTerrainMeshTreeCount = 200;
// The square's height of about 8 plus half of a crate 1 high gives about 8.5. It reads
// kSampleTerrainPosition and kScale, which must stay defined above it: within one source file,
// variables are initialised in the order of their definitions.
const float kSampleTerrainCrateRest =
    kSampleTerrainPosition.y + float(kSquareHeight) / Heightmap::kFullHeight * kScale.y + 0.5f;
const char* const kSampleTerrainViewName = "TerrainView";
// Left, bottom, right and top as shares of the frame, not a corner with a size; the camera setup
// turns them into a width and a height.
const float kSampleTerrainViewRect[4] = {0.02f, 0.52f, 0.28f, 0.68f};
const float kSampleTerrainColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const float kSampleTerrainViewClearColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const float kSampleTerrainDetailColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
// Two patches of 8 x 8 cells with one blade each, 128 in all. It has to follow the patch loop in
// AddSampleTerrainAssets.
const int kSampleTerrainDetailCount = 2 * 8 * 8;
const char* const kSampleTerrainTreeCopyName = "SampleTreeCopy";
const float kSampleTerrainTreeColor[4] = {0.5f, 0.0f, 1.0f, 1.0f};

// Writes the terrain's assets to the shared file. The order of building matters: textures and
// prefabs come before the terrain data that names their instance IDs, and the heights before the
// trees that stand on them. `meshID` is the mesh of the prefab with the LOD group; the mesh tree
// and the level's copy use a cube written here instead.
void AddSampleTerrainAssets(SerializedFileWriter& w, int32_t meshID, int32_t materialID, Shader& unlitShader)
{
    // The terrain's own material: flat cyan, a colour no frame check seeks.
    Material* terrainMaterial = Make<Material>();
    terrainMaterial->SetName("Sample Terrain");
    terrainMaterial->SetShader(&unlitShader);
    terrainMaterial->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleTerrainColor[0], kSampleTerrainColor[1], kSampleTerrainColor[2], kSampleTerrainColor[3]);
    w.AddObject(kTerrainMaterialLocalID, *terrainMaterial);

    // The tree's wind: the default record, its global and leaf oscillations
    // turning 2 radians a second at every strength.
    SpeedTreeWindAsset* treeWind = Make<SpeedTreeWindAsset>();
    treeWind->SetName("SampleTreeWind");
    for (int row : {0, 3})
        for (float& v : treeWind->GetWind().m_sParams.m_afOscillation[row])
            v = 2.0f;
    w.AddObject(kTreeWindLocalID, *treeWind);
    // Purple leaves of the built-in SpeedTree shader, wind on.
    Material* leaves = Make<Material>();
    leaves->SetName("Sample Tree Leaves");
    // The shader itself is written by AddTerrainShaders to another file. This object only gives
    // the leaves an instance ID, mapped to the fixed id 1912, and that function aborts if the tree
    // shader ends up under another id.
    Object* treeShader = Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(treeShader->GetInstanceID(), w.AddExternal("globalgamemanagers"), kTreeMeshShaderLocalID);
    leaves->SetShader(static_cast<Shader*>(treeShader));
    leaves->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] = ColorRGBAf(
        kSampleTerrainTreeColor[0], kSampleTerrainTreeColor[1], kSampleTerrainTreeColor[2], kSampleTerrainTreeColor[3]);
    leaves->GetSavedProperties().m_Floats[FastPropertyName("_WindQuality").index] = 1.0f;
    w.AddObject(kTreeLeavesLocalID, *leaves);
    // The scene's copy draws a cube of its own: level0 reaches assets by
    // the local ids it knows.
    Mesh* treeMesh = Make<Mesh>();
    treeMesh->SetName("Sample Tree Cube");
    BuildPrimitiveMesh("Cube.fbx", *treeMesh);
    w.AddObject(kTreeMeshLocalID, *treeMesh);

    // The tree: a trunk capsule 4 high standing on its root.
    Transform* treeTransform = nullptr;
    GameObject* tree = MakeObject("SampleTree", treeTransform);
    CapsuleCollider* trunk = Make<CapsuleCollider>();
    trunk->SetRadius(0.3f);
    trunk->SetHeight(4.0f);
    // Half of the height, so the capsule reaches from y = 0, the tree's root, to y = 4.
    trunk->SetCenter(Vector3f(0.0f, 2.0f, 0.0f));
    tree->AddComponentInternal(trunk);
    // Drawn (once terrains draw trees) as one LOD of a cube.
    MeshFilter* filter = Make<MeshFilter>();
    tree->AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    tree->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(leaves->GetInstanceID(), 0);
    Tree* treeWindUser = Make<Tree>();
    treeWindUser->SetWindAsset(treeWind->GetInstanceID());
    tree->AddComponentInternal(treeWindUser);
    LODGroup* lods = Make<LODGroup>();
    tree->AddComponentInternal(lods);
    LOD lod;
    LODRenderer entry;
    // The level lists the renderer by instance ID, so it draws the cube that the same object
    // carries as a component.
    entry.renderer = PPtr<Renderer>(renderer->GetInstanceID());
    lod.renderers.push_back(entry);
    lod.screenRelativeHeight = 0.1f;
    lods->GetLODs().push_back(lod);

    // The one splat layer: flat cyan, tiled every 8 units. Its alphamap is
    // left for the load to make (full weight on layer 0).
    Texture2D* layer = Make<Texture2D>();
    layer->SetName("Sample Terrain Layer");
    layer->InitTexture(4, 4, 4, 0, 1, -1, 0);
    // The base map is blended from its pixels after the upload.
    layer->SetIsReadable(true);
    uint8_t* texels = layer->GetTextureData()->GetData();
    // The texture has 4 x 4 = 16 texels of 4 bytes each. Cyan (0, 1, 1, 1) is stored as 0, 255,
    // 255, 255; the cast cuts off fractions, which does not matter for channels of 0 and 1.
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            texels[4 * i + c] = uint8_t(kSampleTerrainColor[c] * 255.0f);
    w.AddObject(kLayerTextureLocalID, *layer);

    TerrainData* data = Make<TerrainData>();
    data->SetName("SampleTerrain");
    SplatDatabase& splat = data->GetSplatDatabase();
    splat.m_Splats.resize(1);
    splat.m_Splats[0].texture = PPtr<Texture2D>(layer->GetInstanceID());
    splat.m_Splats[0].tileSize = Vector2f(8.0f, 8.0f);
    splat.m_AlphaTextures.resize(1);
    splat.m_AlphamapResolution = 64;
    splat.m_BaseMapResolution = 128;
    Heightmap& map = data->GetHeightmap();
    // The order counts: Resize fixes the number of samples, FillHeights reads that number, and the
    // tree loops below read the finished heights.
    map.m_Scale = kScale;
    map.Resize(kLevels);
    FillHeights(map);
    TreeStore& trees = data->GetTreeDatabase();
    // The mesh tree: the same purple cube without a LOD group, drawn by the
    // terrain itself, 3 wide and tall.
    Transform* meshTreeTransform = nullptr;
    GameObject* meshTree = MakeObject("SampleMeshTree", meshTreeTransform);
    MeshFilter* meshTreeFilter = Make<MeshFilter>();
    meshTree->AddComponentInternal(meshTreeFilter);
    meshTreeFilter->SetSharedMesh(treeMesh->GetInstanceID());
    MeshRenderer* meshTreeRenderer = Make<MeshRenderer>();
    meshTree->AddComponentInternal(meshTreeRenderer);
    meshTreeRenderer->SetMaterialCount(1);
    meshTreeRenderer->SetMaterial(leaves->GetInstanceID(), 0);

    // A tree instance names its prototype by its place here: index 0 is the tree with the LOD
    // group, index 1 the mesh tree.
    trees.m_TreePrototypes.resize(2);
    trees.m_TreePrototypes[0].prefab = PPtr<GameObject>(tree->GetInstanceID());
    trees.m_TreePrototypes[1].prefab = PPtr<GameObject>(meshTree->GetInstanceID());
    for (int i = 0; i < kSampleTerrainTreeCount; ++i)
    {
        // A ring of radius 0.3 of the terrain round the square.
        const float angle = 6.2831855f * float(i) / float(kSampleTerrainTreeCount);
        TreeInstance t;
        t.position.x = 0.5f + 0.3f * std::cos(angle);
        t.position.z = 0.5f + 0.3f * std::sin(angle);
        // Tree positions are shares of the terrain's size, so the height in units is divided by
        // the full height: ground 4 units up gives 4 / 16 = 0.25.
        t.position.y = map.GetInterpolatedHeight(t.position.x, t.position.z) / kScale.y;
        // Widths cycle through 1.0, 1.2 and 1.4, heights through 1.0 to 1.3 in steps of 0.1, so a
        // pair of sizes returns only after twelve trees.
        t.widthScale = 1.0f + 0.2f * float(i % 3);
        t.heightScale = 1.0f + 0.1f * float(i % 4);
        t.color = t.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        t.index = 0;
        trees.m_TreeInstances.push_back(t);
    }
    // Mesh trees: three near the view's foot, drawn as meshes (left of the
    // square and right of it, clear of the grass and the tree copy), the
    // rest on a ring of radius 0.42, far past the billboard distance.
    const float middle = 0.5f * float(map.m_Width - 1);
    // Offsets in samples from the middle, 128. They give x = 115 twice and x = 143, outside the
    // square's 124 to 132; the tree copy, 6 wide around 138, ends at 141, and a tree 3 wide at 143
    // begins at 141.5.
    const float nearTrees[3][2] = {{-13, 5}, {-13, 11}, {15, 3}};
    for (int i = 0; i < kSampleTerrainMeshTreeCount; ++i)
    {
        TreeInstance t;
        if (i < 3)
        {
            // From samples to a share of the terrain: (128 - 13) / 256 is about 0.449.
            t.position.x = (middle + nearTrees[i][0]) / float(map.m_Width - 1);
            t.position.z = (middle + nearTrees[i][1]) / float(map.m_Height - 1);
        }
        else
        {
            // The angle still counts from the whole index, so the ring starts at 3 x 1.8 = 5.4
            // degrees and has a small gap where the first three would stand. Its radius, 0.42 x
            // 256, is about 107.5 units, and the trees stay inside the terrain, between shares
            // 0.08 and 0.92.
            const float angle = 6.2831855f * float(i) / float(kSampleTerrainMeshTreeCount);
            t.position.x = 0.5f + 0.42f * std::cos(angle);
            t.position.z = 0.5f + 0.42f * std::sin(angle);
        }
        t.position.y = map.GetInterpolatedHeight(t.position.x, t.position.z) / kScale.y;
        t.widthScale = t.heightScale = 3.0f;
        t.color = t.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        t.index = 1;
        // Mesh trees follow the 60 ring trees in the one list, which ends with 260 instances.
        trees.m_TreeInstances.push_back(t);
    }

    // Details: yellow grass billboards, one in each 2 x 2 cell of the two
    // patches right ahead of the terrain's view, 16 to 32 beyond the square.
    Texture2D* grass = Make<Texture2D>();
    grass->SetName("Sample Terrain Grass");
    grass->InitTexture(4, 4, 4, 0, 1, -1, 0);
    // Packed into the detail atlas from its pixels.
    grass->SetIsReadable(true);
    uint8_t* grassTexels = grass->GetTextureData()->GetData();
    // Yellow (1, 1, 0, 1) becomes the bytes 255, 255, 0, 255. The full alpha matters, since the
    // detail shader discards texels whose alpha is below its cutoff.
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            grassTexels[4 * i + c] = uint8_t(kSampleTerrainDetailColor[c] * 255.0f);
    w.AddObject(kDetailTextureLocalID, *grass);
    DetailDatabase& details = data->GetDetailDatabase();
    // 16 patches of 8 samples make 128 cells across 256 units, so a cell is 2 units wide and a
    // patch 16.
    const int detailPatches = 16, detailSamples = 8;
    details.m_PatchCount = detailPatches;
    details.m_PatchSamples = detailSamples;
    // Stored row by row: the patch at x, z has index x + z x 16. The patches start empty, and only
    // two of them are filled below.
    details.m_Patches.assign(size_t(detailPatches * detailPatches), DetailPatch());
    details.m_DetailPrototypes.resize(1);
    DetailPrototype& blade = details.m_DetailPrototypes[0];
    blade.prototypeTexture = PPtr<Texture2D>(grass->GetInstanceID());
    blade.renderMode = 0;
    blade.minWidth = blade.maxWidth = 1.5f;
    blade.minHeight = blade.maxHeight = 1.5f;
    // White tints keep the texture's colour.
    blade.healthyColor = blade.dryColor = ColorRGBAf(1, 1, 1, 1);
    const int middlePatch = detailPatches / 2;
    // The middle patch is 8, so these are columns 7 and 8 in row 9, indices 151 and 152. They
    // cover x from 112 to 144 and z from 144 to 160, which is 16 to 32 ahead of the middle at 128.
    for (int x : {middlePatch - 1, middlePatch})
    {
        DetailPatch& patch = details.m_Patches[size_t(x + (middlePatch + 1) * detailPatches)];
        // The layer names detail prototype 0, and the counts that follow belong to that layer: 64
        // cells with one blade in each.
        patch.layerIndices.push_back(0);
        patch.numberOfObjects.assign(size_t(detailSamples * detailSamples), 1);
    }

    w.AddObject(kDataLocalID, *data);
    // The offsets follow the order noted at the id constants. A component added to this block
    // would run into the terrain material's id, which is why the tree component has its own.
    w.AddObject(kTreeObjectLocalID, *tree);
    w.AddObject(kTreeObjectLocalID + 1, *treeTransform);
    w.AddObject(kTreeObjectLocalID + 2, *trunk);
    w.AddObject(kTreeObjectLocalID + 3, *lods);
    w.AddObject(kTreeObjectLocalID + 4, *filter);
    w.AddObject(kTreeObjectLocalID + 5, *renderer);
    w.AddObject(kTreeComponentLocalID, *treeWindUser);
    w.AddObject(kMeshTreeObjectLocalID, *meshTree);
    w.AddObject(kMeshTreeObjectLocalID + 1, *meshTreeTransform);
    w.AddObject(kMeshTreeObjectLocalID + 2, *meshTreeFilter);
    w.AddObject(kMeshTreeObjectLocalID + 3, *meshTreeRenderer);
}

// Adds the terrain's objects to the level. `sharedAssets` is the index of the external asset file
// in this writer; it must be the file that AddSampleTerrainAssets filled, as the references below
// are made from the same local ids. All four objects are parented to `world`.
void AddSampleTerrainObjects(SerializedFileWriter& w, Transform& world, int32_t sharedAssets)
{
    // An empty object whose instance ID serves both the collider and the drawn terrain, so the two
    // read the same heights.
    Object* dataRef = Object::CreateByType(TypeOf<TerrainData>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(dataRef->GetInstanceID(), sharedAssets, kDataLocalID);

    // Under "World" (at the origin, unscaled): local is world here.
    Transform* terrainTransform = nullptr;
    GameObject* terrain = MakeObject(kSampleTerrainName, terrainTransform);
    terrainTransform->SetParent(&world, 0);
    terrainTransform->SetLocalPosition(kSampleTerrainPosition);
    TerrainCollider* collider = Make<TerrainCollider>();
    collider->SetTerrainData(dataRef->GetInstanceID());
    terrain->AddComponentNoNotify(collider);
    // Spherical, so that it blows on the terrain's neighbourhood only.
    WindZone* wind = Make<WindZone>();
    wind->m_Mode = kWindZoneSpherical;
    wind->m_Radius = 300.0f;
    terrain->AddComponentNoNotify(wind);
    // Drawn with the built-in diffuse splat shaders, its layer cyan.
    Terrain* drawn = Make<Terrain>();
    drawn->SetMaterialType(1);
    // Fine enough that its view shows patches of more than one level.
    drawn->m_HeightmapPixelError = 0.1f;
    // Trees past 30 (and the fade of 5) would be billboards.
    drawn->m_TreeBillboardDistance = 30.0f;
    drawn->SetTerrainData(dataRef->GetInstanceID());
    terrain->AddComponentNoNotify(drawn);

    // 257 / 2 = 128 in whole numbers, the same middle as SampleHeight finds, so the crate and the
    // view are above the raised square.
    const int middle = Heightmap::SideForLevels(kLevels) / 2;
    Transform* crateTransform = nullptr;
    GameObject* crate = MakeObject(kSampleTerrainCrateName, crateTransform);
    crateTransform->SetParent(&world, 0);
    // With the terrain at (1000, 0, 0) this is about (1128, 28.5, 128): the rest height of 8.5 and
    // the drop of 20. The body then has to fall and land on the terrain collider to reach
    // kSampleTerrainCrateRest.
    crateTransform->SetLocalPosition(kSampleTerrainPosition + Vector3f(float(middle) * kScale.x,
                                                                       kSampleTerrainCrateRest + kCrateDrop,
                                                                       float(middle) * kScale.z));
    BoxCollider* box = Make<BoxCollider>();
    crate->AddComponentNoNotify(box);
    Rigidbody* body = Make<Rigidbody>();
    crate->AddComponentNoNotify(body);

    w.AddObject(kTerrainObjectLocalID, *terrain);
    w.AddObject(kTerrainObjectLocalID + 1, *terrainTransform);
    w.AddObject(kTerrainObjectLocalID + 2, *collider);
    w.AddObject(kTerrainObjectLocalID + 3, *wind);
    w.AddObject(kTerrainObjectLocalID + 4, *drawn);
    // The terrain's view: 40 above the square in its middle, looking 60
    // degrees down, so that only the terrain fills its corner of the frame.
    Transform* viewTransform = nullptr;
    GameObject* view = MakeObject(kSampleTerrainViewName, viewTransform);
    viewTransform->SetParent(&world, 0);
    // The rest height less half a crate is the square's surface at about 8, so the camera is at
    // about 48.
    viewTransform->SetLocalPosition(kSampleTerrainPosition + Vector3f(float(middle) * kScale.x,
                                                                      kSampleTerrainCrateRest - 0.5f + 40.0f,
                                                                      float(middle) * kScale.z));
    // The angle is in radians: 1.0471976 is 60 degrees. From 40 above the square, the middle of
    // the view meets its level 40 / tan 60, about 23 units ahead, which is within the grass at 16
    // to 32.
    viewTransform->SetLocalRotation(EulerToQuaternion(Vector3f(1.0471976f, 0.0f, 0.0f)));
    Camera* camera = Make<Camera>();
    // A higher depth draws later, so this view lies over the picture of a camera with a lower
    // depth.
    camera->SetDepth(1.0f);
    camera->SetFar(200.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(kSampleTerrainViewClearColor[0], kSampleTerrainViewClearColor[1],
                                          kSampleTerrainViewClearColor[2], kSampleTerrainViewClearColor[3]));
    CameraRect rect;
    rect.x = kSampleTerrainViewRect[0];
    rect.y = kSampleTerrainViewRect[1];
    // Right less left is 0.26 and top less bottom 0.16: the rect wants a size, where the constant
    // holds the far corner.
    rect.width = kSampleTerrainViewRect[2] - kSampleTerrainViewRect[0];
    rect.height = kSampleTerrainViewRect[3] - kSampleTerrainViewRect[1];
    camera->SetNormalizedViewportRect(rect);
    view->AddComponentInternal(camera);

    // One copy of the tree standing on the terrain, in the view and the
    // spherical zone's reach: its leaves sway with the wind.
    Object* treeMeshRef = Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(treeMeshRef->GetInstanceID(), sharedAssets, kTreeMeshLocalID);
    Object* leavesRef = Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(leavesRef->GetInstanceID(), sharedAssets, kTreeLeavesLocalID);
    Object* windRef = Object::CreateByType(TypeOf<SpeedTreeWindAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(windRef->GetInstanceID(), sharedAssets, kTreeWindLocalID);
    const int side = Heightmap::SideForLevels(kLevels);
    const int treeX = middle + kTreeCopyOffset, treeZ = middle + kTreeCopyOffset;
    // The height map is not at hand here, so the height is computed again from the same function,
    // with the same side. At sample (138, 138) it is about 3690, or 1.8 units, which puts the
    // cube's centre at about 4.8. A change to how FillHeights sets the samples must be repeated
    // here, or the tree floats or sinks.
    const float ground = float(SampleHeight(treeX, treeZ, side)) / Heightmap::kFullHeight * kScale.y;
    Transform* copyTransform = nullptr;
    GameObject* copy = MakeObject(kSampleTerrainTreeCopyName, copyTransform);
    copyTransform->SetParent(&world, 0);
    copyTransform->SetLocalPosition(kSampleTerrainPosition + Vector3f(float(treeX) * kScale.x,
                                                                      ground + kTreeCopySize / 2.0f,
                                                                      float(treeZ) * kScale.z));
    copyTransform->SetLocalScale(Vector3f(kTreeCopySize, kTreeCopySize, kTreeCopySize));
    MeshFilter* copyFilter = Make<MeshFilter>();
    copy->AddComponentNoNotify(copyFilter);
    copyFilter->SetSharedMesh(treeMeshRef->GetInstanceID());
    MeshRenderer* copyRenderer = Make<MeshRenderer>();
    copy->AddComponentNoNotify(copyRenderer);
    copyRenderer->SetMaterialCount(1);
    copyRenderer->SetMaterial(leavesRef->GetInstanceID(), 0);
    Tree* copyTree = Make<Tree>();
    copyTree->SetWindAsset(windRef->GetInstanceID());
    copy->AddComponentNoNotify(copyTree);
    // The offsets match the order noted beside kTreeCopyLocalID, as do those of the crate and the
    // view below.
    w.AddObject(kTreeCopyLocalID, *copy);
    w.AddObject(kTreeCopyLocalID + 1, *copyTransform);
    w.AddObject(kTreeCopyLocalID + 2, *copyFilter);
    w.AddObject(kTreeCopyLocalID + 3, *copyRenderer);
    w.AddObject(kTreeCopyLocalID + 4, *copyTree);

    w.AddObject(kCrateObjectLocalID, *crate);
    w.AddObject(kCrateObjectLocalID + 1, *crateTransform);
    w.AddObject(kCrateObjectLocalID + 2, *box);
    w.AddObject(kCrateObjectLocalID + 3, *body);
    w.AddObject(kViewObjectLocalID, *view);
    w.AddObject(kViewObjectLocalID + 1, *viewTransform);
    w.AddObject(kViewObjectLocalID + 2, *camera);
}

// ---- the terrain shaders ----

namespace
{
// Passed with the raw shader bytes, which do not say what class they are.
constexpr int32_t kShaderClassID = 48;
// Local ids of the shaders in "globalgamemanagers".
const long long kTerrainShaderFirstLocalID = 1900;
enum
{
    kBlendOne = 1,
    kZTestLessEqual = 4,
};

// Diffuse light of a fixed sun, so that slopes read without a light in the scene.
const char kLight[] = "max(dot(normalize(n), normalize(vec3(0.3, 1.0, 0.2))), 0.0) * 0.6 + 0.4";

// The pass over four layers: the control texture's channels weigh them.
std::string SplatProgram()
{
    // Two texture coordinates share one vec4, layers 0 and 1 in uv01 and layers 2 and 3 in uv23,
    // which saves varyings. For each, _ST.xy scales the terrain's coordinate and _ST.zw shifts it.
    // The control texture uses the unscaled coordinate, because it covers the terrain once.
    std::string s = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                    "in highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n";
    for (int j = 0; j < 4; ++j)
        s += "uniform highp vec4 _Splat" + std::to_string(j) + "_ST;\n";
    s += "out highp vec2 uvControl;\nout highp vec4 uv01;\nout highp vec4 uv23;\nout highp vec3 n;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; n = _glesNormal;\n"
         "  highp vec2 uv = _glesMultiTexCoord0.xy; uvControl = uv;\n"
         "  uv01 = vec4(uv * _Splat0_ST.xy + _Splat0_ST.zw, uv * _Splat1_ST.xy + _Splat1_ST.zw);\n"
         "  uv23 = vec4(uv * _Splat2_ST.xy + _Splat2_ST.zw, uv * _Splat3_ST.xy + _Splat3_ST.zw); }\n"
         "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D _Control;\n";
    for (int j = 0; j < 4; ++j)
        s += "uniform lowp sampler2D _Splat" + std::to_string(j) + ";\n";
    // A control texel of (1, 0, 0, 0) shows layer 0 alone. The pasted kLight text reads a varying
    // called n, so a program using it must declare one. On flat ground the light is about 0.94 x
    // 0.6 + 0.4 = 0.96, and it does not fall below 0.4 on slopes turned away.
    s += std::string("in highp vec2 uvControl;\nin highp vec4 uv01;\nin highp vec4 uv23;\nin highp vec3 n;\n"
                     "out lowp vec4 c;\n"
                     "void main() { lowp vec4 w = texture(_Control, uvControl);\n"
                     "  lowp vec3 col = w.r * texture(_Splat0, uv01.xy).rgb + w.g * texture(_Splat1, uv01.zw).rgb\n"
                     "    + w.b * texture(_Splat2, uv23.xy).rgb + w.a * texture(_Splat3, uv23.zw).rgb;\n"
                     "  c = vec4(col * (") +
         kLight + "), 1.0); }\n#endif\n";
    return s;
}

// The details: billboards open from their root along the camera's right
// and up by the corner in their tangent; meshes stand as placed. Texture
// times vertex colour, cut out below "_Cutoff".
std::string DetailProgram(bool billboard)
{
    // The billboard's corners arrive at the root position, with their offsets in the tangent: a
    // tangent of (0.75, 1.5) moves a corner 0.75 along the camera's right and 1.5 along its up.
    // Without that step the quad would have no area. Meshes skip it and share the rest of the
    // program.
    std::string s = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\n"
                    "in highp vec4 _glesMultiTexCoord0;\nin highp vec4 _glesTANGENT;\n"
                    "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _CameraRight;\n"
                    "uniform highp vec4 _CameraUp;\nout highp vec2 uv;\nout lowp vec4 tint;\n"
                    "void main() { highp vec4 p = _glesVertex;\n";
    if (billboard)
        s += "  p.xyz += _CameraRight.xyz * _glesTANGENT.x + _CameraUp.xyz * _glesTANGENT.y;\n";
    s += "  gl_Position = glstate_matrix_mvp * p; uv = _glesMultiTexCoord0.xy; tint = _glesColor; }\n"
         "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D _MainTex;\n"
         "uniform lowp float _Cutoff;\nin highp vec2 uv;\nin lowp vec4 tint;\nout lowp vec4 c;\n"
         "void main() { lowp vec4 t = texture(_MainTex, uv); if (t.a < _Cutoff) discard;\n"
         "  c = vec4(t.rgb * tint.rgb, 1.0); }\n#endif\n";
    return s;
}

// A tree's mesh in its flat "_Color", its top bent along "_ST_WindVector"
// by the wind's strength, swinging with the global phase in
// "_ST_WindGlobal".x.
std::string TreeProgram()
{
    // A scale with w = 0 leaves the mesh as it is, which suits a tree drawn as an ordinary object.
    // The bend grows from the foot: on a cube from -0.5 to 0.5, y + 0.5 is 0 at the bottom and 1
    // at the top, so the top moves by 0 to 0.3 times the wind's strength as the sine swings. The
    // bend matrix is applied with w = 0, so its translation has no effect.
    return "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "uniform highp vec4 _ST_WindVector;\nuniform highp vec4 _ST_WindGlobal;\n"
           "uniform highp vec4 _TreeInstanceScale;\nuniform highp mat4 _TerrainEngineBendTree;\n"
           "void main() { highp vec4 p = _glesVertex;\n"
           // A terrain's mesh tree (scale w 1) is scaled and bent here.
           "  if (_TreeInstanceScale.w > 0.0) { p.xyz *= _TreeInstanceScale.xyz;\n"
           "    p.xyz = (_TerrainEngineBendTree * vec4(p.xyz, 0.0)).xyz; }\n"
           "  highp float bend = max(p.y + 0.5, 0.0) * 0.3 * _ST_WindVector.w * (0.5 + 0.5 * sin(_ST_WindGlobal.x));\n"
           "  p.xyz += _ST_WindVector.xyz * bend; gl_Position = glstate_matrix_mvp * p; }\n"
           "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp vec4 _Color;\nout lowp vec4 c;\n"
           "void main() { c = vec4(_Color.rgb, 1.0); }\n#endif\n";
}

// The plain textured and lit program. AddTerrainShaders uses it for the shaders without a program
// of their own: the two base map shaders and the billboard tree.
std::string BaseMapProgram()
{
    return std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                       "in highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "uniform highp vec4 _MainTex_ST;\nout highp vec2 uv;\nout highp vec3 n;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; n = _glesNormal;\n"
                       "  uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
                       "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D _MainTex;\nuniform lowp vec4 _Color;\n"
                       "in highp vec2 uv;\nin highp vec3 n;\nout lowp vec4 c;\n"
                       "void main() { c = vec4(texture(_MainTex, uv).rgb * _Color.rgb * (") +
           kLight + "), 1.0); }\n#endif\n";
}

// Continues behind each replacement, so inserted text is not searched again; `from` must not be
// empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The same program in GLSL ES 1.00, for devices of OpenGL ES 2.
std::string Gles2(std::string text)
{
    // Cut in two so that "in" can become an attribute before the marker and a varying after it. A
    // program without the marker would make substr throw std::out_of_range. The replacements match
    // exact text, so a program here must begin each declaration on a new line, name its output c
    // at lowp and assign it as " c = vec4(".
    const size_t fragment = text.find("#ifdef FRAGMENT");
    std::string vertex = text.substr(0, fragment), rest = text.substr(fragment);
    ReplaceAll(vertex, "#version 300 es", "#version 100");
    ReplaceAll(vertex, "\nin ", "\nattribute ");
    ReplaceAll(vertex, "\nout ", "\nvarying ");
    ReplaceAll(rest, "\nin ", "\nvarying ");
    ReplaceAll(rest, "out lowp vec4 c;\n", "");
    ReplaceAll(rest, "texture(", "texture2D(");
    ReplaceAll(rest, " c = vec4(", " gl_FragColor = vec4(");
    return vertex + rest;
}

// Textures default to 2D and "white" and colours to all ones. A shader multiplies by these, so a
// property the material leaves unset does not change the colour.
SerializedProperty Property(const std::string& name, int type)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = type;
    if (type == kSerializedPropertyTexture)
    {
        p.m_DefTexture.m_TexDim = 2;
        p.m_DefTexture.m_DefaultName = "white";
    }
    if (type == kSerializedPropertyColor)
        for (float& v : p.m_DefValue)
            v = 1.0f;
    return p;
}

// Chooses a shader's property list and, when the shader is not a splat one, its program. Splat
// shaders of different kinds share one program and differ in their properties only.
enum class Kind
{
    Diffuse,
    Standard,
    Specular,
    Billboard,
    DetailMesh,
    TreeMesh,
    TreeBillboard,
};

std::vector<SerializedProperty> SplatProperties(Kind kind)
{
    // Lists the control map, then the properties of each layer, then the shared ones. Diffuse
    // layers have just a texture, which gives 7 properties in all; Standard adds a normal map,
    // smoothness and metallic value per layer for 19; Specular drops the metallic value and adds
    // two shared entries for 17.
    std::vector<SerializedProperty> props = {Property("_Control", kSerializedPropertyTexture)};
    for (int j = 0; j < 4; ++j)
    {
        const std::string n = std::to_string(j);
        props.push_back(Property("_Splat" + n, kSerializedPropertyTexture));
        if (kind == Kind::Diffuse)
            continue;
        props.push_back(Property("_Normal" + n, kSerializedPropertyTexture));
        props.push_back(Property("_Smoothness" + n, kSerializedPropertyFloat));
        if (kind == Kind::Standard)
            props.push_back(Property("_Metallic" + n, kSerializedPropertyFloat));
    }
    if (kind == Kind::Specular)
    {
        props.push_back(Property("_SpecColor", kSerializedPropertyColor));
        props.push_back(Property("_Shininess", kSerializedPropertyFloat));
    }
    // The base map's texture and colour are listed on the splat shaders as well, though
    // SplatProgram does not sample them.
    props.push_back(Property("_MainTex", kSerializedPropertyTexture));
    props.push_back(Property("_Color", kSerializedPropertyColor));
    return props;
}

struct TerrainShaderDesc
{
    std::string name;
    // `splat` takes precedence over `kind` in choosing the program, and `additive` changes only
    // the blending and depth writes.
    bool splat, additive;
    Kind kind;
    // Pairs of a slot and the name of the shader that fills it, such as "AddPassShader" with the
    // matching additive shader.
    std::vector<std::pair<std::string, std::string>> dependencies;
};
} // namespace

// Writes the shaders under consecutive ids from 1900, in the order of the table. `mapper` may be
// null; the shaders are then written without being registered by name.
void AddTerrainShaders(SerializedFileWriter& w, ScriptMapper* mapper)
{
    const std::string add = "Hidden/TerrainEngine/Splatmap/";
    // The order is part of the file's layout: "Nature/SpeedTree" is the thirteenth entry and so
    // gets 1900 + 12 = 1912, the id that the leaves refer to. An entry put in before it shifts
    // that id and stops the tool at the check below; new shaders belong after it.
    const TerrainShaderDesc descs[] = {
        {"Nature/Terrain/Standard", true, false, Kind::Standard,
         {{"AddPassShader", add + "Standard-AddPass"}, {"BaseMapShader", "Diffuse"}}},
        {add + "Standard-AddPass", true, true, Kind::Standard, {}},
        {"Nature/Terrain/Diffuse", true, false, Kind::Diffuse,
         {{"AddPassShader", add + "Diffuse-AddPass"}, {"BaseMapShader", "Diffuse"}}},
        {add + "Diffuse-AddPass", true, true, Kind::Diffuse, {}},
        {"Nature/Terrain/Specular", true, false, Kind::Specular,
         {{"AddPassShader", add + "Specular-AddPass"}, {"BaseMapShader", add + "Specular-Base"}}},
        {add + "Specular-AddPass", true, true, Kind::Specular, {}},
        {add + "Specular-Base", false, false, Kind::Specular, {}},
        {"Diffuse", false, false, Kind::Diffuse, {}},
        {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", false, false, Kind::Billboard, {}},
        {"Hidden/TerrainEngine/Details/Vertexlit", false, false, Kind::DetailMesh, {}},
        {"Hidden/TerrainEngine/Details/WavingDoublePass", false, false, Kind::DetailMesh, {}},
        {"Hidden/TerrainEngine/BillboardTree", false, false, Kind::TreeBillboard, {}},
        {"Nature/SpeedTree", false, false, Kind::TreeMesh, {{"BillboardShader", "Hidden/TerrainEngine/BillboardTree"}}},
    };
    long long localID = kTerrainShaderFirstLocalID;
    for (const TerrainShaderDesc& desc : descs)
    {
        // Starts from a shader of one subshader with one pass, so the state changed below is the
        // only one there is.
        SerializedShader parsed = GlslOnePassShader(desc.name);
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.zTest.val = float(kZTestLessEqual);
        // No culling, so flat shapes such as grass quads are drawn from both sides.
        state.culling.val = 0.0f;
        // Opaque passes write depth, so that what stands on the ground
        // (details, trees) is not painted over by patches drawn after it.
        state.zWrite.val = 1.0f;
        if (desc.additive)
        {
            // Layers 4 and up add on the first pass's colour.
            state.zWrite.val = 0.0f;
            // Source and target are both taken whole, so the passes sum: with weights of 0.7 in
            // the first four layers and 0.3 in the next, the two passes together give the full
            // colour. Writing depth is not needed, as the first pass has done it.
            state.rtBlend[0].srcBlend.val = float(kBlendOne);
            state.rtBlend[0].destBlend.val = float(kBlendOne);
            state.rtBlend[0].srcBlendAlpha.val = float(kBlendOne);
            state.rtBlend[0].destBlendAlpha.val = float(kBlendOne);
        }
        const bool detail = desc.kind == Kind::Billboard || desc.kind == Kind::DetailMesh;
        // Tested first because splat shaders share kinds with the base map shaders, which must
        // reach the last branch.
        if (desc.splat)
            parsed.m_PropInfo.m_Props = SplatProperties(desc.kind);
        else if (detail)
            parsed.m_PropInfo.m_Props = {Property("_MainTex", kSerializedPropertyTexture),
                                         Property("_Cutoff", kSerializedPropertyFloat)};
        else if (desc.kind == Kind::TreeMesh)
            parsed.m_PropInfo.m_Props = {Property("_Color", kSerializedPropertyColor),
                                         Property("_WindQuality", kSerializedPropertyFloat)};
        else if (desc.kind == Kind::TreeBillboard)
            parsed.m_PropInfo.m_Props = {Property("_MainTex", kSerializedPropertyTexture),
                                         Property("_Color", kSerializedPropertyColor),
                                         Property("_HalfOverCutoff", kSerializedPropertyFloat)};
        else
        {
            // The base map shaders differ in one texture, by kind: "_SpecularTex" for Specular,
            // "_MetallicTex" otherwise.
            parsed.m_PropInfo.m_Props = {Property("_MainTex", kSerializedPropertyTexture),
                                         Property("_Color", kSerializedPropertyColor),
                                         Property(desc.kind == Kind::Specular ? "_SpecularTex" : "_MetallicTex",
                                                  kSerializedPropertyTexture)};
            // "Diffuse" is the base map shader of both the Standard and the Diffuse terrain
            // shader, and gets the specular texture slot besides the metallic one.
            if (desc.name == "Diffuse")
                parsed.m_PropInfo.m_Props.push_back(Property("_SpecularTex", kSerializedPropertyTexture));
        }
        for (const auto& d : desc.dependencies)
            parsed.m_Dependencies.push_back(SerializedShaderDependency{d.first, d.second});
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        const std::string program = desc.splat                  ? SplatProgram()
                                    : detail                    ? DetailProgram(desc.kind == Kind::Billboard)
                                    : desc.kind == Kind::TreeMesh ? TreeProgram()
                                                                : BaseMapProgram();
        // One subshader, one pass and one variant without keywords, given in both GLSL versions.
        variants[0].push_back({GlslVariantDesc{program, {}, Gles2(program)}});
        if (desc.kind == Kind::TreeMesh && localID != kTreeMeshShaderLocalID)
        {
            // The tree's leaves in sharedassets0 name the shader by this id.
            std::fprintf(stderr, "sample data: the tree shader moved to local id %lld\n", localID);
            std::abort();
        }
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        Shader* shader =
            static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        w.MapReference(shader->GetInstanceID(), 0, localID);
        // Moves on only after the object and its reference have both used the id, so the two
        // agree.
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name.c_str());
    }
}
