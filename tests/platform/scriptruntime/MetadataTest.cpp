// Start-up, images, classes, fields, methods, properties and types.
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstdlib>
#include <thread>

using namespace script;
using fixture::RuntimeTest;

namespace {

// Checks the runtime's life cycle and what its metadata reports about images, classes, fields,
// methods, properties and threads. The start-up test runs without the fixture because it starts
// and stops the runtime itself; the others work inside RuntimeTest and look classes up by image,
// namespace and name. Expected values come from the C++ fixture types where possible, so the
// registered metadata is compared with the real layout. Classes, methods and types are compared by
// pointer, which relies on repeated lookups returning the same object.
int32_t RegisteredEarly(int32_t v) { return v + 1; }

// TypeGetName returns a malloc'd string; this copies and frees it, so callers can compare names
// without owning anything. A null name becomes "<null>" because building a std::string from a null
// pointer is undefined.
std::string NameOf(Type* t) {
    char* n = TypeGetName(t);
    std::string s = n ? n : "<null>";
    std::free(n);
    return s;
}

}  // namespace

// Expects the runtime to be down on entry and leaves it down at the end. The order matters:
// settings are made before Initialize, images are opened after it, and Shutdown comes last.
TEST(ScriptRuntimeStartup, FollowsTheShellOrderAndStops) {
    fixture::EnsureRegistrars();
    AddInternalCall("Test.Early::Call", &RegisteredEarly);  // before the domain exists
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(DomainGet(), nullptr);
    // Before start-up there is no domain, and opening an image fails with null.
    EXPECT_EQ(AssemblyOpen(nullptr, "ZazavEngine.dll"), nullptr);

    const char* argv[] = {"player"};
    SetUnhandledExceptionPolicy(0);
    SetCommandLine(1, argv);
    SetConfigDirectory("/b/Data/Managed");
    SetDataDirectory("/b/Data/Managed");
    Domain* domain = Initialize("AOT Root Domain");
    ASSERT_NE(domain, nullptr);
    EXPECT_STREQ(DomainGetName(domain), "AOT Root Domain");
    EXPECT_EQ(DomainGet(), domain);
    EXPECT_EQ(GetCommandLineCount(), 1);
    EXPECT_STREQ(GetCommandLineArgument(0), "player");
    EXPECT_STREQ(GetDataDirectory(), "/b/Data/Managed");
    EXPECT_NE(ThreadCurrent(), nullptr) << "the starting thread is attached";
    // Registered without parameters and asked for with them, so this finds the entry by its cut
    // name; it also shows that starting the runtime keeps earlier registrations.
    EXPECT_EQ(ResolveInternalCall("Test.Early::Call(System.Int32)"), reinterpret_cast<const void*>(&RegisteredEarly));

    Image* corlib = GetCorlib();
    EXPECT_STREQ(ImageGetName(corlib), "mscorlib.dll");
    EXPECT_EQ(AssemblyOpen(domain, "mscorlib.dll"), corlib);
    Image* engine = AssemblyOpen(domain, "ZazavEngine.dll");
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(ImageGetName(engine), "ZazavEngine.dll");
    EXPECT_STREQ(ImageGetAssemblyName(engine), "ZazavEngine");
    // Only the file name identifies an image; a different folder still gives the one already open.
    EXPECT_EQ(AssemblyOpen(domain, "/other/folder/ZazavEngine.dll"), engine) << "opened once";
    Image* game = AssemblyOpen(domain, "/b/Data/Managed/Game.dll");
    ASSERT_NE(game, nullptr);
    // The image name keeps the path as it was given when first opened, while the assembly name
    // drops both folder and extension.
    EXPECT_STREQ(ImageGetName(game), "/b/Data/Managed/Game.dll");
    EXPECT_STREQ(ImageGetAssemblyName(game), "Game");
    EXPECT_EQ(AssemblyOpen(domain, "Missing.dll"), nullptr);
    EXPECT_EQ(ClassGetImage(ClassFromName(game, "", "Player")), game);

    Shutdown();
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(DomainGet(), nullptr);
    EXPECT_EQ(ThreadCurrent(), nullptr);
    // Shutdown releases every object, and static fields of script classes are cleared with them,
    // so no pointer into the old heap survives into the next start.
    EXPECT_EQ(GCObjectCount(), 0u);
    EXPECT_EQ(fixture::Player::s_Instance, nullptr);
    // Internal calls stay registered for the process; the runtime starts again.
    EXPECT_NE(ResolveInternalCall("Test.Early::Call"), nullptr);
    ASSERT_NE(Initialize("AOT Root Domain"), nullptr);
    // After the restart the same classes can be found again, here with the image opened by its
    // bare file name.
    EXPECT_NE(ClassFromName(AssemblyOpen(DomainGet(), "Game.dll"), "", "Player"), nullptr);
    Shutdown();
}

