#include "tests/support/imgui/FakeIMGUI.h"

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
std::atomic<int64_t> g_AfterDeserializeCalls{0};

void RegisterFakeIMGUIClasses(script::ImageBuilder& b)
{
    using RectOffset = ZazavEngine::RectOffset;
    using GUIStyleState = ZazavEngine::GUIStyleState;
    using GUIStyle = ZazavEngine::GUIStyle;
    b.Class<RectOffset>("ZazavEngine", "RectOffset")
        .Field("m_Ptr", &RectOffset::m_Ptr, script::kFieldPrivate)
        .Constructor(&RectOffset::Construct);
    b.Class<GUIStyleState>("ZazavEngine", "GUIStyleState")
        .Field("m_Ptr", &GUIStyleState::m_Ptr, script::kFieldPrivate)
        .Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, script::kFieldPrivate)
        .Method(ZZ_MEMBER(GUIStyleState, get_background));
    b.Class<GUIStyle>("ZazavEngine", "GUIStyle")
        .Field("m_Ptr", &GUIStyle::m_Ptr, script::kFieldPrivate)
        .Constructor(&GUIStyle::Construct)
        .Method(ZZ_MEMBER(GUIStyle, get_normal))
        .Method("InternalOnAfterDeserialize", &GUIStyle::InternalOnAfterDeserialize, script::kMethodPrivate);
}
} // namespace

namespace ZazavEngine
{
RectOffset::~RectOffset()
{
    DeleteObjectWithLabel(static_cast<::RectOffset*>(m_Ptr), kMemDefault);
}

void RectOffset::Construct()
{
    m_Ptr = NewWithLabel<::RectOffset>(kMemDefault);
}

GUIStyle::~GUIStyle()
{
    DeleteObjectWithLabel(static_cast<::GUIStyle*>(m_Ptr), kMemDefault);
}

void GUIStyle::Construct()
{
    m_Ptr = NewWithLabel<::GUIStyle>(kMemDefault);
}

GUIStyleState* GUIStyle::get_normal()
{
    GUIStyleState* state = script::New<GUIStyleState>();
    state->m_Ptr = &Native().states[0];
    state->m_SourceStyle = this;
    return state;
}

void GUIStyle::InternalOnAfterDeserialize()
{
    ++m_AfterDeserializeCalls;
    g_AfterDeserializeCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace ZazavEngine

namespace test_support
{
void AddFakeIMGUIImageRegistrar()
{
    script::AddImageRegistrar("ZazavEngine.dll", &RegisterFakeIMGUIClasses);
}

script::Class* FakeIMGUI::GetGUIStyleClass()
{
    ++styleClassQueries;
    return GetScriptingClassFromAssembly("ZazavEngine.dll", "ZazavEngine", "GUIStyle");
}

int64_t FakeIMGUIAfterDeserializeCalls()
{
    return g_AfterDeserializeCalls.load(std::memory_order_relaxed);
}
} // namespace test_support
