/*
 * Fills the global playable script bridge with functions that act on plain C++ objects, so node
 * code can run its script callbacks without a script runtime. The constructor publishes the world
 * through g_World and then installs the table; the destructor puts a default table back. Callbacks
 * end up as text in the receiving object's call list, which tests compare. A second world would
 * replace both the pointer and the table, so one may live at a time.
 */
#include "tests/Runtime/Director/FakeScriptBridge.h"

#include <cstdio>

namespace
{
FakeScriptWorld* g_World = nullptr;

FakeScriptObject* Obj(PlayableScriptObject o)
{
    return static_cast<FakeScriptObject*>(o);
}
FakeScriptClass* Cls(PlayableScriptClass c)
{
    return static_cast<FakeScriptClass*>(c);
}
// A method is the class plus the slot's name, kept as a string pointer.
PlayableScriptMethod FindDeclared(PlayableScriptClass c, const char* name)
{
    // Counted before the search, so misses count too; a test of the miss cache relies on that.
    // Parents are not searched here.
    ++g_World->lookups;
    auto found = Cls(c)->methods.find(name);
    // Set elements are const, hence the cast. A set node keeps its address, so the pointer holds
    // for as long as the class keeps the name.
    return found == Cls(c)->methods.end() ? nullptr : const_cast<std::string*>(&*found);
}
void Record(PlayableScriptMethod m, PlayableScriptObject o, const std::string& args)
{
    // The handle must come from FindDeclared. "OnSetPlayState" with "(0)" is stored as
    // "OnSetPlayState(0)".
    Obj(o)->calls.push_back(*static_cast<std::string*>(m) + args);
}
} // namespace

FakeScriptWorld::FakeScriptWorld()
{
    g_World = this;
    PlayableScriptBridge& b = GetPlayableScriptBridge();
    b.getObjectClass = [](PlayableScriptObject o) -> PlayableScriptClass { return Obj(o)->klass; };
    b.getPlayableClass = []() -> PlayableScriptClass { return &g_World->playable; };
    b.createObject = [](PlayableScriptClass c) -> PlayableScriptObject { return g_World->Make(*Cls(c)); };
    b.runDefaultConstructor = [](PlayableScriptObject o) { Obj(o)->constructed = true; };
    b.pin = [](PlayableScriptObject o) -> uint32_t {
        ++g_World->pins;
        // Setting the lowest bit keeps the token from being 0. Unpinning ignores it and just
        // lowers the balance.
        return uint32_t(reinterpret_cast<uintptr_t>(o) & 0x7fffffff) | 1u;
    };
    b.unpin = [](uint32_t) { --g_World->pins; };
    b.getPinned = [](uint32_t) -> PlayableScriptObject { return nullptr; };
    b.getParent = [](PlayableScriptClass c) -> PlayableScriptClass { return Cls(c)->parent; };
    b.isGenericInstance = [](PlayableScriptClass c) { return Cls(c)->generic; };
    b.isValueType = [](PlayableScriptClass c) { return Cls(c)->valueType; };
    b.findDeclaredMethod = &FindDeclared;
    // Hands back the class itself as a non-null token, which must not reach Record, since it
    // points to no string.
    b.findSetHandle = [](PlayableScriptClass c) -> PlayableScriptMethod { return c; };
    b.writeHandleFields = [](PlayableScriptObject o, const PlayableHandle& h) { Obj(o)->handle = h; };
    b.invokeSetHandle = [](PlayableScriptMethod, PlayableScriptObject o, const PlayableHandle& h) {
        Obj(o)->handle = h;
        Obj(o)->calls.push_back("SetHandle");
    };
    b.invokeFrame = [](PlayableScriptMethod m, PlayableScriptObject o, const FrameInfo& info) {
        Record(m, o, std::string("(").append(std::to_string(info.updateId)).append(")"));
    };
    b.invokeProcessFrame = [](PlayableScriptMethod m, PlayableScriptObject o, const FrameInfo& info,
                              PlayableScriptObject) { Record(m, o, std::string("(").append(std::to_string(info.updateId)).append(")")); };
    b.invokeFloat = [](PlayableScriptMethod m, PlayableScriptObject o, float v) {
        char text[32];
        std::snprintf(text, sizeof text, "(%g)", v);
        Record(m, o, text);
    };
    b.invokeInt = [](PlayableScriptMethod m, PlayableScriptObject o, int32_t v) {
        Record(m, o, std::string("(").append(std::to_string(v)).append(")"));
    };
    b.invokeVoid = [](PlayableScriptMethod m, PlayableScriptObject o) { Record(m, o, "()"); };
}

FakeScriptWorld::~FakeScriptWorld()
{
    // Nodes held by the fixture are destroyed after a test's local world, so by then the table
    // must not lead to a null g_World.
    GetPlayableScriptBridge() = PlayableScriptBridge();
    ClearPlayableScriptMethods();
    for (FakeScriptObject* o : objects)
        delete o;
    g_World = nullptr;
}

FakeScriptObject* FakeScriptWorld::Make(FakeScriptClass& klass)
{
    objects.push_back(new FakeScriptObject{&klass});
    return objects.back();
}