TEST_F(RuntimeTest, FindsClassesByNamespaceNameAndNesting) {
    Class* ps = EngineClass("ParticleSystem");
    // A nested class is addressed as outer/inner; its own name alone does not find it, as checked
    // further down.
    Class* module = EngineClass("ParticleSystem/MainModule");
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(ClassGetName(module), "MainModule");
    // The nested class reports the namespace of its outer class.
    EXPECT_STREQ(ClassGetNamespace(module), "ZazavEngine");
    EXPECT_EQ(ClassGetDeclaringType(module), ps);
    EXPECT_EQ(ClassGetDeclaringType(ps), nullptr);
    ASSERT_EQ(ClassGetNestedTypeCount(ps), 1);
    EXPECT_EQ(ClassGetNestedType(ps, 0), module);
    // The low bits hold one visibility value and not separate flags, so they are masked and
    // compared as a whole.
    EXPECT_EQ(ClassGetFlags(module) & 0x7u, kClassNestedPublic);
    EXPECT_EQ(NameOf(ClassGetType(module)), "ZazavEngine.ParticleSystem/MainModule");
    EXPECT_EQ(EngineClass("MainModule"), nullptr);
    EXPECT_EQ(EngineClass("ParticleSystem/NoSuchModule"), nullptr);
    EXPECT_EQ(ClassFromName(images.engine, "Other", "ParticleSystem"), nullptr);
    // A null image gives null, so the result of a failed AssemblyOpen can be passed straight on.
    EXPECT_EQ(ClassFromName(nullptr, "ZazavEngine", "Object"), nullptr);

    // Images list their classes in registration order.
    EXPECT_STREQ(ClassGetName(ImageGetClass(images.game, 0)), "Node");
    EXPECT_STREQ(ClassGetName(ImageGetClass(images.game, 1)), "Player");
    Class* corlibObject = ClassFromName(GetCorlib(), "System", "Object");
    // The root of the hierarchy has no parent, which ends any walk up the chain.
    EXPECT_EQ(ClassGetParent(corlibObject), nullptr);
    EXPECT_STREQ(ClassGetAssemblyName(corlibObject), "mscorlib");
}

