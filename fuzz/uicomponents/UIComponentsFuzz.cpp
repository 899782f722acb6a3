// Reads arbitrary bytes as one UI library component's stored fields through
// the script-field reader, wakes it with a rect transform, a canvas and
// (unless the selector says otherwise) a canvas renderer, and runs one
// rebuild pass. The engine calls behind the components are the UI suite's
// recording fakes, so a NaN colour, a stored material of another class or a
// missing renderer reach the library's own code.
//
// The event system and the physics raycaster are read back only: a stored
// selection naming no object, any drag threshold or event mask.
//
// Input: selector byte (low bits: the class; bit 7: no canvas renderer),
// then the stored fields. Later components join kClasses.
#include <cmath>
#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/CanvasScaler.h"
#include "engine-api/UI/EventSystem.h"
#include "engine-api/UI/GridLayoutGroup.h"
#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/LayoutUtility.h"
#include "engine-api/UI/SizeFitters.h"
#include "engine-api/UI/ColorBlock.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/Mask.h"
#include "engine-api/UI/MaskableGraphic.h"
#include "engine-api/UI/Navigation.h"
#include "engine-api/UI/PhysicsRaycaster.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/engine-api/UI/UIFakes.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
constexpr const char* kFuzzImage = "UIComponentsFuzz.dll";
int g_Alive = 0; // any address: the wrappers' native side

bool Quiet(int, const char*, va_list)
{
    return false;
}

// The plain graphic: Graphic's own fields and default quad.
class FuzzGraphic : public ZazavEngine::UI::Graphic
{
};

// A maskable graphic: the graphic's fields, then the maskable flag and the
// cull event.
class FuzzMaskable : public ZazavEngine::UI::MaskableGraphic
{
};

// The value records a selectable stores: a colour block, then a navigation.
class FuzzRecords : public ZazavEngine::EventSystems::UIBehaviour
{
public:
    ZazavEngine::UI::ColorBlock colors{};
    ZazavEngine::UI::Navigation navigation{};
};

void RegisterFuzzImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<FuzzGraphic>("UIFuzz", "FuzzGraphic").Parent<ZazavEngine::UI::Graphic>();
    b.Class<FuzzMaskable>("UIFuzz", "FuzzMaskable").Parent<ZazavEngine::UI::MaskableGraphic>();
    b.Class<FuzzRecords>("UIFuzz", "FuzzRecords")
        .Parent<ZazavEngine::EventSystems::UIBehaviour>()
        .Field("colors", &FuzzRecords::colors)
        .Field("navigation", &FuzzRecords::navigation);
}

struct Entry
{
    const char* image;
    const char* nameSpace;
    const char* name;
    bool graphic; // woken and rebuilt; the others only read back
};
const Entry kClasses[] = {{kFuzzImage, "UIFuzz", "FuzzGraphic", true},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.EventSystems", "EventSystem", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.EventSystems", "PhysicsRaycaster", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "LayoutElement", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "HorizontalLayoutGroup", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "GridLayoutGroup", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "ContentSizeFitter", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "AspectRatioFitter", false},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "CanvasScaler", false},
                          {kFuzzImage, "UIFuzz", "FuzzMaskable", true},
                          {ZazavEngine::UI::kUIImageFileName, "ZazavEngine.UI", "Mask", false},
                          {kFuzzImage, "UIFuzz", "FuzzRecords", false}};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
MonoScriptCache* g_Caches[kClassCount];

template <class T> T* Live()
{
    T* o = static_cast<T*>(script::ObjectNewOrRaise(script::ClassOf<T>()));
    o->m_NativePtr = &g_Alive;
    return o;
}

void Setup()
{
    SetConsoleHook(Quiet);
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    FinishTestObjectWorld();
    ClearManagerContext();
    engine_api::AddEngineApiImageRegistrar();
    ZazavEngine::UI::AddUIImageRegistrar();
    script::AddImageRegistrar(kFuzzImage, &RegisterFuzzImage);
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
    MonoManager* manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString(ZazavEngine::UI::kUIImageFileName),
                                CoreString(kFuzzImage)};
    manager->AfterLoad(0);
    RebuildCommonScriptingClasses();
    ui_test::InstallFakes();
    ui_test::Fakes().rect = ZazavEngine::Rect{-10, -10, 20, 20};
    for (size_t i = 0; i < kClassCount; ++i)
        g_Caches[i] = GetOrCreateScriptCache(
            GetScriptingClassByName(kClasses[i].image, kClasses[i].nameSpace, kClasses[i].name), nullptr, 0);
}

