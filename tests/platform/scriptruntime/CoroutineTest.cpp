// Coroutine methods, and the worked example: a game behaviour used only
// through the runtime interface, as the engine's scripting layer will use it.
#include "tests/platform/scriptruntime/TestClasses.h"

using namespace script;
using fixture::RuntimeTest;

namespace {

// Yields once and then raises, so its enumerator succeeds on the first MoveNext and fails on the
// second.
struct Thrower : public Object {
    IEnumerator Boom() {
        // This suspension puts the raise in the second resume. Without it the first MoveNext would
        // already fail, and the test could not show a good step followed by a bad one.
        co_yield nullptr;
        RaiseCorlib("System", "InvalidOperationException", "inside the coroutine");
    }
};

void RegisterThrower(ImageBuilder& b) { b.Class<Thrower>("", "Thrower").Method("Boom", &Thrower::Boom); }

// Through the runtime interface only: MoveNext and get_Current by name.
bool MoveNext(Object* it, Object** exception) {
    // The lookup starts from the object's own class, so the helper works on an enumerator whose
    // C++ type the test does not know.
    Method* m = ClassGetMethodFromName(ObjectGetClass(it), "MoveNext", 0);
    Object* r = MethodInvoke(m, it, nullptr, exception);
    // The result is a boxed bool. A null result also reads as false, so a caller that gets false
    // must look at the exception slot to tell a finished coroutine from one that raised.
    return r && *static_cast<bool*>(Unbox(r));
}
Object* Current(Object* it) {
    return MethodInvoke(ClassGetMethodFromName(ObjectGetClass(it), "get_Current", 0), it, nullptr, nullptr);
}

}  // namespace