TEST_F(RuntimeTest, AnswersHierarchyAndKindQueries) {
    Class* player = GameClass("", "Player");
    Class* behaviour = EngineClass("MonoBehaviour");
    Class* object = EngineClass("Object");
    Class* receiver = EngineClass("ISerializationCallbackReceiver");
    Class* vector3 = EngineClass("Vector3");
    Class* playMode = EngineClass("PlayMode");
    ASSERT_TRUE(player && behaviour && object && receiver && vector3 && playMode);

    EXPECT_EQ(ClassGetParent(player), behaviour);
    // Three steps up: Player, MonoBehaviour, one class between, then the engine's Object, which is
    // not the corlib class of the same name.
    EXPECT_EQ(ClassGetParent(ClassGetParent(ClassGetParent(player))), object);
    EXPECT_EQ(ClassGetParent(object), ClassFromName(GetCorlib(), "System", "Object"));
    EXPECT_TRUE(ClassIsSubclassOf(player, object, false));
    // A class counts as a subclass of itself.
    EXPECT_TRUE(ClassIsSubclassOf(player, player, false));
    EXPECT_TRUE(ClassIsSubclassOf(player, receiver, true));
    // The last argument decides whether interfaces count; ClassDerivesFrom below follows base
    // classes only.
    EXPECT_FALSE(ClassIsSubclassOf(player, receiver, false));
    EXPECT_TRUE(ClassDerivesFrom(player, object));
    EXPECT_FALSE(ClassDerivesFrom(player, receiver));
    EXPECT_FALSE(ClassDerivesFrom(object, player));
    ASSERT_EQ(ClassGetInterfaceCount(player), 1);
    EXPECT_EQ(ClassGetInterface(player, 0), receiver);

    EXPECT_TRUE(ClassIsInterface(receiver));
    EXPECT_TRUE(ClassIsAbstract(receiver));
    EXPECT_TRUE(ClassIsValueType(vector3));
    EXPECT_FALSE(ClassIsValueType(player));
    EXPECT_TRUE(ClassIsEnum(playMode));
    // An enum is also a value type, so code that treats the two differently must test for the enum
    // first.
    EXPECT_TRUE(ClassIsValueType(playMode));
    EXPECT_EQ(ClassGetEnumBaseType(playMode), ClassFromName(GetCorlib(), "System", "Int32"));
    EXPECT_TRUE(ClassIsAbstract(EngineClass("UnhandledExceptionHandler")));
    EXPECT_FALSE(ClassIsGeneric(player));
    EXPECT_TRUE(ClassGetFlags(player) & kClassSerializable);
    EXPECT_TRUE(ClassGetFlags(vector3) & kClassSealed);

    EXPECT_EQ(ClassGetInstanceSize(player), sizeof(fixture::Player));
    EXPECT_EQ(ClassGetValueSize(vector3), 12u);
    // The instance size includes the 16-byte object header: 16 + 3 * 4 = 28, against 12 for the
    // bare value.
    EXPECT_EQ(ClassGetInstanceSize(vector3), 28u);
    EXPECT_EQ(ClassGetArrayElementSize(vector3), 12u);
    // Values are stored inline in an array, while reference types take one 8-byte pointer per
    // element, whatever the size of the object.
    EXPECT_EQ(ClassGetArrayElementSize(player), 8u);

    Class* vectors = ClassGetArrayClass(vector3);
    EXPECT_EQ(ClassGetArrayClass(vector3), vectors);
    EXPECT_TRUE(ClassIsArray(vectors));
    EXPECT_EQ(ClassGetElementClass(vectors), vector3);
    EXPECT_EQ(TypeGetKind(ClassGetType(vectors)), kTypeSZArray);
    // For an array type this gives the element's class, for other types such as Vector3 the class
    // itself.
    EXPECT_EQ(TypeGetClassOrElementClass(ClassGetType(vectors)), vector3);
    EXPECT_EQ(TypeGetClassOrElementClass(ClassGetType(vector3)), vector3);
    EXPECT_EQ(NameOf(ClassGetType(vectors)), "ZazavEngine.Vector3[]");
    EXPECT_EQ(NameOf(ClassGetByRefType(vector3)), "ZazavEngine.Vector3&");
    EXPECT_EQ(NameOf(ClassGetType(player)), "Player");

    Object* type = ClassGetSystemType(player);
    ASSERT_NE(type, nullptr);
    // The type object is made once per class, so scripts can compare types by reference.
    EXPECT_EQ(ClassGetSystemType(player), type);
    EXPECT_EQ(ClassFromSystemType(type), player);
    EXPECT_EQ(ClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ClassGetSystemType(nullptr), nullptr);
    // An object that is not a type object is recognised and gives null instead of being read as
    // one.
    EXPECT_EQ(ClassFromSystemType(StringNew("not a type")), nullptr);
}

