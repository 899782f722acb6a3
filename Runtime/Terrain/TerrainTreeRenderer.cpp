/*
 * Sorts a terrain's mesh trees into a binary tree of boxes and, for each camera pass, picks those
 * drawn as meshes and those only listed as billboards. PrepareForCamera turns the distances into
 * ranges, walks the nodes with Traverse, sorts and filters the index lists, and hands each near
 * tree to DrawNearTree, which fills one property sheet per instance and creates the renderers. The
 * walk writes squaredDistance into the shared store, and later steps of the same pass read it.
 * Nodes hold indices into the instance array, so RebuildBillboardTree must run after the instances
 * change and before the next pass.
 */
#include "Runtime/Terrain/TerrainTreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TreeStore.h"
#include "Runtime/Terrain/WindZone.h"

namespace
{
// Instance positions are fractions of the terrain's size. With size (1000, 600, 1000) and the
// terrain at (100, 0, 0), an instance at (0.5, 0.1, 0.25) stands at (600, 60, 250).
Vector3f WorldPosition(const TreeInstance& t, const Vector3f& position, const Vector3f& size)
{
    return Vector3f(t.position.x * size.x + position.x, t.position.y * size.y + position.y,
                    t.position.z * size.z + position.z);
}

const TreePrototypeRecord* RecordOf(const TreeStore& store, const TreeInstance& t)
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (t.index < 0 || size_t(t.index) >= store.m_Records.size())
        return nullptr;
    return &store.m_Records[size_t(t.index)];
}

// Counts prototypes of every valid kind, not just mesh trees, so a renderer can have a store and
// still no root node.
bool HasDrawnPrototype(const TreeStore& store)
{
    for (const TreePrototypeRecord& r : store.m_Records)
        if (r.kind != kTreePrototypeInvalid)
            return true;
    return false;
}

void SetVector(ShaderPropertySheet& sheet, int id, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    sheet.SetVector(id, v);
}

// Converts one sRGB channel to linear: a straight segment near black, then the 2.4 power curve, so
// 0.5 becomes about 0.214. Values above 1 take a plain 2.2 power, and exactly 1 is returned as it
// is, without rounding.
float LinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return c == 1.0f ? 1.0f : std::pow(c, 2.2f);
}
} // namespace

// A node owns its mesh and both children, so deleting the root frees the whole tree.
TreeBillboardNode::~TreeBillboardNode()
{
    if (mesh != nullptr)
        DestroySingleObject(mesh);
    delete left;
    delete right;
}

// Works recursively and indexes m_Records without a check, so each listed instance must have a
// valid prototype index. BuildTreeBillboardTree's filter provides that.
void TreeBillboardNode::Split(TreeBillboardNode& node, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                              size_t leafLimit)
{
    const TreeStore& store = *node.store;
    // Two boxes are kept: bounds covers the trees' scaled volumes and becomes the node's box,
    // while positions covers only the points where they stand and decides the cut.
    MinMaxAABB bounds;
    MinMaxAABB positions;
    for (uint64_t i : node.instances)
    {
        const TreeInstance& t = store.m_TreeInstances[size_t(i)];
        const TreePrototypeRecord& r = store.m_Records[size_t(t.index)];
        const Vector3f p = WorldPosition(t, terrainPosition, terrainSize);
        const float w = t.widthScale, h = t.heightScale;
        bounds.Encapsulate(p + Vector3f(w * (r.centre.x - r.extents.x), h * (r.centre.y - r.extents.y),
                                        w * (r.centre.z - r.extents.z)));
        bounds.Encapsulate(p + Vector3f(w * (r.centre.x + r.extents.x), h * (r.centre.y + r.extents.y),
                                        w * (r.centre.z + r.extents.z)));
        positions.Encapsulate(p);
    }
    if (node.instances.empty())
        node.min = node.max = terrainPosition;
    else
    {
        node.min = bounds.min;
        node.max = bounds.max;
    }
    if (node.instances.size() <= leafLimit)
        return;
    // The cut goes through the middle of the longer side. With x from 0 to 100 and z from 0 to 40,
    // hx is 50 and hz 20, so the normal is (1, 0, 0) and the distance -50; a tree at x = 70 gives
    // 20 and goes left, one at x = 50 gives 0 and goes right.
    const float hx = (positions.max.x - positions.min.x) * 0.5f;
    const float hz = (positions.max.z - positions.min.z) * 0.5f;
    // Trees that cannot be told apart stay in one leaf however many they are.
    if (hx <= 0.000001f && hz <= 0.000001f)
        return;
    node.normal = hx > hz ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    const Vector3f centre = (positions.min + positions.max) * 0.5f;
    node.distance = -Dot(node.normal, centre);
    dynamic_array<uint64_t> positive(kMemTerrain), negative(kMemTerrain);
    for (uint64_t i : node.instances)
    {
        const Vector3f p = WorldPosition(store.m_TreeInstances[size_t(i)], terrainPosition, terrainSize);
        (Dot(node.normal, p) + node.distance > 0.0f ? positive : negative).push_back(i);
    }
    // Rounding can put every tree on one side when the positions are nearly equal. The node then
    // stays a leaf, as cutting it would recurse on the same set without end.
    if (positive.empty() || negative.empty())
        return;
    // Inner nodes keep no instances, so each tree is listed in exactly one leaf.
    node.instances.clear();
    node.left = new TreeBillboardNode(*node.store);
    node.left->instances.swap(positive);
    node.right = new TreeBillboardNode(*node.store);
    node.right->instances.swap(negative);
    Split(*node.left, terrainPosition, terrainSize, leafLimit);
    Split(*node.right, terrainPosition, terrainSize, leafLimit);
}

