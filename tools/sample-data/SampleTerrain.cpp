#include "tools/sample-data/SampleTerrain.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// In "sharedassets0.assets".
const int64_t kDataLocalID = 34000;
const int64_t kTreeObjectLocalID = 34001; // its transform, capsule, LOD group, filter and renderer after it
const int64_t kTerrainMaterialLocalID = 34007;
// In "level0", clear of the scene's other objects.
const int64_t kTerrainObjectLocalID = 34010; // its transform, collider and wind zone after it
const int64_t kCrateObjectLocalID = 34020;   // its transform, box and body after it
const int64_t kViewObjectLocalID = 34030;    // its transform and camera after it

const int kLevels = 4; // 16 * 2^4 + 1 = 257 samples a side
const Vector3f kScale(1.0f, 16.0f, 1.0f);
const int16_t kSquareHeight = 16383; // half the full height: 8 units
const int kSquareSide = 8;           // cells
const float kCrateDrop = 20.0f;

template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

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
void FillHeights(Heightmap& map)
{
    const int middle = map.m_Width / 2;
    const int lo = middle - kSquareSide / 2, hi = middle + kSquareSide / 2;
    for (int x = 0; x < map.m_Width; ++x)
        for (int z = 0; z < map.m_Height; ++z)
        {
            const bool square = x >= lo && x <= hi && z >= lo && z <= hi;
            const float rolling = 6000.0f + 2500.0f * std::sin(float(x) * 0.09f) + 2000.0f * std::cos(float(z) * 0.07f);
            map.SetSample(x, z, square ? kSquareHeight : int16_t(rolling));
        }
    map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
}
} // namespace

const int kSampleTerrainGameObjectCount = 3;
const char* const kSampleTerrainName = "Terrain";
const char* const kSampleTerrainCrateName = "TerrainCrate";
// Beside the 2D sample's corner (x 1000, y -500), well above it.
const Vector3f kSampleTerrainPosition(1000.0f, 0.0f, 0.0f);
const int kSampleTerrainTreeCount = 60;
const float kSampleTerrainCrateRest =
    kSampleTerrainPosition.y + float(kSquareHeight) / Heightmap::kFullHeight * kScale.y + 0.5f;
const char* const kSampleTerrainViewName = "TerrainView";
const float kSampleTerrainViewRect[4] = {0.02f, 0.52f, 0.28f, 0.68f};
const float kSampleTerrainColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const float kSampleTerrainViewClearColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};

void AddSampleTerrainAssets(SerializedFileWriter& w, int32_t meshID, int32_t materialID, Shader& unlitShader)
{
    // The terrain's own material: flat cyan, a colour no frame check seeks.
    Material* terrainMaterial = Make<Material>();
    terrainMaterial->SetName("Sample Terrain");
    terrainMaterial->SetShader(&unlitShader);
    terrainMaterial->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleTerrainColor[0], kSampleTerrainColor[1], kSampleTerrainColor[2], kSampleTerrainColor[3]);
    w.AddObject(kTerrainMaterialLocalID, *terrainMaterial);

    // The tree: a trunk capsule 4 high standing on its root.
    Transform* treeTransform = nullptr;
    GameObject* tree = MakeObject("SampleTree", treeTransform);
    CapsuleCollider* trunk = Make<CapsuleCollider>();
    trunk->SetRadius(0.3f);
    trunk->SetHeight(4.0f);
    trunk->SetCenter(Vector3f(0.0f, 2.0f, 0.0f));
    tree->AddComponentInternal(trunk);
    // Drawn (once terrains draw trees) as one LOD of a cube.
    MeshFilter* filter = Make<MeshFilter>();
    tree->AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    tree->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialID, 0);
    LODGroup* lods = Make<LODGroup>();
    tree->AddComponentInternal(lods);
    LOD lod;
    LODRenderer entry;
    entry.renderer = PPtr<Renderer>(renderer->GetInstanceID());
    lod.renderers.push_back(entry);
    lod.screenRelativeHeight = 0.1f;
    lods->GetLODs().push_back(lod);

    TerrainData* data = Make<TerrainData>();
    data->SetName("SampleTerrain");
    Heightmap& map = data->GetHeightmap();
    map.m_Scale = kScale;
    map.Resize(kLevels);
    FillHeights(map);
    TreeStore& trees = data->GetTreeDatabase();
    trees.m_TreePrototypes.resize(1);
    trees.m_TreePrototypes[0].prefab = PPtr<GameObject>(tree->GetInstanceID());
    for (int i = 0; i < kSampleTerrainTreeCount; ++i)
    {
        // A ring of radius 0.3 of the terrain round the square.
        const float angle = 6.2831855f * float(i) / float(kSampleTerrainTreeCount);
        TreeInstance t;
        t.position.x = 0.5f + 0.3f * std::cos(angle);
        t.position.z = 0.5f + 0.3f * std::sin(angle);
        t.position.y = map.GetInterpolatedHeight(t.position.x, t.position.z) / kScale.y;
        t.widthScale = 1.0f + 0.2f * float(i % 3);
        t.heightScale = 1.0f + 0.1f * float(i % 4);
        t.color = t.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        t.index = 0;
        trees.m_TreeInstances.push_back(t);
    }

    w.AddObject(kDataLocalID, *data);
    w.AddObject(kTreeObjectLocalID, *tree);
    w.AddObject(kTreeObjectLocalID + 1, *treeTransform);
    w.AddObject(kTreeObjectLocalID + 2, *trunk);
    w.AddObject(kTreeObjectLocalID + 3, *lods);
    w.AddObject(kTreeObjectLocalID + 4, *filter);
    w.AddObject(kTreeObjectLocalID + 5, *renderer);
}