TEST_F(RuntimeTest, ListsFieldsInDeclarationOrderWithTypesOffsetsAndAttributes) {
    Class* player = GameClass("", "Player");
    Class* serializeField = EngineClass("SerializeField");
    auto* p = New<fixture::Player>();
    // Measures the offset in a live object, so the header and the base class fields are included,
    // just as FieldGetOffset counts them.
    auto off = [&](const void* member) { return static_cast<size_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(p)); };
    struct Expected {
        const char* name;
        int kind;
        const char* typeName;
        size_t offset;
        uint32_t flags;
    };
    // The order of the rows must follow the order in which Player's fields are registered. The
    // static field has offset 0, as its storage lies outside the object and is reached by
    // FieldGetStaticAddress.
    const Expected expected[] = {
        {"speed", kTypeR4, "System.Single", off(&p->speed), kFieldPublic},
        {"lives", kTypeI4, "System.Int32", off(&p->lives), kFieldPrivate},
        {"position", kTypeValueType, "ZazavEngine.Vector3", off(&p->position), kFieldPublic},
        {"displayName", kTypeString, "System.String", off(&p->displayName), kFieldPublic},
        {"target", kTypeClass, "Player", off(&p->target), kFieldPublic},
        {"scores", kTypeSZArray, "System.Int32[]", off(&p->scores), kFieldPublic},
        {"updates", kTypeI4, "System.Int32", off(&p->updates), kFieldPrivate | kFieldNotSerialized},
        {"s_Instance", kTypeClass, "Player", 0, kFieldPublic | kFieldStatic},
    };
    ASSERT_EQ(ClassGetFieldCount(player), 8);
    for (int i = 0; i < 8; ++i) {
        Field* f = ClassGetField(player, i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(FieldGetName(f), expected[i].name);
        EXPECT_EQ(TypeGetKind(FieldGetType(f)), expected[i].kind);
        EXPECT_EQ(NameOf(FieldGetType(f)), expected[i].typeName);
        EXPECT_EQ(FieldGetOffset(f), expected[i].offset);
        EXPECT_EQ(FieldGetFlags(f), expected[i].flags);
        EXPECT_EQ(FieldGetParent(f), player);
        // Only "lives", at index 1, carries the attribute: it is private but marked for
        // serialization.
        EXPECT_EQ(FieldHasAttribute(f, serializeField), i == 1);
    }
    EXPECT_EQ(FieldGetStaticAddress(ClassGetField(player, 7)), &fixture::Player::s_Instance);
    // The engine wrapper's native pointer is the first field, after the header.
    EXPECT_EQ(FieldGetOffset(ClassGetFieldFromName(player, "m_CachedPtr")), kObjectHeaderSize);
    EXPECT_EQ(TypeGetKind(FieldGetType(ClassGetFieldFromName(player, "m_CachedPtr"))), kTypeI);
    EXPECT_EQ(ClassGetFieldFromName(player, "nothing"), nullptr);

    // Value-type offsets count the boxed header.
    Class* vector3 = EngineClass("Vector3");
    EXPECT_EQ(FieldGetOffset(ClassGetField(vector3, 0)), 16u);
    // The third float: 16 bytes of header plus 2 * 4 = 24. To reach it from an unboxed value the
    // header size has to be subtracted.
    EXPECT_EQ(FieldGetOffset(ClassGetField(vector3, 2)), 24u);
    Class* playMode = EngineClass("PlayMode");
    // An enum lists its instance field value__ first and its constants after it, so this one has
    // two constants.
    ASSERT_EQ(ClassGetFieldCount(playMode), 3);
    EXPECT_STREQ(FieldGetName(ClassGetField(playMode, 0)), "value__");
    EXPECT_EQ(FieldGetOffset(ClassGetField(playMode, 0)), 16u);
    EXPECT_STREQ(FieldGetName(ClassGetField(playMode, 2)), "Loop");
    // The constant is the enum's value, which only happens to equal the field index here.
    EXPECT_EQ(FieldGetConstant(ClassGetField(playMode, 2)), 2);
    EXPECT_TRUE(FieldGetFlags(ClassGetField(playMode, 2)) & kFieldLiteral);
    // Element type codes of the core types.
    const std::pair<const char*, int> codes[] = {
        {"Boolean", 2}, {"Char", 3}, {"SByte", 4}, {"Byte", 5}, {"Int16", 6}, {"UInt16", 7}, {"Int32", 8},
        {"UInt32", 9}, {"Int64", 10}, {"UInt64", 11}, {"Single", 12}, {"Double", 13}, {"String", 14},
        {"IntPtr", 24}, {"Object", 28}, {"DateTime", 17}, {"Exception", 18}};
    // The codes are written as numbers, so renumbering the kType constants would fail here.
    // DateTime and Exception have no code of their own and report the general ones for value types
    // and classes.
    for (auto& [name, code] : codes)
        EXPECT_EQ(TypeGetKind(ClassGetType(ClassFromName(GetCorlib(), "System", name))), code) << name;
}

