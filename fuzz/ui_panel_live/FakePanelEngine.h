/*
 * Answers the engine's internal calls from plain C++ records, so that toolkit code can run without
 * the engine. A Node stands for one game object, and g_NodeOf leads to it from the game object,
 * its transform and its components. Nodes store local transforms only; world values are worked out
 * up the parent chain at each call, and children are found by scanning g_Nodes. The state lives in
 * inline globals shared by the including sources, without locks. A caller points g_Roots at a
 * vector before the first object is kept, binds the calls with InstallFakes, and sets g_Shader
 * before a shader is asked for.
 */
#pragma once
// Small fakes of the engine calls the toolkit's frame pass reaches, for the
// panel fuzz target and the toolkit benchmarks: game objects with
// transforms (position, rotation and scale under parents), components by
// type, meshes that take their uploads (checked: below 65000 vertices, no
// NaN position), materials and renderers that keep what they are given, a
// frame counter and a real-time clock. Install() binds them once the script
// runtime has started without the engine's own bindings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Mesh.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/UIDrawCall.h"

namespace panel_fakes
{
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

// Traps instead of returning an error, so a fuzzer records the input as a crash; the message on
// stderr tells which check failed.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "ui panel live: %s\n", what);
    __builtin_trap();
}


// ---- the fake engine -------------------------------------------------------
inline int g_Alive = 0;
// The record behind one game object. Position, rotation and scale are relative to the parent,
// which is held as a transform and turned into its Node through NodeOf. The transform is also the
// first entry of components, put there by Attach.
struct Node
{
    std::string name;
    ZazavEngine::GameObject* go = nullptr;
    ZazavEngine::Transform* t = nullptr;
    std::vector<script::Object*> components;
    int32_t layer = 0;
    bool active = true;
    Vector3 position{0, 0, 0};
    Vector3 scale{1, 1, 1};
    Quaternion rotation{0, 0, 0, 1};
    ZazavEngine::Transform* parent = nullptr;
    // Starts true, so the first hasChanged query on a new transform answers yes; it stays set
    // until SetHasChanged clears it.
    bool changed = true;
};
// Entries stay after Destroy, so calls on a destroyed object still find its node. The keys are raw
// pointers and do not keep the objects alive; the roots do that.
inline std::map<script::Object*, Node*> g_NodeOf; // game objects, transforms and components
// Creation order, which is also the order in which ChildCount and GetChild see siblings.
inline std::vector<Node*> g_Nodes;
// Holds disabled behaviours only: a behaviour missing from the map is enabled, and the stored bool
// is not read.
inline std::map<script::Object*, bool> g_Disabled;
// Owned by the caller. Keep writes through it without a null check, so it must be set before any
// object is created.
inline std::vector<script::Rooted<script::Object>>* g_Roots = nullptr;
// Nothing in this header advances the frame number or the clock; the code driving the toolkit
// moves them between passes.
inline int32_t g_Frame = 1;
inline float g_RealTime = 0;

// Makes an object count as alive and roots it. The native pointer only has to be non-null, so the
// address of g_Alive serves every object; a null one marks an object as destroyed for FindIn and
// Collect.
inline void Keep(script::Object* o)
{
    static_cast<ZazavEngine::Object*>(o)->m_NativePtr = &g_Alive;
    g_Roots->emplace_back(o);
}
// Traps on an unknown object rather than returning null, so callers can use the result unchecked.
// Objects that only went through Keep, such as meshes and materials, have no node and must not be
// passed here.
inline Node* NodeOf(script::Object* o)
{
    auto it = g_NodeOf.find(o);
    if (it == g_NodeOf.end())
        Fail("an engine call on an object the fakes do not know");
    return it->second;
}
// Gives an existing game object its node and a new transform. The parent is left null for the
// caller to set. The game object itself is not put in components, so a component search does not
// return it.
inline void Attach(ZazavEngine::GameObject* go, const std::string& name)
{
    Node* n = new Node;
    n->name = name;
    n->go = go;
    n->t = script::New<ZazavEngine::Transform>();
    Keep(go);
    Keep(n->t);
    g_NodeOf[go] = n;
    g_NodeOf[n->t] = n;
    n->components.push_back(n->t);
    g_Nodes.push_back(n);
}
// Walks from the object's own class up through its parents, so asking for a base class matches a
// derived component. Type objects are compared by address, and interfaces are not looked at.
inline bool IsOf(script::Object* c, script::Object* type)
{
    for (script::Class* k = script::ObjectGetClass(c); k != nullptr; k = script::ClassGetParent(k))
        if (script::ClassGetSystemType(k) == type)
            return true;
    return false;
}
// The first live match in the order of adding wins; a component whose native pointer was cleared
// by Destroy is skipped.
inline script::Object* FindIn(Node* n, script::Object* type)
{
    for (script::Object* c : n->components)
        if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr != nullptr && IsOf(c, type))
            return c;
    return nullptr;
}
// Creates a component and makes it visible to lookups at once. It calls neither Construct nor
// Awake nor Start; a caller that needs them runs them itself, as the layout target does.
inline script::Object* Add(Node* n, script::Class* klass)
{
    script::Object* c = script::ObjectNew(klass);
    Keep(c);
    g_NodeOf[c] = n;
    n->components.push_back(c);
    return c;
}
inline std::string Text(script::String* s)
{
    if (s == nullptr)
        return {};
    // The C string is a buffer this function must release, so it is copied into out before the
    // free.
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}