// The caller owns the returned root. Instances with an out-of-range index or a prototype of
// another kind are left out here, which is what lets Split, Traverse and DrawNearTree index the
// records directly.
TreeBillboardNode* BuildTreeBillboardTree(TreeStore& store, const Vector3f& terrainPosition,
                                          const Vector3f& terrainSize, size_t leafLimit)
{
    TreeBillboardNode* root = nullptr;
    for (size_t i = 0; i < store.m_TreeInstances.size(); ++i)
    {
        const TreePrototypeRecord* r = RecordOf(store, store.m_TreeInstances[i]);
        if (r == nullptr || r->kind != kTreePrototypeMesh)
            continue;
        if (root == nullptr)
            root = new TreeBillboardNode(store);
        root->instances.push_back(uint64_t(i));
    }
    if (root != nullptr)
        TreeBillboardNode::Split(*root, terrainPosition, terrainSize, leafLimit);
    return root;
}

// Numbers the nine cells around and over the box as column plus row. A camera right of max.x and
// between the z bounds gives 2 + 3 = 5, and one over the box gives 1 + 3 = 4. Height plays no
// part.
int TreeBillboardViewRegion(const TreeBillboardNode& node, const Vector3f& c)
{
    const int column = c.x <= node.min.x ? 0 : c.x <= node.max.x ? 1 : 2;
    const int row = c.z > node.max.z ? 0 : c.z > node.min.z ? 3 : 6;
    return column + row;
}

TerrainTreeRenderer::TerrainTreeRenderer(TreeStore& store, const Vector3f& terrainPosition,
                                         const Vector3f& terrainSize)
{
    // Leaving m_Store null marks the renderer as empty: IsEmpty reports it, and PrepareForCamera
    // and RebuildBillboardTree return at once.
    if (!HasDrawnPrototype(store))
        return;
    m_Store = &store;
    m_TerrainSize = terrainSize;
    m_TerrainPosition = terrainPosition;
    if (!store.m_Records.empty())
        m_Root = BuildTreeBillboardTree(store, terrainPosition, terrainSize, kLeafLimit);
}

TerrainTreeRenderer::~TerrainTreeRenderer()
{
    // Slots of instances that have not been drawn near are still null.
    for (ShaderPropertySheet* sheet : m_Sheets)
        if (sheet != nullptr)
            sheet->Release(kMemShader);
    delete m_Root;
}

const ShaderPropertySheet* TerrainTreeRenderer::GetInstanceSheet(size_t instance) const
{
    return instance < m_Sheets.size() ? m_Sheets[instance] : nullptr;
}

