/*
 * Builds the world the renderer scene tests run in and plays the part of a camera culling it.
 * SetUp registers the classes and creates the scene and its managers, and TearDown takes them
 * apart once the objects are gone. Objects made in between enter the pending list when active, and
 * a cull moves them into the scene, refreshes bounds, runs the jobs and sends the callbacks.
 * Messages sent to a RendererMessageLog end up in its list of names.
 */
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/OcclusionCulling.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
void Record(Object* receiver, int messageIndex, MessageData&)
{
    // The cast holds because AddCallbacks registers this function for RendererMessageLog alone.
    RendererMessageLog& log = *static_cast<RendererMessageLog*>(receiver);
    std::string name = GetMessageHandler().GetMessageName(messageIndex);
    log.messages.push_back(name);
    // Runs after the name is stored, so the hook already finds its own message in the log.
    if (name == "OnBecameVisible" && log.onVisible != nullptr)
        log.onVisible(log);
}

void AddCallbacks(MessageHandler& h)
{
    for (const MessageRecord* m : {&kOnBecameVisible, &kOnBecameInvisible, &kOnMeshFilterChanged, &kOnWillRenderObject})
        h.RegisterMessageCallback(TypeOf<RendererMessageLog>(), *m, &Record, nullptr);
}
} // namespace

int RendererMessageLog::Count(const std::string& name) const
{
    int n = 0;
    for (const std::string& m : messages)
        n += m == name;
    return n;
}

void FakeCullingCamera::SetUpParameters(CullResults& r) const
{
    GetRendererScene()->FillCullingLists(r.parameters);
    // The normals point inwards, so a point is inside when normal · point + distance is not
    // negative. With boxMin.x = -1000, x = 0 gives 1000 and x = -1001 gives -1.
    Plane planes[6] = {Plane(Vector3f(1, 0, 0), -boxMin.x), Plane(Vector3f(-1, 0, 0), boxMax.x),
                       Plane(Vector3f(0, 1, 0), -boxMin.y), Plane(Vector3f(0, -1, 0), boxMax.y),
                       Plane(Vector3f(0, 0, 1), -boxMin.z), Plane(Vector3f(0, 0, -1), boxMax.z)};
    SetCullingPlanes(r.parameters, planes, 6);
    r.parameters.cullingMask = cullingMask;
    r.parameters.position = position;
    for (int i = 0; i < 32; ++i)
        r.parameters.layerCullDistances[i] = layerDistances[i];
    r.parameters.layerCullMode = layerCullMode;
    r.parameters.memo = memo;
    // Looking down +z from the position.
    r.parameters.layerFarCullPlane = Plane(Vector3f(0, 0, -1), position.z);
    RendererScene& scene = *GetRendererScene();
    // Needs both baked data in the scene and the camera's consent. Otherwise the cull tests the
    // planes and layers only.
    if (scene.GetOcclusionData() != nullptr && useOcclusion)
    {
        r.parameters.umbraTome = static_cast<const UmbraTome*>(scene.GetOcclusionData());
        r.parameters.gateStates = static_cast<const uint8_t*>(scene.GetOcclusionGates());
        r.output.useOcclusion = true;
    }
    // Comes last because it works from the finished parameters.
    r.PrepareOutput(r.parameters);
}

void FakeCullingCamera::Cull(CullResults& r) const
{
    // Newly enabled renderers must be in the scene before its lists are put into the parameters.
    Renderer::ProcessPendingRenderers(false);
    RendererScene& scene = *GetRendererScene();
    scene.PrepareForCamera();
    // The jobs read the stored bounds, so moved renderers are refreshed before they start.
    scene.UpdateDirtyBounds();
    SetUpParameters(r);
    scene.ScheduleCulling(r.cullingFence, JobFence(), r.parameters, r.output);
    // The visible lists are complete only once the jobs have finished.
    SyncJobFence(r.cullingFence);
    InvokeAfterSceneCullingCallbacks(r.output.visible[kCullStaticRenderers], r.output.visible[kCullDynamicRenderers]);
    scene.ApplyPendingRemovals();
}

