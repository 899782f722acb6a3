/*
 * Supplies the two script images that the runtime tests run on, plus helpers that copy runtime
 * strings and class names into std::string. StartRuntime makes sure the image registrars are in
 * place, sets the process options, initializes the domain and then opens the engine image followed
 * by the game image. RegisterGame looks an interface up in the engine image, so that image must be
 * openable while the game one is being built. Player's coroutines log each step they take, which
 * lets a test follow how far they were resumed.
 */
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstdlib>
#include <mutex>

namespace fixture {

// With steps = 2 the log reads start, step, step while null is yielded twice; then come target and
// a nested Countdown. The "end" entry is logged only when the coroutine is resumed after that last
// yield. A count of zero or less skips straight to target.
script::IEnumerator Player::Run(int32_t steps) {
    log.push_back("start");
    for (int32_t i = 0; i < steps; ++i) {
        log.push_back("step");
        co_yield nullptr;
    }
    co_yield target;
    co_yield Countdown(2);
    log.push_back("end");
}

// Countdown(2) logs "count" and yields null twice; a start of zero or less finishes without a
// yield.
script::IEnumerator Player::Countdown(int32_t from) {
    for (int32_t i = from; i > 0; --i) {
        log.push_back("count");
        co_yield nullptr;
    }
}

script::IEnumerator Player::Keep(Node* parameter) {
    // The node lives across two suspensions, so it is held through Rooted rather than a plain
    // pointer; the value 7 lets a test recognise it afterwards.
    script::Rooted<Node> local = script::New<Node>();
    local->value = 7;
    co_yield nullptr;
    co_yield local.Get();
    co_yield parameter;
}

int32_t NativeAdd(int32_t a, int32_t b) { return a + b; }

std::string MessageOf(script::Object* exception) { return Utf8(script::ExceptionGetMessage(exception)); }

std::string Utf8(script::Object* string) {
    // The returned C string is heap memory that this function owns: it is copied first, then
    // released with free. A null result becomes "<null>", and free accepts null.
    char* text = script::StringToCString(static_cast<script::String*>(string));
    std::string s = text ? text : "<null>";
    std::free(text);
    return s;
}

std::string ClassNameOf(script::Object* object) {
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(object)));
    std::string s = text ? text : "<null>";
    std::free(text);
    return s;
}

