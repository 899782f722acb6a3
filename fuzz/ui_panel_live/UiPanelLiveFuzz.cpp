// A live panel built from the bytes (clip mode, region, softness, alpha,
// queue policy, depth) with up to 24 texture widgets as bundle fields
// could hold them (sizes, depths, pivots, aspect settings, fill regions,
// colours, positions and scales, NaN and extremes included), run through
// UpdateAllPanels for a few frames while the bytes keep changing fields.
// The engine calls the frame pass reaches are small fakes: game objects
// with transforms (position and scale), components by type, meshes that
// take their uploads. No upload may reach 65000 vertices, none may hold a
// NaN position or colour-free vertex data, and nothing may trap or raise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Mesh.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;
using ZazavEngine::Color32;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

#include "fuzz/ui_panel_live/FakePanelEngine.h"

namespace
{
using namespace panel_fakes;
void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiPanelLiveFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiPanelLiveFuzz.dll");
        InstallFakes();
        g_Shader = script::New<ZazavEngine::Shader>();
        static std::vector<script::Rooted<script::Object>> keep;
        g_Roots = &keep;
        Keep(g_Shader);
    }
};

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T> T Next()
    {
        T value{};
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    bool More() const { return at < size; }
};

template <class T> T* AddTo(Node* n)
{
    T* c = static_cast<T*>(Add(n, script::ClassOf<T>()));
    c->Construct();
    return c;
}

void ApplyWidgetFields(Reader& in, UITexture* w, Node* n)
{
    w->widthValue = in.Next<int32_t>();
    w->heightValue = in.Next<int32_t>();
    w->depthValue = in.Next<int32_t>();
    w->pivotValue = static_cast<PivotPoint>(in.Next<int8_t>());
    w->aspectPolicy = static_cast<AspectPolicy>(in.Next<int8_t>());
    w->aspectRatio = in.Next<float>();
    w->fillRegionValue = Vector4{in.Next<float>(), in.Next<float>(), in.Next<float>(), in.Next<float>()};
    w->color = ZazavEngine::Color{in.Next<float>(), 1, 1, in.Next<float>()};
    w->uvRect = ZazavEngine::Rect{in.Next<float>(), 0, in.Next<float>(), 1};
    // Transforms are the engine's, not bundle fields: finite, within a screen's reach.
    auto placed = [](float v, float fallback) { return std::isfinite(v) && std::fabs(v) < 1e6f ? v : fallback; };
    n->position = Vector3{placed(in.Next<float>(), 0), placed(in.Next<float>(), 0), 0};
    n->scale = Vector3{placed(in.Next<float>(), 1), 1, 1};
    n->changed = true;
    w->contentChanged = true;
}

void ResetWorld()
{
    for (Node* n : g_Nodes)
        for (script::Object* c : n->components)
            static_cast<ZazavEngine::Object*>(c)->m_NativePtr = nullptr;
    for (Node* n : g_Nodes)
        delete n;
    g_Nodes.clear();
    g_NodeOf.clear();
    g_Disabled.clear();
    g_Queue.clear();
    g_MeshVertices.clear();
    g_SharedMesh.clear();
    g_RendererMaterial.clear();
    g_Roots->clear();
    Keep(g_Shader);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    (void)runtime;
    Reader in{data, size};
    try
    {
        auto* rootGo = script::New<ZazavEngine::GameObject>();
        Attach(rootGo, "Panel");
        Node* root = NodeOf(rootGo);
        UIPanel* panel = AddTo<UIPanel>(root);
        panel->clipModeValue = static_cast<ClipMode>(in.Next<int8_t>());
        panel->baseClipRegion = Vector4{in.Next<float>(), in.Next<float>(), in.Next<float>(), in.Next<float>()};
        panel->clipEdge = Vector2{in.Next<float>(), in.Next<float>()};
        panel->alphaValue = in.Next<float>();
        panel->queuePolicy = static_cast<QueuePolicy>(in.Next<int8_t>());
        panel->startQueue = in.Next<int32_t>();
        panel->depth = in.Next<int32_t>();
        panel->buildNormals = in.Next<uint8_t>() & 1;
        panel->hasStarted = true;
        panel->OnActivate();

        std::vector<std::pair<UITexture*, Node*>> widgets;
        const int count = in.Next<uint8_t>() % 25;
        for (int i = 0; i < count; ++i)
        {
            auto* go = script::New<ZazavEngine::GameObject>();
            Attach(go, "Widget");
            Node* n = NodeOf(go);
            n->parent = root->t;
            UITexture* w = AddTo<UITexture>(n);
            ApplyWidgetFields(in, w, n);
            w->hasStarted = true;
            w->AttachToPanel();
            widgets.emplace_back(w, n);
        }
        for (int frame = 0; frame < 4; ++frame, ++g_Frame)
        {
            g_RealTime += 0.05f;
            UIPanel::UpdateAllPanels();
            if (std::getenv("ZZ_FUZZ_VERBOSE") != nullptr)
                for (int32_t i = 0; i < panel->drawCallList->size; ++i)
                    std::fprintf(stderr, "frame %d draw call %d: %d vertices uploaded, queue %d\n", frame, i,
                                 VertexCount(g_SharedMesh[panel->drawCallList->buffer[i]->meshFilter]),
                                 panel->drawCallList->buffer[i]->renderQueue);
            if (!in.More() || widgets.empty())
                continue;
            auto [w, n] = widgets[in.Next<uint8_t>() % widgets.size()];
            ApplyWidgetFields(in, w, n);
        }
        g_Disabled[panel] = true;
        panel->OnDisable();
    }
    catch (const script::ManagedException& e)
    {
        if (std::getenv("ZZ_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "raised: %s\n", Text(script::ExceptionGetMessage(e.object)).c_str());
        ResetWorld();
        UIPanel::s_LastUpdateFrame = -1;
        Fail("the frame pass raised");
    }
    ResetWorld();
    // Between inputs no managed reference is held: without a collection now
    // and then a long run's managed heap grows past the fuzzer's memory limit.
    static int runs = 0;
    if (++runs % 256 == 0)
        script::Collect();
    return 0;
}
