/*
 * Draws the sky behind a camera's scene and finds the material to draw it with: that of the
 * camera's own Skybox component, or else the one in the render settings. RenderSkybox sets up
 * matrices and main-light values, then draws either a cube, one shader pass per face, or a finely
 * divided sphere for the suitable passes of other shaders. Both meshes are built on first use and
 * kept in globals until ReleaseSkyboxBuffers drops them, after which the next draw builds them
 * again.
 */
#include "Runtime/Camera/Skybox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

// ---- component ----

Skybox::Skybox(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Skybox::~Skybox() = default;

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

void Skybox::RegisterClass()
{
    RegisterObjectClass<Skybox, Behaviour>("Skybox", "", 45, false, false);
}

// Looks the object up by instance ID on each call and checks its type, so an ID that resolves to
// nothing or to another kind of object gives null.
Material* Skybox::GetMaterial() const
{
    Object* o = PPtr<Object>::Dereference(m_CustomSkybox.GetInstanceID());
    return o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
}

// Stores the instance ID rather than the pointer; null becomes ID 0.
void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
}

// A Skybox component that is disabled or has no usable material doesn't suppress the sky: the
// search falls through to the render settings. Null means that neither source has one.
Material* GetCameraSkyboxMaterial(Camera& camera)
{
    if (GameObject* go = camera.GetGameObjectPtr())
        if (Skybox* sky = go->QueryComponent<Skybox>())
            if (sky->GetEnabled())
                if (Material* m = sky->GetMaterial())
                    return m;
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    Object* o = PPtr<Object>::Dereference(settings->GetSkyboxMaterial());
    return o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
}

// ---- meshes ----