namespace {

// Empty on purpose: Interface takes a C++ type argument, and this interface has no native class of
// its own.
struct ReceiverTag {};

// Each base is registered ahead of the classes that name it as Parent by C++ type, so keep
// EngineObject, Component and MonoBehaviour in this order.
void RegisterEngine(script::ImageBuilder& b) {
    using namespace script;
    b.Class<SerializeField>("ZazavEngine", "SerializeField").Parent(detail::CorlibClass("System", "Attribute"));
    b.ValueType<Vector3>("ZazavEngine", "Vector3")
        .Serializable()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Method("Sum", &Vector3::Sum)
        .Method("Scale", &Vector3::Scale);
    b.ValueType<Slot>("ZazavEngine", "Slot").Field("id", &Slot::id).Field("item", &Slot::item);
    b.Enum<PlayMode>("ZazavEngine", "PlayMode").Constant("Stop", 0).Constant("Loop", 2);
    b.Interface<ReceiverTag>("ZazavEngine", "ISerializationCallbackReceiver")
        .AbstractMethod<void()>("OnBeforeSerialize")
        .AbstractMethod<void()>("OnAfterDeserialize");
    b.Class<EngineObject>("ZazavEngine", "Object").EngineWrapper().Field("m_CachedPtr", &EngineObject::m_CachedPtr, kFieldPrivate);
    b.Class<Component>("ZazavEngine", "Component").Parent<EngineObject>();
    b.Class<MonoBehaviour>("ZazavEngine", "MonoBehaviour").Parent<Component>();
    b.Class<ParticleSystem>("ZazavEngine", "ParticleSystem").Parent<Component>().Method("GetDuration", &ParticleSystem::GetDuration);
    b.Class<MainModule>("ZazavEngine", "ParticleSystem/MainModule").Field("duration", &MainModule::duration);
    b.Class("ZazavEngine", "UnhandledExceptionHandler").Abstract().Sealed();
    b.Delegate<int32_t(int32_t, int32_t)>("ZazavEngine", "BinaryOp");
}

void RegisterGame(script::ImageBuilder& b) {
    using namespace script;
    // The interface belongs to the other image and its tag type is never used here, so it is
    // fetched by name and passed to Implements as a Class pointer.
    Class* receiver = ClassFromName(AssemblyOpen(DomainGet(), "ZazavEngine.dll"), "ZazavEngine", "ISerializationCallbackReceiver");
    b.Class<Node>("", "Node")
        .Field("next", &Node::next)
        .Field("slot", &Node::slot)
        .Field("value", &Node::value)
        .Static("s_Static", &Node::s_Static);
    // The flags describe the script side only: lives and updates are public in C++ but registered
    // as private. The log member is not registered at all.
    b.Class<Player>("", "Player")
        .Parent<MonoBehaviour>()
        .Implements(receiver)
        .Serializable()
        .Field(ZZ_MEMBER(Player, speed))
        .Field("lives", &Player::lives, kFieldPrivate).Attribute<SerializeField>()
        .Field("position", &Player::position)
        .Field("displayName", &Player::displayName)
        .Field("target", &Player::target)
        .Field("scores", &Player::scores)
        .Field("updates", &Player::updates, kFieldPrivate | kFieldNotSerialized)
        .Static("s_Instance", &Player::s_Instance)
        .Constructor(&Player::Construct)
        .Method(ZZ_MEMBER(Player, Update))
        .Method("Move", &Player::Move)
        .Method("Fail", &Player::Fail)
        .Method("Crash", &Player::Crash)
        .Method("GetPositionOut", &Player::GetPositionOut)
        .Method("GetName", &Player::GetName)
        .Method("IsAlive", &Player::IsAlive)
        .Method("Sum12", &Player::Sum12)
        .Method("Twice", &Player::Twice)
        .Method("Run", &Player::Run).Attribute<SerializeField>()
        .Method("Countdown", &Player::Countdown)
        .Method("Keep", &Player::Keep)
        .Property("Position", &Player::GetPosition, &Player::SetPosition);
    b.Class<Base>("Game.Shapes", "Base").Constructor(&Base::Ctor).VirtualMethod("Kind", &Base::Kind);
    b.Class<Derived>("Game.Shapes", "Derived").Parent<Base>().Constructor(&Derived::Ctor).VirtualMethod("Kind", &Derived::Kind);
}

}  // namespace

void EnsureRegistrars() {
    // StartRuntime runs again for each test, so without this flag the same two registrars would be
    // added once per test.
    static std::once_flag once;
    std::call_once(once, [] {
        script::AddImageRegistrar("ZazavEngine.dll", &RegisterEngine);
        script::AddImageRegistrar("Game.dll", &RegisterGame);
    });
}

Images StartRuntime() {
    EnsureRegistrars();
    const char* argv[] = {"player"};
    script::SetUnhandledExceptionPolicy(0);
    script::SetCommandLine(1, argv);
    script::SetConfigDirectory("/bundle/Data/Managed");
    script::SetDataDirectory("/bundle/Data/Managed");
    Images images{};
    images.domain = script::Initialize("AOT Root Domain");
    images.engine = script::AssemblyOpen(images.domain, "ZazavEngine.dll");
    // Opened by full path although its registrar is listed as plain "Game.dll"; the engine image
    // above is opened by its bare name.
    images.game = script::AssemblyOpen(images.domain, "/bundle/Data/Managed/Game.dll");
    return images;
}

}  // namespace fixture
