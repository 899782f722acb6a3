// The immediate-mode GUI's two hot paths against plain C++ doing the same
// work: a layout event of 200 laid-out labels against 200 appends of the
// same records to a std::vector (the counter: managed bytes a repaint of the
// same labels allocates, which must be 0), and a Backspace through the text
// editor's key handling on a 10,000-character text against
// std::u16string::erase on a copy of it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Text/Font.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Event.h"
#include "engine-api/GUILayout.h"
#include "engine-api/GUILayoutUtility.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/TextEditor.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using namespace ZazavEngine;

constexpr int kEntries = 200;
constexpr int kTextLength = 10000;
constexpr int32_t kOwner = 4242;

struct World
{
    World()
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        TextRendering::Font::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
        MonoManager* manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);
        InitializeIMGUIModule();
        // A font of fixed metrics: the labels measure without the built-in
        // one (absent here).
        TextRendering::Font* font = NewTestObject<TextRendering::Font>();
        font->Reset();
        font->SetFontSize(16);
        font->SetLineSpacing(20.0f);
        font->AfterLoad(0);
        SetGUIDefaultFont(font->GetInstanceID());
        skin = script::GCHandleNew(ScriptableObject::CreateInstance<GUISkin>(), false);
        text = script::GCHandleNew(script::StringNew("label"), false);
        event = script::New<Event>();
        event->Construct();
        eventHandle = script::GCHandleNew(event, false);
        Event::s_Current = event;
    }

    // One GUI pass of the owner's 200 labels in an event of the type.
    void Pass(int32_t type)
    {
        GUIState& state = GetCurrentGUIState();
        EventRecord& record = *static_cast<EventRecord*>(event->m_Ptr);
        record.type = type;
        state.clip.BeginOnEvent(record);
        BeginGUIState(state, object);
        GUIUtility::BeginGUI(0, kOwner, 1);
        GUI::s_Skin = script::GCHandleGetTarget(skin);
        auto* label = static_cast<script::String*>(script::GCHandleGetTarget(text));
        for (int i = 0; i < kEntries; ++i)
            GUILayout::Label(label, GUILayoutOptions{});
        GUIUtility::EndGUI(1);
        EndGUIState(state);
        state.clip.EndOnEvent(record);
    }

    ObjectGUIState object;
    script::GCHandle skin, text, eventHandle;
    Event* event = nullptr;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_GUILayoutEvent200Labels(benchmark::State& state)
{
    World& w = TheWorld();
    w.Pass(8);
    w.Pass(7);
    for (auto _ : state)
        w.Pass(8);
    // The other events of the frame allocate nothing.
    const size_t before = script::GCUsedHeapSize();
    w.Pass(7);
    state.counters["repaint_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_GUILayoutEvent200Labels);

// The layout's records as plain C++: what each label's entry holds.
struct EntryRecord
{
    float minWidth, maxWidth, minHeight, maxHeight;
    float x, y, width, height;
    int32_t stretchWidth, stretchHeight;
    void* style;
};

void BM_Baseline_Vector200Appends(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<EntryRecord> entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back(EntryRecord{float(i), 100, 14, 14, 0, 0, 0, 0, 1, 0, &entries});
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_Baseline_Vector200Appends);

void BM_TextEditorBackspaceOn10000(benchmark::State& state)
{
    TheWorld();
    const std::u16string chars(kTextLength, u'a');
    script::GCHandle full = script::GCHandleNew(script::StringNewUTF16(chars.data(), kTextLength), false);
    auto* editor = script::New<TextEditor>();
    editor->Construct();
    script::GCHandle editorHandle = script::GCHandleNew(editor, false);
    Event* backspace = Event::KeyboardEvent(script::StringNew("backspace"));
    script::GCHandle keyHandle = script::GCHandleNew(backspace, false);
    for (auto _ : state)
    {
        editor->set_text(static_cast<script::String*>(script::GCHandleGetTarget(full)));
        editor->set_cursorIndex(kTextLength);
        editor->set_selectIndex(kTextLength);
        benchmark::DoNotOptimize(editor->HandleKeyEvent(backspace));
    }
    if (script::StringLength(editor->get_text()) != kTextLength - 1)
        state.SkipWithError("the backspace did not remove one character");
    for (script::GCHandle h : {full, editorHandle, keyHandle})
        script::GCHandleFree(h);
}
BENCHMARK(BM_TextEditorBackspaceOn10000);

void BM_Baseline_U16StringEraseOn10000(benchmark::State& state)
{
    const std::u16string full(kTextLength, u'a');
    for (auto _ : state)
    {
        std::u16string text = full;
        text.erase(text.size() - 1, 1);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Baseline_U16StringEraseOn10000);
} // namespace