TEST_F(RuntimeTest, CoroutinesStartLazilyYieldAndNest) {
    Class* playerClass = GameClass("", "Player");
    auto* player = static_cast<fixture::Player*>(ObjectNew(playerClass));
    // A second Player gives the coroutine a recognisable object to yield, so the check on Current
    // below can compare identity.
    player->target = static_cast<fixture::Player*>(ObjectNew(playerClass));
    int32_t steps = 2;
    // An int32_t argument is passed as a pointer to its value, so steps must outlive the call.
    void* args[] = {&steps};
    Object* exception = nullptr;
    Object* it = MethodInvoke(ClassGetMethodFromName(playerClass, "Run", 1), player, args, &exception);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(player->log.empty()) << "nothing runs before the first MoveNext";
    EXPECT_TRUE(ObjectIsInstance(it, ClassFromName(GetCorlib(), "System.Collections", "IEnumerator")));
    EXPECT_TRUE(ObjectIsInstance(it, ClassFromName(GetCorlib(), "System", "IDisposable")));

    // With steps = 2 the outer coroutine suspends four times: twice for the steps, once for target
    // and once for the nested coroutine. The fifth MoveNext runs it to its end.
    ASSERT_TRUE(MoveNext(it, &exception));
    EXPECT_EQ(player->log, (std::vector<std::string>{"start", "step"}));
    EXPECT_EQ(Current(it), nullptr);
    ASSERT_TRUE(MoveNext(it, &exception));
    ASSERT_TRUE(MoveNext(it, &exception));
    EXPECT_EQ(Current(it), player->target) << "co_yield sets Current";
    ASSERT_TRUE(MoveNext(it, &exception));
    // Yielding another coroutine makes its enumerator Current; it has not run yet.
    Object* nested = Current(it);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(ObjectGetClass(nested), ObjectGetClass(it));
    // The three entries are "start", "step" and "step". A fourth would mean the nested coroutine
    // had begun to run when it was yielded.
    EXPECT_EQ(player->log.size(), 3u);
    // The caller drives the nested enumerator itself: two yields, then the end.
    EXPECT_TRUE(MoveNext(nested, &exception));
    EXPECT_TRUE(MoveNext(nested, &exception));
    EXPECT_FALSE(MoveNext(nested, &exception));
    EXPECT_EQ(player->log.back(), "count");
    EXPECT_FALSE(MoveNext(it, &exception));
    EXPECT_EQ(player->log.back(), "end");
    EXPECT_FALSE(MoveNext(it, &exception)) << "a finished coroutine stays finished";
    EXPECT_EQ(exception, nullptr);

    // Reset is not supported; Dispose ends a suspended coroutine.
    MethodInvoke(ClassGetMethodFromName(ObjectGetClass(it), "Reset", 0), it, nullptr, &exception);
    // The slot now holds this exception. The later check for null relies on the next successful
    // MethodInvoke clearing it.
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.NotSupportedException");
    Object* again = MethodInvoke(ClassGetMethodFromName(playerClass, "Run", 1), player, args, &exception);
    ASSERT_TRUE(MoveNext(again, &exception));
    MethodInvoke(ClassGetMethodFromName(ObjectGetClass(again), "Dispose", 0), again, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    // Only the first step had run, so false here comes from Dispose and not from the body reaching
    // its end.
    EXPECT_FALSE(MoveNext(again, &exception));
}

TEST_F(RuntimeTest, AnExceptionInACoroutineReachesTheCallerOfMoveNext) {
    static bool registered = false;  // registrars last for the process
    // The flag guards against a second registration when the test body runs again in the same
    // process, as with gtest's repeat option.
    if (!registered) AddImageRegistrar("Coroutines.dll", &RegisterThrower);
    registered = true;
    Class* thrower = ClassFromName(AssemblyOpen(DomainGet(), "Coroutines.dll"), "", "Thrower");
    ASSERT_NE(thrower, nullptr);
    Object* it = MethodInvoke(ClassGetMethodFromName(thrower, "Boom", 0), ObjectNew(thrower), nullptr, nullptr);
    Object* exception = nullptr;
    EXPECT_TRUE(MoveNext(it, &exception));
    // The second resume runs into the raise. The helper returns false and the exception arrives
    // through the slot, not as a C++ exception in the caller.
    EXPECT_FALSE(MoveNext(it, &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(fixture::MessageOf(exception), "inside the coroutine");
    // Raising finishes the coroutine: another MoveNext gives false with a cleared slot and does
    // not raise again.
    EXPECT_FALSE(MoveNext(it, &exception));
    EXPECT_EQ(exception, nullptr);
}

// The worked example: a behaviour registered in the game image with
// serializable fields, an Update method and an IEnumerator method, found by
// name, instantiated, invoked and iterated through the runtime interface.
TEST_F(RuntimeTest, WorkedExampleBehaviourThroughTheRuntimeInterface) {
    Image* game = AssemblyOpen(DomainGet(), "Game.dll");
    Image* engine = AssemblyOpen(DomainGet(), "ZazavEngine.dll");
    Class* klass = ClassFromName(game, "", "Player");
    ASSERT_NE(klass, nullptr);
    Class* behaviour = ClassFromName(engine, "ZazavEngine", "MonoBehaviour");
    ASSERT_TRUE(ClassIsSubclassOf(klass, behaviour, false));

    // The serializer's view: instance fields that are public or marked.
    Class* serializeField = ClassFromName(engine, "ZazavEngine", "SerializeField");
    std::vector<std::string> serialized;
    for (int i = 0; i < ClassGetFieldCount(klass); ++i) {
        Field* f = ClassGetField(klass, i);
        uint32_t flags = FieldGetFlags(f);
        // These flags rule a field out before its access or attribute is looked at, so marking a
        // static or read-only field with SerializeField does not bring it in.
        if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) continue;
        // The low three bits hold the access level as one number, so they are masked and compared
        // whole, not tested as a single flag.
        if ((flags & 0x7) == kFieldPublic || FieldHasAttribute(f, serializeField)) serialized.push_back(FieldGetName(f));
    }
    EXPECT_EQ(serialized, (std::vector<std::string>{"speed", "lives", "position", "displayName", "target", "scores"}));

    // Instantiate, construct, and write fields by offset as a transfer would.
    Object* instance = ObjectNew(klass);
    Object* exception = nullptr;
    ObjectRunConstructor(instance, &exception);
    ASSERT_EQ(exception, nullptr);
    // Field offsets of a class count from the start of the object, header included, so they are
    // added to the object pointer itself.
    char* base = reinterpret_cast<char*>(instance);
    *reinterpret_cast<float*>(base + FieldGetOffset(ClassGetFieldFromName(klass, "speed"))) = 2.0f;
    *reinterpret_cast<String**>(base + FieldGetOffset(ClassGetFieldFromName(klass, "displayName"))) = StringNew("Ada");
    EXPECT_EQ(*reinterpret_cast<int32_t*>(base + FieldGetOffset(ClassGetFieldFromName(klass, "lives"))), 3);
    // The handle keeps the instance alive through the collections below, after which instance and
    // base are still used as raw pointers.
    GCHandle handle = GCHandleNew(instance, true);

    // Update, found with any argument count, called each frame.
    Method* update = ClassGetMethodFromName(klass, "Update", -1);
    // An argument count of -1 matches the method whatever its parameters.
    ASSERT_NE(update, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        MethodInvoke(update, instance, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        Collect();  // a safe point between frames
    }
    Field* position = ClassGetFieldFromName(klass, "position");
    Class* vector3 = ClassFromType(FieldGetType(position));
    // If x's own offset equals the header size, subtracting the header lands exactly on position's
    // offset within the instance.
    Field* x = ClassGetFieldFromName(vector3, "x");
    // A value-type field's own offsets count a header the inline value lacks.
    float px = *reinterpret_cast<float*>(base + FieldGetOffset(position) + FieldGetOffset(x) - kObjectHeaderSize);
    // Three calls of Update at speed 2 add up to 6.
    EXPECT_EQ(px, 6.0f);

    // The coroutine, started and stepped across safe points.
    Method* run = ClassGetMethodFromName(klass, "Run", 1);
    ASSERT_EQ(TypeGetKind(MethodGetReturnType(run)), kTypeClass);
    int32_t steps = 3;
    void* args[] = {&steps};
    Object* it = MethodInvoke(run, instance, args, &exception);
    // The loop collects while the coroutine is suspended, so the enumerator needs its own handle
    // and is fetched through it on each step.
    GCHandle itHandle = GCHandleNew(it, true);
    Class* ienumerator = ClassFromName(GetCorlib(), "System.Collections", "IEnumerator");
    // The interface method is resolved to the implementation once. The same Method also serves the
    // nested enumerator, which has the same class.
    Method* moveNext = ObjectGetVirtualMethod(it, ClassGetMethodFromName(ienumerator, "MoveNext", 0));
    Method* current = ObjectGetVirtualMethod(it, ClassGetMethodFromName(ienumerator, "get_Current", 0));
    int yields = 0;
    while (true) {
        Object* more = MethodInvoke(moveNext, GCHandleGetTarget(itHandle), nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        if (!*static_cast<bool*>(Unbox(more))) break;
        Object* yielded = MethodInvoke(current, GCHandleGetTarget(itHandle), nullptr, &exception);
        // Steps and target may yield null or a plain object, which count once. An enumerator is
        // first run to its end, and its own yields are added.
        if (yielded && ObjectIsInstance(yielded, ienumerator)) {
            while (*static_cast<bool*>(Unbox(MethodInvoke(moveNext, yielded, nullptr, &exception)))) ++yields;
        }
        ++yields;
        Collect();
    }
    // Three steps, the target, the nested coroutine itself and its two yields make 7.
    EXPECT_EQ(yields, 3 + 1 + 1 + 2);
    auto* player = static_cast<fixture::Player*>(GCHandleGetTarget(handle));
    EXPECT_EQ(player->log.front(), "start");
    EXPECT_EQ(player->log.back(), "end");
    // The returned buffer belongs to the caller and is released with std::free.
    char* name = StringToCString(player->displayName);
    EXPECT_STREQ(name, "Ada");
    std::free(name);
    GCHandleFree(itHandle);
    GCHandleFree(handle);
}
