/*
 * Lets the UI controls run without the engine by answering their engine calls from plain static
 * state in ControlFakes. SetUp resets that state and registers one function for each engine call;
 * a test then writes the state, such as a pressed key or the keyboard's text, and the control
 * reads it through the usual engine API. Objects come from Make, which also records the child
 * order that the transform calls report. Time moves only when a test calls Advance, and FixedFont
 * supplies glyphs with predictable widths.
 */
#include "tests/ui-toolkit/controls/ControlsWorld.h"

#include "engine-api/Input.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/RealTime.h"

namespace ui_test
{
namespace
{
using ZazavEngine::Transform;
using ZazavEngine::Vector3;
using Scene = game_test::FakeUnitScene;

// childOrder is one flat list of child and parent pairs for the whole scene, so both child calls
// scan it and pick out the parent's entries.
int32_t ChildCount(Transform* t)
{
    int32_t n = 0;
    for (auto& [child, parent] : ControlFakes::childOrder)
        n += parent == t ? 1 : 0;
    return n;
}
// Children come in the order they were recorded. The index is lowered only on entries of this
// parent: with A under P, C under Q and B under P, index 1 of P skips C and gives B. An index past
// the end gives null.
Transform* ChildAt(Transform* t, int32_t index)
{
    for (auto& [child, parent] : ControlFakes::childOrder)
        if (parent == t && index-- == 0)
            return child;
    return nullptr;
}
// Rotations are not applied: directions pass unchanged.
void SameDirection(Transform*, Vector3* in, Vector3* out)
{
    *out = *in;
}
// No scene cameras: a bar or a tooltip without one finds none.
ZazavEngine::Camera* NoMainCamera()
{
    return nullptr;
}
script::ArrayOf<ZazavEngine::Camera*> NoCameras()
{
    return {};
}
// Screen units equal world units here. The ray starts at z = -10 and runs along +z, so it meets
// the plane z = 0 at the pointer's own x and y; the input's z is ignored.
void ToRay(ZazavEngine::Camera*, Vector3* in, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{in->x, in->y, -10.0f}, {0, 0, 1}};
}
// Held, down and up are three separate sets. A key put in down is not held as well, and these
// calls remove nothing, so a test that moves on a frame must take the key out itself.
int32_t Held(int32_t k)
{
    return ControlFakes::held.count(k) ? 1 : 0;
}
int32_t Down(int32_t k)
{
    return ControlFakes::down.count(k) ? 1 : 0;
}
int32_t Up(int32_t k)
{
    return ControlFakes::up.count(k) ? 1 : 0;
}
int32_t AnyDown()
{
    return ControlFakes::down.empty() ? 0 : 1;
}
int32_t HasKey(script::String* key)
{
    return ControlFakes::strings.count(game_test::Utf8(key)) ? 1 : 0;
}
void DeleteKey(script::String* key)
{
    ControlFakes::strings.erase(game_test::Utf8(key));
}
// Keys are stored as UTF-8 and values as UTF-16, the runtime's own form, so text comes back unit
// for unit. The length is passed along, which keeps zero characters inside the value. The 1
// reports a successful write.
int32_t SetString(script::String* key, script::String* value)
{
    const char16_t* c = script::StringChars(value);
    ControlFakes::strings[game_test::Utf8(key)] = std::u16string(c, size_t(script::StringLength(value)));
    return 1;
}
// The fallback is only for a key that is absent; a stored empty string comes back as empty.
script::String* GetString(script::String* key, script::String* fallback)
{
    auto it = ControlFakes::strings.find(game_test::Utf8(key));
    return it == ControlFakes::strings.end()
               ? fallback
               : script::StringNewUTF16(it->second.data(), int32_t(it->second.size()));
}
int32_t Platform()
{
    return ControlFakes::platform;
}
// The scaled clock, kept apart from EngineFakes::realTime so that a test can let the two differ.
float Time()
{
    return ControlFakes::scaledTime;
}
float Delta()
{
    return ControlFakes::scaledDelta;
}
script::String* Composition()
{
    return script::StringNewUTF16(ControlFakes::composition.data(), int32_t(ControlFakes::composition.size()));
}
void IgnoreMode(ZazavEngine::IMECompositionMode) {}
void IgnoreCursor(ZazavEngine::Vector2*) {}
void Mouse(Vector3* v)
{
    *v = ControlFakes::mouse;
}
// The handle is the input's registered static: the collector keeps it.
void OpenKeyboard(ZazavEngine::TouchScreenKeyboard*, ZazavEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* a,
                  script::String* text, script::String*)
{
    // The count lets a test tell a reopened keyboard from one that stayed open.
    ++ControlFakes::keyboardsOpened;
    ControlFakes::lastKeyboardSecure = a->secure != 0;
    const char16_t* c = text != nullptr ? script::StringChars(text) : nullptr;
    ControlFakes::keyboardText = c != nullptr ? std::u16string(c, size_t(script::StringLength(text))) : u"";
    // Both flags belong to the previous keyboard; left set, they would end the new one at its
    // first poll.
    ControlFakes::keyboardDone = ControlFakes::keyboardCanceled = false;
}
script::String* KeyboardText(ZazavEngine::TouchScreenKeyboard*)
{
    return script::StringNewUTF16(ControlFakes::keyboardText.data(), int32_t(ControlFakes::keyboardText.size()));
}
void SetKeyboardText(ZazavEngine::TouchScreenKeyboard*, script::String* text)
{
    // Null text counts as empty, as it does when the keyboard opens.
    const char16_t* c = text != nullptr ? script::StringChars(text) : nullptr;
    ControlFakes::keyboardText = c != nullptr ? std::u16string(c, size_t(script::StringLength(text))) : u"";
}
int32_t KeyboardDone(ZazavEngine::TouchScreenKeyboard*)
{
    return ControlFakes::keyboardDone ? 1 : 0;
}
int32_t KeyboardCanceled(ZazavEngine::TouchScreenKeyboard*)
{
    return ControlFakes::keyboardCanceled ? 1 : 0;
}
// Activation has no effect on the fake: whether the keyboard has finished is decided by the two
// flags alone.
void KeyboardActive(ZazavEngine::TouchScreenKeyboard*, int32_t) {}
// Calls the named method on each live component of the object. The options are ignored, so a
// message that nobody receives passes silently.
void SendToComponents(ZazavEngine::GameObject* go, script::String* name, script::Object* value,
                      ZazavEngine::SendMessageOptions)
{
    const std::string text = game_test::Utf8(name);
    // A copy, because a called method may add or remove components while the loop runs.
    const std::vector<script::Object*> components = Scene::components[go];
    for (script::Object* c : components)
    {
        // Tested just before each call, so a component destroyed by an earlier receiver gets no
        // message.
        if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr == nullptr)
            continue;
        // Searches from the component's own class upwards and stops after the first match, so an
        // overridden method runs once and not again for its base.
        for (script::Class* k = script::ObjectGetClass(c); k != nullptr; k = script::ClassGetParent(k))
        {
            // The argument count is part of the lookup: a null value finds only methods without
            // parameters.
            script::Method* m = script::ClassGetMethodFromName(k, text.c_str(), value != nullptr ? 1 : 0);
            if (m == nullptr)
                continue;
            void* args[1] = {nullptr};
            if (value != nullptr)
            {
                script::Class* argClass = script::ClassFromType(script::MethodGetArgumentType(m, 0));
                // The invoke call wants a pointer to the raw data for a value type, but the object
                // itself for a reference type.
                args[0] = script::ClassIsValueType(argClass) ? script::Unbox(value) : static_cast<void*>(value);
            }
            // Each call gets its own slot for an exception, and the loop goes on to the next
            // component whatever lands in it.
            script::Object* exception = nullptr;
            script::MethodInvokeOnObject(m, c, args, &exception);
            break;
        }
    }
}
} // namespace