TEST_F(RuntimeTest, ListsMethodsAndPropertiesInDeclarationOrder) {
    Class* player = GameClass("", "Player");
    const char* names[] = {".ctor", "Update", "Move", "Fail", "Crash", "GetPositionOut", "GetName", "IsAlive",
                           "Sum12", "Twice", "Run", "Countdown", "Keep", "get_Position", "set_Position"};
    ASSERT_EQ(ClassGetMethodCount(player), 15);
    for (int i = 0; i < 15; ++i) EXPECT_STREQ(MethodGetName(ClassGetMethod(player, i)), names[i]);

    // An argument count of -1 matches any number of parameters; otherwise the count must fit
    // exactly, so asking for one gives null.
    Method* move = ClassGetMethodFromName(player, "Move", -1);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(ClassGetMethodFromName(player, "Move", 2), move);
    EXPECT_EQ(ClassGetMethodFromName(player, "Move", 1), nullptr);
    EXPECT_EQ(MethodGetArgumentCount(move), 2);
    EXPECT_EQ(TypeGetKind(MethodGetArgumentType(move, 0)), kTypeR4);
    EXPECT_EQ(TypeGetKind(MethodGetArgumentType(move, 1)), kTypeI4);
    // Move has the parameter indexes 0 and 1; an index past the end gives null.
    EXPECT_EQ(MethodGetArgumentType(move, 2), nullptr);
    EXPECT_EQ(TypeGetKind(MethodGetReturnType(move)), kTypeR4);
    EXPECT_EQ(MethodGetClass(move), player);
    EXPECT_TRUE(MethodIsInstance(move));
    EXPECT_FALSE(MethodIsInstance(ClassGetMethodFromName(player, "Twice", 1)));
    EXPECT_EQ(TypeGetKind(MethodGetReturnType(ClassGetMethodFromName(player, "Update", 0))), kTypeVoid);
    EXPECT_EQ(NameOf(MethodGetArgumentType(ClassGetMethodFromName(player, "GetPositionOut", 1), 0)), "ZazavEngine.Vector3&");
    // An out parameter is a by-reference type of its own, with its own kind and a trailing & in
    // its name.
    EXPECT_EQ(TypeGetKind(MethodGetArgumentType(ClassGetMethodFromName(player, "GetPositionOut", 1), 0)), kTypeByRef);
    Method* run = ClassGetMethodFromName(player, "Run", 1);
    EXPECT_EQ(NameOf(MethodGetReturnType(run)), "System.Collections.IEnumerator");
    EXPECT_TRUE(MethodHasAttribute(run, EngineClass("SerializeField")));
    EXPECT_FALSE(MethodHasAttribute(move, EngineClass("SerializeField")));

    ASSERT_EQ(ClassGetPropertyCount(player), 1);
    Property* position = ClassGetPropertyFromName(player, "Position");
    EXPECT_STREQ(PropertyGetName(position), "Position");
    // The accessors are ordinary methods of the class, and the property returns those same Method
    // objects.
    EXPECT_EQ(PropertyGetGetMethod(position), ClassGetMethodFromName(player, "get_Position", 0));
    EXPECT_EQ(PropertyGetSetMethod(position), ClassGetMethodFromName(player, "set_Position", 1));
    EXPECT_EQ(PropertyGetParent(position), player);
    // Base-class members are found through the parent, not in the class itself.
    EXPECT_EQ(ClassGetMethodFromName(EngineClass("MonoBehaviour"), "GetDuration", -1), nullptr);
}