// The layout components' stored values that their code divides by or turns
// into counts: a constraint count below 1, float counts of any size, NaN
// and negative sizes, a scaler's zero factors. Every answer stays in range
// and nothing is undefined behaviour. The hierarchy is the fakes' empty one.
void FuzzLayout(script::Object* object)
{
    using namespace ZazavEngine::UI;
    if (auto* scaler = dynamic_cast<CanvasScaler*>(object))
    {
        scaler->BoundStoredValues();
        const ZazavEngine::Vector2 r = scaler->m_ReferenceResolution;
        if (!(scaler->m_ScaleFactor >= 0.01f) || !(scaler->m_DefaultSpriteDPI >= 1) || !(std::fabs(r.x) >= 0.00001f) ||
            !(std::fabs(r.y) >= 0.00001f))
            __builtin_trap();
    }
    else if (auto* grid = dynamic_cast<GridLayoutGroup*>(object))
    {
        grid->m_NativePtr = &g_Alive;
        grid->CalculateLayoutInputHorizontal();
        grid->CalculateLayoutInputVertical();
        grid->SetLayoutHorizontal();
        grid->SetLayoutVertical();
    }
    else if (auto* group = dynamic_cast<HorizontalOrVerticalLayoutGroup*>(object))
    {
        group->m_NativePtr = &g_Alive;
        group->CalculateLayoutInputHorizontal();
        group->CalculateLayoutInputVertical();
    }
    else if (auto* element = dynamic_cast<LayoutElement*>(object))
    {
        element->m_NativePtr = &g_Alive;
        auto* rect = Live<ZazavEngine::RectTransform>();
        ui_test::Fakes().components[rect] = {element};
        for (int32_t axis = 0; axis < 2; ++axis)
            if (!(LayoutUtility::GetMinSize(rect, axis) >= 0) || !(LayoutUtility::GetPreferredSize(rect, axis) >= 0) ||
                !(LayoutUtility::GetFlexibleSize(rect, axis) >= 0))
                __builtin_trap();
        ui_test::Fakes().components.erase(rect);
    }
    else if (auto* fitter = dynamic_cast<AspectRatioFitter*>(object))
        (void)fitter->get_aspectRatio(); // the fakes' rect is none: nothing to size
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (Setup(), true);
    (void)once;
    if (size < 1)
        return 0;
    const size_t index = (data[0] & 0x7f) % kClassCount;
    const bool withRenderer = (data[0] & 0x80) == 0;
    const Entry& e = kClasses[index];
    ScriptingClassPtr klass = GetScriptingClassByName(e.image, e.nameSpace, e.name);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    ScriptingObjectPtr o = ScriptingObjectNewAndConstruct(klass);
    {
        StreamReadTransfer reader;
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptFields(reader, o, klass, g_Caches[index]);
        reader.GetCachedReader().End();
    }
    if (!e.graphic)
    {
        // A selection naming a missing object reads as none; any threshold
        // and mask are values the system takes as they stand.
        auto* object = static_cast<script::Object*>(o);
        if (auto* system = dynamic_cast<ZazavEngine::EventSystems::EventSystem*>(object))
        {
            if (system->get_firstSelectedGameObject() != nullptr)
                __builtin_trap(); // nothing in the input names a live object
            (void)system->get_pixelDragThreshold();
        }
        else if (auto* raycaster = dynamic_cast<ZazavEngine::EventSystems::PhysicsRaycaster*>(object))
            (void)raycaster->get_eventMask();
        else if (auto* mask = dynamic_cast<ZazavEngine::UI::Mask*>(object))
        {
            // Any stored byte reads as a flag; without a graphic the mask
            // leaves a material alone.
            mask->m_NativePtr = &g_Alive;
            mask->set_showMaskGraphic(!mask->get_showMaskGraphic());
            if (mask->GetModifiedMaterial(nullptr) != nullptr)
                __builtin_trap();
        }
        else if (auto* records = dynamic_cast<FuzzRecords*>(object))
        {
            // NaN channels make a block unequal to itself, never a crash.
            (void)ZazavEngine::UI::ColorBlock::op_Equality(records->colors, records->colors);
            (void)records->colors.GetHashCode();
            if (!records->navigation.Equals(records->navigation))
                __builtin_trap();
        }
        FuzzLayout(object);
        script::Collect();
        return 0;
    }
    auto* graphic = static_cast<ZazavEngine::UI::Graphic*>(static_cast<script::Object*>(o));
    graphic->m_NativePtr = &g_Alive;
    graphic->m_RectTransform = Live<ZazavEngine::RectTransform>();
    graphic->m_Canvas = Live<ZazavEngine::Canvas>();
    graphic->m_CanvasRender = withRenderer ? Live<ZazavEngine::CanvasRenderer>() : nullptr;
    ui_test::Fakes().gameObject = Live<ZazavEngine::GameObject>();
    try
    {
        graphic->SetAllDirty();
        ZazavEngine::Canvas::SendWillRenderCanvases(); // an element's exception is logged there
    }
    catch (const script::ManagedException&)
    {
    }
    ui_test::Fakes().calls.clear();
    ui_test::Fakes().gameObject = nullptr;
    // Between inputs is this harness's safe point.
    script::Collect();
    return 0;
}