// The state is static and outlives a test, so everything is cleared here before the controls can
// read it.
void ControlsWorld::SetUp()
{
    LayoutWorld::SetUp();
    ControlFakes::childOrder.clear();
    ControlFakes::held.clear();
    ControlFakes::down.clear();
    ControlFakes::up.clear();
    ControlFakes::strings.clear();
    ControlFakes::platform = 7;
    ControlFakes::scaledTime = ControlFakes::scaledDelta = 0;
    ControlFakes::composition.clear();
    ControlFakes::mouse = {0, 0, 0};
    ControlFakes::keyboardsOpened = 0;
    ControlFakes::keyboardText.clear();
    ControlFakes::keyboardDone = ControlFakes::keyboardCanceled = false;
    ControlFakes::calls = 0;
    // The names must match the engine's signatures exactly, parameter types included. For an
    // instance method the object comes as the function's first parameter, though the name does not
    // list it.
    script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
    script::AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &ChildAt);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformDirection(ZazavEngine.Transform,"
                            "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                            &SameDirection);
    // With no rotation in the scene the inverse is the same copy as the forward call.
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformDirection(ZazavEngine.Transform,"
                            "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                            &SameDirection);
    script::AddInternalCall(
        "ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Ray&)",
        &ToRay);
    script::AddInternalCall("ZazavEngine.Camera::get_main()", &NoMainCamera);
    script::AddInternalCall("ZazavEngine.Camera::get_allCameras()", &NoCameras);
    script::AddInternalCall("ZazavEngine.Input::GetKeyInt(System.Int32)", &Held);
    script::AddInternalCall("ZazavEngine.Input::GetKeyDownInt(System.Int32)", &Down);
    script::AddInternalCall("ZazavEngine.Input::GetKeyUpInt(System.Int32)", &Up);
    script::AddInternalCall("ZazavEngine.Input::get_anyKeyDown()", &AnyDown);
    script::AddInternalCall("ZazavEngine.Input::get_compositionString()", &Composition);
    script::AddInternalCall("ZazavEngine.Input::set_imeCompositionMode(ZazavEngine.IMECompositionMode)", &IgnoreMode);
    script::AddInternalCall("ZazavEngine.Input::INTERNAL_set_compositionCursorPos(ZazavEngine.Vector2&)",
                            &IgnoreCursor);
    script::AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition(ZazavEngine.Vector3&)", &Mouse);
    script::AddInternalCall("ZazavEngine.PlayerPrefs::HasKey(System.String)", &HasKey);
    script::AddInternalCall("ZazavEngine.PlayerPrefs::DeleteKey(System.String)", &DeleteKey);
    script::AddInternalCall("ZazavEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &SetString);
    script::AddInternalCall("ZazavEngine.PlayerPrefs::GetString(System.String,System.String)", &GetString);
    script::AddInternalCall("ZazavEngine.Application::get_platform()", &Platform);
    script::AddInternalCall("ZazavEngine.Time::get_time()", &Time);
    script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &Delta);
    script::AddInternalCall(
        "ZazavEngine.GameObject::SendMessage(System.String,System.Object,ZazavEngine.SendMessageOptions)",
        &SendToComponents);
    script::AddInternalCall("ZazavEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                            "ZazavEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,"
                            "System.String)",
                            &OpenKeyboard);
    script::AddInternalCall("ZazavEngine.TouchScreenKeyboard::get_text()", &KeyboardText);
    script::AddInternalCall("ZazavEngine.TouchScreenKeyboard::set_text(System.String)", &SetKeyboardText);
    script::AddInternalCall("ZazavEngine.TouchScreenKeyboard::get_done()", &KeyboardDone);
    script::AddInternalCall("ZazavEngine.TouchScreenKeyboard::get_wasCanceled()", &KeyboardCanceled);
    script::AddInternalCall("ZazavEngine.TouchScreenKeyboard::set_active(System.Boolean)", &KeyboardActive);
}

void ControlsWorld::TearDown()
{
    // The list holds bare transform pointers, so it is emptied before the base class takes the
    // scene down.
    ControlFakes::childOrder.clear();
    LayoutWorld::TearDown();
}

// Only objects with a parent are recorded. The order of the calls becomes the sibling order that
// ChildAt reports.
ZazavEngine::GameObject* ControlsWorld::Make(const char* name, ZazavEngine::GameObject* parent)
{
    ZazavEngine::GameObject* go = parent != nullptr ? Scene::Child(parent, name) : Scene::NewObject(name);
    if (parent != nullptr)
        ControlFakes::childOrder.emplace_back(Scene::transformOf[go], Scene::transformOf[parent]);
    return go;
}

// Moves both clocks by the same step. The real time is raised before it is sampled, or RealTime
// would lag one step behind. Two calls with 0.5 leave scaledTime at 1.0 and scaledDelta at 0.5.
// The frame counter is not raised here; a test that needs a new frame does so itself.
void ControlsWorld::Advance(float dt)
{
    EngineFakes::realTime += dt;
    zz::ui::RealTime::EnsureInstance()->Sample(EngineFakes::realTime);
    ControlFakes::scaledDelta = dt;
    ControlFakes::scaledTime += dt;
}

// A font with the same advance for each character, so a test can work out text widths by
// multiplying.
zz::ui::UIFont* ControlsWorld::FixedFont(int32_t advance, int32_t size)
{
    using namespace zz::ui;
    auto* f = script::New<UIFont>();
    Scene::Keep(f);
    f->charSize = size;
    f->texWidth = 256;
    f->texHeight = 256;
    f->pixelSizeValue = 1;
    f->glyphRecords = GrowableList<FontGlyphRecord*>::New();
    // The printable ASCII characters, space to tilde. Other characters have no glyph in this font.
    for (int32_t c = 32; c <= 126; ++c)
    {
        auto* g = script::New<FontGlyphRecord>();
        g->index = c;
        // The atlas is a grid of 16 by 16 pixel cells, 16 to a row: A is 65, so x = 1 * 16 = 16
        // and y = 4 * 16 = 64. The last row starts at y = 112, well inside the 256 pixel texture.
        g->x = (c % 16) * 16;
        g->y = (c / 16) * 16;
        g->width = advance;
        g->height = size;
        g->advance = advance;
        f->glyphRecords->Add(g);
    }
    return f;
}
} // namespace ui_test