// Builds translation times rotation times scale. Each rotation column is multiplied by one scale
// axis and the translation goes into the last column: scale 2 on x, no rotation and position x 10
// take the point x 3 to 2 * 3 + 10 = 16. The quaternion is used as given, so it has to be of unit
// length for a pure rotation.
inline Matrix4x4 Trs(Vector3 p, Quaternion q, Vector3 s)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 m{};
    m.m00 = (1 - 2 * (y * y + z * z)) * s.x, m.m01 = 2 * (x * y - z * w) * s.y, m.m02 = 2 * (x * z + y * w) * s.z;
    m.m10 = 2 * (x * y + z * w) * s.x, m.m11 = (1 - 2 * (x * x + z * z)) * s.y, m.m12 = 2 * (y * z - x * w) * s.z;
    m.m20 = 2 * (x * z - y * w) * s.x, m.m21 = 2 * (y * z + x * w) * s.y, m.m22 = (1 - 2 * (x * x + y * y)) * s.z;
    m.m03 = p.x, m.m13 = p.y, m.m23 = p.z, m.m33 = 1;
    return m;
}
// Returns a times b, so b applies to a point first. The matrix is read as 16 floats in a row,
// column after column: row r of column c sits at c * 4 + r. This relies on the fields being
// declared in that order without gaps.
inline Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    const float* pa = &a.m00;
    const float* pb = &b.m00;
    Matrix4x4 out{};
    float* po = &out.m00;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += pa[k * 4 + r] * pb[c * 4 + k];
            po[c * 4 + r] = sum;
        }
    return out;
}
// Gauss-Jordan; a singular matrix gives zero, as the engine's does.
inline Matrix4x4 Invert(const Matrix4x4& in)
{
    // The left four columns hold the matrix and the right four start as the identity. The row
    // steps that turn the left half into the identity turn the right half into the inverse.
    // Doubles keep rounding low until the result is narrowed.
    double a[4][8];
    const float* p = &in.m00;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = p[c * 4 + r], a[r][c + 4] = r == c ? 1 : 0;
    for (int c = 0; c < 4; ++c)
    {
        // Picks the row with the largest value in this column. A quarter turn about z has about 0
        // at m00 and 1 at m10, so dividing by the diagonal without a swap would fail on a matrix
        // that does have an inverse.
        int best = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[best][c]))
                best = r;
        // Written as a negated comparison so that a NaN pivot leaves here too; testing for <=
        // would be false for NaN and carry on. A zero scale on x empties the first column and ends
        // here at once.
        if (!(std::fabs(a[best][c]) > 1e-30))
            return Matrix4x4{};
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[best][k]);
        // Copied first, because the loop overwrites a[c][c] with 1 on its way through the row.
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                // Also copied before the loop, which sets a[r][c] to zero. Rows above the pivot
                // are cleared as well as those below, so no back substitution is needed.
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    Matrix4x4 out{};
    float* po = &out.m00;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            po[c * 4 + r] = float(a[r][c + 4]);
    return out;
}
// Recurses to the root and multiplies the parent on the left, so the local transform applies
// first. A child at x 3 under a parent at x 10 with scale 2 comes out at 16. The parent chain must
// end in null: a loop of parents would never return.
inline Matrix4x4 LocalToWorld(ZazavEngine::Transform* t)
{
    Node* n = NodeOf(t);
    const Matrix4x4 local = Trs(n->position, n->rotation, n->scale);
    return n->parent != nullptr ? Multiply(LocalToWorld(n->parent), local) : local;
}