namespace
{
struct CubeVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
// The size must agree with the offsets in MakeDeclaration: 12 bytes of position, 4 of colour and 8
// of uv.
static_assert(sizeof(CubeVertex) == 24, "cube vertices are 24 bytes");

struct SphereVertex
{
    float position[3];
    uint32_t color;
    float uv[3];
};
static_assert(sizeof(SphereVertex) == 28, "sphere vertices are 28 bytes");

// Faces run +z, -z, +x, -x, +y, -y, and a face's index is also the index of the shader pass that
// draws it. Reordering them would put textures on the wrong sides.
const float kCubeCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Splits each face into two triangles along the diagonal from corner 0 to corner 2.
const int kCornerOrder[6] = {0, 1, 2, 0, 2, 3};

// Three axes for each face, read as x, y, z. The third axes run -x, +x, -y, +y, -z, +z, so a face
// index here doesn't mean the same side as in kCubeCorners.
const float kFaceBases[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// A non-null buffer marks the mesh as ready; the other fields are valid only then.
struct SkyMesh
{
    VertexBuffer* buffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
};
SkyMesh g_Cube, g_Sphere;
SkyboxDrawInfo g_LastDraw;

// Midpoint pushed out to the unit sphere: (0,1,0) and (1,0,0) give (0.5,0.5,0), scaled to about
// (0.707,0.707,0). Opposite points would give a zero length to divide by; the edges used here span
// at most a quarter circle.
Vector3f Mid(const Vector3f& a, const Vector3f& b)
{
    const Vector3f m = a * 0.5f + b * 0.5f;
    return m / Magnitude(m);
}

float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return Dot(d, d);
}

// Refines triangles lying wholly within height h of the horizon, turning each into three, and
// copies the rest. The two lists must be different objects, since out is cleared before in is
// read.
void HorizonPass(const dynamic_array<Vector3f>& in, float h, dynamic_array<Vector3f>& out)
{
    out.clear();
    for (size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f& a = in[t];
        const Vector3f& b = in[t + 1];
        const Vector3f& c = in[t + 2];
        const float largest = std::max({std::fabs(a.y), std::fabs(b.y), std::fabs(c.y)});
        if (largest > h)
        {
            out.push_back(a);
            out.push_back(b);
            out.push_back(c);
            continue;
        }
        // Finds the most level edge, AB, and the corner P facing it. Ties fall to the last case.
        // Each choice is a rotation of a, b, c, so the winding order is kept.
        const float dab = std::fabs(a.y - b.y), dbc = std::fabs(b.y - c.y), dca = std::fabs(c.y - a.y);
        Vector3f A, B, P;
        if (dab < dbc && dab < dca)
        {
            A = a;
            B = b;
            P = c;
        }
        else if (dbc < dab && dbc < dca)
        {
            A = b;
            B = c;
            P = a;
        }
        else
        {
            A = c;
            B = a;
            P = b;
        }
        // Only the two edges meeting at P are split. AB stays whole, so a neighbour across it that
        // was copied unsplit still shares the full edge.
        const Vector3f M1 = Mid(P, A), M2 = Mid(P, B);
        out.push_back(P);
        out.push_back(M1);
        out.push_back(M2);
        // What remains below the small triangle at P is the quad M1, A, B, M2. It is cut along its
        // shorter diagonal, which avoids the thinner slivers.
        if (SqrDistance(M2, A) > SqrDistance(M1, B))
        {
            const Vector3f tris[6] = {M1, A, B, M2, M1, B};
            for (const Vector3f& v : tris)
                out.push_back(v);
        }
        else
        {
            const Vector3f tris[6] = {M2, M1, A, M2, A, B};
            for (const Vector3f& v : tris)
                out.push_back(v);
        }
    }
}

// Position, colour and uv start at bytes 0, 12 and 16 in both vertex types, so just the uv's
// component count differs: 2 for the cube, 3 for the sphere.
VertexDeclaration* MakeDeclaration(GfxDevice& device, int uvDimension)
{
    VertexChannelLayout layout;
    // Channels not filled in below must read as zero, that is, with dimension 0.
    std::memset(&layout, 0, sizeof layout);
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[2] = ChannelInfo{0, 12, 2, 4};
    layout.channels[3] = ChannelInfo{0, 16, 0, uint8_t(uvDimension)};
    return device.GetVertexDeclaration(layout);
}

// Returns false only when no buffer could be created; the mesh then stays unready and a later draw
// tries again.
bool Upload(GfxDevice& device, SkyMesh& mesh, const void* data, uint32_t bytes, uint32_t stride, uint32_t count,
            int uvDimension)
{
    if (mesh.buffer != nullptr)
        return true;
    mesh.buffer = device.CreateVertexBuffer();
    if (mesh.buffer == nullptr)
        return false;
    device.UpdateBuffer(mesh.buffer, 0, 1, bytes, data, 0);
    mesh.buffer->SetSize(bytes);
    mesh.declaration = MakeDeclaration(device, uvDimension);
    mesh.stride = stride;
    mesh.vertexCount = count;
    return true;
}

bool EnsureCube(GfxDevice& device)
{
    if (g_Cube.buffer != nullptr)
        return true;
    CubeVertex vertices[36];
    Vector3f positions[36];
    float uvs[36][2];
    GetSkyboxCubeVertices(positions, uvs);
    for (int i = 0; i < 36; ++i)
    {
        vertices[i].position[0] = positions[i].x;
        vertices[i].position[1] = positions[i].y;
        vertices[i].position[2] = positions[i].z;
        vertices[i].color = 0xFFFFFFFFu;
        vertices[i].uv[0] = uvs[i][0];
        vertices[i].uv[1] = uvs[i][1];
    }
    return Upload(device, g_Cube, vertices, sizeof vertices, sizeof(CubeVertex), 36, 2);
}

// The early test spares the costly subdivision on each draw after the first.
bool EnsureSphere(GfxDevice& device)
{
    if (g_Sphere.buffer != nullptr)
        return true;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    BuildSkyboxSphere(positions, 2);
    dynamic_array<SphereVertex> vertices(kMemTempAlloc);
    vertices.resize_uninitialized(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Vector3f& p = positions[i];
        // On a unit sphere the position is also the direction from the centre, so it doubles as
        // the three-component texture coordinate.
        vertices[i] = SphereVertex{{p.x, p.y, p.z}, 0xFFFFFFFFu, {p.x, p.y, p.z}};
    }
    return Upload(device, g_Sphere, vertices.data(), uint32_t(vertices.size() * sizeof(SphereVertex)),
                  sizeof(SphereVertex), uint32_t(vertices.size()), 3);
}

void Draw(GfxDevice& device, const SkyMesh& mesh, uint32_t first, uint32_t count)
{
    VertexStreamSource stream;
    stream.buffer = mesh.buffer;
    stream.stride = mesh.stride;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, mesh.declaration);
}

// The shader is handed back even when the result is null, as when no subshader is active.
// RenderSkybox relies on it being set or null in either case.
ShaderLab::SubShader* ActiveSubShader(Material* material, Shader*& shader)
{
    shader = material != nullptr ? material->GetShader() : nullptr;
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        size_t(runtime->activeSubShader) >= runtime->subShaders.size())
        return nullptr;
    return runtime->subShaders[size_t(runtime->activeSubShader)];
}