void RendererSceneTest::SetUp()
{
    // Saved before the test device takes over and put back after it is gone, so a test may change
    // the caps freely.
    savedCaps = GetGraphicsCaps();
    m_Scope = new ScopedTestGfxDevice(device);
    BeginTestObjectWorld();
    Transform::RegisterClass();
    NamedObject::RegisterClass();
    RegisterMeshModuleClasses();
    Shader::RegisterClass();
    Material::RegisterClass();
    GameManager::RegisterClass();
    QualitySettings::RegisterClass(); // the LOD manager follows the quality level
    RegisterRendererSceneModuleClasses();
    RegisterObjectClass<RendererMessageLog, Zazav::Component>("RendererMessageLog", "", 1044, false);
    // AddCallbacks refers to RendererMessageLog's type, so that class is registered first.
    FinishTestObjectWorld(&AddCallbacks);
    CreateRendererScene();
    CreateLODGroupManager();
    InstallOcclusionModule();
}

void RendererSceneTest::TearDown()
{
    Renderer::ProcessPendingRenderers(true);
    // Objects go while the scene still exists, since a renderer that is switched off removes
    // itself from it.
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    RemoveOcclusionModule();
    DestroyRendererScene();
    DestroyLODGroupManager();
    EndTestObjectWorld();
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

Mesh* RendererSceneTest::MakeMesh(int subMeshCount)
{
    Mesh* mesh = NewTestObject<Mesh>();
    std::vector<Vector3f> positions;
    for (int i = 0; i < subMeshCount; ++i)
    {
        // The three corners span a unit cube around (10 i, 0, 0). Two sub-meshes therefore reach
        // from -0.5 to 10.5, with their centre at x = 5.
        float x = 10.0f * float(i);
        positions.push_back(Vector3f(x - 0.5f, -0.5f, -0.5f));
        positions.push_back(Vector3f(x + 0.5f, 0.5f, -0.5f));
        positions.push_back(Vector3f(x + 0.5f, 0.5f, 0.5f));
    }
    EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
    mesh->SetSubMeshCount(subMeshCount, false);
    for (int i = 0; i < subMeshCount; ++i)
    {
        // Sub-mesh 1 uses vertices 3, 4 and 5, so no vertices are shared.
        int32_t tri[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        EXPECT_TRUE(mesh->SetIndicesFromInt32(tri, 3, i, 0, true));
    }
    mesh->RecalculateBounds();
    return mesh;
}

Material* RendererSceneTest::MakeMaterial(int customQueue)
{
    Material* m = Material::CreateMaterial(nullptr, 0);
    m->SetCustomRenderQueue(customQueue);
    return m;
}

GameObject* RendererSceneTest::MakeRendererObject(const char* name, const Vector3f& position, bool active)
{
    GameObject* go = MakeTestGameObject(name);
    go->GetTransform()->SetPosition(position);
    // Done before the components are added, so the renderer of an inactive object never becomes
    // pending.
    if (!active)
        go->Deactivate();
    MeshFilter* filter = NewTestObject<MeshFilter>();
    go->AddComponentInternal(filter);
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    filter->SetSharedMeshObject(MakeMesh());
    return go;
}

MeshRenderer* RendererSceneTest::RendererOf(GameObject* go) const
{
    return go->QueryComponent<MeshRenderer>();
}

RendererMessageLog* RendererSceneTest::AddLog(GameObject* go)
{
    // Its message mask starts at 0, so a test sets supportedMask itself.
    RendererMessageLog* log = NewTestObject<RendererMessageLog>();
    go->AddComponentInternal(log);
    return log;
}

void RendererSceneTest::CullFrame(const FakeCullingCamera& camera)
{
    CullResults results;
    camera.Cull(results);
}