void AddSampleTerrainObjects(SerializedFileWriter& w, Transform& world, int32_t sharedAssets)
{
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
    // Drawn with the cyan template material.
    Object* materialRef = Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kTerrainMaterialLocalID);
    Terrain* drawn = Make<Terrain>();
    drawn->SetMaterialType(3);
    // Fine enough that its view shows patches of more than one level.
    drawn->m_HeightmapPixelError = 0.1f;
    drawn->SetMaterialTemplate(materialRef->GetInstanceID());
    drawn->SetTerrainData(dataRef->GetInstanceID());
    terrain->AddComponentNoNotify(drawn);

    const int middle = Heightmap::SideForLevels(kLevels) / 2;
    Transform* crateTransform = nullptr;
    GameObject* crate = MakeObject(kSampleTerrainCrateName, crateTransform);
    crateTransform->SetParent(&world, 0);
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
    viewTransform->SetLocalPosition(kSampleTerrainPosition + Vector3f(float(middle) * kScale.x,
                                                                      kSampleTerrainCrateRest - 0.5f + 40.0f,
                                                                      float(middle) * kScale.z));
    viewTransform->SetLocalRotation(EulerToQuaternion(Vector3f(1.0471976f, 0.0f, 0.0f)));
    Camera* camera = Make<Camera>();
    camera->SetDepth(1.0f);
    camera->SetFar(200.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(kSampleTerrainViewClearColor[0], kSampleTerrainViewClearColor[1],
                                          kSampleTerrainViewClearColor[2], kSampleTerrainViewClearColor[3]));
    CameraRect rect;
    rect.x = kSampleTerrainViewRect[0];
    rect.y = kSampleTerrainViewRect[1];
    rect.width = kSampleTerrainViewRect[2] - kSampleTerrainViewRect[0];
    rect.height = kSampleTerrainViewRect[3] - kSampleTerrainViewRect[1];
    camera->SetNormalizedViewportRect(rect);
    view->AddComponentInternal(camera);

    w.AddObject(kCrateObjectLocalID, *crate);
    w.AddObject(kCrateObjectLocalID + 1, *crateTransform);
    w.AddObject(kCrateObjectLocalID + 2, *box);
    w.AddObject(kCrateObjectLocalID + 3, *body);
    w.AddObject(kViewObjectLocalID, *view);
    w.AddObject(kViewObjectLocalID + 1, *viewTransform);
    w.AddObject(kViewObjectLocalID + 2, *camera);
}