// Names that aren't built-in vector parameters are ignored.
void PutVector(GfxDevice& device, const char* name, const Vector4f& v)
{
    int index;
    if (FindBuiltinVectorParam(name, index))
        device.GetBuiltinValues().vectors[index] = v;
}
} // namespace

// Starts from an octahedron and splits each triangle into four, three times over: 8 * 64 = 512
// triangles, or 1536 unindexed vertices, before the horizon passes add more.
void BuildSkyboxSphere(dynamic_array<Vector3f>& out, int horizonPasses)
{
    static const float kOctahedron[8][3][3] = {
        {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, -1}, {-1, 0, 0}},
    };
    dynamic_array<Vector3f> current(kMemTempAlloc), next(kMemTempAlloc);
    for (const auto& tri : kOctahedron)
        for (const auto& v : tri)
            current.push_back(Vector3f(v[0], v[1], v[2]));
    for (int pass = 0; pass < 3; ++pass)
    {
        next.clear();
        for (size_t t = 0; t + 2 < current.size(); t += 3)
        {
            const Vector3f a = current[t], b = current[t + 1], c = current[t + 2];
            const Vector3f ab = Mid(a, b), bc = Mid(b, c), ac = Mid(a, c);
            // Three corner triangles and the middle one, all wound like the parent.
            const Vector3f tris[12] = {a, ab, ac, ab, b, bc, bc, ac, ab, c, ac, bc};
            for (const Vector3f& v : tris)
                next.push_back(v);
        }
        current.swap(next);
    }
    // The second band lies inside the first, so detail grows towards the horizon. The min below
    // keeps the index within these two heights; 0 or a negative count skips the refinement.
    const float heights[2] = {0.5f, 0.25f};
    for (int pass = 0; pass < std::min(horizonPasses, 2); ++pass)
    {
        HorizonPass(current, heights[pass], next);
        current.swap(next);
    }
    out.assign(current.begin(), current.end());
}

// Fills 36 vertices, six in a row per face, and DrawSkyboxFace depends on that layout. Pass null
// for uvs when only the positions are wanted.
void GetSkyboxCubeVertices(Vector3f positions[36], float uvs[36][2])
{
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 6; ++k)
        {
            const int corner = kCornerOrder[k];
            const float* p = kCubeCorners[face][corner];
            positions[face * 6 + k] = Vector3f(p[0], p[1], p[2]);
            if (uvs != nullptr)
            {
                uvs[face * 6 + k][0] = kCornerUV[corner][0];
                uvs[face * 6 + k][1] = kCornerUV[corner][1];
            }
        }
}

void GetCubemapFaceBasis(int face, Vector3f& x, Vector3f& y, Vector3f& z)
{
    face = std::clamp(face, 0, 5);
    x = Vector3f(kFaceBases[face][0][0], kFaceBases[face][0][1], kFaceBases[face][0][2]);
    y = Vector3f(kFaceBases[face][1][0], kFaceBases[face][1][1], kFaceBases[face][1][2]);
    z = Vector3f(kFaceBases[face][2][0], kFaceBases[face][2][1], kFaceBases[face][2][2]);
}

// The reference is to a shared record that the next RenderSkybox overwrites. The values are stored
// before drawing starts, so they don't prove that anything was drawn.
const SkyboxDrawInfo& GetLastSkyboxDrawInfo()
{
    return g_LastDraw;
}

// ---- drawing ----

void DrawSkyboxFace(Material* material, int face)
{
    Shader* shader = nullptr;
    ShaderLab::SubShader* sub = ActiveSubShader(material, shader);
    // The sign of face is checked before the cast to size_t, and a subshader with fewer passes
    // than face + 1 draws nothing.
    if (sub == nullptr || face < 0 || face >= 6 || size_t(face) >= sub->passes.size() || !IsGfxDevicePresent())
        return;
    ShaderLab::Pass* pass = sub->passes[size_t(face)];
    if (pass == nullptr || pass->state.unsupported)
        return;
    GfxDevice& device = GetGfxDevice();
    if (!EnsureCube(device))
        return;
    if (material->ApplyPass(pass, GetDefaultPassContext(), shader, face) == nullptr)
        return;
    // Face 2, for instance, starts at vertex 12.
    Draw(device, g_Cube, uint32_t(face) * 6, 6);
}