// Engine calls.
inline ZazavEngine::GameObject* GoOf(ZazavEngine::Component* c)
{
    return NodeOf(c)->go;
}
inline ZazavEngine::Transform* TOf(ZazavEngine::Component* c)
{
    return NodeOf(c)->t;
}
inline ZazavEngine::Transform* GoT(ZazavEngine::GameObject* go)
{
    return NodeOf(go)->t;
}
// The last argument points one slot past the place for the answer, so the result is stored at
// index -1. Null is stored as well when nothing matches, which overwrites whatever the slot held.
// The same pointer is returned.
inline script::Object* FastPath(ZazavEngine::Component* c, script::Object* type, void* oneFurther)
{
    script::Object* found = FindIn(NodeOf(c), type);
    reinterpret_cast<script::Object**>(oneFurther)[-1] = found;
    return found;
}
inline script::Object* GoFastPath(ZazavEngine::GameObject* go, script::Object* type, void* oneFurther)
{
    script::Object* found = FindIn(NodeOf(go), type);
    reinterpret_cast<script::Object**>(oneFurther)[-1] = found;
    return found;
}
inline ZazavEngine::Component* GoGetComponent(ZazavEngine::GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(FindIn(NodeOf(go), type));
}
// Has nothing to do, since FastPath gets the type itself and searches by it.
inline void Resolve(script::Object*, void*) {}
// Adds a node's own matches first, then those of its children, depth first and in creation order.
// Inactive nodes are included, because the active flag is not consulted. Each level scans the
// whole node list, so a recursive search over 100 nodes makes 100 * 100 parent checks.
inline void Collect(Node* n, script::Object* type, bool recursive, std::vector<script::Object*>& out)
{
    for (script::Object* c : n->components)
        if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr != nullptr && IsOf(c, type))
            out.push_back(c);
    if (recursive)
        for (Node* child : g_Nodes)
            if (child->parent == n->t)
                Collect(child, type, true, out);
}
// Only the type and the recursive flag take effect. The other flags and the list argument are
// ignored, and the matches go back in the returned array alone.
inline script::Object* ComponentsInternal(ZazavEngine::GameObject* go, script::Object* type, int32_t, int32_t recursive,
                                   int32_t, int32_t, script::Object*)
{
    std::vector<script::Object*> found;
    Collect(NodeOf(go), type, recursive != 0, found);
    // The elements have the asked type, and no match gives an array of length zero, not null. The
    // raw pointers in found stay valid during this allocation because Keep rooted each component.
    script::Array* array = script::ArrayNew(script::ClassFromSystemType(type), int64_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        script::ArraySetReference(array, int32_t(i), found[i]);
    return array;
}
inline ZazavEngine::Component* AddWithType(ZazavEngine::GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(Add(NodeOf(go), script::ClassFromSystemType(type)));
}
// The game object already exists when this runs; the call adds its node and transform. Only a null
// name gets the default, while an empty one stays empty.
inline void CreateGameObject(ZazavEngine::GameObject* go, script::String* name)
{
    Attach(go, name != nullptr ? Text(name) : "New Game Object");
}
// A component answers with the name of its game object. Objects without a node, such as meshes,
// get an empty string, which is why this looks in the map directly instead of calling the trapping
// NodeOf.
inline script::String* GetName(ZazavEngine::Object* o)
{
    auto it = g_NodeOf.find(o);
    return script::StringNew(it != g_NodeOf.end() ? it->second->name.c_str() : "");
}
inline void SetName(ZazavEngine::Object* o, script::String* name)
{
    auto it = g_NodeOf.find(o);
    // Only the game object can rename its node; a name set on a component, material or mesh is
    // dropped.
    if (it != g_NodeOf.end() && it->second->go == o)
        it->second->name = Text(name);
}
inline int32_t GetLayer(ZazavEngine::GameObject* go)
{
    return NodeOf(go)->layer;
}
inline void SetLayer(ZazavEngine::GameObject* go, int32_t layer)
{
    NodeOf(go)->layer = layer;
}
inline void SetActive(ZazavEngine::GameObject* go, int32_t on)
{
    NodeOf(go)->active = on != 0;
}
// Bound for both activeSelf and activeInHierarchy, so an inactive parent does not change what its
// children report.
inline int32_t GetActive(ZazavEngine::GameObject* go)
{
    return NodeOf(go)->active ? 1 : 0;
}
inline int32_t GetEnabled(ZazavEngine::Behaviour* b)
{
    return g_Disabled.count(b) != 0 ? 0 : 1;
}
inline void SetEnabled(ZazavEngine::Behaviour* b, int32_t on)
{
    if (on != 0)
        g_Disabled.erase(b);
    else
        g_Disabled[b] = true;
}
// Takes effect at once, whatever the delay, and touches this object alone: components and children
// of a destroyed game object keep their native pointers. The node stays in g_Nodes until the
// caller clears it, so ChildCount still counts it.
inline void Destroy(ZazavEngine::Object* o, float)
{
    if (o != nullptr)
        o->m_NativePtr = nullptr;
}
inline void IgnoreObject(ZazavEngine::Object*) {}
inline void IgnoreFlags(ZazavEngine::Object*, ZazavEngine::HideFlags) {}

inline void GetLocalPosition(ZazavEngine::Transform* t, Vector3* v)
{
    *v = NodeOf(t)->position;
}
// Raises the flag on this node only; children keep theirs although their world position moves too.
inline void SetLocalPosition(ZazavEngine::Transform* t, Vector3* v)
{
    NodeOf(t)->position = *v, NodeOf(t)->changed = true;
}
inline void GetPosition(ZazavEngine::Transform* t, Vector3* v)
{
    const Matrix4x4 m = LocalToWorld(t);
    *v = Vector3{m.m03, m.m13, m.m23};
}
// Turns the world point into the parent's space before storing it. With a parent at x 10 and scale
// 2, setting world x 16 stores (16 - 10) / 2 = 3, which GetPosition turns back into 16.
inline void SetPosition(ZazavEngine::Transform* t, Vector3* v)
{
    Node* n = NodeOf(t);
    n->position = n->parent != nullptr ? Invert(LocalToWorld(n->parent)).MultiplyPoint(*v) : *v;
    n->changed = true;
}
// Bound for both the world and the local rotation and returns the local one, so under a rotated
// parent both queries give the same value. SetRotation is shared in the same way.
inline void GetRotation(ZazavEngine::Transform* t, Quaternion* q)
{
    *q = NodeOf(t)->rotation;
}
inline void SetRotation(ZazavEngine::Transform* t, Quaternion* q)
{
    NodeOf(t)->rotation = *q, NodeOf(t)->changed = true;
}
inline void GetScale(ZazavEngine::Transform* t, Vector3* v)
{
    *v = NodeOf(t)->scale;
}
inline void SetScale(ZazavEngine::Transform* t, Vector3* v)
{
    NodeOf(t)->scale = *v, NodeOf(t)->changed = true;
}
// Multiplies the scales axis by axis up to the root: 2 under 3 gives 6. Rotations between the
// levels are not taken into account.
inline void GetLossyScale(ZazavEngine::Transform* t, Vector3* v)
{
    Vector3 s{1, 1, 1};
    for (ZazavEngine::Transform* at = t; at != nullptr; at = NodeOf(at)->parent)
        s = Vector3{s.x * NodeOf(at)->scale.x, s.y * NodeOf(at)->scale.y, s.z * NodeOf(at)->scale.z};
    *v = s;
}
inline void GetWorldToLocal(ZazavEngine::Transform* t, Matrix4x4* m)
{
    *m = Invert(LocalToWorld(t));
}
inline void GetLocalToWorld(ZazavEngine::Transform* t, Matrix4x4* m)
{
    *m = LocalToWorld(t);
}
inline void TransformPoint(ZazavEngine::Transform* t, Vector3* p, Vector3* out)
{
    *out = LocalToWorld(t).MultiplyPoint(*p);
}
inline void InverseTransformPoint(ZazavEngine::Transform* t, Vector3* p, Vector3* out)
{
    *out = Invert(LocalToWorld(t)).MultiplyPoint(*p);
}
inline ZazavEngine::Transform* GetParent(ZazavEngine::Transform* t)
{
    return NodeOf(t)->parent;
}
// Ignores the flag for keeping the world position: local values stay as they are, so a node at x 3
// moved under a parent at x 10 lands at 13. The changed flag is not raised, and the place among
// siblings still follows creation order.
inline void SetParent(ZazavEngine::Transform* t, ZazavEngine::Transform* parent, int32_t)
{
    NodeOf(t)->parent = parent;
}
inline void SetParentInternal(ZazavEngine::Transform* t, ZazavEngine::Transform* parent)
{
    NodeOf(t)->parent = parent;
}
inline int32_t ChildCount(ZazavEngine::Transform* t)
{
    int32_t n = 0;
    for (Node* c : g_Nodes)
        n += c->parent == t ? 1 : 0;
    return n;
}
inline ZazavEngine::Transform* GetChild(ZazavEngine::Transform* t, int32_t index)
{
    // The index is only decremented on a child of t, because && stops at the first false test;
    // index 1 therefore passes one child and returns the second. A negative index or one past the
    // last child falls through to null.
    for (Node* c : g_Nodes)
        if (c->parent == t && index-- == 0)
            return c->t;
    return nullptr;
}
inline int32_t HasChanged(ZazavEngine::Transform* t)
{
    return NodeOf(t)->changed ? 1 : 0;
}
inline void SetHasChanged(ZazavEngine::Transform* t, int32_t v)
{
    NodeOf(t)->changed = v != 0;
}
// The inverse is complete before it is written, so in and out may be the same matrix.
inline void Inverse(Matrix4x4* in, Matrix4x4* out)
{
    *out = Invert(*in);
}
inline void TrsCall(Vector3* p, Quaternion* q, Vector3* s, Matrix4x4* out)
{
    *out = Trs(*p, *q, *s);
}

inline int32_t FrameCount()
{
    return g_Frame;
}
inline float RealTime()
{
    return g_RealTime;
}
inline int32_t One()
{
    return 1;
}
// With ScreenHeight this fixes a portrait screen, so sizes derived from the screen are the same on
// each run.
inline int32_t ScreenWidth()
{
    return 750;
}
inline int32_t ScreenHeight()
{
    return 1334;
}
inline int32_t Platform()
{
    return 8;
}
// The camera fakes agree with each other: no main camera, a count of zero, and an array fill that
// writes nothing. Toolkit code therefore takes its path for a scene without cameras.
inline ZazavEngine::Camera* NoCamera()
{
    return nullptr;
}
inline int32_t NoCount()
{
    return 0;
}
inline int32_t FillCameras(script::ArrayOf<ZazavEngine::Camera*>)
{
    return 0;
}

// Shaders, materials, meshes and renderers keep what they are given; the
// uploads are checked as they arrive.
inline ZazavEngine::Shader* g_Shader = nullptr;
inline ZazavEngine::Shader* FindShader(script::String*)
{
    return g_Shader;
}
// One id for every property name is enough here, because the fakes that take an id ignore it.
inline int32_t PropertyToId(script::String*)
{
    return 1;
}
// Serves both constructors, so the second argument is a shader or a source material, and it is
// ignored either way. A material copied from another does not take over its render queue.
inline void CreateMaterial(ZazavEngine::Material* self, ZazavEngine::Object*)
{
    Keep(self);
}
inline std::map<script::Object*, int32_t> g_Queue;
inline int32_t GetQueue(ZazavEngine::Material* m)
{
    // Indexing the map adds a missing material with queue 0, so a material whose queue was never
    // set reads as 0.
    return g_Queue[m];
}
inline void SetQueue(ZazavEngine::Material* m, int32_t q)
{
    g_Queue[m] = q;
}
// Answers with the shared shader even after set_shader, whose argument is dropped.
inline ZazavEngine::Shader* MaterialShader(ZazavEngine::Material*)
{
    return g_Shader;
}
inline void SetMaterialShader(ZazavEngine::Material*, ZazavEngine::Shader*) {}
inline void SetTexture(ZazavEngine::Material*, int32_t, ZazavEngine::Texture*) {}
// Null even after SetTexture, which stores nothing; code that reads a texture back sees none.
inline ZazavEngine::Texture* GetTexture(ZazavEngine::Material*, int32_t)
{
    return nullptr;
}
inline void CopyProperties(ZazavEngine::Material*, ZazavEngine::Material*) {}
inline void SetColor(ZazavEngine::Material*, int32_t, ZazavEngine::Color*) {}
inline void SetFloat(ZazavEngine::Material*, int32_t, float) {}
inline void CreateMesh(ZazavEngine::Mesh* m)
{
    Keep(m);
}
inline std::map<script::Object*, int32_t> g_MeshVertices;
inline void ClearMesh(ZazavEngine::Mesh* m, int32_t)
{
    g_MeshVertices[m] = 0;
}
inline int32_t VertexCount(ZazavEngine::Mesh* m)
{
    return g_MeshVertices[m];
}
// Receives each vertex channel of a mesh. The count limit holds for all channels, while only
// channel 0, read as positions, sets the vertex count and is searched for NaN. An infinite
// position passes. The array must hold at least count vectors, as its length is not checked here.
inline void SetChannel(ZazavEngine::Mesh* m, int32_t channel, int32_t, int32_t, script::Array* values, int32_t count)
{
    if (count < 0 || count >= zz::ui::UIDrawCall::kMaxVertices)
        Fail("a mesh upload at or above 65000 vertices");
    if (channel == 0)
    {
        g_MeshVertices[m] = count;
        // A null array still records the count but leaves nothing to scan.
        if (values != nullptr)
        {
            const Vector3* v = static_cast<const Vector3*>(values->Data());
            for (int32_t i = 0; i < count; ++i)
                if (std::isnan(v[i].x) || std::isnan(v[i].y) || std::isnan(v[i].z))
                    Fail("a NaN position uploaded");
        }
    }
}
// Accepts the indices without reading them, so an index beyond the vertex count is not noticed
// here.
inline int32_t SetTriangles(ZazavEngine::Mesh*, int32_t, script::Array*, int32_t, int32_t)
{
    return 1;
}
inline void IgnoreMesh(ZazavEngine::Mesh*) {}
inline std::map<script::Object*, ZazavEngine::Mesh*> g_SharedMesh;
inline ZazavEngine::Mesh* GetSharedMesh(ZazavEngine::MeshFilter* f)
{
    // A filter that was never given a mesh reads as null, through the default entry the map adds.
    return g_SharedMesh[f];
}
inline void SetSharedMesh(ZazavEngine::MeshFilter* f, ZazavEngine::Mesh* m)
{
    g_SharedMesh[f] = m;
}
// The array is dropped, so get_sharedMaterial returns only what a single-material setter stored.
inline void SetMaterials(ZazavEngine::Renderer*, script::ArrayOf<ZazavEngine::Material*>) {}
inline void SetRendererMaterial(ZazavEngine::Renderer* r, ZazavEngine::Material* m);
inline void SetRendererEnabled(ZazavEngine::Renderer*, int32_t) {}
inline void IgnoreFlag(script::Object*, int32_t) {}
inline std::map<script::Object*, ZazavEngine::Material*> g_RendererMaterial;
inline ZazavEngine::Material* GetRendererMaterial(ZazavEngine::Renderer* r)
{
    return g_RendererMaterial[r];
}
// Bound for both sharedMaterial and material; no copy is made per renderer, so the getter returns
// the very object that was set.
inline void SetRendererMaterial(ZazavEngine::Renderer* r, ZazavEngine::Material* m)
{
    g_RendererMaterial[r] = m;
}
inline void SetTextureVector(ZazavEngine::Material*, script::String*, Vector2*) {}
// Answers that a mesh may be accessed and read, so callers that ask first go on to upload, where
// SetChannel checks the data.
inline int32_t Yes(script::Object*)
{
    return 1;
}

// Binds every fake (after the runtime started).
inline void InstallFakes()
{
    using script::AddInternalCall;
    // Each string names the managed method with its parameter types and must match what the
    // runtime looks up. The C++ side has to fit by hand: the object comes first for instance
    // methods, a struct passed by reference arrives as a pointer, and a System.Boolean as an
    // int32_t.
    AddInternalCall("ZazavEngine.Component::get_gameObject()", &GoOf);
    AddInternalCall("ZazavEngine.Component::get_transform()", &TOf);
    AddInternalCall("ZazavEngine.GameObject::get_transform()", &GoT);
    AddInternalCall("ZazavEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", &FastPath);
    AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", &GoFastPath);
    AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType(System.Type,System.IntPtr)", &Resolve);
    AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &GoGetComponent);
    AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System."
                    "Boolean,System.Boolean,System.Object)",
                    &ComponentsInternal);
    AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType(System.Type)", &AddWithType);
    AddInternalCall("ZazavEngine.GameObject::Internal_CreateGameObject(ZazavEngine.GameObject,System.String)",
                    &CreateGameObject);
    AddInternalCall("ZazavEngine.Object::get_name()", &GetName);
    AddInternalCall("ZazavEngine.Object::set_name(System.String)", &SetName);
    AddInternalCall("ZazavEngine.Object::set_hideFlags(ZazavEngine.HideFlags)", &IgnoreFlags);
    AddInternalCall("ZazavEngine.Object::DontDestroyOnLoad(ZazavEngine.Object)", &IgnoreObject);
    AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &Destroy);
    AddInternalCall("ZazavEngine.GameObject::get_layer()", &GetLayer);
    AddInternalCall("ZazavEngine.GameObject::set_layer(System.Int32)", &SetLayer);
    AddInternalCall("ZazavEngine.GameObject::SetActive(System.Boolean)", &SetActive);
    AddInternalCall("ZazavEngine.GameObject::get_activeSelf()", &GetActive);
    AddInternalCall("ZazavEngine.GameObject::get_activeInHierarchy()", &GetActive);
    AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &GetEnabled);
    AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &SetEnabled);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)", &GetLocalPosition);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)", &SetLocalPosition);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_position(ZazavEngine.Vector3&)", &GetPosition);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_set_position(ZazavEngine.Vector3&)", &SetPosition);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_rotation(ZazavEngine.Quaternion&)", &GetRotation);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_set_rotation(ZazavEngine.Quaternion&)", &SetRotation);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localRotation(ZazavEngine.Quaternion&)", &GetRotation);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)", &SetRotation);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localScale(ZazavEngine.Vector3&)", &GetScale);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localScale(ZazavEngine.Vector3&)", &SetScale);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_lossyScale(ZazavEngine.Vector3&)", &GetLossyScale);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_worldToLocalMatrix(ZazavEngine.Matrix4x4&)",
                    &GetWorldToLocal);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localToWorldMatrix(ZazavEngine.Matrix4x4&)",
                    &GetLocalToWorld);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformPoint(ZazavEngine.Transform,ZazavEngine.Vector3&,"
                    "ZazavEngine.Vector3&)",
                    &TransformPoint);
    AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformPoint(ZazavEngine.Transform,ZazavEngine."
                    "Vector3&,ZazavEngine.Vector3&)",
                    &InverseTransformPoint);
    AddInternalCall("ZazavEngine.Transform::get_parentInternal()", &GetParent);
    AddInternalCall("ZazavEngine.Transform::set_parentInternal(ZazavEngine.Transform)", &SetParentInternal);
    AddInternalCall("ZazavEngine.Transform::SetParent(ZazavEngine.Transform,System.Boolean)", &SetParent);
    AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
    AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &GetChild);
    AddInternalCall("ZazavEngine.Transform::get_hasChanged()", &HasChanged);
    AddInternalCall("ZazavEngine.Transform::set_hasChanged(System.Boolean)", &SetHasChanged);
    AddInternalCall("ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse(ZazavEngine.Matrix4x4&,ZazavEngine.Matrix4x4&)",
                    &Inverse);
    AddInternalCall("ZazavEngine.Matrix4x4::INTERNAL_CALL_TRS(ZazavEngine.Vector3&,ZazavEngine.Quaternion&,"
                    "ZazavEngine.Vector3&,ZazavEngine.Matrix4x4&)",
                    &TrsCall);
    AddInternalCall("ZazavEngine.Time::get_frameCount()", &FrameCount);
    AddInternalCall("ZazavEngine.Time::get_realtimeSinceStartup()", &RealTime);
    AddInternalCall("ZazavEngine.Application::get_isPlaying()", &One);
    AddInternalCall("ZazavEngine.Application::get_platform()", &Platform);
    AddInternalCall("ZazavEngine.Screen::get_width()", &ScreenWidth);
    AddInternalCall("ZazavEngine.Screen::get_height()", &ScreenHeight);
    AddInternalCall("ZazavEngine.Camera::get_main()", &NoCamera);
    AddInternalCall("ZazavEngine.Camera::get_allCamerasCount()", &NoCount);
    AddInternalCall("ZazavEngine.Camera::GetAllCameras(ZazavEngine.Camera[])", &FillCameras);
    AddInternalCall("ZazavEngine.Shader::Find(System.String)", &FindShader);
    AddInternalCall("ZazavEngine.Shader::PropertyToID(System.String)", &PropertyToId);
    AddInternalCall("ZazavEngine.Material::Internal_CreateWithShader(ZazavEngine.Material,ZazavEngine.Shader)",
                    &CreateMaterial);
    AddInternalCall("ZazavEngine.Material::Internal_CreateWithMaterial(ZazavEngine.Material,ZazavEngine.Material)",
                    &CreateMaterial);
    AddInternalCall("ZazavEngine.Material::get_renderQueue()", &GetQueue);
    AddInternalCall("ZazavEngine.Material::set_renderQueue(System.Int32)", &SetQueue);
    AddInternalCall("ZazavEngine.Material::get_shader()", &MaterialShader);
    AddInternalCall("ZazavEngine.Material::set_shader(ZazavEngine.Shader)", &SetMaterialShader);
    AddInternalCall("ZazavEngine.Material::SetTexture(System.Int32,ZazavEngine.Texture)", &SetTexture);
    AddInternalCall("ZazavEngine.Material::GetTexture(System.Int32)", &GetTexture);
    AddInternalCall("ZazavEngine.Material::CopyPropertiesFromMaterial(ZazavEngine.Material)", &CopyProperties);
    AddInternalCall("ZazavEngine.Mesh::Internal_Create(ZazavEngine.Mesh)", &CreateMesh);
    AddInternalCall("ZazavEngine.Mesh::Clear(System.Boolean)", &ClearMesh);
    AddInternalCall("ZazavEngine.Mesh::get_vertexCount()", &VertexCount);
    AddInternalCall("ZazavEngine.Mesh::RecalculateBounds()", &IgnoreMesh);
    AddInternalCall("ZazavEngine.Mesh::MarkDynamic()", &IgnoreMesh);
    AddInternalCall("ZazavEngine.MeshFilter::get_sharedMesh()", &GetSharedMesh);
    AddInternalCall("ZazavEngine.MeshFilter::set_sharedMesh(ZazavEngine.Mesh)", &SetSharedMesh);
    AddInternalCall("ZazavEngine.Renderer::set_sharedMaterials(ZazavEngine.Material[])", &SetMaterials);
    AddInternalCall("ZazavEngine.Renderer::set_sharedMaterial(ZazavEngine.Material)", &SetRendererMaterial);
    AddInternalCall("ZazavEngine.Renderer::set_material(ZazavEngine.Material)", &SetRendererMaterial);
    AddInternalCall("ZazavEngine.Renderer::set_enabled(System.Boolean)", &SetRendererEnabled);
    // The one binding through which vertex data arrives, so the checks in SetChannel depend on it.
    AddInternalCall("ZazavEngine.Mesh::SetArrayForChannelImpl(ZazavEngine.Mesh/InternalShaderChannel,ZazavEngine.Mesh/"
                    "InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                    &SetChannel);
    AddInternalCall("ZazavEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
                    &SetTriangles);
    AddInternalCall("ZazavEngine.Material::INTERNAL_CALL_SetColor(ZazavEngine.Material,System.Int32,ZazavEngine.Color&)",
                    &SetColor);
    AddInternalCall("ZazavEngine.Material::SetFloat(System.Int32,System.Single)", &SetFloat);
    AddInternalCall("ZazavEngine.Rigidbody::set_isKinematic(System.Boolean)", &IgnoreFlag);
    AddInternalCall("ZazavEngine.Rigidbody::set_useGravity(System.Boolean)", &IgnoreFlag);
    AddInternalCall("ZazavEngine.Mesh::get_canAccess()", &Yes);
    AddInternalCall("ZazavEngine.Mesh::get_isReadable()", &Yes);
    AddInternalCall("ZazavEngine.Renderer::get_sharedMaterial()", &GetRendererMaterial);
    AddInternalCall("ZazavEngine.Material::INTERNAL_CALL_SetTextureOffset(ZazavEngine.Material,System.String,"
                    "ZazavEngine.Vector2&)",
                    &SetTextureVector);
    AddInternalCall("ZazavEngine.Material::INTERNAL_CALL_SetTextureScale(ZazavEngine.Material,System.String,"
                    "ZazavEngine.Vector2&)",
                    &SetTextureVector);
}

} // namespace panel_fakes
