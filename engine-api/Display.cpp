/*
 * Mirrors the native display set into script objects and answers size and mouse queries through
 * native call slots. StaticConstruct first sets up a one-entry list, RecreateDisplayList later
 * replaces that list and the main display from an array of handles, and FireDisplaysUpdated runs
 * the subscribed delegate as a separate step, because rebuilding does not notify anyone. The size
 * getters keep nothing: each passes the object's handle to a native call and returns one of the
 * two results. The registrars at the end bind these members to the names scripts use.
 */
#include "engine-api/Display.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// These three statics are shared by the rebuild, notify and static construction paths, and
// RegisterDisplay binds them by address, so script reads and C++ writes meet in the same storage.
// They are null until StaticConstruct or RecreateDisplayList has run.
script::Array* Display::displays = nullptr;
Display* Display::s_MainDisplay = nullptr;
script::Delegate* Display::onDisplaysUpdated = nullptr;

namespace
{
// Writes the handle straight into the new object, the same assignment ConstructWithHandle makes,
// without going through a registered constructor. A null handle is accepted, and StaticConstruct
// relies on that.
Display* NewDisplay(void* handle)
{
    auto* display = static_cast<Display*>(script::ObjectNewOrRaise(script::detail::ClassOfImpl<Display>()));
    display->nativeDisplay = handle;
    return display;
}
} // namespace

// The native call reports width and height together, and this getter drops the height. Both locals
// start at zero, so a call that writes nothing yields 0 rather than an indeterminate value.
int32_t Display::get_renderingWidth()
{
    int32_t w = 0, h = 0;
    s_GetRenderingExtImpl(nativeDisplay, &w, &h);
    return w;
}

// Makes its own native call instead of sharing one with get_renderingWidth, so a width and height
// read one after the other come from two separate queries.
int32_t Display::get_renderingHeight()
{
    int32_t w = 0, h = 0;
    s_GetRenderingExtImpl(nativeDisplay, &w, &h);
    return h;
}

// Same pattern as the rendering getters but through the system extent slot, so the two pairs may
// report different sizes for one display.
int32_t Display::get_systemWidth()
{
    int32_t w = 0, h = 0;
    s_GetSystemExtImpl(nativeDisplay, &w, &h);
    return w;
}

int32_t Display::get_systemHeight()
{
    int32_t w = 0, h = 0;
    s_GetSystemExtImpl(nativeDisplay, &w, &h);
    return h;
}

// The x and y inputs are cast to int32_t, which drops the fraction toward zero: 10.9 becomes 10
// and -3.7 becomes -3. The input z is not read. In the result, x and y are the two values written
// through the pointers, and z is the call's return value converted to float.
Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    const int32_t z =
        s_RelativeMouseAtImpl(int32_t(inputMouseCoordinates.x), int32_t(inputMouseCoordinates.y), &rx, &ry);
    return Vector3{float(rx), float(ry), float(z)};
}

// Makes a new Display for each handle, in the order given, and reuses none of the earlier objects.
// Script code that kept a Display from the previous list still holds that object with its old
// handle.
void Display::RecreateDisplayList(script::ArrayOf<void*> nativeDisplays)
{
    const int32_t count = nativeDisplays.Length();
    // The list is filled through a local before being published, so if an allocation raises part
    // way, displays and s_MainDisplay still hold their previous values.
    auto list = script::ArrayOf<Display*>::New(count);
    for (int32_t i = 0; i < count; ++i)
        list[i] = NewDisplay(nativeDisplays[i]);
    // Published before the count is tested. With zero handles the stored list becomes empty and
    // the raise comes before s_MainDisplay is assigned, which leaves the previous main display in
    // place.
    displays = list.Get();
    if (count == 0)
        script::RaiseIndexOutOfRange(); // after the empty list is stored
    // Position alone picks the main display: for handles A, B, C it is the object wrapping A, the
    // same object as entry 0 of displays and not a second wrapper.
    s_MainDisplay = list[0];
}

// Does nothing when no delegate is subscribed. It reads neither displays nor s_MainDisplay, so a
// caller that wants subscribers to see a new list must call RecreateDisplayList first.
void Display::FireDisplaysUpdated()
{
    if (onDisplaysUpdated != nullptr)
    {
        // DelegateInvoke hands back a script exception through this pointer instead of throwing it
        // here. Raising it again below passes a subscriber's failure on to the caller; without
        // that step it would be lost.
        script::Object* exception = nullptr;
        script::DelegateInvoke(onDisplaysUpdated, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
    }
}

// Gives scripts a usable list before the first RecreateDisplayList: displays has length 1, and its
// only entry, also the main display, carries a null handle. The size getters pass that null on to
// the native calls unchanged.
void Display::StaticConstruct()
{
    auto list = script::ArrayOf<Display*>::New(1);
    list[0] = NewDisplay(nullptr);
    displays = list.Get();
    s_MainDisplay = list[0];
    // Running the static constructor clears the subscription, so any delegate stored before it ran
    // is dropped.
    onDisplaysUpdated = nullptr;
}

// The strings are the names scripts see and need not match the C++ ones: s_MainDisplay is exposed
// as _mainDisplay. Renaming a C++ member is local to this code, while changing a string changes
// the script interface.
void RegisterDisplay(script::ImageBuilder& image)
{
    using D = Display;
    // Both constructors share these flags. They are also registered under the same name, .ctor, so
    // their parameter lists are what tells them apart: none for Construct, one handle for
    // ConstructWithHandle.
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // The private flags apply to the script view only. RecreateDisplayList and FireDisplaysUpdated
    // are public in C++, so native code can call them directly while scripts see them as private.
    image.Class<D>("ZazavEngine", "Display")
        .Sealed()
        .Field("nativeDisplay", &D::nativeDisplay, script::kFieldPrivate)
        .Static("displays", &D::displays)
        .Static("_mainDisplay", &D::s_MainDisplay, script::kFieldPrivate | script::kFieldStatic)
        .Static("onDisplaysUpdated", &D::onDisplaysUpdated, script::kFieldPrivate | script::kFieldStatic)
        .Method(".ctor", &D::Construct, kCtor)
        .Method(".ctor", &D::ConstructWithHandle, kCtor)
        .Property("renderingWidth", &D::get_renderingWidth)
        .Property("renderingHeight", &D::get_renderingHeight)
        .Property("systemWidth", &D::get_systemWidth)
        .Property("systemHeight", &D::get_systemHeight)
        .Method("RelativeMouseAt", &D::RelativeMouseAt)
        .Method("RecreateDisplayList", &D::RecreateDisplayList, script::kMethodPrivate)
        .Method("FireDisplaysUpdated", &D::FireDisplaysUpdated, script::kMethodPrivate)
        .StaticConstructor(&D::StaticConstruct);
}

// Registers lockState with a getter and no setter, so this binding gives scripts a value to read
// but no way to change it.
void RegisterCursor(script::ImageBuilder& image)
{
    image.Class<Cursor>("ZazavEngine", "Cursor").Sealed().Property("lockState", &Cursor::get_lockState);
}
} // namespace ZazavEngine
