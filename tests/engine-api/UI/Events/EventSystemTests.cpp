// The event system: which module runs each frame, the selection and its
// events, and the front-to-back order of every raycaster's hits.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine-api/Attributes.h"
#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/UI/Events/EventFixture.h"

using namespace event_test;
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;

namespace
{
class EventSystemTest : public EventDispatchTest
{
protected:
    void SetUp() override
    {
        EventDispatchTest::SetUp();
        // The current system is shared by all instances and the first enabled one keeps the place,
        // so a leftover from another test would stop this one from becoming current.
        EventSystem::set_current(nullptr);
        // A test may leave its raycasters enabled, so the shared list is emptied before the next
        // one.
        RaycasterManager::GetRaycasters()->Clear();
        host = Make();
        system = Add<EventSystem>(host);
        system->OnEnable();
    }
    void TearDown() override
    {
        EventSystem::set_current(nullptr);
        EventDispatchTest::TearDown();
    }
    // Attaches the module to host; the test must then call UpdateModules for the system to pick it
    // up.
    ScriptedModule* Module(const char* name, bool supported, bool wants)
    {
        auto* m = Add<ScriptedModule>(host);
        m->name = name;
        m->supported = supported;
        m->wants = wants;
        return m;
    }
    GameObject* host = nullptr;
    EventSystem* system = nullptr;
};

// Which of the two modules runs, frame after frame.
TEST_F(EventSystemTest, ModuleChoice)
{
    struct Case
    {
        const char* what;
        bool aSupported, aWants, bSupported, bWants;
        bool bCurrentBefore;
        const char* frame1;
        const char* frame2;
    };
    // A frame that switches modules ticks both, deactivates the old one and activates the new one
    // but processes neither; processing starts in the next frame. In the first row a comes earlier
    // on host than b, so a wins although b is running and wants to.
    const Case cases[] = {
        {"both want: the first takes over from the second", true, true, true, true, true,
         "tick a, tick b, deactivate b, activate a", "tick a, tick b, process a"},
        {"none wants: the first supported is the fallback", false, false, true, false, false,
         "tick a, tick b, activate b", "tick a, tick b, process b"},
        {"the current one keeps running though it no longer wants to", true, false, true, false, true,
         "tick a, tick b, process b", "tick a, tick b, process b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_Scene.components[host].resize(2); // the transform and the system
        ScriptedModule* a = Module("a", c.aSupported, c.aWants);
        ScriptedModule* b = Module("b", c.bSupported, c.bWants);
        // Disabling lets go of the previous row's module, enabling makes the system current again,
        // and UpdateModules then collects the new pair. Calls drops what this recorded, such as a
        // deactivate from the earlier row.
        system->OnDisable();
        system->OnEnable();
        system->UpdateModules();
        Calls();
        if (c.bCurrentBefore)
        {
            // For one Update b alone wants to run, which makes it current; then the row's own
            // flags return before anything is measured.
            b->wants = true;
            a->wants = false;
            system->Update();
            a->wants = c.aWants;
            b->wants = c.bWants;
            ASSERT_EQ(system->get_currentInputModule(), b);
            Calls();
        }
        system->Update();
        EXPECT_EQ(Calls(), c.frame1);
        system->Update();
        EXPECT_EQ(Calls(), c.frame2);
    }
}

TEST_F(EventSystemTest, OnlyTheCurrentSystemWorks)
{
    Module("a", true, true);
    system->UpdateModules();
    EXPECT_FALSE(system->IsPointerOverGameObject()); // no module yet
    GameObject* otherHost = Make();
    auto* second = Add<EventSystem>(otherHost);
    second->OnEnable(); // the first stays current
    EXPECT_EQ(EventSystem::get_current(), system);
    second->UpdateModules();
    // The second system has no modules of its own, so the empty list shows that it does not touch
    // those of the first.
    second->Update();
    EXPECT_EQ(Calls(), "");
    system->Update();
    EXPECT_EQ(Calls(), "tick a, activate a");
    // A module is now chosen, so its answer counts: true for the default id, false for 3.
    EXPECT_TRUE(system->IsPointerOverGameObject());
    EXPECT_FALSE(system->IsPointerOverGameObject(3));
    // Disabling deactivates the running module and gives up the current place, after which Update
    // records nothing.
    system->OnDisable();
    EXPECT_EQ(Calls(), "deactivate a");
    EXPECT_EQ(EventSystem::get_current(), nullptr);
    system->Update();
    EXPECT_EQ(Calls(), "");
}

namespace
{
// onSelect is a plain function pointer and cannot capture, so SelectElsewhere finds its system and
// target in these globals. Both must be set before the handler runs.
EventSystem* g_System = nullptr;
GameObject* g_Elsewhere = nullptr;
void SelectElsewhere()
{
    g_System->SetSelectedGameObject(g_Elsewhere);
}
} // namespace

TEST_F(EventSystemTest, SelectionEvents)
{
    GameObject* a = Make();
    GameObject* b = Make();
    ClickProbe* pa = Probe(a, "a");
    ClickProbe* pb = Probe(b, "b");
    system->SetSelectedGameObject(a);
    EXPECT_EQ(Calls(), "select a");
    system->SetSelectedGameObject(a); // reselecting sends nothing
    EXPECT_EQ(Calls(), "");
    // Written through event data: that data goes to both events.
    BaseEventData* data = BaseEventData::New(system);
    // Setting the object on the data changes the selection of its system: a hears of the loss
    // first, then b of the gain.
    data->set_selectedObject(b);
    EXPECT_EQ(Calls(), "deselect a, select b");
    EXPECT_EQ(pa->lastData, data);
    EXPECT_EQ(pb->lastData, data);
    EXPECT_EQ(data->get_selectedObject(), b);
    system->SetSelectedGameObject(nullptr); // only the deselect
    EXPECT_EQ(Calls(), "deselect b");
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    // A select handler changing the selection: logged and ignored.
    g_System = system;
    // From inside the select handler of a, SelectElsewhere asks for b. That nested request is
    // refused, so b gets no event and a stays selected.
    g_Elsewhere = b;
    pa->onSelect = &SelectElsewhere;
    engine_api_test::g_EngineLog.clear();
    system->SetSelectedGameObject(a);
    EXPECT_EQ(Calls(), "select a");
    EXPECT_EQ(system->get_currentSelectedGameObject(), a);
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_NE(engine_api_test::g_EngineLog[0].text.find("already selecting"), std::string::npos);
    // The flag is down again after the refusal; were it left up, later selections would be refused
    // too.
    EXPECT_FALSE(system->get_isSelecting());
    EXPECT_EQ(data->get_currentInputModule(), nullptr);
    // Event data without a system fails plainly.
    BaseEventData* orphan = BaseEventData::New(nullptr);
    EXPECT_THROW(orphan->get_selectedObject(), script::ManagedException);
}

// Fields without a parameter stay zero; module and index are filled in by TestRaycaster or by the
// test.
RaycastResult Hit(float distance, int32_t layer = 0, int32_t order = 0, int32_t depth = 0)
{
    RaycastResult r{};
    r.distance = distance;
    r.sortingLayer = layer;
    r.sortingOrder = order;
    r.depth = depth;
    return r;
}

TEST_F(EventSystemTest, RaycastAllSortsFrontToBack)
{
    auto* cameraNear = Alive<Camera>();
    auto* cameraFar = Alive<Camera>();
    g_Scene.depthOf[cameraNear] = 0;
    g_Scene.depthOf[cameraFar] = 1;
    auto* low = Add<TestRaycaster>(Make());
    auto* high = Add<TestRaycaster>(Make());
    low->camera = cameraNear;
    high->camera = cameraFar;
    // Registered low first (indices 0, 1): its hits are nearer, yet the
    // deeper camera's come first.
    low->hits = {Hit(1), Hit(2)};
    // Within one raycaster: layer value (ids 2 then 1 give values -2, -1),
    // then order, then depth, then nearness, then index.
    high->hits = {Hit(5, 2), Hit(5, 1), Hit(5, 1, 3), Hit(5, 1, 3, 1), Hit(4, 1, 3, 1), Hit(4, 1, 3, 1)};
    // Enabling puts a raycaster on the shared list that RaycastAll walks, so this order decides
    // the indices.
    low->OnEnable();
    high->OnEnable();
    auto* results = script::List<RaycastResult>::New();
    results->Add(Hit(0)); // emptied first
    system->RaycastAll(Pointer(), results);
    ASSERT_EQ(results->get_Count(), 8);
    std::string order;
    for (int32_t i = 0; i < results->get_Count(); ++i)
    {
        // Indices run on from low to high, so high's hits carry 2 to 7. H6 and H7 lead with
        // distance 4 and differ in index alone. H5 follows at distance 5, H4 has the smaller
        // depth, H3 the smaller order, and H2 the lower layer value.
        const RaycastResult& r = results->get_Item(i);
        order += (r.module == high ? "H" : "L") + std::to_string(int(r.index)) + " ";
    }
    EXPECT_EQ(order, "H6 H7 H5 H4 H3 H2 L0 L1 ");
    // A disabled raycaster is skipped.
    g_Scene.disabled.insert(high);
    // The disabled raycaster was never unregistered, so it is the enabled check that drops its six
    // hits.
    system->RaycastAll(Pointer(), results);
    EXPECT_EQ(results->get_Count(), 2);
}

// NaN is neither less nor greater than a number, so a careless comparison could give answers that
// depend on the argument order. Here it counts as a tie and the next key decides.
TEST_F(EventSystemTest, ComparisonTreatsNaNAsEqual)
{
    auto* camera = Alive<Camera>();
    auto* other = Alive<Camera>();
    g_Scene.depthOf[camera] = std::numeric_limits<float>::quiet_NaN();
    g_Scene.depthOf[other] = 0;
    auto* x = Add<TestRaycaster>(Make());
    auto* y = Add<TestRaycaster>(Make());
    x->camera = camera;
    y->camera = other;
    y->sortOrder = 1; // decides once the depths compare equal
    RaycastResult a = Hit(1), b = Hit(1);
    a.module = x;
    b.module = y;
    // 1 puts a behind b: y has order priority 1 against the minimum in x. Swapping the arguments
    // flips the sign, as sorting needs.
    EXPECT_EQ(EventSystem::RaycastComparer(a, b), 1);
    EXPECT_EQ(EventSystem::RaycastComparer(b, a), -1);
    // Same raycaster, a NaN distance: the index decides, both ways round.
    RaycastResult c = Hit(std::nanf("")), d = Hit(2);
    // With one shared raycaster the camera and priorities play no part; layer, order and depth are
    // all 0, so index 0 goes ahead of 1.
    c.module = d.module = x;
    c.index = 0;
    d.index = 1;
    EXPECT_EQ(EventSystem::RaycastComparer(c, d), -1);
    EXPECT_EQ(EventSystem::RaycastComparer(d, c), 1);
}
} // namespace

namespace
{
TEST_F(EventSystemTest, MoveDirectionFromAxes)
{
    struct Case
    {
        float x, y;
        MoveDirection expected;
    };
    // The length of (0.5, 0.3) is about 0.58 and gives no direction, while exactly 0.6 does. Equal
    // parts, as in (0.7, 0.7), go to the vertical axis.
    const Case cases[] = {
        {0.5f, 0.3f, MoveDirection::None}, {0.7f, 0.7f, MoveDirection::Up}, {-0.8f, 0, MoveDirection::Left},
        {0, -1, MoveDirection::Down},      {0.6f, 0, MoveDirection::Right}, {0, 0, MoveDirection::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseInputModule::DetermineMoveDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
    ScriptedModule* m = Module("m", true, true);
    m->m_EventSystem = system;
    AxisEventData* axis = m->GetAxisEventData(-1, 0, 0.6f);
    // Marked as used, so the check below shows that the next request clears the mark. The module
    // hands out the same object again, so a caller who keeps it sees it change.
    axis->Use();
    EXPECT_EQ(m->GetAxisEventData(0, 2, 0.6f), axis); // reused, reset
    EXPECT_FALSE(axis->get_used());
    EXPECT_EQ(axis->get_moveDir(), MoveDirection::Up);
}

TEST_F(EventSystemTest, FirstRaycastSkipsDestroyedObjects)
{
    auto* list = script::List<RaycastResult>::New();
    EXPECT_EQ(BaseInputModule::FindFirstRaycast(list).m_GameObject, nullptr);
    GameObject* gone = Make();
    GameObject* live = Make();
    // The pointer to gone stays non-null; the cleared m_NativePtr is what marks it destroyed. Its
    // entry stands first in the list, yet the search passes on to live.
    gone->m_NativePtr = nullptr;
    RaycastResult a = Hit(1), b = Hit(2);
    a.m_GameObject = gone;
    b.m_GameObject = live;
    list->Add(a);
    list->Add(b);
    EXPECT_EQ(BaseInputModule::FindFirstRaycast(list).m_GameObject, live);
}

class HoverTest : public EventSystemTest
{
protected:
    // root > panel > {a, b}; every object records enter and exit.
    void SetUp() override
    {
        EventSystemTest::SetUp();
        root = Make();
        panel = Make(root);
        a = Make(panel);
        b = Make(panel);
        const std::pair<GameObject*, const char*> named[] = {{root, "root"}, {panel, "panel"}, {a, "a"}, {b, "b"}};
        for (auto [go, name] : named)
            Add<HoverProbe>(go)->name = name;
        module = Module("m", true, true);
        // One event serves the whole test, as it carries the hovered list from call to call.
        data = Pointer();
    }
    std::string Hovered()
    {
        std::string out;
        for (int32_t i = 0; i < data->hoveredObjects->get_Count(); ++i)
            for (auto [go, name] : {std::pair{root, "root"}, {panel, "panel"}, {a, "a"}, {b, "b"}})
                if (data->hoveredObjects->get_Item(i) == go)
                    out += std::string(out.empty() ? "" : " ") + name;
        return out;
    }
    GameObject *root = nullptr, *panel = nullptr, *a = nullptr, *b = nullptr;
    ScriptedModule* module = nullptr;
    PointerEventData* data = nullptr;
};

TEST_F(HoverTest, EnterAndExitAlongThePath)
{
    // Enter goes from the target up to the root, and the hovered list is filled in the same order.
    module->HandlePointerExitAndEnter(data, a);
    EXPECT_EQ(Calls(), "enter a, enter panel, enter root");
    EXPECT_EQ(Hovered(), "a panel root");
    module->HandlePointerExitAndEnter(data, a); // unchanged
    EXPECT_EQ(Calls(), "");
    // The panel is the common root of a and b, so exits and enters both stay below it. a leaves
    // the list and b goes to its end, giving panel, root, b.
    module->HandlePointerExitAndEnter(data, b); // a sibling: the panel keeps its hover
    EXPECT_EQ(Calls(), "exit a, enter b");
    EXPECT_EQ(Hovered(), "panel root b");
    EXPECT_EQ(data->enteredObject, b);
    // Without a target, exits follow the stored list rather than the hierarchy, which is why b
    // comes last.
    module->HandlePointerExitAndEnter(data, nullptr);
    EXPECT_EQ(Calls(), "exit panel, exit root, exit b");
    EXPECT_EQ(Hovered(), "");
    EXPECT_EQ(data->enteredObject, nullptr);
    // The hoveredObjects object destroyed, then a new target: every exit first.
    module->HandlePointerExitAndEnter(data, a);
    Calls();
    // With the entered object destroyed no common root is used: panel and root get an exit and
    // then a new enter. a itself is destroyed and gets none.
    a->m_NativePtr = nullptr;
    module->HandlePointerExitAndEnter(data, b);
    EXPECT_EQ(Calls(), "exit panel, exit root, enter b, enter panel, enter root");
    EXPECT_EQ(Hovered(), "b panel root");
    // An object counts as its own ancestor, so the panel is the answer; objects without a shared
    // root give null.
    EXPECT_EQ(BaseInputModule::FindCommonRoot(b, panel), panel);
    EXPECT_EQ(BaseInputModule::FindCommonRoot(b, Make()), nullptr);
}
} // namespace

namespace
{
TEST_F(EventSystemTest, InputSourceChoice)
{
    ScriptedModule* m = Module("m", true, true);
    // Only a subclass on the object: a plain one is added and kept.
    Add<ScriptedInput>(host);
    BaseInput* added = m->get_input();
    ASSERT_NE(added, nullptr);
    // The class must match exactly: ScriptedInput is a BaseInput too and would pass a weaker
    // check.
    EXPECT_EQ(script::ObjectGetClass(added), script::ClassOf<BaseInput>());
    EXPECT_EQ(g_Scene.components[host].back(), added);
    EXPECT_EQ(m->get_input(), added);
    // A subclass before a plain one: the plain one is the default.
    GameObject* other = Make();
    auto* second = Add<ScriptedModule>(other);
    Add<ScriptedInput>(other);
    auto* plain = Add<BaseInput>(other);
    EXPECT_EQ(second->get_input(), plain);
    // An override wins while set.
    auto* scripted = Add<ScriptedInput>(other);
    // The override goes before the default without replacing it, so setting null brings plain
    // back.
    second->set_inputOverride(scripted);
    EXPECT_EQ(second->get_input(), scripted);
    second->set_inputOverride(nullptr);
    EXPECT_EQ(second->get_input(), plain);
}
} // namespace

namespace
{
std::string Text(script::String* s)
{
    // The C string belongs to the caller, so it is copied and then freed. A null string gives
    // empty text, and freeing null is harmless.
    char* c = s != nullptr ? script::StringToCString(s) : nullptr;
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
// Compares the exact class, so derived attributes do not match. Null means none was found; with
// several, the last one is returned.
template <class A> A* OnlyAttribute(script::Array* objects)
{
    A* found = nullptr;
    for (int32_t i = 0; i < script::ArrayLength(objects); ++i)
    {
        script::Object* a = script::ArrayGetReference(objects, i);
        if (a != nullptr && script::ObjectGetClass(a) == script::detail::ClassOfImpl<A>())
            found = static_cast<A*>(a);
    }
    return found;
}
} // namespace

// What the stored data and the editor read: the menu labels, the
// selection's former field name, the obsolete members' texts.
TEST_F(EventSystemTest, StoredNamesAndLabels)
{
    struct Menu
    {
        const char* klass;
        const char* path;
    } menus[] = {{"EventSystem", "Event/Event System"},
                 {"PhysicsRaycaster", "Event/Physics Raycaster"},
                 {"Physics2DRaycaster", "Event/Physics 2D Raycaster"}};
    script::Image* image = script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
    for (const Menu& m : menus)
    {
        script::Class* klass = script::ClassFromName(image, "ZazavEngine.EventSystems", m.klass);
        ASSERT_NE(klass, nullptr) << m.klass;
        auto* menu = OnlyAttribute<ComponentMenuAttribute>(script::ClassGetAttributeObjects(klass));
        ASSERT_NE(menu, nullptr) << m.klass;
        EXPECT_EQ(Text(menu->menuPath), m.path);
    }
    // A local that hides the fixture's system: here it is the class and not an instance.
    script::Class* system = script::ClassFromName(image, "ZazavEngine.EventSystems", "EventSystem");
    // The attribute sits on the field and lets data saved under m_Selected load into
    // m_FirstSelected.
    auto* former = OnlyAttribute<FormerlySerializedAsAttribute>(
        script::FieldGetAttributeObjects(script::ClassGetFieldFromName(system, "m_FirstSelected")));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(Text(former->get_oldName()), "m_Selected");

    struct Obsolete
    {
        const char* klass;
        const char* property;
        const char* message;
    } obsolete[] = {{"EventSystem", "lastSelectedGameObject", "lastSelectedGameObject is no longer supported"},
                    {"BaseRaycaster", "priority", "Please use sortOrderPriority and renderOrderPriority"}};
    for (const Obsolete& o : obsolete)
    {
        // These texts hang on properties, so each is read through its property and not from the
        // class's own attributes.
        script::Class* klass = script::ClassFromName(image, "ZazavEngine.EventSystems", o.klass);
        auto* a = OnlyAttribute<script::ObsoleteAttribute>(
            script::PropertyGetAttributeObjects(script::ClassGetPropertyFromName(klass, o.property)));
        ASSERT_NE(a, nullptr) << o.property;
        EXPECT_EQ(Text(a->get_Message()), o.message);
    }
}