TEST_F(RuntimeTest, ResolvesTheMethodAnObjectRuns) {
    Class* base = GameClass("Game.Shapes", "Base");
    Class* derived = GameClass("Game.Shapes", "Derived");
    Object* d = ObjectNew(derived);
    Method* baseKind = ClassGetMethodFromName(base, "Kind", 0);
    // Called with the base method, the lookup goes by the object's actual class and returns the
    // override.
    EXPECT_EQ(ObjectGetVirtualMethod(d, baseKind), ClassGetMethodFromName(derived, "Kind", 0));
    // Without an override the method passed in comes back unchanged.
    EXPECT_EQ(ObjectGetVirtualMethod(ObjectNew(base), baseKind), baseKind);
    // Interface methods resolve to the implementation.
    Class* ienumerator = ClassFromName(GetCorlib(), "System.Collections", "IEnumerator");
    Method* moveNext = ClassGetMethodFromName(ienumerator, "MoveNext", 0);
    Object* player = ObjectNew(GameClass("", "Player"));
    void* args[] = {nullptr};
    int32_t steps = 0;
    // The array is filled only now because steps is declared after it; Run takes the address of
    // the counter as its argument.
    args[0] = &steps;
    Object* it = MethodInvoke(ClassGetMethodFromName(GameClass("", "Player"), "Run", 1), player, args, nullptr);
    Method* impl = ObjectGetVirtualMethod(it, moveNext);
    EXPECT_NE(impl, moveNext);
    // The implementation belongs to the class of the enumerator object that Run returned, not to
    // Player.
    EXPECT_EQ(MethodGetClass(impl), ObjectGetClass(it));
    Object* exception = nullptr;
    Object* result = MethodInvoke(moveNext, it, nullptr, &exception);  // dispatched through the object
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // The first step of a fresh enumerator reports true, returned as a boxed bool.
    EXPECT_TRUE(*static_cast<bool*>(Unbox(result)));
}

TEST_F(RuntimeTest, ThreadsAreNullUntilAttached) {
    Thread* main = ThreadCurrent();
    EXPECT_NE(main, nullptr);
    // Starts out non-null, as does seenAfter, so that finding null later proves the worker really
    // stored it.
    Thread* seenBefore = main;
    Thread* attached = nullptr;
    Thread* seenAfter = main;
    Thread* again = nullptr;
    std::thread worker([&] {
        seenBefore = ThreadCurrent();
        attached = ThreadAttach(DomainGet());
        // Attaching twice returns the same thread object, and the single detach that follows is
        // enough to undo both.
        again = ThreadAttach(DomainGet());
        ThreadDetach(attached);
        seenAfter = ThreadCurrent();
    });
    // The captured variables are written by the worker without a lock, so they may be read only
    // after the join.
    worker.join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_NE(attached, nullptr);
    EXPECT_NE(attached, main);
    EXPECT_EQ(again, attached);
    EXPECT_EQ(seenAfter, nullptr);
    // Attachment is kept per thread: the worker's attach and detach leave this one as it was.
    EXPECT_EQ(ThreadCurrent(), main);
    EXPECT_EQ(ThreadAttach(nullptr), nullptr);
}
