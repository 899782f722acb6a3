// Layouts from bundle fields: a grid, a table and a stretch each laid out
// over up to 12 children holding texture widgets, with every field taken
// from the bytes (line and column counts huge or negative, NaN cell sizes,
// margins and scales, zero design sizes, styles out of range). Nothing may
// trap or raise, and no child may end at a NaN or infinite position, nor
// the stretched object at a NaN scale or size.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UIStretch.h"
#include "ui-toolkit/UITable.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;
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

script::ArrayOf<ZazavEngine::Camera*> NoCameras()
{
    return {};
}

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiLayoutFieldsFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiLayoutFieldsFuzz.dll");
        InstallFakes();
        // No scene cameras: a stretch without a container finds none.
        script::AddInternalCall("ZazavEngine.Camera::get_allCameras()", &NoCameras);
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
};

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Node* NewNode(const std::string& name, ZazavEngine::Transform* parent)
{
    auto* go = script::New<ZazavEngine::GameObject>();
    Attach(go, name);
    Node* n = NodeOf(go);
    n->parent = parent;
    return n;
}

// Children under the parent, each with one widget; their own fields from the bytes.
std::vector<Node*> Children(Reader& in, Node* parent)
{
    std::vector<Node*> out;
    const int count = in.Next<uint8_t>() % 13;
    for (int i = 0; i < count; ++i)
    {
        Node* n = NewNode(std::string(1, char('a' + in.Next<uint8_t>() % 26)), parent->t);
        n->active = (in.Next<uint8_t>() & 7) != 0;
        n->scale = Vector3{in.Next<float>(), in.Next<float>(), 1};
        auto* w = static_cast<UITexture*>(Add(n, script::ClassOf<UITexture>()));
        w->Construct();
        w->widthValue = in.Next<int16_t>();
        w->heightValue = in.Next<int16_t>();
        w->pivotValue = static_cast<PivotPoint>(in.Next<uint8_t>() % 9);
        out.push_back(n);
    }
    return out;
}

void CheckPlaced(const std::vector<Node*>& nodes, const char* what)
{
    for (Node* n : nodes)
        if (!Finite(n->position))
        {
            std::fprintf(stderr, "%s: ", what);
            Fail("a child was placed at a NaN or infinite position");
        }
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
        Node* gridNode = NewNode("Grid", nullptr);
        auto* grid = static_cast<UIGrid*>(Add(gridNode, script::ClassOf<UIGrid>()));
        grid->arrangement = static_cast<GridArrangement>(in.Next<uint8_t>() & 1);
        grid->maxPerLine = in.Next<int32_t>();
        grid->cellWidth = in.Next<float>();
        grid->cellHeight = in.Next<float>();
        grid->sorted = in.Next<uint8_t>() & 1;
        std::vector<Node*> gridCells = Children(in, gridNode);
        grid->Start();
        CheckPlaced(gridCells, "grid");

        Node* tableNode = NewNode("Table", nullptr);
        auto* table = static_cast<UITable*>(Add(tableNode, script::ClassOf<UITable>()));
        table->columns = in.Next<int32_t>();
        table->direction = static_cast<TableDirection>(in.Next<uint8_t>() & 1);
        table->sorted = in.Next<uint8_t>() & 1;
        table->hideInactive = in.Next<uint8_t>() & 1;
        table->measureOwnWidget = in.Next<uint8_t>() & 1;
        table->cellMargin = Vector2{in.Next<float>(), in.Next<float>()};
        std::vector<Node*> tableCells = Children(in, tableNode);
        table->Start();
        CheckPlaced(tableCells, "table");

        // The stretch over the first table cell (or the table itself), as a widget or a bare transform.
        Node* target = NewNode("Stretched", nullptr);
        UITexture* widget = nullptr;
        if (in.Next<uint8_t>() & 1)
        {
            widget = static_cast<UITexture*>(Add(target, script::ClassOf<UITexture>()));
            widget->Construct();
        }
        auto* stretch = static_cast<UIStretch*>(Add(target, script::ClassOf<UIStretch>()));
        stretch->style = static_cast<StretchStyle>(in.Next<uint8_t>() % 9);
        stretch->sizeFactor = Vector2{in.Next<float>(), in.Next<float>()};
        stretch->designSize = Vector2{in.Next<float>(), in.Next<float>()};
        stretch->margin = Vector2{in.Next<float>(), in.Next<float>()};
        stretch->containerObject = tableCells.empty() ? tableNode->go : tableCells.front()->go;
        stretch->Awake();
        stretch->Start();
        if (!Finite(target->scale))
            Fail("the stretch wrote a NaN or infinite scale");
        if (widget != nullptr && (widget->get_width() < 0 || widget->get_height() < 0))
            Fail("the stretch gave a negative size");
        stretch->OnDestroy();
    }
    catch (const script::ManagedException& e)
    {
        if (std::getenv("ZZ_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "raised: %s\n", Text(script::ExceptionGetMessage(e.object)).c_str());
        ResetWorld();
        Fail("a layout raised");
    }
    ResetWorld();
    // Between inputs no managed reference is held: without a collection now
    // and then a long run's managed heap grows past the fuzzer's memory limit.
    static int runs = 0;
    if (++runs % 256 == 0)
        script::Collect();
    return 0;
}