void TerrainTreeRenderer::RebuildBillboardTree()
{
    if (m_Store == nullptr)
        return;
    TreeBillboardNode* root = BuildTreeBillboardTree(*m_Store, m_TerrainPosition, m_TerrainSize, kLeafLimit);
    // The lists below hold node pointers and instance indices from the old tree, so they are
    // emptied with it. m_PreviousUsed may keep old pointers, but the next pass overwrites it from
    // m_UsedNodes before reading it.
    delete m_Root;
    m_Root = root;
    m_UsedNodes.clear();
    m_NearInstances.clear();
    m_Individual.clear();
}

// All four slots are written on each call, so a light from an earlier pass cannot linger in the
// global properties. Lights past the fourth are ignored.
void TerrainTreeRenderer::SetTreeLights(const SharedLightData* const* lights, int count)
{
    float directions[4][4] = {}, colours[4][4] = {};
    for (int i = 0; i < std::min(count, 4); ++i)
    {
        const Vector3f forward = lights[i]->GetForward();
        // The stored vector points against the light's forward direction; its w stays 0.
        directions[i][0] = -forward.x;
        directions[i][1] = -forward.y;
        directions[i][2] = -forward.z;
        const ColorRGBAf& c = lights[i]->m_FinalColor;
        colours[i][0] = c.r;
        colours[i][1] = c.g;
        colours[i][2] = c.b;
        colours[i][3] = c.a;
    }
    static const int kDirections = FastPropertyName("_TerrainTreeLightDirections").index;
    static const int kColours = FastPropertyName("_TerrainTreeLightColors").index;
    ShaderPropertySheet& global = GetDefaultPassContext().properties;
    global.SetArray(kDirections, kShaderPropVector, directions, sizeof(directions[0]), 4);
    global.SetArray(kColours, kShaderPropVector, colours, sizeof(colours[0]), 4);
}

float TerrainTreeRenderer::ComputeFade(float meshRange, float fadeLength, float squaredDistance)
{
    // Written as a negated comparison so that a NaN length also ends here, giving full fade
    // instead of a division by it.
    if (!(std::fabs(fadeLength) > 0.000001f))
        return 1.0f;
    // A smoothstep over the last fadeLength units before the mesh range. With range 55 and length
    // 5, a tree at 50 gives 1, at 52.5 gives 0.5, and at 55 or beyond gives 0.
    const float t = std::clamp((meshRange - std::sqrt(squaredDistance)) / fadeLength, 0.0f, 1.0f);
    return t * t * 3.0f - t * t * t * 2.0f;
}

void TerrainTreeRenderer::PrepareForCamera(Camera& camera, int layer, float treeDistance, float billboardDistance,
                                           float crossFadeLength)
{
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    TreeCamera view;
    view.position = camera.GetPosition();
    // Camera space looks down its negative z axis, hence the -1.
    view.forward = camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
    // The view only borrows this local array and the light data pointers, so it must not outlive
    // the call.
    view.planes = planes;
    if (LightManager* lights = GetLightManagerPtr())
    {
        // The mask keeps the shift within 0..31, as shifting a 32-bit value further is undefined.
        const uint32_t bit = 1u << (layer & 31);
        lights->ForEach([&](Light& light) {
            const SharedLightData& d = light.GetLightData();
            if (view.lightCount < 4 && d.m_Type == kLightDirectional && (d.m_CullingMask & bit) != 0)
                view.lights[view.lightCount++] = &d;
        });
    }
    PrepareForCamera(&camera, view, layer, treeDistance, billboardDistance, crossFadeLength, nullptr);
}

