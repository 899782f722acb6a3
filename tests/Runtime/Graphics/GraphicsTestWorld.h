/*
 * Gives each test a fresh object world on a recording graphics device and takes it down again
 * afterwards. SetUp first installs the global hooks and the device, then registers classes, with
 * the derived suite's own in RegisterClasses, and last creates the scene that renderers live in.
 * Tests then make renderers with AddRenderer, turn them into nodes with WriteNode and look at the
 * result through Recorder.
 */
#pragma once

// The object world the renderer suites of this folder share: transforms,
// meshes, materials, textures, sprites, the renderer scene and the graphics
// renderer classes on a recording device, with a fake animation module that
// records the bindings registered and a switchable colour space.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

class GraphicsTestWorld : public testing::Test
{
protected:
    // What the fake animation module was given: class id x 100 + kind.
    static std::vector<std::pair<int, IAnimationBinding*>>& Registered()
    {
        // Static because the registrar lambda captures nothing and so can't reach the fixture. It
        // outlives a test, which is why SetUp clears it.
        static std::vector<std::pair<int, IAnimationBinding*>> registered;
        return registered;
    }
    static int& ColorSpace()
    {
        static int space = 0;
        return space;
    }

    // The suite's own classes, registered after the shared ones.
    virtual void RegisterClasses() = 0;

    void SetUp() override
    {
        // Saved before the change below, so that TearDown can hand the process-wide caps back as
        // they were.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        scope = new ScopedTestGfxDevice(device);
        Registered().clear();
        // Must be in place before classes are registered, as bindings arrive during registration.
        // Class 120 with kind 29 is stored as 12029.
        SetAnimationBindingRegistrar(
            [](int classID, int kind, IAnimationBinding* binding)
            { Registered().push_back({classID * 100 + kind, binding}); });
        ColorSpace() = 0;
        SetActiveColorSpaceProvider([]() { return ColorSpace(); });
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterSpriteClasses();
        RegisterRendererSceneModuleClasses();
        // Comes after the shared classes, which the suite's classes may derive from, and before
        // FinishTestObjectWorld closes registration.
        RegisterClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        ShaderKeywordRegistry::Initialize();
        CreateRendererScene();
        CreateLODGroupManager();
    }
    void TearDown() override
    {
        // Pending renderers are processed while the objects and the scene still exist. Objects go
        // before the scene and the LOD manager, and those before the object world.
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        CleanupTextureState();
        ShaderKeywordRegistry::Shutdown();
        SetAnimationBindingRegistrar(nullptr);
        SetActiveColorSpaceProvider(nullptr);
        // The scope refers to device, a member that lives until the fixture is destroyed, so it
        // has to end here first.
        delete scope;
        GetGraphicsCaps() = savedCaps;
    }

    // The caller doesn't own the result; the object and its renderer are destroyed in TearDown.
    template <class R> R* AddRenderer(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = MakeTestGameObject(name);
        go->GetTransform()->SetPosition(position);
        R* r = NewTestObject<R>();
        go->AddComponentInternal(r);
        return r;
    }

    // What the generic node path writes for the renderer; -1 without a node.
    static int WriteNode(BaseRenderer& r, RenderNodeQueue& queue)
    {
        // Node records go into page storage owned by the queue, so they stay readable after this
        // local buffer is gone.
        PagedBuffer pages(queue.GetPageStorage());
        dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
        // Appends one unwritten slot for the renderer to fill. The array may move as it grows, so
        // data() is taken afterwards, and node pointers from an earlier call may no longer hold.
        nodes.resize_uninitialized(nodes.size() + 1);
        RenderNodeFlattenRequest request{&r, 0.0f, uint32_t(nodes.size() - 1), &pages};
        const int index = r.FlattenToRenderNode(nodes.data(), request);
        // A renderer that writes no node returns a negative index; its slot is removed so that the
        // queue never keeps an uninitialized node.
        if (index < 0)
            nodes.resize_uninitialized(nodes.size() - 1);
        return index;
    }

    RecordingDynamicVBO& Recorder() { return device.Recorder(); }

    GraphicsCaps savedCaps;
    RecordingGfxDevice device;
    ScopedTestGfxDevice* scope = nullptr;
};
