/*
 * Exercises the script side of the immediate-mode GUI: events, styles, skins, layout, text
 * editing, windows and the calls the native module makes into script code. The fixture starts the
 * script runtime with the engine image and a small test image, then the IMGUI module on top. Tests
 * that need a full pass keep one order: set the event's type, begin the clip, begin the GUI state,
 * make the script calls, then end the state and the clip. The current event, skin, window id and
 * hot control are shared statics or global state, so tests that change them put them back.
 */
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Event.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUITextField.h"
#include "engine-api/TextEditor.h"
#include "engine-api/GUILayout.h"
#include "engine-api/GUILayoutUtility.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/ZazavException.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

const BindingTable& GetGUIStyleBindings();

using ZazavEngine::Event;
using ZazavEngine::GUI;
using ZazavEngine::GUIUtility;

namespace
{
// The C string is allocated with malloc, so it is copied and then freed. A null one becomes a
// visible marker, which keeps null apart from an empty string in the comparisons.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "<null>";
    std::free(c);
    return out;
}

// Gives the name with its namespace, such as System.NullReferenceException, because the type's
// name is asked for rather than the class's.
std::string ClassOfException(script::Object* e)
{
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e)));
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
}

// Returns the script exception object that f raised, or null when f returned normally. C++
// exceptions of another type pass through and fail the test.
template <class F> script::Object* RaisedBy(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return e.object;
    }
    return nullptr;
}

// A style binding by its managed name, as its table registers it.
template <class Fn> Fn* StyleBinding(const char* name)
{
    // The table stores untyped pointers, so the cast is unchecked: Fn must match the registered
    // function's signature exactly. An unknown name records a failure that shows the name.
    const BindingTable& table = GetGUIStyleBindings();
    for (size_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, name) == 0)
            return reinterpret_cast<Fn*>(const_cast<void*>(table.rows[i].function));
    ADD_FAILURE() << name;
    return nullptr;
}

// The reflective-call wrapper and a subclass of the exit exception, which
// the pass end must tell from the exit exception itself.
class TargetInvocationException : public script::Exception
{
};
class DerivedExitGUIException : public ZazavEngine::ExitGUIException
{
};
constexpr const char* kTestImage = "GUIPassTests.dll";

// Scripts with OnGUI: one marked for displays 1 and 2, one plain, one that
// inherits the marked method.
class TargetedGUI : public script::Object
{
public:
    // The bodies stay empty because only the method's presence and its attribute are read.
    void OnGUI() {}
};
class PlainGUI : public script::Object
{
public:
    void OnGUI() {}
};
class InheritedTargetedGUI : public TargetedGUI
{
};

// Window functions are plain function pointers with no user argument, so what they see has to be
// left in globals.
std::vector<int32_t> g_WindowCalls;
script::Object* g_SkinInWindow = nullptr;
// The skin and the window id are looked at during the call, as both are put back before the test
// regains control.
void WindowFunction(int32_t id)
{
    g_WindowCalls.push_back(id);
    g_SkinInWindow = ZazavEngine::GUI::s_Skin;
    EXPECT_EQ(ZazavEngine::GUI::s_CurrentWindowID, id);
}
void RaisingWindowFunction(int32_t)
{
    script::RaiseInvalidOperation("window");
}

void RegisterTestImage(script::ImageBuilder& image)
{
    // The attribute comes from a factory, so a fresh object is made when it is asked for. The
    // class is registered ahead of the one that names it as parent, whose own entry lists no
    // method.
    image.Class<TargetedGUI>("GUIPassTests", "TargetedGUI")
        .Method("OnGUI", &TargetedGUI::OnGUI, script::kMethodPrivate)
        .Attribute<ZazavEngine::GUITargetAttribute>(
            []() -> script::Object* { return ZazavEngine::GUITargetAttribute::New({1, 2}); });
    image.Class<PlainGUI>("GUIPassTests", "PlainGUI").Method("OnGUI", &PlainGUI::OnGUI, script::kMethodPrivate);
    image.Class<InheritedTargetedGUI>("GUIPassTests", "InheritedTargetedGUI").Parent<TargetedGUI>();
    // This wrapper gets the standard library's full name although it lives in the test image. Its
    // parent is looked up by name in the core library, as there is no C++ type to name for it.
    image.Class<TargetInvocationException>("System.Reflection", "TargetInvocationException")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Exception"));
    image.Class<DerivedExitGUIException>("GUIPassTests", "DerivedExitGUIException")
        .Parent<ZazavEngine::ExitGUIException>();
}

class GUIBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Native classes are registered first, then the script runtime starts, then the manager
        // loads its assembly, and the IMGUI module comes last because it looks up script entry
        // points by name.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses(); // scriptable objects (skins)
        FinishTestObjectWorld();
        ClearManagerContext();
        // The runtime starts anew for each test, but the registrars are added a single time per
        // process; adding them in each SetUp would list the images again and again.
        static std::once_flag once;
        std::call_once(once, [] {
            engine_api::AddEngineApiImageRegistrar();
            script::AddImageRegistrar(kTestImage, &RegisterTestImage);
        });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        // The assembly name is set before AfterLoad, which does the loading, so the manager
        // behaves as if it had been read from a data file.
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);
        InitializeIMGUIModule();
    }
    void TearDown() override
    {
        CleanupIMGUIModule();
        // The two statics would otherwise point at events of a runtime that is about to end.
        Event::s_Current = Event::s_MasterEvent = nullptr;
        // Native objects go while the runtime is still up, since some of them are linked to script
        // objects. The manager is among them, hence the pointer reset that follows.
        DestroyAllTestObjects();
        manager = nullptr;
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    Event* NewEvent()
    {
        // New only allocates the object; Construct gives it its native record. The first test uses
        // an event without Construct to show the difference.
        Event* e = script::New<Event>();
        e->Construct();
        return e;
    }

    MonoManager* manager = nullptr;
};