// Steps depend on their order: the walk fills the lists and squared distances, the sort and the
// range filter read those distances, and the sheet array has to cover every instance before
// DrawNearTree indexes it.
void TerrainTreeRenderer::PrepareForCamera(Camera* camera, const TreeCamera& view, int layer, float D, float B,
                                           float C, dynamic_array<IntermediateRenderer*>* sink)
{
    if (m_Store == nullptr)
        return;
    m_Layer = layer;
    if (m_Root == nullptr)
    {
        m_NearInstances.clear();
        return;
    }
    // Bad distances draw nothing rather than everything.
    if (!(D >= 0.0f))
        D = 0.0f;
    if (!(B >= 0.0f))
        B = 0.0f;
    // The mesh range is the billboard distance plus the cross-fade, never beyond the tree
    // distance. With D = 200, B = 50 and C = 5, b is 50, f is 5 and M is 55; with D = 50 the fade
    // shrinks to 0 and M is 50.
    const float b = std::min(D, B);
    const float f = !(C >= 0.0f) ? 0.0f : std::min(D - b, C);
    const float M = b + f;

    // Last pass's nodes are set to -1 before the walk, and MarkNodeUsed sets those reached again
    // back to 1. What is still -1 afterwards was not reached, so its mesh is destroyed and its
    // state returns to 0.
    m_PreviousUsed.assign(m_UsedNodes.begin(), m_UsedNodes.end());
    for (TreeBillboardNode* node : m_PreviousUsed)
        if (node->usedState == 1)
            node->usedState = -1;
    m_UsedNodes.clear();
    m_NearInstances.clear();
    m_Individual.clear();
    Traverse(m_Root, view.planes, view.position, M * M, D * D);
    for (TreeBillboardNode* node : m_PreviousUsed)
        if (node->usedState == -1)
        {
            if (node->mesh != nullptr)
                DestroySingleObject(node->mesh);
            node->mesh = nullptr;
            node->usedState = 0;
        }
    // Farthest first, by the distances the walk has just written.
    std::vector<TreeInstance>& instances = m_Store->m_TreeInstances;
    std::sort(m_Individual.begin(), m_Individual.end(), [&](uint64_t a, uint64_t c) {
        return instances[size_t(a)].squaredDistance > instances[size_t(c)].squaredDistance;
    });

    SetTreeLights(view.lights, view.lightCount);

    // The walk lists every tree of a near leaf; only those inside the mesh range stay.
    size_t kept = 0;
    // The comparison is strict to match Traverse, where a tree at exactly the mesh range counts as
    // a billboard.
    const float meshRangeSq = M * M;
    for (uint64_t i : m_NearInstances)
        if (instances[size_t(i)].squaredDistance < meshRangeSq)
            m_NearInstances[kept++] = i;
    m_NearInstances.resize_uninitialized(kept);
    // The array only grows, and slot i belongs to instance i, so sheets made in earlier passes are
    // reused.
    if (m_Sheets.size() < instances.size())
        m_Sheets.resize_initialized(instances.size(), nullptr);
    for (uint64_t i : m_NearInstances)
        DrawNearTree(camera, view, i, layer, M, f, sink);
}

void TerrainTreeRenderer::Traverse(TreeBillboardNode* node, const Plane* planes, const Vector3f& c, float m, float t)
{
    if (node == nullptr)
        return;
    // Horizontal distance from the camera to the box, 0 along an axis where the camera lies within
    // it. A camera at x = 0 and a box from x = 30 to 60 with z overlapping give s = 900, compared
    // directly with the squared ranges m and t.
    const float dx = c.x < node->min.x ? node->min.x - c.x : c.x > node->max.x ? c.x - node->max.x : 0.0f;
    const float dz = c.z < node->min.z ? node->min.z - c.z : c.z > node->max.z ? c.z - node->max.z : 0.0f;
    const float s = dx * dx + dz * dz;
    if (s > t)
        return;
    if (!node->IsLeaf())
    {
        // The far side first.
        if (Dot(node->normal, c) + node->distance > 0.0f)
        {
            Traverse(node->right, planes, c, m, t);
            Traverse(node->left, planes, c, m, t);
        }
        else
        {
            Traverse(node->left, planes, c, m, t);
            Traverse(node->right, planes, c, m, t);
        }
        return;
    }
    TreeStore& store = *node->store;
    // A leaf whose box lies beyond the mesh range is handled as a whole: one frustum test, then it
    // is marked as used. Its trees' squaredDistance is not refreshed, so only trees listed in this
    // pass have a current value.
    if (s > m)
    {
        const MinMaxAABB box(node->min, node->max);
        if (planes != nullptr && !IntersectAABBFrustum(AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f),
                                                       planes))
            return;
        node->currentRegion = TreeBillboardViewRegion(*node, c);
        MarkNodeUsed(*node);
        if (node->sortedRegion != node->currentRegion)
            node->sortedRegion = node->currentRegion;
        return;
    }
    for (uint64_t i : node->instances)
    {
        TreeInstance& tree = store.m_TreeInstances[size_t(i)];
        const TreePrototypeRecord& r = store.m_Records[size_t(tree.index)];
        const Vector3f p = WorldPosition(tree, m_TerrainPosition, m_TerrainSize);
        const float d = (p.x - c.x) * (p.x - c.x) + (p.z - c.z) * (p.z - c.z);
        tree.squaredDistance = d;
        // The leaf's box can reach into the tree distance while some of its trees stand outside
        // it.
        if (d >= t)
            continue;
        const float w = tree.widthScale, h = tree.heightScale;
        const AABB box(Vector3f(p.x + w * r.centre.x, p.y + h * r.centre.y, p.z + w * r.centre.z),
                       Vector3f(w * r.extents.x, h * r.extents.y, w * r.extents.z));
        // Trees within the mesh range skip the frustum test. The else branch also receives farther
        // trees that fail the test, and PrepareForCamera's range filter is what removes them, so
        // the two must change together.
        if (d >= m && (planes == nullptr || IntersectAABBFrustum(box, planes)))
            m_Individual.push_back(i);
        else
            m_NearInstances.push_back(i);
    }
}

