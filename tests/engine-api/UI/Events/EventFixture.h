/*
 * Builds a small fake world for event tests and records, as strings in one shared list, what the
 * code under test calls on it. SetUp registers the probe classes with the script runtime, opens
 * both images and installs the fakes; then Make creates game objects and Add hangs probes on them,
 * filling the maps of g_Scene. Probes append to g_Scene.calls, and Calls joins that list and
 * empties it, so a test sees what happened since it last looked. Nothing here calls OnEnable, so a
 * test does that itself where registration matters.
 */
#pragma once

// The event suite's fixture: the runtime with the UI image, a fake
// hierarchy, and probe handlers, raycasters and modules that record calls.

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/BaseInput.h"
#include "engine-api/UI/BaseRaycaster.h"
#include "engine-api/UI/EventDispatch.h"
#include "engine-api/UI/EventSystem.h"
#include "engine-api/UI/UIImage.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/engine-api/UI/Events/EventFakes.h"

namespace event_test
{
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;
using event_fakes::g_Scene;

// A behaviour handling clicks and selection; a plain component handling
// clicks; each records its name.
class ClickProbe : public MonoBehaviour, public IPointerClickHandler, public ISelectHandler, public IDeselectHandler
{
public:
    std::string name;
    bool raise = false;
    void (*inside)() = nullptr; // runs inside the handler
    void OnPointerClick(PointerEventData*) override
    {
        g_Scene.calls.push_back(name);
        // Runs after the name is recorded and before the throw, so calls made by inside are listed
        // behind this one.
        if (inside != nullptr)
            inside();
        if (raise)
            script::RaiseInvalidOperation("handler failed");
    }
    // Data of the latest select or deselect, kept as a bare pointer so tests can check that the
    // same object reached two handlers.
    BaseEventData* lastData = nullptr;
    void (*onSelect)() = nullptr;
    void OnSelect(BaseEventData* data) override
    {
        g_Scene.calls.push_back("select " + name);
        lastData = data;
        if (onSelect != nullptr)
            onSelect();
    }
    void OnDeselect(BaseEventData* data) override
    {
        g_Scene.calls.push_back("deselect " + name);
        lastData = data;
    }
};
class PlainClick : public Component, public IPointerClickHandler
{
public:
    void OnPointerClick(PointerEventData*) override { g_Scene.calls.push_back("plain"); }
};
// Reports its scripted hits, stamped with itself and their index.
class TestRaycaster : public BaseRaycaster
{
public:
    Camera* camera = nullptr;
    // When both raycasters keep these defaults, the priorities tie and the comparison moves on to
    // other keys such as camera depth.
    int32_t sortOrder = INT32_MIN, renderOrder = INT32_MIN;
    std::vector<RaycastResult> hits;
    void Raycast(PointerEventData*, script::List<RaycastResult>* results) override
    {
        // Each hit is taken by copy, so the scripted ones stay unstamped and a second Raycast
        // starts from the same data.
        for (RaycastResult r : hits)
        {
            r.module = this;
            // The count before adding, so numbering runs on across raycasters: with two results
            // already in the list, the first hit here gets 2.
            r.index = float(results->get_Count());
            results->Add(r);
        }
    }
    Camera* get_eventCamera() override { return camera; }
    int32_t get_sortOrderPriority() override { return sortOrder; }
    int32_t get_renderOrderPriority() override { return renderOrder; }
};
// Records pointer enter and exit under its name.
class HoverProbe : public MonoBehaviour, public IPointerEnterHandler, public IPointerExitHandler
{
public:
    std::string name;
    void OnPointerEnter(PointerEventData*) override { g_Scene.calls.push_back("enter " + name); }
    void OnPointerExit(PointerEventData*) override { g_Scene.calls.push_back("exit " + name); }
};
// A scripted input source.
class ScriptedInput : public BaseInput
{
};
// An input module answering from its flags and recording the system's calls.
class ScriptedModule : public BaseInputModule
{
public:
    std::string name;
    bool supported = true, wants = false;
    void Process() override { g_Scene.calls.push_back("process " + name); }
    bool ShouldActivateModule() override { return wants; }
    bool IsModuleSupported() override { return supported; }
    void ActivateModule() override { g_Scene.calls.push_back("activate " + name); }
    void DeactivateModule() override { g_Scene.calls.push_back("deactivate " + name); }
    void UpdateModule() override { g_Scene.calls.push_back("tick " + name); }
    // True for id -1 alone, which is also what the tests get when they ask the system without an
    // id.
    bool IsPointerOverGameObject(int32_t id) override { return id == -1; }
};

// Repeats each probe's C++ parent and interfaces for the runtime, so that its view of a probe
// matches the C++ type.
inline void RegisterProbes(script::ImageBuilder& b)
{
    // The UI image is opened first because parents such as BaseRaycaster are classes of that
    // image.
    script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
    b.Class<ClickProbe>("UITest", "ClickProbe")
        .Parent<MonoBehaviour>()
        .Implements<IPointerClickHandler>()
        .Implements<ISelectHandler>()
        .Implements<IDeselectHandler>();
    b.Class<PlainClick>("UITest", "PlainClick").Parent<Component>().Implements<IPointerClickHandler>();
    b.Class<TestRaycaster>("UITest", "TestRaycaster").Parent<BaseRaycaster>();
    b.Class<ScriptedModule>("UITest", "ScriptedModule").Parent<BaseInputModule>();
    b.Class<ScriptedInput>("UITest", "ScriptedInput").Parent<BaseInput>();
    b.Class<HoverProbe>("UITest", "HoverProbe")
        .Parent<MonoBehaviour>()
        .Implements<IPointerEnterHandler>()
        .Implements<IPointerExitHandler>();
}

class EventDispatchTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        // Registrars are added once per process, before the base SetUp; the remaining steps run
        // for each test.
        static bool added = false;
        if (!added)
        {
            UI::AddUIImageRegistrar();
            script::AddImageRegistrar("EventDispatchTest.dll", &RegisterProbes);
        }
        added = true;
        EngineApiTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName), nullptr);
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "EventDispatchTest.dll"), nullptr);
        event_fakes::InstallEventFakes();
    }

    // Tests can set m_NativePtr back to null to make such an object count as destroyed.
    template <class T> T* Alive()
    {
        T* o = NewObject<T>();
        o->m_NativePtr = this; // any non-null pointer: the engine object exists
        return o;
    }
    // A game object under parent (or a root), with its transform.
    GameObject* Make(GameObject* parent = nullptr)
    {
        // Object and transform are linked in both directions through the maps; the transform is
        // not put in components. A parent must come from Make too, since its transform is read
        // from transformOf.
        auto* go = Alive<GameObject>();
        auto* t = Alive<Transform>();
        g_Scene.transformOf[go] = t;
        g_Scene.gameObjectOf[t] = go;
        if (parent != nullptr)
            g_Scene.parentOf[t] = g_Scene.transformOf[parent];
        return go;
    }
    // New components go to the end, so the order of Add calls is the order of the object's
    // component list.
    template <class C> C* Add(GameObject* go)
    {
        C* c = Alive<C>();
        g_Scene.gameObjectOf[c] = go;
        g_Scene.components[go].push_back(c);
        return c;
    }
    ClickProbe* Probe(GameObject* go, const char* name)
    {
        auto* p = Add<ClickProbe>(go);
        p->name = name;
        return p;
    }
    // Reading clears the list: after "a" and "b" were recorded, the first call gives "a, b" and
    // the next an empty string.
    std::string Calls()
    {
        std::string out;
        for (const std::string& c : g_Scene.calls)
            out += (out.empty() ? "" : ", ") + c;
        g_Scene.calls.clear();
        return out;
    }
    bool Click(GameObject* go, BaseEventData* data = nullptr)
    {
        return EventDispatch::Execute<IPointerClickHandler>(go, data != nullptr ? data : Pointer(),
                                                            &EventDispatch::dispatchPointerClick);
    }
    PointerEventData* Pointer() { return PointerEventData::New(nullptr); }
};
} // namespace event_test