// Each accepted pass draws the whole sphere again, in pass order.
void DrawSkyboxSphere(Material* material)
{
    Shader* shader = nullptr;
    ShaderLab::SubShader* sub = ActiveSubShader(material, shader);
    if (sub == nullptr || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    for (size_t i = 0; i < sub->passes.size(); ++i)
    {
        ShaderLab::Pass* pass = sub->passes[i];
        if (pass == nullptr || pass->state.unsupported)
            continue;
        const int mode = pass->state.lightMode;
        // Passes for other light modes, such as shadow casting, have no place in a sky and are
        // skipped.
        if (mode != ShaderLab::kLightModeAlways && mode != ShaderLab::kLightModeVertex &&
            mode != ShaderLab::kLightModeForwardBase)
            continue;
        // Done inside the loop so that the sphere is built only once a pass needs it. A failure
        // here ends the draw, whereas a pass that can't be applied is merely skipped.
        if (!EnsureSphere(device))
            return;
        if (material->ApplyPass(pass, GetDefaultPassContext(), shader, int(i)) == nullptr)
            continue;
        Draw(device, g_Sphere, 0, g_Sphere.vertexCount);
    }
}

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // Copies, not references, because the same device matrices are overwritten below and must be
    // put back for the caller's further drawing.
    const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                     savedProjection = device.GetProjectionMatrix();

    // The sky sits far out around the camera with a projection whose far
    // plane is at infinity, so it is never clipped and stays behind the scene.
    const float far = camera.GetFar();
    // A far distance of 1000 puts the sphere's surface, and the cube's faces, 10000 units from the
    // camera.
    const float scale = far * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    world.SetPosition(camera.GetPosition());
    Matrix4x4f projection = Matrix4x4f::identity;
    if (!camera.GetOrthographic())
    {
        const float nearPlane = camera.GetNear() * 0.01f;
        projection = camera.GetSkyboxProjectionMatrix(nearPlane);
        // With n for nearPlane, a point at distance d gets depth 0.999999 - 1.999999 * n / d. That
        // is -1 at d = n and approaches 0.999999 for huge d, just short of the far limit of 1. A
        // camera near distance of 0.3 makes n 0.003.
        projection.Get(2, 2) = -0.999999f;
        projection.Get(3, 2) = -1.0f;
        projection.Get(2, 3) = nearPlane * -1.999999f;
    }
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);

    // Without a sun, shaders see this fixed direction and a black colour instead of values left
    // from an earlier light.
    Vector4f direction(0, 0, -1, 0);
    ColorRGBAf color(0, 0, 0, 0);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        if (Light* sun = settings->GetSun())
        {
            const SharedLightData& data = sun->GetLightData();
            // The light's backward axis in world space, which points towards the sun. The w of 0
            // marks it as a direction rather than a position.
            const Vector3f d = data.m_LightToWorld.MultiplyVector3(Vector3f(0, 0, -1));
            direction = Vector4f(d.x, d.y, d.z, 0);
            color = data.m_FinalColor;
        }
    // Must come before the passes are applied below. Unlike the matrices, these two values aren't
    // restored afterwards.
    PutVector(device, "_WorldSpaceLightPos0", direction);
    PutVector(device, "_LightColor0", Vector4f(color.r, color.g, color.b, color.a));
    g_LastDraw.scale = scale;
    g_LastDraw.mainLightDirection = direction;

    Shader* shader = nullptr;
    ShaderLab::SubShader* sub = ActiveSubShader(material, shader);
    const bool lit = shader != nullptr && shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->hasLitPasses;
    // Exactly six passes with none lit is taken as one pass per cube face. A shader with one pass,
    // or six of which some are lit, goes to the sphere.
    if (sub != nullptr && sub->passes.size() == 6 && !lit)
        for (int face = 0; face < 6; ++face)
            DrawSkyboxFace(material, face);
    else
        DrawSkyboxSphere(material);

    // The draw functions may give up early, but they return here, so the caller's matrices come
    // back whether or not a sky was drawn.
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

// Call while the device still exists: without one, the pointers are dropped and no buffer is
// deleted.
void ReleaseSkyboxBuffers()
{
    if (IsGfxDevicePresent())
        for (SkyMesh* mesh : {&g_Cube, &g_Sphere})
            if (mesh->buffer != nullptr)
                GetGfxDevice().DeleteBuffer(mesh->buffer);
    // Resetting the records clears the buffer pointers, so EnsureCube and EnsureSphere build
    // afresh rather than use deleted buffers.
    g_Cube = SkyMesh();
    g_Sphere = SkyMesh();
}
