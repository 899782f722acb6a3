/*
 * Builds the world in which the skinning tests run and takes it down again. SetUp puts the
 * recording device in place, registers the classes and creates the scene and the player settings;
 * the helpers then make meshes, bones and renderers inside that world. Skinning writes to buffers
 * that the device keeps in memory, and SkinnedPosition reads single vertices back from them.
 * TearDown undoes the steps, with the objects going before the scene and the device they use.
 */
#include "tests/Runtime/Graphics/Skinning/SkinningTestSupport.h"

#include <cstring>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

void SkinningTestDevice::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                      uint32_t flags)
{
    if (data != nullptr)
    {
        RecordingGfxDevice::UpdateBuffer(buffer, usage, mode, size, data, flags);
        return;
    }
    // A request without data only reserves space. Passing zeros on gives the recorded buffer its
    // full size, so it can be written and read like a filled one.
    std::vector<uint8_t> zeros(size, 0);
    RecordingGfxDevice::UpdateBuffer(buffer, usage, mode, size, zeros.data(), flags);
}

GPUSkinPoseBuffer* SkinningTestDevice::CreateGPUSkinPoseBuffer()
{
    // Null stands for a device without GPU skinning. A buffer made here is deleted through
    // DeleteGPUSkinPoseBuffer.
    return gpuSkinningSupported ? new GPUSkinPoseBuffer() : nullptr;
}

std::vector<uint8_t>& SkinningTestDevice::BufferData(GfxBuffer* buffer)
{
    // The cast is unchecked, so the buffer must be one that this device made. The reference is to
    // the live bytes and changes with later writes.
    return static_cast<RecordingBuffer*>(buffer)->data;
}

void SkinningTest::SetUp()
{
    // Tests change the global caps, such as hasGPUSkinning, so they are saved here and put back as
    // the last step of TearDown.
    savedCaps = GetGraphicsCaps();
    m_Scope = new ScopedTestGfxDevice(device);
    if (WithAnimationModule())
        SetIAnimation(&animation);
    // Material bindings look property ids up by name hash.
    m_OwnPropertyNames = !FastPropertyName::IsRegistryCreated();
    // The registry is created only if there is none yet, and the flag remembers that, so TearDown
    // does not remove one that something else set up.
    if (m_OwnPropertyNames)
        FastPropertyName::InitializeRegistry();
    BeginTestObjectWorld();
    Transform::RegisterClass();
    NamedObject::RegisterClass();
    RegisterMeshModuleClasses();
    Shader::RegisterClass();
    Material::RegisterClass();
    GameManager::RegisterClass();
    QualitySettings::RegisterClass();
    PlayerSettings::RegisterClass();
    RegisterRendererSceneModuleClasses();
    SkinnedMeshRenderer::RegisterClass();
    FinishTestObjectWorld();
    CreateRendererScene();
    CreateLODGroupManager();
    playerSettings = NewTestObject<PlayerSettings>();
    playerSettings->gpuSkinning = true;
    SetManagerInSlot(kManagerPlayerSettings, playerSettings);
}

void SkinningTest::TearDown()
{
    // Pending renderers are processed while their objects still exist; the objects are destroyed
    // right after.
    Renderer::ProcessPendingRenderers(true);
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    DestroyRendererScene();
    DestroyLODGroupManager();
    EndTestObjectWorld();
    SetIAnimation(nullptr);
    if (m_OwnPropertyNames)
        FastPropertyName::CleanupRegistry();
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

// Sets no bones and does not call AfterLoad, so a test that wants GPU skinning calls AfterLoad
// itself once the device supports it.
SkinnedMeshRenderer* SkinningTest::MakeRenderer(Mesh* mesh, const char* name)
{
    GameObject* go = MakeTestGameObject(name);
    SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
    go->AddComponentInternal(r);
    r->SetMaterialCount(1);
    r->SetMesh(mesh);
    return r;
}

Mesh* SkinningTest::MakeSkinnedMesh(uint32_t count, int bones, int channels)
{
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> positions, normals;
    for (uint32_t i = 0; i < count; ++i)
    {
        positions.push_back(Vector3f(float(i), 0, 0));
        normals.push_back(Vector3f(0, 0, 1));
    }
    EXPECT_TRUE(mesh->SetVertices(positions.data(), count));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), count));
    std::vector<int32_t> indices;
    // Overlapping triangles along the row: four vertices give (0, 1, 2) and (1, 2, 3). Writing i +
    // 2 < count avoids count - 2, which would wrap around for fewer than two vertices.
    for (uint32_t i = 0; i + 2 < count; ++i)
        indices.insert(indices.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
    // Fewer than three vertices make no triangle, so one degenerate triangle keeps the index list
    // from being empty.
    if (indices.empty())
        indices = {0, 0, 0};
    EXPECT_TRUE(mesh->SetIndicesFromInt32(indices.data(), uint32_t(indices.size()), 0, 0, true));
    if (bones > 0)
    {
        std::vector<Matrix4x4f> poses(size_t(bones), Matrix4x4f::identity);
        mesh->SetBindposes(poses.data(), uint32_t(bones));
        std::vector<BoneInfluence> weights(count);
        for (BoneInfluence& w : weights)
            w.weight[0] = 1.0f;
        EXPECT_TRUE(mesh->SetBoneWeights(weights.data(), count));
    }
    BlendShapeData& shapes = mesh->GetBlendShapes();
    // Each channel has one frame and each frame one vertex record, so channel c, frame c and
    // record c belong together. They all move vertex 0, so their effects add up.
    for (int c = 0; c < channels; ++c)
    {
        BlendShapeVertex v;
        v.index = 0;
        v.vertex = Vector3f(1, 0, 0);
        shapes.vertices.push_back(v);
        MeshBlendShape frame;
        frame.firstVertex = uint32_t(c);
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.name = "Shape" + std::to_string(c);
        channel.nameHash = ComputeAttributeNameHash(channel.name.c_str());
        channel.frameIndex = c;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
    }
    mesh->RecalculateBounds();
    return mesh;
}

Transform* SkinningTest::MakeBone(const Vector3f& position)
{
    GameObject* go = MakeTestGameObject("Bone");
    go->GetTransform()->SetPosition(position);
    return go->GetTransform();
}

// Gives (-999, -999, -999) when there is no skinned buffer or the vertex lies past its end, so a
// missing skin fails a comparison.
Vector3f SkinningTest::SkinnedPosition(SkinnedMeshRenderer& r, uint32_t vertex)
{
    Vector3f p(-999, -999, -999);
    if (r.GetSkinnedBuffer() == nullptr)
        return p;
    const std::vector<uint8_t>& data = device.BufferData(r.GetSkinnedBuffer()->GetBuffer());
    const uint32_t stride = r.GetMesh()->GetVertexData().GetStream(0).stride;
    // The whole vertex must be present, though only its first 12 bytes, the position, are copied.
    // Vertex 3 at a stride of 24 needs 96 bytes and is read from byte 72.
    if (data.size() >= size_t(vertex + 1) * stride)
        std::memcpy(&p, data.data() + size_t(vertex) * stride, 12);
    return p;
}