// The script object holds a pointer to a native EventRecord, and the accessors read and write that
// record. The widths and filters checked here belong to the record and its getters, not to the
// script object.
TEST_F(GUIBindingsTest, EventFieldsAsTheBindingsStoreThem)
{
    Event* e = NewEvent();
    EXPECT_EQ(e->get_rawType(), 11);
    EXPECT_EQ(Utf8(e->get_commandName()), "");
    e->set_type(7);
    EXPECT_EQ(e->get_rawType(), 7);
    // The type is written as a value twice its own width, which fills this word too: zero for 7,
    // and -1 for the negative type below.
    EXPECT_EQ(static_cast<EventRecord*>(e->m_Ptr)->reserved0, 0) << "the word after the type";
    e->set_type(-3);
    EXPECT_EQ(static_cast<EventRecord*>(e->m_Ptr)->reserved0, -1) << "sign-extended";
    e->set_keyCode(70000);
    // The key code is kept in 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(e->get_keyCode(), 4464);

    // A disabled GUI hides a mouse down; the raw type stays.
    e->set_type(0);
    GetGUIState(0)->enabled = 0;
    // 11 is also what a new event answers. A filtered event is reported as that type while the
    // record keeps the real one, so code that needs the truth has to ask for the raw type.
    EXPECT_EQ(e->get_type(), 11);
    EXPECT_EQ(e->get_rawType(), 0);
    GetGUIState(0)->enabled = 1;

    // A key down for a control while another is hot.
    e->set_type(4);
    GetGUIKeyboardState()->hotControl = 5;
    GetGUIState(0)->keyboardControl = 7;
    // Key events follow keyboard focus, not the hot control: 7 has the focus and gets the key down
    // although 5 is hot. Once the focus is gone, the same question is answered with 11.
    EXPECT_EQ(e->GetTypeForControl(7), 4);
    GetGUIState(0)->keyboardControl = 0;
    EXPECT_EQ(e->GetTypeForControl(7), 11);
    // The keyboard state is shared beyond this event, so the hot control is cleared for what
    // follows.
    GetGUIKeyboardState()->hotControl = 0;

    // Events with no record raise "GetRef".
    Event* empty = script::New<Event>();
    script::Object* raised = RaisedBy([&] { empty->get_rawType(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.NullReferenceException");
    // Finalizing must cope with an object that never got a record, as the collector may meet one.
    empty->Finalize(); // nothing to free, nothing raised
}

TEST_F(GUIBindingsTest, KeyboardEventsFromDescriptions)
{
    LogCapture log;
    struct Row
    {
        const char* text;
        int modifiers, keyCode, character;
    };
    // A leading # sets modifier 1 and ^ sets 2. Named keys such as up and F5 add 64 by themselves,
    // so ^F5 gives 2 | 64 = 66. A plain letter also carries its character, while #a has none.
    const Row rows[] = {
        {"#a", 1, 97, 0},       {"a", 0, 97, 'a'},   {"[enter]", 0, 271, 10}, {"up", 64, 273, 0},
        {"return", 0, 13, 10}, {"^F5", 2 | 64, 286, 0}, {"Space", 0, 32, 32},
    };
    for (const Row& r : rows)
    {
        Event* e = Event::KeyboardEvent(script::StringNew(r.text));
        EXPECT_EQ(e->get_type(), 4) << r.text;
        EXPECT_EQ(e->get_modifiers(), r.modifiers) << r.text;
        EXPECT_EQ(e->get_keyCode(), r.keyCode) << r.text;
        EXPECT_EQ(int(e->get_character()), r.character) << r.text;
    }
    EXPECT_EQ(log.Entries().size(), 0u);
    Event* prefixOnly = Event::KeyboardEvent(script::StringNew("^"));
    // The prefix is read before the key name, so its modifier is set even though the missing name
    // is then logged as an error.
    EXPECT_EQ(prefixOnly->get_modifiers(), 2);
    EXPECT_EQ(log.Entries().size(), 1u) << "an empty key name is an error";
}

// Covers three separate rules: what makes two events equal, what Use does to an event, and how the
// master event shares a native record with the GUI state.
TEST_F(GUIBindingsTest, EqualityUseAndTheMasterEvent)
{
    Event* a = NewEvent();
    Event* b = NewEvent();
    a->set_type(7);
    b->set_type(7);
    EXPECT_FALSE(a->Equals(b)) << "repaints are never equal";
    // Identity comes before the repaint rule, so an event still equals itself.
    EXPECT_TRUE(a->Equals(a));
    a->set_type(4);
    b->set_type(4);
    a->set_keyCode(97);
    b->set_keyCode(97);
    b->set_modifiers(32);
    EXPECT_TRUE(a->Equals(b)) << "modifier 32 is ignored";
    b->set_modifiers(1);
    EXPECT_FALSE(a->Equals(b));

    LogCapture log;
    a->set_type(8);
    // Using an event turns its type into 12, which later tests read as the sign that a control
    // took it. Using a layout event, type 8, also logs an entry.
    a->Use();
    EXPECT_EQ(a->get_rawType(), 12);
    EXPECT_EQ(log.Entries().size(), 1u);

    Event::Internal_MakeMasterEventCurrent(2);
    ASSERT_NE(Event::get_current(), nullptr);
    // The master event points at the state's own record instead of a copy, so writes through it
    // reach the state directly.
    EXPECT_EQ(&GetGUIState(2)->GetCurrentEvent(), Event::get_current()->m_Ptr);
    Event* master = Event::get_current();
    // Finalizing gives up the record that the state was sharing, which is why the state has to
    // take another one.
    master->Finalize();
    EXPECT_NE(&GetGUIState(2)->GetCurrentEvent(), nullptr) << "the state took an event of its own again";
    // The finalized event must not stay current.
    Event::s_Current = Event::s_MasterEvent = nullptr;
}

TEST_F(GUIBindingsTest, PopEventTakesTheOldestQueuedEvent)
{
    Event* e = NewEvent();
    // The queue is global, so whatever another test left in it is removed before the empty case is
    // checked.
    GetGUIEventManager().Clear();
    EXPECT_FALSE(Event::PopEvent(e));
    EventRecord queued;
    queued.type = 4;
    queued.keyCode = 13;
    GetGUIEventManager().QueueEvent(queued);
    EXPECT_TRUE(Event::PopEvent(e));
    // The queued record is written into the event passed in, so the caller keeps its script
    // object, and the entry leaves the queue.
    EXPECT_EQ(e->get_keyCode(), 13);
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);
}

TEST_F(GUIBindingsTest, StyleRecordsAndTheirIndices)
{
    // A native style with no script object behind it, used both for its defaults and as the record
    // the bindings read.
    GUIStyle style;
    EXPECT_TRUE(style.richText);
    EXPECT_TRUE(style.stretchWidth);
    EXPECT_FALSE(style.stretchHeight);

    script::Object* managed = script::New<Event>(); // any handle object: only its first field is read
    // The pointer is borrowed: it is aimed at records on this stack in turn and is null by the
    // end, so the script object is not left holding a dead address.
    static_cast<ZazavEngine::HandleObject*>(managed)->m_Ptr = &style;
    auto getState = StyleBinding<void(script::Object*, int32_t, void**)>(
        "ZazavEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr");
    auto getOffset = StyleBinding<void(script::Object*, int32_t, void**)>(
        "ZazavEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr");
    void* out = nullptr;
    // Seven is the last of the eight states, and the loop below tries the first index outside on
    // either side. For the offsets 2 is the padding and 4 is already one too many.
    getState(managed, 7, &out);
    EXPECT_EQ(out, &style.states[7]);
    getOffset(managed, 2, &out);
    EXPECT_EQ(out, &style.padding);
    for (int32_t bad : {-1, 8})
    {
        script::Object* raised = RaisedBy([&] { getState(managed, bad, &out); });
        ASSERT_NE(raised, nullptr) << bad;
        EXPECT_EQ(ClassOfException(raised), "System.IndexOutOfRangeException");
    }
    script::Object* raised = RaisedBy([&] { getOffset(managed, 4, &out); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.IndexOutOfRangeException");

    // Offsets: integral rects come back after Add then Remove.
    RectOffset offset{3, -1, 2, 5};
    static_cast<ZazavEngine::HandleObject*>(managed)->m_Ptr = &offset;
    auto horizontal = StyleBinding<int32_t(script::Object*)>("ZazavEngine.RectOffset::get_horizontal");
    // The fields run left, right, top, bottom, so the horizontal sum is 3 + -1 = 2.
    EXPECT_EQ(horizontal(managed), 2);
    auto add = StyleBinding<void(script::Object*, const ManagedRect*, ManagedRect*)>(
        "ZazavEngine.RectOffset::INTERNAL_CALL_Add");
    auto remove = StyleBinding<void(script::Object*, const ManagedRect*, ManagedRect*)>(
        "ZazavEngine.RectOffset::INTERNAL_CALL_Remove");
    const ManagedRect start{10, 20, 30, 40};
    ManagedRect grown{}, back{};
    // Adding moves the left edge out by 3, from 10 to 7, and widens 30 by the horizontal sum 2.
    // Remove undoes both, and whole numbers of this size are exact in a float, so the bytes can be
    // compared.
    add(managed, &start, &grown);
    EXPECT_EQ(grown.x, 7.0f);
    EXPECT_EQ(grown.width, 32.0f);
    remove(managed, &grown, &back);
    EXPECT_EQ(std::memcmp(&back, &start, sizeof start), 0);
    // Stored offsets at the ends of int32: the sums wrap, as the managed side's do.
    RectOffset extreme{INT32_MAX, 1, INT32_MIN, -1};
    static_cast<ZazavEngine::HandleObject*>(managed)->m_Ptr = &extreme;
    auto vertical = StyleBinding<int32_t(script::Object*)>("ZazavEngine.RectOffset::get_vertical");
    // INT32_MAX + 1 wraps to INT32_MIN, and INT32_MIN + -1 wraps to INT32_MAX. In C++ this takes
    // unsigned arithmetic, since signed overflow is undefined.
    EXPECT_EQ(horizontal(managed), INT32_MIN);
    EXPECT_EQ(vertical(managed), INT32_MAX);

    // The tooltip call checks the style's record first.
    static_cast<ZazavEngine::HandleObject*>(managed)->m_Ptr = nullptr;
    auto tooltip = StyleBinding<void(script::Object*, script::String*, const ManagedRect*)>(
        "ZazavEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip");
    // The tooltip is null as well, so the exception must come from the style's record being tested
    // before the text is used.
    raised = RaisedBy([&] { tooltip(managed, nullptr, &start); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.NullReferenceException");
}
// One GUI pass as the module runs it: its state begun, then the managed
// entry points the bindings found by name.
TEST_F(GUIBindingsTest, PassEntryPointsResetTheSkinAndChangedFlag)
{
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    ASSERT_NE(calls, nullptr);
    GUIState& state = GetCurrentGUIState();
    ObjectGUIState object;

    // Outside a pass the GUI refuses.
    script::Object* raised = RaisedBy([] { GUI::get_skin(); });
    // No state has been begun at this point, which is what the check inside get_skin depends on.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.ArgumentException");
    EXPECT_EQ(Utf8(static_cast<script::Exception*>(raised)->get_Message()),
              "You can only call GUI functions from inside OnGUI.");

    script::Object* own = NewEvent(); // any object stands for a script's skin
    // The pass runs twice so that the second can show that the skin set in the first is gone.
    for (int pass = 0; pass < 2; ++pass)
    {
        BeginGUIState(state, object);
        // Raised by hand before the pass, so the false read below proves that beginGUI clears it.
        state.changed = 1;
        script::Object* exception = nullptr;
        // The return value says whether the call was made and the last argument carries what the
        // script raised, so both have to be checked.
        ASSERT_TRUE(calls->beginGUI(3, 77 + pass, 1, &exception));
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(GUIUtility::s_SkinMode, 3);
        EXPECT_EQ(GUIUtility::s_OriginalID, 77 + pass);
        EXPECT_FALSE(GUI::get_changed());
        EXPECT_EQ(GUI::get_skin(), nullptr) << "the default skin (none here), also after a skin set last pass";
        GUI::set_skin(own);
        EXPECT_EQ(GUI::get_skin(), own);
        // A shared temporary content is filled here so that endGUI has something to clear; its
        // text is null afterwards.
        ZazavEngine::GUIContent* temp = ZazavEngine::GUIContent::TempText(script::StringNew("Go"));
        ASSERT_TRUE(calls->endGUI(1, &exception)) << "a repaint: no layout, yet the temporaries are cleared";
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(temp->get_text(), nullptr);
        EndGUIState(state);
    }
    // Each begin had its end, so the nesting depth is back at zero after both passes.
    EXPECT_EQ(state.guiDepthCounter, 0);
}

// Only the exit exception itself counts as a quiet end. Reflective-call wrappers are peeled off
// first, to any depth tried here, and the class then has to match exactly, so a subclass is
// treated as a real error.
TEST_F(GUIBindingsTest, OnlyTheExitExceptionEndsAPassQuietly)
{
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    ASSERT_NE(calls, nullptr);
    // The image is opened first so that the classes registered in it exist before objects of them
    // are made.
    ASSERT_NE(script::AssemblyOpen(script::DomainGet(), kTestImage), nullptr);
    auto exit = [] {
        auto* e = script::New<ZazavEngine::ExitGUIException>();
        e->Construct();
        return e;
    };
    // Sets the inner exception's field directly. wrap(wrap(exit())) therefore takes two steps
    // inward before the exit exception is found.
    auto wrap = [](script::Exception* inner) {
        auto* w = script::New<TargetInvocationException>();
        w->m_InnerException = inner;
        return w;
    };
    // There is nothing to step into here, so the search has to stop at a null inner exception
    // instead of following it.
    auto* other = script::New<TargetInvocationException>(); // a wrapper with nothing inside
    struct Row
    {
        const char* what;
        script::Object* exception;
        bool quiet;
    };
    const Row rows[] = {
        {"the exit exception", exit(), true},
        {"wrapped twice", wrap(wrap(exit())), true},
        {"a subclass", script::New<DerivedExitGUIException>(), false},
        {"a wrapped subclass", wrap(script::New<DerivedExitGUIException>()), false},
        {"an empty wrapper", other, false},
        {"another exception", ZazavEngine::ZazavException::New(nullptr), false},
        {"none", nullptr, false},
    };
    // The row without an exception is answered with false too: nothing was raised, so there is
    // nothing to silence.
    for (const Row& r : rows)
        EXPECT_EQ(calls->endGUIFromException(r.exception), r.quiet) << r.what;
}
// The stored speed is used when it is zero or more, otherwise the platform's 2.0. Zero is
// therefore a real setting and does not mean unset.
TEST_F(GUIBindingsTest, CursorFlashSpeedFallsBackToThePlatformsBelowZero)
{
    auto* settings = script::New<ZazavEngine::GUISettings>();
    settings->Construct();
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f) << "the default -1";
    for (float own : {0.0f, 0.5f})
    {
        settings->cursorFlashSpeed = own;
        EXPECT_EQ(settings->get_cursorFlashSpeed(), own);
    }
    // NaN fails every ordered comparison, so it is not zero or more and falls back as well. A test
    // written as less than zero would let it through.
    settings->cursorFlashSpeed = std::nanf("");
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
}
TEST_F(GUIBindingsTest, TemporaryContentsAreSharedPerKindAndArraysAreNot)
{
    using ZazavEngine::GUIContent;
    // There is one shared object for text and another for images. A caller has to be done with it
    // before the next TempText, as the second call here overwrites the first one's text.
    GUIContent* first = GUIContent::TempText(script::StringNew("one"));
    first->set_tooltip(script::StringNew("left over"));
    GUIContent* second = GUIContent::TempText(script::StringNew("two"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(Utf8(second->get_text()), "two");
    EXPECT_EQ(Utf8(second->get_tooltip()), "") << "a wrap empties the tooltip";
    EXPECT_NE(GUIContent::TempImage(nullptr), second) << "images have their own";

    // The entries of an array are in use at the same time, so each needs an object of its own;
    // sharing would leave both showing the last text.
    auto texts = script::ArrayOf<script::String*>::New(2);
    texts[0] = script::StringNew("a");
    texts[1] = script::StringNew("b");
    auto contents = GUIContent::TempTexts(texts);
    ASSERT_EQ(contents.Length(), 2);
    EXPECT_NE(contents[0], contents[1]);
    EXPECT_NE(contents[0], second);
    EXPECT_EQ(Utf8(contents[1]->get_text()), "b");

    // Clearing sets the text to null but the tooltip to an empty string, the two states the next
    // checks tell apart.
    GUIContent::ClearTemporaries();
    EXPECT_EQ(second->get_text(), nullptr);
    EXPECT_EQ(Utf8(second->get_tooltip()), "");

    // The text constructor gives an empty tooltip; the full one keeps a null.
    EXPECT_EQ(Utf8(GUIContent::New(script::StringNew("x"))->get_tooltip()), "");
    auto* full = script::New<GUIContent>();
    // Unlike the text constructor, this one stores its arguments as they come, so null stays null.
    full->ConstructFull(script::StringNew("x"), nullptr, nullptr);
    EXPECT_EQ(full->get_tooltip(), nullptr);
    auto* copy = script::New<GUIContent>();
    script::Object* raised = RaisedBy([&] { copy->ConstructCopy(nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.NullReferenceException");
    // The shared none content has an empty text, not a null one, so it can be measured and drawn
    // like any other.
    EXPECT_EQ(Utf8(GUIContent::get_none()->get_text()), "");
}
// The managed style over the bindings: wrappers made once and pointing into
// the style's record, assignment by copy, the screen-size rule.
TEST_F(GUIBindingsTest, ManagedStyleWrappersAreCachedAndAssignedByCopy)
{
    auto newStyle = [] {
        auto* s = script::New<ZazavEngine::GUIStyle>();
        s->Construct();
        return s;
    };
    ZazavEngine::GUIStyle* a = newStyle();
    ZazavEngine::GUIStyle* b = newStyle();
    // The native record behind the first style. The wrappers point into it, so addresses inside it
    // show which part a wrapper stands for.
    GUIStyle& record = *static_cast<GUIStyle*>(a->m_Ptr);
    ZazavEngine::GUIStyleState* normal = a->get_normal();
    EXPECT_EQ(a->get_normal(), normal) << "one wrapper";
    EXPECT_EQ(normal->m_Ptr, &record.states[0]);
    // The wrapper refers back to its style because its pointer is only good as long as the style's
    // record is.
    EXPECT_EQ(normal->m_SourceStyle, a);
    EXPECT_EQ(a->get_onFocused()->m_Ptr, &record.states[7]);
    // The other style's state is made red and then assigned. The values are copied into this
    // style's record, so a wrapper that a script already holds stays valid and shows the new
    // colour.
    b->get_normal()->set_textColor(ZazavEngine::Color{1, 0, 0, 1});
    a->set_normal(b->get_normal());
    EXPECT_EQ(a->get_normal(), normal) << "the wrapper stays";
    EXPECT_EQ(static_cast<GUIStyleState*>(normal->m_Ptr)->textColor, ColorRGBAf(1, 0, 0, 1));
    // Assigning by copy has to read the source, so null raises instead of clearing the state.
    script::Object* raised = RaisedBy([&] { a->set_hover(nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.NullReferenceException");

    // Screen size: content 7.5 + padding 3 + 4 rounds up to 15; a fixed
    // width wins whatever the content.
    ZazavEngine::RectOffset* padding = a->get_padding();
    EXPECT_EQ(a->get_padding(), padding);
    EXPECT_EQ(padding->m_Ptr, &record.padding);
    padding->set_left(3);
    padding->set_right(4);
    // The steps are 7.5 + 3 + 4 = 14.5, then rounding up to 15.
    EXPECT_EQ(a->CalcScreenSize(ZazavEngine::Vector2{7.5f, 2.0f}).x, 15.0f);
    a->set_fixedWidth(20);
    EXPECT_EQ(a->CalcScreenSize(ZazavEngine::Vector2{300.0f, 2.0f}).x, 20.0f);
    // Only the width is fixed, and the vertical padding is zero, so the height comes through as
    // given.
    EXPECT_EQ(a->CalcScreenSize(ZazavEngine::Vector2{300.0f, 2.0f}).y, 2.0f);
    EXPECT_EQ(Utf8(padding->ToString()), "RectOffset (l:3 r:4 t:0 b:0)");

    // Height depends on width only when wrapping text of no fixed height.
    a->set_wordWrap(true);
    // Each further check removes one of the conditions: first the text, by showing the image
    // alone, then the free height, by fixing it.
    EXPECT_TRUE(a->get_heightDependsOnWidth());
    a->set_imagePosition(ZazavEngine::ImagePosition::ImageOnly);
    EXPECT_FALSE(a->get_heightDependsOnWidth());
    a->set_imagePosition(ZazavEngine::ImagePosition::ImageLeft);
    a->set_fixedHeight(10);
    EXPECT_FALSE(a->get_heightDependsOnWidth());

    // A load remakes every state wrapper and leaves the offsets.
    a->InternalOnAfterDeserialize();
    // A new wrapper over the same native state: references taken before a load are no longer the
    // ones the style hands out, though they point at the same memory.
    EXPECT_NE(a->get_normal(), normal);
    EXPECT_EQ(a->get_normal()->m_Ptr, &record.states[0]);
    EXPECT_EQ(a->get_padding(), padding);
    // None is made once and shared, so it can be compared by identity.
    EXPECT_EQ(ZazavEngine::GUIStyle::get_none(), ZazavEngine::GUIStyle::get_none());
}

TEST_F(GUIBindingsTest, SkinTablesFindStylesByNameWithoutRegardToCase)
{
    LogCapture log;
    // Makes a style whose name is set, because the table files custom styles under their names.
    auto named = [](const char* name) {
        auto* s = script::New<ZazavEngine::GUIStyle>();
        s->Construct();
        s->set_name(script::StringNew(name));
        return s;
    };
    // Made as scripts make assets: the engine links it to a native object and
    // enables it, which builds the table.
    auto* skin = ZazavEngine::ScriptableObject::CreateInstance<ZazavEngine::GUISkin>();
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(ZazavEngine::Object::op_Implicit(skin));
    ASSERT_NE(skin->get_settings(), nullptr);
    // A new skin: exactly the twenty built-in keys, its slots filled with
    // styles named by them.
    ASSERT_EQ(skin->GetStyles().Length(), 20);
    EXPECT_EQ(Utf8(skin->get_box()->get_name()), "box");
    // The table has an order of its own, separate from the slot numbers, so an index into
    // GetStyles must not be used as a slot.
    EXPECT_EQ(skin->GetStyles()[4], skin->GetBuiltin(7)) << "slot 7 comes fifth";
    EXPECT_EQ(skin->FindStyle(script::StringNew("BUTTON")), skin->get_button());
    EXPECT_EQ(skin->FindStyle(script::StringNew("TextField")), skin->get_textField());

    // A later custom style wins over an earlier one named alike; one named
    // like a built-in key takes that key while the slot keeps its style.
    ZazavEngine::GUIStyle* label = skin->get_label();
    // Entry 2 is left null on purpose, as an unfilled slot in an asset would be, and the table has
    // to skip it.
    auto customs = script::ArrayOf<ZazavEngine::GUIStyle*>::New(4);
    customs[0] = named("Foo");
    customs[1] = named("foo");
    customs[3] = named("Label");
    skin->set_customStyles(customs);
    EXPECT_EQ(skin->FindStyle(script::StringNew("FOO")), customs[1]);
    EXPECT_EQ(skin->FindStyle(script::StringNew("label")), customs[3]);
    // The two ways to reach a style now differ: the lookup by name gives the custom one, the
    // property still gives the slot's.
    EXPECT_EQ(skin->get_label(), label);
    // Four slots add a single key: Foo and foo share one, Label falls on a built-in key and the
    // null adds none, so 20 becomes 21.
    EXPECT_EQ(skin->GetStyles().Length(), 21) << "the built-ins, then the new name";
    // The enumerator has to visit the same styles in the same order as GetStyles, and the final
    // count shows it neither stops early nor runs on.
    int found = 0;
    for (auto* e = skin->GetEnumerator(); e->MoveNext(); ++found)
        EXPECT_EQ(e->get_Current(), skin->GetStyles()[found]);
    EXPECT_EQ(found, 21);

    // An unknown name: a warning and the error style (stretch height, red).
    EXPECT_EQ(skin->FindStyle(script::StringNew("nope")), nullptr);
    // Counted relative to what is already logged, so entries from building the skin do not matter.
    const size_t before = log.Entries().size();
    ZazavEngine::GUIStyle* error = skin->GetStyle(script::StringNew("nope"));
    // FindStyle answers null quietly, while GetStyle warns and returns the one shared error style,
    // so its callers always have something to draw with.
    EXPECT_EQ(error, ZazavEngine::GUISkin::get_error());
    EXPECT_EQ(log.Entries().size(), before + 1);
    EXPECT_TRUE(error->get_stretchHeight());
    EXPECT_EQ(static_cast<GUIStyle*>(error->m_Ptr)->states[0].textColor, ColorRGBAf(1, 0, 0, 1));
    {
        // A null name is a caller's mistake and raises, unlike a name that is merely unknown.
        script::Object* raised = RaisedBy([&] { skin->FindStyle(nullptr); });
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(ClassOfException(raised), "System.ArgumentNullException");
    }

    // A name to a style: the current skin's, else the error style.
    ZazavEngine::GUISkin::ClearStatics();
    // With the statics cleared there is no current skin, so even a built-in name ends at the error
    // style.
    EXPECT_EQ(ZazavEngine::GUIStyle::op_Implicit(script::StringNew("box")), ZazavEngine::GUISkin::get_error());
    skin->MakeCurrent();
    EXPECT_EQ(ZazavEngine::GUISkin::get_current(), skin);
    EXPECT_EQ(ZazavEngine::GUIStyle::op_Implicit(script::StringNew("Box")), skin->get_box());
    // The statics would otherwise keep this skin current after the test.
    ZazavEngine::GUISkin::ClearStatics();
}
// The button grid's geometry: spacing from the styles' margins, rectangles
// whose rounded edges meet, and the nearest button for a release in a gap.
TEST_F(GUIBindingsTest, ButtonGridSpacingRectanglesAndSelection)
{
    // The order is left, right, top, bottom. The same style is passed for all positions of the
    // grid, so every gap follows one rule.
    auto withMargins = [](int32_t left, int32_t right, int32_t top, int32_t bottom) {
        auto* s = script::New<ZazavEngine::GUIStyle>();
        s->Construct();
        ZazavEngine::RectOffset* m = s->get_margin();
        m->set_left(left);
        m->set_right(right);
        m->set_top(top);
        m->set_bottom(bottom);
        return s;
    };
    ZazavEngine::GUIStyle* s = withMargins(2, 3, 4, 2);
    using G = ZazavEngine::GUI;
    // A gap is the larger of one button's right margin and the next one's left, here max(3, 2) =
    // 3. Three columns have two gaps and so 6, while a single column has none.
    EXPECT_EQ(G::CalcGridHorizontalSpacing(3, s, s, s, s), 6);
    EXPECT_EQ(G::CalcGridHorizontalSpacing(2, s, s, s, s), 3);
    EXPECT_EQ(G::CalcGridHorizontalSpacing(1, s, s, s, s), 0);
    // Written as first gap, last gap and two inner ones, the way the styles for the first, middle
    // and last buttons divide them: four gaps of 3, 12 in all.
    EXPECT_EQ(G::CalcGridHorizontalSpacing(5, s, s, s, s), 3 + 3 + 3 * 2);

    // Five buttons in two columns: three rows, each the larger vertical
    // margin (4) below the last.
    auto grid = G::ComputeButtonRects(ZazavEngine::Rect{0, 0, 100, 100}, 5, 2, 40, 10, s, s, s, s, false);
    ASSERT_EQ(grid.Length(), 5);
    // The second row starts at 10 + max(2, 4) = 14 and the third at 28. The fifth button opens
    // that row, so its x is 0 again.
    EXPECT_EQ(grid[2].get_y(), 14.0f);
    EXPECT_EQ(grid[4].get_y(), 28.0f);
    EXPECT_EQ(grid[4].get_x(), 0.0f);
    EXPECT_EQ(grid[1].get_x(), 43.0f) << "the gap is the larger of right 3 and left 2";

    // One row from x 10.5, width 20.25, no margins: x 10, 31, 51 and widths
    // 21, 20, 20, each right edge meeting the next left edge.
    ZazavEngine::GUIStyle* flat = withMargins(0, 0, 0, 0);
    auto row = G::ComputeButtonRects(ZazavEngine::Rect{10.5f, 0, 100, 20}, 3, 3, 20.25f, 20, flat, flat, flat, flat,
                                     false);
    // The edges are 10.5, 30.75, 51 and 71.25, which round to 10, 31, 51 and 71, the half going to
    // the even side. Widths are differences of rounded edges; rounding 20.25 by itself would leave
    // gaps between buttons.
    const float xs[3] = {10, 31, 51}, widths[3] = {21, 20, 20};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(row[i].get_x(), xs[i]) << i;
        EXPECT_EQ(row[i].get_width(), widths[i]) << i;
    }

    // Two buttons with a gap between: inside one picks it; in the gap the
    // nearer, a tie the lower index; without nearest, -1.
    auto pair = script::ArrayOf<ZazavEngine::Rect>::New(2);
    pair[0] = ZazavEngine::Rect{0, 0, 10, 10};
    pair[1] = ZazavEngine::Rect{20, 0, 10, 10};
    EXPECT_EQ(G::GetGridSelectionAt(pair, ZazavEngine::Vector2{25, 5}, false), 1);
    EXPECT_EQ(G::GetGridSelectionAt(pair, ZazavEngine::Vector2{10, 5}, false), -1) << "right edges are outside";
    // The point 13 is 3 away from the first button's edge and 7 from the second's start; 18
    // reverses that, and 15 is 5 from both.
    EXPECT_EQ(G::GetGridSelectionAt(pair, ZazavEngine::Vector2{13, 5}, true), 0);
    EXPECT_EQ(G::GetGridSelectionAt(pair, ZazavEngine::Vector2{18, 5}, true), 1);
    EXPECT_EQ(G::GetGridSelectionAt(pair, ZazavEngine::Vector2{15, 5}, true), 0) << "a tie: the lower index";
    // The search starts with a limit on the distance, so a pointer far enough away picks nothing
    // even when the nearest button is wanted.
    EXPECT_EQ(G::GetGridSelectionAt(pair, ZazavEngine::Vector2{1e6f, 5}, true), -1) << "every button too far";
}
// The layout engine's measuring and placing, on trees built by hand.
TEST_F(GUIBindingsTest, LayoutGroupsMeasureAndPlaceTheirChildren)
{
    using namespace ZazavEngine;
    using GUIStyle = ZazavEngine::GUIStyle;
    // Stretching is on in a new style, so it is turned off here to leave each entry at its own
    // minimum and maximum unless a test says otherwise.
    auto style = [](int32_t left, int32_t right) {
        auto* s = script::New<GUIStyle>();
        s->Construct();
        s->get_margin()->set_left(left);
        s->get_margin()->set_right(right);
        s->set_stretchWidth(false);
        return s;
    };
    auto entry = [](float minW, float maxW, GUIStyle* s) {
        auto* e = script::New<GUILayoutEntry>();
        // The height is fixed at 10 throughout because the checks are about widths.
        e->ConstructWithOptions(minW, maxW, 10, 10, s, GUILayoutOptions());
        return e;
    };
    auto group = [](bool vertical) {
        auto* g = script::New<GUILayoutGroup>();
        g->Construct();
        g->isVertical = vertical;
        return g;
    };

    // Vertical, no style: the widest child with its margins less the smallest
    // left and right margins, which become the group's own.
    GUILayoutGroup* column = group(true);
    // All margins are 4, so only the widths differ.
    for (float w : {50.0f, 80.0f, 60.0f})
        column->Add(entry(w, w, style(4, 4)));
    // The widest child spans 80 + 4 + 4 = 88 with its margins. Less the smallest left and right
    // margins, 4 each, that leaves 80, and those margins move to the group, where its own parent
    // can merge them with a neighbour's.
    column->CalcWidth();
    EXPECT_EQ(column->childMinWidth, 80.0f);
    EXPECT_EQ(column->minWidth, 80.0f);
    EXPECT_EQ(column->get_margin()->get_left(), 4);
    EXPECT_EQ(column->get_margin()->get_right(), 4);

    // Horizontal: the gap between margins 4 and 6 is 6; spacing 2 adds to it.
    for (float gapSpacing : {0.0f, 2.0f})
    {
        GUILayoutGroup* row = group(false);
        row->spacing = gapSpacing;
        GUILayoutEntry* a = entry(30, 30, style(0, 4));
        GUILayoutEntry* b = entry(30, 30, style(6, 0));
        row->Add(a);
        row->Add(b);
        // Measuring has to come before placing, as SetHorizontal shares out the sizes CalcWidth
        // collected.
        row->CalcWidth();
        row->SetHorizontal(0, 200);
        EXPECT_EQ(b->rect.get_x() - (a->rect.get_x() + a->rect.get_width()), 6.0f + gapSpacing) << gapSpacing;
    }

    // 300 wide, two children of 50-100, the first stretching: 200 and 100.
    GUILayoutGroup* stretch = group(false);
    GUILayoutEntry* wide = entry(50, 100, style(0, 0));
    // Set on the entry itself, since the style has stretching off; the other child keeps zero.
    wide->stretchWidth = 1;
    GUILayoutEntry* fixed = entry(50, 100, style(0, 0));
    stretch->Add(wide);
    stretch->Add(fixed);
    stretch->CalcWidth();
    stretch->SetHorizontal(0, 300);
    // Both children first grow to their maximum of 100. The 100 left over goes to the stretching
    // one alone, past its maximum, so it ends at 200 and the other starts there.
    EXPECT_EQ(wide->rect.get_width(), 200.0f);
    EXPECT_EQ(fixed->rect.get_width(), 100.0f);
    EXPECT_EQ(fixed->rect.get_x(), 200.0f);

    // Positions round halves to even and follow the unrounded sizes: from
    // 2.5 the first child sits at 2, the second (one further) at 4.
    GUILayoutGroup* halves = group(false);
    GUILayoutEntry* first = entry(1, 1, style(0, 0));
    GUILayoutEntry* second = entry(1, 1, style(0, 0));
    halves->Add(first);
    halves->Add(second);
    halves->CalcWidth();
    halves->SetHorizontal(2.5f, 2);
    // The true positions are 2.5 and 3.5, which round to 2 and 4. Adding the width to the already
    // rounded 2 would put the second child at 3 and let errors build up along a row.
    EXPECT_EQ(first->rect.get_x(), 2.0f);
    EXPECT_EQ(second->rect.get_x(), 4.0f);

    // An empty group measures as its style's padding, fixed width or not.
    auto* padded = script::New<GUIStyle>();
    padded->Construct();
    padded->get_padding()->set_left(3);
    padded->get_padding()->set_right(5);
    // The fixed width is there to be ignored: a group without children takes just its padding, 3 +
    // 5 = 8, as minimum and maximum.
    padded->set_fixedWidth(40);
    GUILayoutGroup* empty = group(true);
    empty->set_style(padded);
    empty->CalcWidth();
    EXPECT_EQ(empty->minWidth, 8.0f);
    EXPECT_EQ(empty->maxWidth, 8.0f);
}

TEST_F(GUIBindingsTest, LayoutOptionsAndGridSizers)
{
    using namespace ZazavEngine;
    using GUIStyle = ZazavEngine::GUIStyle;
    auto* s = script::New<GUIStyle>();
    s->Construct();
    // Copies the list into a script array, because options reach the layout code in that form.
    auto options = [](std::initializer_list<GUILayoutOption*> list) {
        auto a = GUILayoutOptions::New(int32_t(list.size()));
        int32_t i = 0;
        for (GUILayoutOption* o : list)
            a[i++] = o;
        return a;
    };
    auto* e = script::New<GUILayoutEntry>();
    e->ConstructWithOptions(0, 0, 0, 0, s,
                            options({GUILayoutOption::Float(GUILayoutOption::maxWidth, 50),
                                     GUILayoutOption::Float(GUILayoutOption::minWidth, 100)}));
    // The options apply in order: the maximum becomes 50, then the minimum 100 pushes the maximum
    // up with it, so the range cannot turn inside out.
    EXPECT_EQ(e->minWidth, 100.0f);
    EXPECT_EQ(e->maxWidth, 100.0f);
    auto* capped = script::New<GUILayoutEntry>();
    capped->ConstructWithOptions(0, 0, 0, 0, s, options({GUILayoutOption::Float(GUILayoutOption::maxWidth, 50)}));
    EXPECT_EQ(capped->minWidth, 0.0f);
    EXPECT_EQ(capped->maxWidth, 50.0f);
    // The style would stretch, but a maximum width given as an option switches that off.
    EXPECT_EQ(capped->stretchWidth, 0);
    // A size option carrying an integer is the runtime's invalid cast.
    script::Object* raised = RaisedBy([&] {
        auto* bad = script::New<GUILayoutEntry>();
        // Options carry their value as an object, and a size is taken out as a float without
        // conversion, so the integer 3 is refused even though it would fit.
        bad->ConstructWithOptions(0, 0, 0, 0, s, options({GUILayoutOption::Int(GUILayoutOption::minWidth, 3)}));
    });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.InvalidCastException");
    // A group's spacing option and its crossed option flags.
    auto* g = script::New<GUILayoutGroup>();
    g->Construct();
    g->ApplyOptions(options({GUILayoutOption::Int(GUILayoutOption::spacing, 7),
                             GUILayoutOption::Float(GUILayoutOption::fixedHeight, 20)}));
    // Spacing is the option that carries an integer, which ends up in a float field. The fixed
    // height marks the height as given and leaves the width unmarked.
    EXPECT_EQ(g->spacing, 7.0f);
    EXPECT_TRUE(g->heightOptionGiven);
    EXPECT_FALSE(g->widthOptionGiven);

    // Five equal buttons in two columns: three rows, their fixed sizes and
    // margins (4 below and above) summed.
    s->set_fixedWidth(30);
    s->set_fixedHeight(10);
    s->get_margin()->set_top(4);
    s->get_margin()->set_bottom(4);
    auto contents = script::ArrayOf<GUIContent*>::New(5);
    for (int32_t i = 0; i < 5; ++i)
        contents[i] = GUIContent::New(script::StringNew("b"));
    auto* grid = script::New<GUIGridSizer>();
    grid->Construct(contents, 2, s, GUILayoutOptions());
    // Five buttons over two columns round up to three rows, the last one half full.
    EXPECT_EQ(grid->get_rows(), 3);
    EXPECT_EQ(grid->minWidth, 60.0f);
    // Touching margins of 4 and 4 merge into a single 4, and the outer ones are not counted, so
    // the height is 30 + 8 = 38. There are no side margins, so the width is 2 * 30.
    EXPECT_EQ(grid->minHeight, 3 * 10.0f + 2 * 4.0f);
}
// A laid-out pass as the module runs it: the layout event records the
// requests and places them, the repaint that follows gets their rectangles.
TEST_F(GUIBindingsTest, AnAreaLandsExactlyAndItsChildrenStartAtItsCorner)
{
    using namespace ZazavEngine;
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    ASSERT_NE(calls, nullptr);
    GUIState& state = GetCurrentGUIState();
    ObjectGUIState object;
    auto* skin = ScriptableObject::CreateInstance<GUISkin>();
    ASSERT_NE(skin, nullptr);
    Event* e = NewEvent();
    EventRecord& record = *static_cast<EventRecord*>(e->m_Ptr);
    Event::s_Current = e;
    // Declared outside the loop so that the checks afterwards see the values of the second round,
    // the repaint.
    ZazavEngine::Rect area{}, first{}, second{};
    // Type 8 is the layout and 7 the repaint. Both rounds must make the same requests in the same
    // order under the same id, as the repaint hands out the stored rectangles one by one.
    for (int32_t type : {8, 7})
    {
        e->set_type(type);
        state.clip.BeginOnEvent(record);
        BeginGUIState(state, object);
        script::Object* exception = nullptr;
        ASSERT_TRUE(calls->beginGUI(0, 4242, 1, &exception));
        // Set after beginGUI, which resets the skin for each pass.
        GUI::set_skin(skin);
        GUILayout::BeginArea(ZazavEngine::Rect{100, 50, 200, 80});
        // Inside the area the top level is the area's own group, so this is the area's rectangle
        // in screen terms, while the two requests answer relative to its corner.
        area = GUILayoutUtility::s_Current->topLevel->rect;
        first = GUILayoutUtility::GetRect(30, 20, ZazavEngine::GUIStyle::get_none(), GUILayoutOptions());
        GUILayout::Space(10);
        second = GUILayoutUtility::GetRect(30, 20, ZazavEngine::GUIStyle::get_none(), GUILayoutOptions());
        GUILayout::EndArea();
        ASSERT_TRUE(calls->endGUI(1, &exception));
        ASSERT_EQ(exception, nullptr);
        EndGUIState(state);
        state.clip.EndOnEvent(record);
    }
    EXPECT_EQ(area.get_x(), 100.0f);
    EXPECT_EQ(area.get_y(), 50.0f);
    EXPECT_EQ(area.get_width(), 200.0f);
    EXPECT_EQ(area.get_height(), 80.0f);
    EXPECT_EQ(first.get_x(), 0.0f);
    EXPECT_EQ(first.get_y(), 0.0f);
    EXPECT_EQ(first.get_height(), 20.0f);
    // The first request is 20 high and starts at 0, and the space adds 10, so the second starts at
    // 30.
    EXPECT_EQ(second.get_y(), 30.0f) << "the space adds its 10 with no margins";

    // A request more in the repaint than the layout recorded is an error.
    e->set_type(7);
    // This repaint has no layout of its own and works on the tree the loop left under the same id.
    BeginGUIState(state, object);
    script::Object* exception = nullptr;
    ASSERT_TRUE(calls->beginGUI(0, 4242, 1, &exception));
    script::Object* raised = RaisedBy([&] {
        GUILayoutUtility::GetRect(30, 20, ZazavEngine::GUIStyle::get_none(), GUILayoutOptions());
        GUILayoutUtility::GetRect(30, 20, ZazavEngine::GUIStyle::get_none(), GUILayoutOptions());
    });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOfException(raised), "System.ArgumentException");
    // The pass is closed in spite of the exception, so the state does not stay open for later
    // tests.
    calls->endGUI(1, &exception);
    EndGUIState(state);
    Event::s_Current = nullptr;
}
// Caches are stored per owner id. They are swept when an id without a cache comes along, and an
// owner that no longer resolves to a live object loses its cache then.
TEST_F(GUIBindingsTest, LayoutCachesOfDestroyedComponentsGoWhenANewOwnerComes)
{
    using ZazavEngine::GUILayoutUtility;
    // The manager serves because its id resolves to an object that lives for the whole test.
    MonoManager* alive = manager; // any live object
    GUILayoutUtility::SelectLayoutCache(alive->GetInstanceID(), false);
    const int32_t gone = 987654321; // no object has it
    GUILayoutUtility::SelectLayoutCache(gone, false);
    // Counted after the owner has its cache, so that selecting it a second time can be seen to add
    // and remove nothing.
    const int32_t before = GUILayoutUtility::StoredLayoutCount();
    GUILayoutUtility::SelectLayoutCache(gone, false);
    EXPECT_EQ(GUILayoutUtility::StoredLayoutCount(), before) << "selecting an owner again makes nothing";
    // The newcomer has no live object either, but it is the one being selected, so its own cache
    // stays until another new owner arrives.
    GUILayoutUtility::SelectLayoutCache(gone + 1, false);
    // The dead owner's cache went (and any other dead one); the live one stays.
    EXPECT_FALSE(GUILayoutUtility::s_StoredLayouts->ContainsKey(gone));
    EXPECT_TRUE(GUILayoutUtility::s_StoredLayouts->ContainsKey(alive->GetInstanceID()));
    EXPECT_TRUE(GUILayoutUtility::s_StoredLayouts->ContainsKey(gone + 1));
}
// The text editor's operations on plain texts (no measuring needed).
TEST_F(GUIBindingsTest, TextEditorEditsByCharactersWordsAndSelections)
{
    using ZazavEngine::TextEditor;
    // The cursor is the moving end and the select index the fixed end of a selection; equal values
    // mean there is none. The text is set first because both indices refer to it.
    auto editor = [](const char* text, int32_t ci, int32_t si) {
        auto* e = script::New<TextEditor>();
        e->Construct();
        e->set_text(script::StringNew(text));
        e->set_cursorIndex(ci);
        e->set_selectIndex(si);
        return e;
    };
    // "ab cd": Backspace at 5, then a word left lands on 3, and deleting the
    // previous word from there leaves the last letter.
    TextEditor* e = editor("ab cd", 5, 5);
    // With no selection, Backspace removes the character before the cursor: "ab cd" becomes "ab c"
    // with the cursor at 4.
    EXPECT_TRUE(e->DoBackspace());
    EXPECT_EQ(Utf8(e->get_text()), "ab c");
    EXPECT_EQ(e->get_cursorIndex(), 4);
    e->DoMoveWordLeft();
    EXPECT_EQ(e->get_cursorIndex(), 3);
    EXPECT_EQ(e->FindStartOfPreviousWord(3), 0);
    // Removes from the previous word's start at 0 up to the cursor at 3, the space included, which
    // leaves "c" and both ends at 0.
    EXPECT_TRUE(e->DoDeleteWordBack());
    EXPECT_EQ(Utf8(e->get_text()), "c");
    EXPECT_EQ(e->get_cursorIndex(), 0);
    EXPECT_EQ(e->get_selectIndex(), 0);

    // Left and right collapse a selection to its ends.
    TextEditor* s = editor("abcdef", 4, 1);
    // The cursor is at 4 and the other end at 1. Moving left lands on the smaller end and takes no
    // further step; moving right lands on the larger one.
    s->DoMoveLeft();
    EXPECT_EQ(s->get_cursorIndex(), 1);
    // The first move removed the selection, so it is set up again for the other direction.
    s->set_cursorIndex(4);
    s->set_selectIndex(1);
    s->DoMoveRight();
    EXPECT_EQ(s->get_cursorIndex(), 4);
    EXPECT_EQ(s->get_selectIndex(), 4);

    // Word starts: a letter, a tab and a letter from 1 gives 2; a carriage
    // return followed by text gives its own index.
    EXPECT_EQ(editor("a\tb", 0, 0)->FindStartOfNextWord(1), 2);
    EXPECT_EQ(editor("a\rb", 0, 0)->FindStartOfNextWord(1), 1);

    // The current word: letters, or the comma alone.
    TextEditor* w = editor("abc, def", 1, 1);
    // From inside "abc" the selection runs from 0 to 3. At index 3 the comma is a kind of
    // character of its own, so just that one is taken, 3 to 4.
    w->SelectCurrentWord();
    EXPECT_EQ(w->get_selectIndex(), 0);
    EXPECT_EQ(w->get_cursorIndex(), 3);
    w->set_cursorIndex(3);
    w->SelectCurrentWord();
    EXPECT_EQ(w->get_selectIndex(), 3);
    EXPECT_EQ(w->get_cursorIndex(), 4);

    // Paste: a line feed becomes a space in a single-line field only.
    GUIUtility::set_systemCopyBuffer(script::StringNew("x\ny"));
    // The copy buffer is read when pasting, so both editors below get the same text and differ in
    // one flag.
    TextEditor* single = editor("", 0, 0);
    EXPECT_TRUE(single->DoPaste());
    EXPECT_EQ(Utf8(single->get_text()), "x y");
    TextEditor* multi = editor("", 0, 0);
    multi->multiline = true;
    EXPECT_TRUE(multi->DoPaste());
    EXPECT_EQ(Utf8(multi->get_text()), "x\ny");

    // A password field neither copies nor cuts.
    TextEditor* secret = editor("pass", 0, 4);
    // The whole text is selected, so there would be something to take.
    secret->isPasswordField = true;
    // A known text goes into the buffer first, so an unwanted copy would show as a change.
    GUIUtility::set_systemCopyBuffer(script::StringNew("kept"));
    secret->DoCopy();
    EXPECT_FALSE(secret->DoCut());
    EXPECT_EQ(Utf8(GUIUtility::get_systemCopyBuffer()), "kept");
    EXPECT_EQ(Utf8(secret->get_text()), "pass");

    // An unmapped key is not handled and keeps its modifiers, caps lock too.
    Event* key = Event::KeyboardEvent(script::StringNew("q"));
    // Bit 32 is left out while the key is looked up. An unhandled event goes on to other code
    // afterwards, so the modifiers have to be as they were.
    key->set_modifiers(key->get_modifiers() | 32);
    const int32_t modifiers = key->get_modifiers();
    EXPECT_FALSE(editor("ab", 0, 0)->HandleKeyEvent(key));
    EXPECT_EQ(key->get_modifiers(), modifiers);
    Event* backspace = Event::KeyboardEvent(script::StringNew("backspace"));
    backspace->set_modifiers(backspace->get_modifiers() | 32); // caps lock does not hide a mapped key
    TextEditor* keyed = editor("ab", 2, 2);
    EXPECT_TRUE(keyed->HandleKeyEvent(backspace));
    EXPECT_EQ(Utf8(keyed->get_text()), "a");
    // A lower bound rather than an exact count, so the check holds when key bindings are added.
    EXPECT_GE(TextEditor::KeyActionCount(), 11 + 26);
    // Reserved operations log and change nothing.
    LogCapture log;
    // False means the text did not change; the log entry is the only trace of such an operation.
    EXPECT_FALSE(keyed->PerformOperation(TextEditor::MovePageUp));
    EXPECT_EQ(log.Entries().size(), 1u);
}

// The text field inside a pass: its length limit, its mask and its editor
// kept per control id.
TEST_F(GUIBindingsTest, TextFieldsCutToTheirLimitAndMaskPasswords)
{
    using namespace ZazavEngine;
    GUIState& state = GetCurrentGUIState();
    ObjectGUIState object;
    auto* skin = ScriptableObject::CreateInstance<GUISkin>();
    ASSERT_NE(skin, nullptr);
    Event* e = NewEvent();
    Event::s_Current = e;
    EventRecord& record = *static_cast<EventRecord*>(e->m_Ptr);
    // The masking below asks for the current event's type, so the type matters here even where no
    // drawing is checked.
    e->set_type(7);
    state.clip.BeginOnEvent(record);
    BeginGUIState(state, object);
    GUI::set_skin(skin);
    GUIContent* content = GUIContent::New(script::StringNew("abcdefg"));
    // The limit applies to the content object itself, during a repaint and without any typing:
    // seven letters are cut to the first five and the caller's content holds the result.
    GUI::DoTextField(ZazavEngine::Rect{0, 0, 100, 20}, 9001, content, false, 5, skin->get_textField());
    EXPECT_EQ(Utf8(content->get_text()), "abcde");
    EXPECT_EQ(Utf8(GUI::GetMaskedText(script::StringNew("abc"), u'*')), "***");
    // The same call answers differently after the type changes, since it reads the current event
    // and not its arguments alone. During a key event the editor needs the real text.
    e->set_type(4);
    EXPECT_EQ(Utf8(GUI::GetMaskedText(script::StringNew("abc"), u'*')), "abc") << "only repaint and mouse down mask";
    EndGUIState(state);
    state.clip.EndOnEvent(record);
    Event::s_Current = nullptr;

    // The store: one object per id and type; another type replaces it.
    TextEditor* first = GUIStateStore::GetStateObject<TextEditor>(777);
    EXPECT_EQ(GUIStateStore::GetStateObject<TextEditor>(777), first);
    // The id is the same and only the type differs, so the stored editor is replaced and a caller
    // still holding it no longer has the control's state. The comparison goes through the base
    // type because the two are unrelated.
    GUISettings* other = GUIStateStore::GetStateObject<GUISettings>(777);
    EXPECT_NE(static_cast<script::Object*>(other), static_cast<script::Object*>(first));
    EXPECT_EQ(GUIStateStore::GetStateObject<GUISettings>(777), other);
}
TEST_F(GUIBindingsTest, ContentsAndOffsetsRefuseToBeMarshalled)
{
    using namespace ZazavEngine;
    GUIContent* content = GUIContent::New(script::StringNew("x"));
    // No native buffer is needed, because the conversion raises before it would touch one. The
    // message names the first field that cannot be converted.
    script::Object* raised = RaisedBy([&] { GUIContentToNative(*content, nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Utf8(static_cast<script::Exception*>(raised)->get_Message()),
              "Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported.");
    auto* offset = script::New<ZazavEngine::RectOffset>();
    offset->Construct();
    // The other direction refuses as well, here over a reference to the owning style.
    raised = RaisedBy([&] { RectOffsetFromNative(nullptr, *offset); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Utf8(static_cast<script::Exception*>(raised)->get_Message()),
              "Cannot marshal field 'm_SourceStyle' of type 'RectOffset': Reference type field marshaling is not "
              "supported.");
}
TEST_F(GUIBindingsTest, GUITargetsPickTheDisplaysAndWithoutOneOnlyDisplayZero)
{
    ASSERT_NE(script::AssemblyOpen(script::DomainGet(), kTestImage), nullptr);
    IMGUIModule* module = GetIMGUIModule();
    ASSERT_NE(module, nullptr);
    // The mask has one bit per display, so displays 1 and 2 give 2 + 4 = 6. The inheriting class
    // gives the same, which means the search goes up to the parent's method.
    EXPECT_EQ(module->GetGUITargetDisplayMask(script::ClassOf<TargetedGUI>()), 6);
    EXPECT_EQ(module->GetGUITargetDisplayMask(script::ClassOf<InheritedTargetedGUI>()), 6);
    EXPECT_EQ(module->GetGUITargetDisplayMask(script::ClassOf<PlainGUI>()), 1);
    // A missing class is treated like a method without the attribute and gives bit 0, display 0.
    EXPECT_EQ(module->GetGUITargetDisplayMask(nullptr), 1);
    EXPECT_EQ(ZazavEngine::GUITargetAttribute::New({})->displayMask, 1) << "no display named: display 0";
    // Displays 0 and 3 give 1 + 8 = 9, while 40 and -1 have no bit in the mask and are dropped.
    EXPECT_EQ(ZazavEngine::GUITargetAttribute::New({0, 3, 40, -1})->displayMask, 9) << "out of range ignored";
}

// The native side calls a window's function through handles. Around the call it sets the window's
// skin and id, and afterwards restores what was there, whether the function returned or raised.
TEST_F(GUIBindingsTest, TheWindowCallRunsTheFunctionUnderTheWindowsSkinAndPutsItsOwnBack)
{
    using namespace ZazavEngine;
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(calls->callWindowDelegate, nullptr);
    // The slash names a class nested in GUI, the delegate type a window function has to have.
    script::Class* functionClass =
        script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"), "ZazavEngine",
                              "GUI/WindowFunction");
    ASSERT_NE(functionClass, nullptr);
    auto* windowSkin = ScriptableObject::CreateInstance<GUISkin>();
    auto* ownSkin = ScriptableObject::CreateInstance<GUISkin>();
    // Two different skins are needed to tell apart the one used during the call and the one put
    // back.
    GUI::s_Skin = ownSkin;
    g_WindowCalls.clear();
    // Handles keep the objects alive for native code, which the collector does not look into. They
    // are released at the end of the test.
    auto handle = [](script::Object* o) { return ScriptingGCHandleNew(o); };
    const uint32_t function = handle(
        script::DelegateFromFunctionPointer(functionClass, reinterpret_cast<const void*>(&WindowFunction)));
    const uint32_t skin = handle(windowSkin);
    script::Object* exception = nullptr;
    // The window gets id 42 and is passed without a style handle, which the layout test further
    // down does supply.
    ASSERT_TRUE(calls->callWindowDelegate(function, 42, skin, true, 10, 20, kNoGUIScriptHandle, &exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(g_WindowCalls, std::vector<int32_t>({42}));
    EXPECT_EQ(g_SkinInWindow, windowSkin);
    EXPECT_EQ(GUI::s_Skin, ownSkin);
    // Outside a window function the id is -1.
    EXPECT_EQ(GUI::s_CurrentWindowID, -1);

    // An exception reaches the engine; the skin and window id are back.
    const uint32_t raising = handle(
        script::DelegateFromFunctionPointer(functionClass, reinterpret_cast<const void*>(&RaisingWindowFunction)));
    // The call still answers true, since the function was reached. That it failed is told through
    // the last argument alone, so a caller has to look at both.
    ASSERT_TRUE(calls->callWindowDelegate(raising, 43, skin, true, 10, 20, kNoGUIScriptHandle, &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassOfException(exception), "System.InvalidOperationException");
    EXPECT_EQ(GUI::s_Skin, ownSkin);
    EXPECT_EQ(GUI::s_CurrentWindowID, -1);
    // The functions and the skin would stay alive for good if a handle were left out here.
    for (uint32_t h : {function, skin, raising})
        calls->releaseHandle(h);
    GUI::s_Skin = nullptr;
}

std::vector<int32_t> g_LaidOutWindows;
void LaidOutWindowFunction(int32_t id)
{
    // The label is asked for without a rectangle, so it goes into whichever layout tree is current
    // during the call.
    g_LaidOutWindows.push_back(id);
    ZazavEngine::GUILayout::Label(script::StringNew("in the window"), ZazavEngine::GUILayoutOptions{});
}

// A laid-out window's function fills a tree of its own, sized to the window
// in the layout event; the behaviour's tree is current again after it.
TEST_F(GUIBindingsTest, ALaidOutWindowLaysItsControlsOutInItsOwnTree)
{
    using namespace ZazavEngine;
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    script::Class* functionClass = script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"),
                                                         "ZazavEngine", "GUI/WindowFunction");
    ASSERT_NE(functionClass, nullptr);
    GUIState& state = GetCurrentGUIState();
    ObjectGUIState object;
    auto* skin = ScriptableObject::CreateInstance<GUISkin>();
    Event* e = NewEvent();
    Event::s_Current = e;
    EventRecord& record = *static_cast<EventRecord*>(e->m_Ptr);
    // Function, skin and style are made into handles once and used by both events, so none of them
    // can be collected between the layout and the repaint.
    const uint32_t function = ScriptingGCHandleNew(
        script::DelegateFromFunctionPointer(functionClass, reinterpret_cast<const void*>(&LaidOutWindowFunction)));
    const uint32_t skinHandle = ScriptingGCHandleNew(skin);
    const uint32_t style = ScriptingGCHandleNew(skin->m_window);
    g_LaidOutWindows.clear();
    // The layout event fills and sizes the window's tree, and the repaint then reads it. The
    // function runs in both and has to make the same requests each time.
    for (int32_t type : {8, 7})
    {
        record.type = type;
        state.clip.BeginOnEvent(record);
        BeginGUIState(state, object);
        GUIUtility::BeginGUI(0, 555, 1);
        // Behaviours and windows have separate stores, chosen by the last argument, so a window
        // and a behaviour with the same number do not collide.
        GUILayoutUtility::LayoutCache* behaviourTree = GUILayoutUtility::SelectLayoutCache(555, false);
        script::Object* exception = nullptr;
        ASSERT_TRUE(calls->callWindowDelegate(function, 12, skinHandle, false, 200, 100, style, &exception));
        EXPECT_EQ(exception, nullptr);
        // Without the switch back, controls after the window would be added to the window's tree
        // instead of the behaviour's.
        EXPECT_EQ(GUILayoutUtility::s_Current->topLevel, behaviourTree->topLevel) << type;
        GUILayoutUtility::LayoutCache* windowTree = GUILayoutUtility::SelectLayoutCache(12, true);
        EXPECT_EQ(windowTree->topLevel->windowID, 12);
        // One entry shows that the label went here and that the repaint did not add it a second
        // time.
        EXPECT_EQ(windowTree->topLevel->entries->get_Count(), 1) << "the label";
        EXPECT_EQ(windowTree->topLevel->rect.get_width(), 200.0f) << "the window's width";
        GUIUtility::EndGUI(1);
        EndGUIState(state);
        state.clip.EndOnEvent(record);
    }
    // One call per event, both with the window's own id.
    EXPECT_EQ(g_LaidOutWindows, std::vector<int32_t>({12, 12}));
    for (uint32_t h : {function, skinHandle, style})
        calls->releaseHandle(h);
    Event::s_Current = nullptr;
}

// GUI.Window in a pass declares the window with its function, skin and
// style held until the event ends; it needs a pass and a function.
TEST_F(GUIBindingsTest, GUIWindowDeclaresAWindowOfTheSkinsStyle)
{
    using namespace ZazavEngine;
    script::Class* functionClass = script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"),
                                                         "ZazavEngine", "GUI/WindowFunction");
    auto* function =
        script::DelegateFromFunctionPointer(functionClass, reinterpret_cast<const void*>(&WindowFunction));
    const Rect rect{5, 6, 70, 80};
    script::Object* outside = RaisedBy([&] { GUI::Window(1, rect, function, script::StringNew("W")); });
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(ClassOfException(outside), "System.ArgumentException");

    GUIState& state = GetCurrentGUIState();
    ObjectGUIState object;
    auto* skin = ScriptableObject::CreateInstance<GUISkin>();
    BeginGUIState(state, object);
    // Assigned directly because this test begins the state without the script side's beginGUI. The
    // window takes its style from this skin, as none is passed.
    GUI::s_Skin = skin;
    const Rect answered = GUI::Window(1, rect, function, script::StringNew("W"));
    // The call answers with the window's current rectangle, which for a newly declared window is
    // the one passed in. Scripts store it back so that dragging has an effect.
    EXPECT_EQ(answered.get_x(), 5.0f);
    EXPECT_EQ(answered.get_height(), 80.0f);
    ASSERT_NE(state.windows, nullptr);
    GUIWindow* w = state.windows->Find(1);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->function, kNoGUIScriptHandle);
    // The native window refers to the record inside the skin's style, not to a copy.
    EXPECT_EQ(w->nativeStyle, static_cast<::GUIStyle*>(skin->m_window->m_Ptr));
    EXPECT_TRUE(w->used);
    script::Object* none = RaisedBy([&] { GUI::Window(2, rect, nullptr, script::StringNew("W")); });
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ClassOfException(none), "System.ArgumentNullException");
    // The missing function is found before the window is declared, so no half-made window stays
    // behind.
    EXPECT_EQ(state.windows->Find(2), nullptr);
    state.windows.reset(); // releases the handles
    GUI::s_Skin = nullptr;
    EndGUIState(state);
}

// DragWindow inside a window function: a press in the drag area takes the
// hot control, each drag moves the window by the mouse's distance from the
// grab point (the mouse in the window's coordinates), the release lets go.
TEST_F(GUIBindingsTest, DragWindowMovesTheWindowByTheMouse)
{
    using namespace ZazavEngine;
    GUIState& state = GetCurrentGUIState();
    GUIWindowDeclaration d;
    d.id = 9;
    d.rect = GUIRectf{100, 100, 50, 50};
    // The window is declared natively, without a function or style, because only its rectangle is
    // moved here.
    DeclareGUIWindow(state, d);
    ObjectGUIState object;
    Event* e = NewEvent();
    Event::s_Current = e;
    EventRecord& record = *static_cast<EventRecord*>(e->m_Ptr);
    // DragWindow takes no window argument and acts on the one whose function is running, so the id
    // is set as if inside that function.
    GUI::s_CurrentWindowID = 9;
    // Runs one event as a whole pass. The hot control is kept between calls, which is how a press,
    // a drag and a release connect.
    auto drag = [&](int32_t type, float x, float y) {
        record.type = type;
        record.mousePositionX = x;
        record.mousePositionY = y;
        state.clip.BeginOnEvent(record);
        BeginGUIState(state, object);
        GUI::DragWindow(Rect{0, 0, 50, 10});
        EndGUIState(state);
        // Read before the clip ends the event; 12 means that DragWindow used it, any other value
        // that it was left alone.
        const int32_t after = record.type;
        state.clip.EndOnEvent(record);
        return after;
    };
    EXPECT_EQ(drag(0, 20, 30), 0) << "below the drag area: not taken";
    EXPECT_EQ(GetGUIKeyboardState()->hotControl, 0);
    // The press at (20, 5) is inside the 50 by 10 area. It takes the hot control and remembers
    // this grab point.
    EXPECT_EQ(drag(0, 20, 5), 12);
    EXPECT_NE(GetGUIKeyboardState()->hotControl, 0);
    // The mouse is now at (27, 2) against the grab at (20, 5), a step of (7, -3), so the window
    // goes from (100, 100) to (107, 97). The point lies outside no area that matters, as a hot
    // drag is followed wherever it goes.
    EXPECT_EQ(drag(3, 27, 2), 12);
    EXPECT_EQ(GUILayoutUtility::GetWindowRect(9).get_x(), 107.0f);
    EXPECT_EQ(GUILayoutUtility::GetWindowRect(9).get_y(), 97.0f);
    EXPECT_EQ(drag(1, 27, 2), 12);
    EXPECT_EQ(GetGUIKeyboardState()->hotControl, 0);
    EXPECT_EQ(drag(3, 40, 40), 3) << "nothing hot: the drag is not used";
    EXPECT_EQ(GUILayoutUtility::GetWindowRect(9).get_x(), 107.0f);
    // Both the window id and the declared windows belong to shared state, so they are reset for
    // the next test.
    GUI::s_CurrentWindowID = -1;
    state.windows.reset();
    Event::s_Current = nullptr;
}

TEST_F(GUIBindingsTest, WindowRectsThroughTheLayoutUtilityCalls)
{
    using namespace ZazavEngine;
    GUIState& state = GetCurrentGUIState();
    GUIWindowDeclaration d;
    d.id = 3;
    d.rect = GUIRectf{10, 20, 30, 40};
    DeclareGUIWindow(state, d);
    Rect r = GUILayoutUtility::GetWindowRect(3);
    EXPECT_EQ(r.get_x(), 10.0f);
    EXPECT_EQ(r.get_height(), 40.0f);
    // The rectangle is replaced as a whole, so the size has to be passed along even for a plain
    // move.
    GUILayoutUtility::MoveWindow(3, Rect{1, 2, 30, 40});
    EXPECT_EQ(GUILayoutUtility::GetWindowRect(3).get_x(), 1.0f);
    EXPECT_EQ(GUILayoutUtility::GetWindowRect(4).get_width(), 0.0f) << "no such window: the zero rect";
    state.windows.reset();
}

// DoButtonGrid over one pass per event: a press on a button takes the hot
// control, a release picks the button under it or the nearer one over a gap.
TEST_F(GUIBindingsTest, ButtonGridPressesAndReleases)
{
    using namespace ZazavEngine;
    GUIState& state = GetCurrentGUIState();
    ObjectGUIState object;
    auto* style = script::New<ZazavEngine::GUIStyle>();
    style->Construct();
    // The grid is 30 wide. Less the gap of 10, two buttons of 10 remain: A from 0 to 10 and B from
    // 20 to 30.
    style->get_margin()->set_right(10); // two buttons of 10 with a gap of 10
    auto contents = script::ArrayOf<GUIContent*>::New(2);
    contents[0] = GUIContent::New(script::StringNew("A"));
    contents[1] = GUIContent::New(script::StringNew("B"));
    Event* e = NewEvent();
    Event::s_Current = e;
    EventRecord& record = *static_cast<EventRecord*>(e->m_Ptr);
    const Rect grid{0, 0, 30, 10};
    struct Result
    {
        int32_t value;
        int32_t type;
        bool changed;
    };
    // Runs one event through a complete pass and reports the selection, what became of the event
    // and whether the grid marked a change.
    auto run = [&](int32_t type, float x, int32_t selected) {
        record.type = type;
        record.mousePositionX = x;
        record.mousePositionY = 5;
        state.clip.BeginOnEvent(record);
        BeginGUIState(state, object);
        // Cleared inside the pass so that the flag read below can only come from the grid.
        GUI::set_changed(false);
        const int32_t value = GUI::DoButtonGrid(grid, selected, contents, 2, style, style, style, style);
        const Result r{value, record.type, GUI::get_changed()};
        EndGUIState(state);
        state.clip.EndOnEvent(record);
        return r;
    };
    struct Row
    {
        const char* what;
        int32_t type;
        float x;
        int32_t value, typeAfter, hot; // hot: 0 none, 1 the grid
        bool changed;
    };
    // The rows depend on their order, as the hot control set by a press lasts until the release.
    // The selection passed in is 0 each time, so the release nearer A returns the same value and
    // still counts as a change: 13 is 3 from A and 7 from B, while 18 is 2 from B.
    const Row rows[] = {
        {"a press outside the grid", 0, 40, 0, 0, 0, false},
        {"a release with nothing hot", 1, 25, 0, 1, 0, false},
        {"a press on B", 0, 25, 0, 12, 1, false},
        {"a drag while hot", 3, 14, 0, 12, 1, false},
        {"a release over the gap, nearer A", 1, 13, 0, 12, 0, true},
        {"a press on A", 0, 5, 0, 12, 1, false},
        {"a release over the gap, nearer B", 1, 18, 1, 12, 0, true},
    };
    // The grid makes its own id, so the test learns it from the first press and then expects the
    // same one at the later presses.
    int32_t gridID = 0;
    for (const Row& row : rows)
    {
        const Result r = run(row.type, row.x, 0);
        EXPECT_EQ(r.value, row.value) << row.what;
        EXPECT_EQ(r.type, row.typeAfter) << row.what;
        EXPECT_EQ(r.changed, row.changed) << row.what;
        if (row.hot == 1 && gridID == 0)
            gridID = GetGUIKeyboardState()->hotControl;
        // A used release also has to let go of the hot control, or the next press outside would
        // still belong to the grid.
        EXPECT_EQ(GetGUIKeyboardState()->hotControl, row.hot == 1 ? gridID : 0) << row.what;
    }
    EXPECT_NE(gridID, 0);

    // No columns: a warning and the selection as it was.
    LogCapture log;
    record.type = 0;
    state.clip.BeginOnEvent(record);
    BeginGUIState(state, object);
    // The column count is tested before any size is computed from it, as dividing the width among
    // zero columns would have no meaning.
    EXPECT_EQ(GUI::DoButtonGrid(grid, 1, contents, 0, style, style, style, style), 1);
    EndGUIState(state);
    state.clip.EndOnEvent(record);
    EXPECT_EQ(log.Count("A button grid needs at least one column; nothing is drawn."), 1u);
    Event::s_Current = nullptr;
}
} // namespace