void TerrainTreeRenderer::MarkNodeUsed(TreeBillboardNode& node)
{
    // A node coming from state 0 gets -1, which lies outside the regions 0..8, so Traverse's
    // comparison sees a change. A node used in the previous pass keeps its region.
    if (node.usedState == 0)
        node.sortedRegion = -1;
    node.usedState = 1;
    m_UsedNodes.push_back(&node);
}

// The sheet is filled before the checks on mesh, camera and scale, so GetInstanceSheet has values
// even for a tree that creates no renderer.
void TerrainTreeRenderer::DrawNearTree(Camera* camera, const TreeCamera& view, uint64_t instance, int layer,
                                       float meshRange, float fadeLength, dynamic_array<IntermediateRenderer*>* sink)
{
    const TreeInstance& tree = m_Store->m_TreeInstances[size_t(instance)];
    const TreePrototypeRecord& r = m_Store->m_Records[size_t(tree.index)];
    Object* meshObject = DereferenceInstanceID(r.mesh);
    Mesh* mesh = meshObject != nullptr && meshObject->Is<Mesh>() ? static_cast<Mesh*>(meshObject) : nullptr;
    const Vector3f p = WorldPosition(tree, m_TerrainPosition, m_TerrainSize);
    const float F = ComputeFade(meshRange, fadeLength, tree.squaredDistance);

    const float w = tree.widthScale, h = tree.heightScale;
    const Vector4f wind = ComputeWindForceAtBounds(AABB(p, Vector3f(r.extents.x * w, r.extents.y * h, r.extents.z * w)));
    Quaternionf bend(0, 0, 0, 1);
    const float horizontal = std::sqrt(wind.z * wind.z + wind.x * wind.x);
    // Below this the wind has no usable direction and dividing by its length would blow up, so the
    // bend stays the identity.
    if (horizontal > 0.00001f)
    {
        // Leans the tree downwind about the horizontal axis at right angles to the wind, by up to
        // 7 degrees per unit of wind. Wind (0.5, 0, 0) with F and bendFactor 1 gives 3.5 degrees
        // about (0, 0, -1), which tips the top towards +x.
        const float angle = 7.0f * (3.14159265f / 180.0f) * F * r.bendFactor * horizontal;
        const float half = std::sin(angle * 0.5f);
        bend = Quaternionf(wind.z / horizontal * half, 0.0f, -wind.x / horizontal * half, std::cos(angle * 0.5f));
    }
    double now = 0.0;
    if (TimeManager* time = GetTimeManagerPtr())
        now = time->GetTimeSinceSceneLoad();
    const float T = float(now);
    // The noise depends on the tree's position as well as time, so trees standing apart do not
    // sway in step.
    const float nx = PerlinNoise2D(p.x * 0.22f - T * 4.7f, p.x * 9.005f);
    const float nz = PerlinNoise2D(p.z * 0.22f - T * 4.3f, p.z * 9.005f);
    const float N = F * r.bendFactor * (3.14159265f / 180.0f) * wind.w;
    // The offset and divisor map noise from -0.69..0.793 to 0..1. With F, bendFactor and wind.w
    // all 1, N is one degree in radians and sx reaches 0.7 degrees.
    const float sx = (nx + 0.69f) / 1.483f * 0.7f * N;
    const float sz = (nz + 0.69f) / 1.483f * 0.5f * N;
    const Quaternionf rx(std::sin(sx * 0.5f), 0, 0, std::cos(sx * 0.5f));
    const Quaternionf rz(0, 0, std::sin(sz * 0.5f), std::cos(sz * 0.5f));
    const Quaternionf rotation = bend * (rx * rz);

    ShaderPropertySheet*& sheet = m_Sheets[size_t(instance)];
    if (sheet == nullptr)
        sheet = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
    sheet->Clear(true);
    // Six is the number of properties set below.
    sheet->ReserveProperties(6);
    Matrix4x4f bendMatrix;
    QuaternionToMatrix4x4(rotation, bendMatrix);
    static const int kBend = FastPropertyName("_TerrainEngineBendTree").index;
    static const int kColor = FastPropertyName("_TreeInstanceColor").index;
    static const int kScale = FastPropertyName("_TreeInstanceScale").index;
    static const int kSquashNormal = FastPropertyName("_SquashPlaneNormal").index;
    static const int kSquashAmount = FastPropertyName("_SquashAmount").index;
    static const int kWind = FastPropertyName("_Wind").index;
    sheet->SetMatrix(kBend, bendMatrix.GetPtr());
    float colour[4];
    const uint8_t c8[4] = {tree.color.r, tree.color.g, tree.color.b, tree.color.a};
    const uint8_t l8[4] = {tree.lightmapColor.r, tree.lightmapColor.g, tree.lightmapColor.b, tree.lightmapColor.a};
    // Adding 1 to the lightmap value lets 255 leave the colour unchanged: 200 * 256 >> 8 is 200,
    // while a lightmap value of 127 gives 200 * 128 >> 8 = 100.
    for (int k = 0; k < 4; ++k)
        colour[k] = float((unsigned(c8[k]) * (unsigned(l8[k]) + 1u)) >> 8) / 255.0f;
    // Alpha is not a colour channel and stays as it is.
    if (GetActiveColorSpace() == 1)
        for (int k = 0; k < 3; ++k)
            colour[k] = LinearChannel(colour[k]);
    sheet->SetVector(kColor, colour);
    SetVector(*sheet, kScale, w * r.scale.x, h * r.scale.y, w * r.scale.z, 1.0f);
    // Squash amount comes from the imposter's pitch; 1 until it exists.
    SetVector(*sheet, kSquashNormal, view.forward.x, view.forward.y, view.forward.z, r.width * w * 0.5f);
    // Runs from 0.04 at the mesh range to 1 for a full tree, 0.52 at F = 0.5, so the amount does
    // not reach 0.
    sheet->SetFloat(kSquashAmount, F + (1.0f - F) * 0.04f);
    SetVector(*sheet, kWind, wind.x, wind.y, wind.z, wind.w);
    // Comes after the last property is set, so that the hash covers all of them.
    sheet->ComputeHash();

    if (mesh == nullptr || (camera == nullptr && sink == nullptr))
        return;
    // Zero scales draw nothing.
    if (w == 0.0f || h == 0.0f)
        return;
    // The matrix carries only the position; scale and bend reach the shader through the sheet.
    Matrix4x4f world;
    world.SetTranslate(p);
    // Trees inside the fade band go without shadows. The smoothstep gives exactly 1 at its upper
    // end, so the comparison holds for all trees nearer than the band.
    const bool shadows = F >= 1.0f;
    // One renderer per material slot, all sharing the instance's sheet. An empty slot still gets a
    // renderer, with material id 0.
    for (size_t m = 0; m < r.meshMaterials.size(); ++m)
    {
        const int32_t material = r.meshMaterials[m] != nullptr ? r.meshMaterials[m]->GetInstanceID() : 0;
        MeshIntermediateRenderer* renderer =
            MeshIntermediateRenderer::CreateUnlisted(world, mesh, material, layer, shadows ? 1 : 0, shadows, int(m));
        if (renderer == nullptr)
            continue;
        renderer->SetCustomProperties(sheet);
        if (camera != nullptr)
            camera->AddIntermediateRenderer(renderer);
        else
            sink->push_back(renderer);
    }
}
