// Registering C++ types as managed classes.
//
//   void RegisterGame(script::ImageBuilder& b) {
//       b.Class<Player>("", "Player")
//           .Parent<ZazavEngine::MonoBehaviour>()
//           .Field("speed", &Player::speed).Attribute<ZazavEngine::SerializeField>()
//           .Method("Update", &Player::Update)
//           .Method("Run", &Player::Run);          // returns script::IEnumerator
//   }
//   script::AddImageRegistrar("Game.dll", &RegisterGame);
//
// ZZ_MEMBER(Player, speed) spells "speed", &Player::speed for Field and Method.
//
// Classes, and the members of each class, keep the order of these calls. A
// class's parent, interfaces and the classes of its field types must be
// registered first. Attribute() applies to the member added last (the class
// when none was). Names with "/" ("Outer/Inner") make nested classes.
#pragma once

#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRuntime.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#define ZZ_MEMBER(Class, member) #member, &Class::member

namespace script {

namespace detail {

struct MethodCore;
using InvokerFn = Object* (*)(const MethodCore* method, void* target, void** args);
using FactoryFn = Object* (*)(void* memory);
using TraceFn = void (*)(Object* self, void (*visit)(Object*, void*), void* ctx);
// Makes one attribute object with its constructor arguments (raises on failure).
using AttributeMakerFn = Object* (*)();
// Makes the instance of a generic definition for these arguments, or null.
using InstantiatorFn = Class* (*)(Class* const* arguments, int argumentCount);

// The part of a method record the generated invokers read.
struct MethodCore {
    InvokerFn invoker = nullptr;
    Class* returnClass = nullptr;
    alignas(8) unsigned char function[16] = {};
};

template <class T>
struct ClassCache {
    static inline Class* value = nullptr;
};

[[noreturn]] void MissingClass(const char* what);
Class* CorlibPrimitive(int kind);  // primitive, void, string, object, intptr
Type* ClassType(Class* klass, bool byRef);
Object* BoxValue(Class* klass, const void* value);
Object* InvokeRaising(Method* method, void* target, void** args);
// target is an object: a value type's instance method runs on the boxed value.
Object* InvokeOnObject(Method* method, Object* target, void** args);

template <class T>
Class* ClassOfImpl() {
    Class* k = ClassCache<T>::value;
    if (__builtin_expect(k == nullptr, 0)) MissingClass(__PRETTY_FUNCTION__);
    return k;
}

template <class T>
inline constexpr bool kIsObjectPtr =
    std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
struct IsArrayOf : std::false_type {};
template <class E>
struct IsArrayOf<ArrayOf<E>> : std::true_type {
    using Element = E;
};

template <class U>
Class* ClassOfValue();

// The class of a C++ type as a field, parameter or element.
template <class U>
Class* ClassOfValue() {
    if constexpr (std::is_void_v<U>) return CorlibPrimitive(kTypeVoid);
    else if constexpr (std::is_same_v<U, bool>) return CorlibPrimitive(kTypeBoolean);
    else if constexpr (std::is_same_v<U, char16_t>) return CorlibPrimitive(kTypeChar);
    else if constexpr (std::is_same_v<U, int8_t>) return CorlibPrimitive(kTypeI1);
    else if constexpr (std::is_same_v<U, uint8_t>) return CorlibPrimitive(kTypeU1);
    else if constexpr (std::is_same_v<U, int16_t>) return CorlibPrimitive(kTypeI2);
    else if constexpr (std::is_same_v<U, uint16_t>) return CorlibPrimitive(kTypeU2);
    else if constexpr (std::is_same_v<U, int32_t>) return CorlibPrimitive(kTypeI4);
    else if constexpr (std::is_same_v<U, uint32_t>) return CorlibPrimitive(kTypeU4);
    else if constexpr (std::is_same_v<U, int64_t> || std::is_same_v<U, long long>) return CorlibPrimitive(kTypeI8);
    else if constexpr (std::is_same_v<U, uint64_t> || std::is_same_v<U, unsigned long long>) return CorlibPrimitive(kTypeU8);
    else if constexpr (std::is_same_v<U, float>) return CorlibPrimitive(kTypeR4);
    else if constexpr (std::is_same_v<U, double>) return CorlibPrimitive(kTypeR8);
    else if constexpr (std::is_same_v<U, IEnumerator>) return ClassOfImpl<IEnumerator>();
    else if constexpr (IsArrayOf<U>::value) return ClassGetArrayClass(ClassOfValue<typename IsArrayOf<U>::Element>());
    else if constexpr (kIsObjectPtr<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (requires { P::ScriptInflatedClass(); }) return P::ScriptInflatedClass();  // generic instances
        else return ClassOfImpl<P>();
    }
    else if constexpr (std::is_pointer_v<U>) return CorlibPrimitive(kTypeI);
    else if constexpr (requires { U::ScriptInflatedClass(); }) return U::ScriptInflatedClass();  // generic value types
    else return ClassOfImpl<U>();
}

template <class M>
Type* TypeOfImpl() {
    using U = std::remove_cv_t<std::remove_reference_t<M>>;
    constexpr bool byRef = std::is_lvalue_reference_v<M> && !std::is_const_v<std::remove_reference_t<M>>;
    static_assert(!std::is_rvalue_reference_v<M>, "rvalue references do not cross the runtime");
    return ClassType(ClassOfValue<U>(), byRef);
}

[[noreturn]] void BadBaseLayout(const char* what);

template <class T>
Object* Construct(void* memory) {
    Object* o = ::new (memory) T;
    // Field offsets are taken from the object start: Object must be the primary base.
    if (static_cast<void*>(o) != memory) BadBaseLayout(__PRETTY_FUNCTION__);
    return o;
}
template <class T>
constexpr FactoryFn FactoryFor() {
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) return nullptr;
    else return &Construct<T>;
}

template <class C>
C* SelfFrom(void* target) {
    if constexpr (std::is_base_of_v<Object, C>) return static_cast<C*>(static_cast<Object*>(target));
    else return static_cast<C*>(target);
}

template <class A>
A ArgFrom(void* p) {
    if constexpr (std::is_lvalue_reference_v<A>) return *static_cast<std::remove_reference_t<A>*>(p);
    else if constexpr (kIsObjectPtr<A>) return static_cast<A>(static_cast<Object*>(p));
    else if constexpr (std::is_same_v<A, IEnumerator>) return IEnumerator(static_cast<Object*>(p));
    else if constexpr (IsArrayOf<A>::value) return A(static_cast<Array*>(static_cast<Object*>(p)));
    else if constexpr (std::is_same_v<A, bool>) return *static_cast<const unsigned char*>(p) != 0;
    else return *static_cast<A*>(p);
}

template <class R, class Call>
Object* CallBoxed(const MethodCore* m, Call&& call) {
    static_assert(!std::is_reference_v<R>, "methods return values or references to objects");
    if constexpr (std::is_void_v<R>) {
        call();
        return nullptr;
    } else if constexpr (kIsObjectPtr<R>) {
        return static_cast<Object*>(call());
    } else if constexpr (std::is_same_v<R, IEnumerator> || IsArrayOf<R>::value) {
        return call().Get();
    } else {
        R r = call();
        return BoxValue(m->returnClass, &r);
    }
}

template <class F>
struct Fn;

template <class C, class R, class... A>
struct Fn<R (C::*)(A...)> {
    using Self = C;
    using Ret = R;
    static constexpr bool kStatic = false;
    static constexpr int kArgs = sizeof...(A);
    static void Types(Type** out) { ((*out++ = TypeOfImpl<A>()), ...); }
    template <size_t... I>
    static Object* Run(const MethodCore* m, void* target, void** args, std::index_sequence<I...>) {
        R (C::*fn)(A...);
        std::memcpy(&fn, m->function, sizeof fn);
        C* self = SelfFrom<C>(target);
        (void)args;
        return CallBoxed<R>(m, [&]() -> R { return (self->*fn)(ArgFrom<A>(args[I])...); });
    }
    static Object* Invoke(const MethodCore* m, void* target, void** args) {
        return Run(m, target, args, std::index_sequence_for<A...>{});
    }
};

template <class C, class R, class... A>
struct Fn<R (C::*)(A...) const> {
    using Self = C;
    using Ret = R;
    static constexpr bool kStatic = false;
    static constexpr int kArgs = sizeof...(A);
    static void Types(Type** out) { ((*out++ = TypeOfImpl<A>()), ...); }
    template <size_t... I>
    static Object* Run(const MethodCore* m, void* target, void** args, std::index_sequence<I...>) {
        R (C::*fn)(A...) const;
        std::memcpy(&fn, m->function, sizeof fn);
        const C* self = SelfFrom<C>(target);
        (void)args;
        return CallBoxed<R>(m, [&]() -> R { return (self->*fn)(ArgFrom<A>(args[I])...); });
    }
    static Object* Invoke(const MethodCore* m, void* target, void** args) {
        return Run(m, target, args, std::index_sequence_for<A...>{});
    }
};

template <class R, class... A>
struct Fn<R (*)(A...)> {
    using Ret = R;
    static constexpr bool kStatic = true;
    static constexpr int kArgs = sizeof...(A);
    static void Types(Type** out) { ((*out++ = TypeOfImpl<A>()), ...); }
    template <size_t... I>
    static Object* Run(const MethodCore* m, void* target, void** args, std::index_sequence<I...>) {
        R (*fn)(A...);
        std::memcpy(&fn, m->function, sizeof fn);
        (void)args;
        return CallBoxed<R>(m, [&]() -> R { return fn(ArgFrom<A>(args[I])...); });
    }
    static Object* Invoke(const MethodCore* m, void* target, void** args) {
        return Run(m, target, args, std::index_sequence_for<A...>{});
    }
};

// Delegate classes: Invoke calls the native function, the bound method, or each
// member of a combined delegate in order.
template <class Sig>
struct DelegateFn;
template <class R, class... A>
struct DelegateFn<R(A...)> {
    static constexpr int kArgs = sizeof...(A);
    static void Types(Type** out) { ((*out++ = TypeOfImpl<A>()), ...); }
    template <size_t... I>
    static Object* Native(const MethodCore* m, const void* function, void** args, std::index_sequence<I...>) {
        auto fn = reinterpret_cast<R (*)(A...)>(const_cast<void*>(function));
        (void)args;
        return CallBoxed<R>(m, [&]() -> R { return fn(ArgFrom<A>(args[I])...); });
    }
    static Object* Invoke(const MethodCore* m, void* target, void** args) {
        Delegate* d = static_cast<Delegate*>(static_cast<Object*>(target));
        if (d->m_InvocationList) {
            Object* result = nullptr;
            ArrayOf<Delegate*> list(d->m_InvocationList);
            for (int32_t i = 0; i < list.Length(); ++i) result = Invoke(m, list[i], args);
            return result;
        }
        if (d->m_NativeFunction) return Native(m, d->m_NativeFunction, args, std::index_sequence_for<A...>{});
        return InvokeOnObject(d->m_Method, d->m_Target, args);
    }
};

struct MethodDesc {
    const char* name;
    uint32_t flags;
    Type* returnType;
    Type* const* params;
    int paramCount;
    InvokerFn invoker;
    const void* function;  // bytes of the function or member-function pointer
    size_t functionSize;
    const void* nativeFunction;
};

struct ClassDesc {
    const char* nameSpace;
    const char* name;
    uint32_t instanceSize;
    uint32_t valueSize;
    uint32_t flags;
    uint32_t rtFlags;
    FactoryFn factory;
    Class** cache;
    Class* parent;
    Class* enumBase;
};

Class* AddClass(Image* image, const ClassDesc& desc);
Field* AddField(Class* klass, const char* name, Type* type, uint32_t memberOffset, uint32_t flags);
Field* AddStaticField(Class* klass, const char* name, Type* type, void* address, uint32_t flags);
Field* AddConstant(Class* klass, const char* name, int64_t value);
Method* AddMethod(Class* klass, const MethodDesc& desc);
Property* AddProperty(Class* klass, const char* name, Method* getter, Method* setter);
void SetParent(Class* klass, Class* parent);
void AddInterface(Class* klass, Class* interfaceClass);
void AddAttribute(Class* klass, int memberKind, void* member, Class* attribute);
void AddAttributeMaker(Class* klass, int memberKind, void* member, Class* attribute, AttributeMakerFn make);
void SetRuntimeFlags(Class* klass, uint32_t set);
void SetFlags(Class* klass, uint32_t flags);
uint32_t GetFlags(Class* klass);
void SetStaticConstructor(Class* klass, void (*cctor)());
void SetTrace(Class* klass, TraceFn trace);
void SetInstantiator(Class* klass, InstantiatorFn instantiator);
void SetMethodGeneric(Method* method, bool generic, Class* const* arguments, int argumentCount);
Class* CorlibClass(const char* nameSpace, const char* name);

// A generic instance of a definition registered in the core library.
struct InflateDesc {
    const char* nameSpace;
    const char* name;       // of the definition: "Dictionary`2", "Dictionary`2/Enumerator"
    uint32_t instanceSize;  // header included
    uint32_t valueSize;     // a value type's value size; 0 for reference classes
    FactoryFn factory;
    Class** cache;          // published when the class is complete
    Class* const* arguments;
    int argumentCount;
    Class* declaringType;   // the outer instance of a nested one
    void (*members)(ClassBuilder&);
};
// The instance for desc's arguments; the builder adds its members. Returns the
// existing one when another thread (or a recursive use while the members are
// being added) made it first.
Class* InflateCorlibClass(const InflateDesc& desc);

// The inflated class cached for a C++ instance, or null while not made.
inline Class* LoadInflated(Class* const* cache) { return __atomic_load_n(cache, __ATOMIC_ACQUIRE); }

}  // namespace detail

template <class E>
ArrayOf<E> ArrayOf<E>::New(int32_t length) {
    return ArrayOf<E>(ArrayNew(detail::ClassOfValue<E>(), length));
}

// The registered class of a C++ type (fatal when it is not registered).
template <class T>
Class* ClassOf() {
    if constexpr (std::is_base_of_v<Object, T>) return detail::ClassOfValue<T*>();
    else return detail::ClassOfValue<T>();
}
template <class M>
Type* TypeOf() {
    return detail::TypeOfImpl<M>();
}

// A typed allocation (ObjectNewOrRaise) for code written against the runtime.
template <class T>
T* New() {
    return static_cast<T*>(ObjectNewOrRaise(detail::ClassOfValue<T*>()));
}

class ClassBuilder {
public:
    explicit ClassBuilder(Class* klass) : m_Class(klass) {}
    Class* Get() const { return m_Class; }

    template <class P>
    ClassBuilder& Parent() { return Parent(detail::ClassOfImpl<P>()); }
    ClassBuilder& Parent(Class* parent) {
        detail::SetParent(m_Class, parent);
        return *this;
    }
    template <class I>
    ClassBuilder& Implements() { return Implements(detail::ClassOfImpl<I>()); }
    ClassBuilder& Implements(Class* interfaceClass) {
        detail::AddInterface(m_Class, interfaceClass);
        return *this;
    }
    ClassBuilder& Flags(uint32_t flags) {
        detail::SetFlags(m_Class, flags);
        return *this;
    }
    ClassBuilder& Abstract() { return Flags(detail::GetFlags(m_Class) | kClassAbstract); }
    ClassBuilder& Sealed() { return Flags(detail::GetFlags(m_Class) | kClassSealed); }
    ClassBuilder& Serializable() { return Flags(detail::GetFlags(m_Class) | kClassSerializable); }
    ClassBuilder& Generic();   // a generic definition
    ClassBuilder& Inflated();  // an instance of a generic definition
    // Objects whose first field (the native pointer) is set stay alive.
    ClassBuilder& EngineWrapper();

    template <class C, class M>
    ClassBuilder& Field(const char* name, M C::*member, uint32_t flags = kFieldPublic) {
        static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "data member pointer");
        auto offset = static_cast<uint32_t>(std::bit_cast<std::ptrdiff_t>(member));
        return Remember(1, detail::AddField(m_Class, name, detail::TypeOfImpl<M>(), offset, flags));
    }
    template <class M>
    ClassBuilder& Static(const char* name, M* address, uint32_t flags = kFieldPublic | kFieldStatic) {
        return Remember(1, detail::AddStaticField(m_Class, name, detail::TypeOfImpl<M>(), address, flags | kFieldStatic));
    }
    // An enum member.
    ClassBuilder& Constant(const char* name, int64_t value) { return Remember(1, detail::AddConstant(m_Class, name, value)); }

    // A method from a member-function pointer (instance) or a function pointer (static).
    template <class F>
    ClassBuilder& Method(const char* name, F function, uint32_t flags = kMethodPublic | kMethodHideBySig) {
        return Remember(2, AddMethod<F>(name, function, flags));
    }
    template <class F>
    ClassBuilder& VirtualMethod(const char* name, F function, uint32_t flags = kMethodPublic | kMethodHideBySig) {
        return Method(name, function, flags | kMethodVirtual);
    }
    // A method without a body (interfaces, abstract classes), by signature R(A...).
    template <class Sig>
    ClassBuilder& AbstractMethod(const char* name, uint32_t flags = kMethodPublic | kMethodVirtual | kMethodAbstract) {
        return Remember(2, AddSignature<Sig>(name, flags));
    }
    // The parameterless managed constructor; the parents' run first.
    template <class F>
    ClassBuilder& Constructor(F function) {
        return Method(".ctor", function, kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName);
    }
    ClassBuilder& StaticConstructor(void (*function)()) {
        detail::SetStaticConstructor(m_Class, function);
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    ClassBuilder& Property(const char* name, G getter, S setter = nullptr) {
        script::Method* get = AddAccessor("get_", name, getter);
        script::Method* set = AddAccessor("set_", name, setter);
        return Remember(3, detail::AddProperty(m_Class, name, get, set));
    }
    template <class A>
    ClassBuilder& Attribute() { return Attribute(detail::ClassOfImpl<A>()); }
    ClassBuilder& Attribute(Class* attribute) {
        detail::AddAttribute(m_Class, m_LastKind, m_Last, attribute);
        return *this;
    }
    // An attribute made with constructor arguments: make builds the object
    // each time the owner is asked for its attribute objects, e.g.
    //   .Attribute<SpaceAttribute>([]() -> script::Object* { return SpaceAttribute::New(6.0f); })
    template <class A>
    ClassBuilder& Attribute(detail::AttributeMakerFn make) { return Attribute(detail::ClassOfImpl<A>(), make); }
    ClassBuilder& Attribute(Class* attribute, detail::AttributeMakerFn make) {
        detail::AddAttributeMaker(m_Class, m_LastKind, m_Last, attribute, make);
        return *this;
    }
    ClassBuilder& Trace(detail::TraceFn trace) {
        detail::SetTrace(m_Class, trace);
        return *this;
    }
    // For a generic definition: makes its instances for ClassInflate.
    ClassBuilder& Instantiator(detail::InstantiatorFn instantiator) {
        detail::SetInstantiator(m_Class, instantiator);
        return *this;
    }
    // The method added last is a generic method definition (skipped by
    // look-ups until instantiated) ...
    ClassBuilder& GenericMethod() {
        if (m_LastKind == 2) detail::SetMethodGeneric(static_cast<script::Method*>(m_Last), true, nullptr, 0);
        return *this;
    }
    // ... or an instance of one, for these type arguments (its generic context).
    ClassBuilder& InflatedMethod(Class* const* arguments, int argumentCount) {
        if (m_LastKind == 2) detail::SetMethodGeneric(static_cast<script::Method*>(m_Last), false, arguments, argumentCount);
        return *this;
    }

private:
    template <class T>
    ClassBuilder& Remember(int kind, T* member) {
        m_LastKind = kind;
        m_Last = member;
        return *this;
    }
    template <class F>
    script::Method* AddMethod(const char* name, F function, uint32_t flags) {
        using Traits = detail::Fn<F>;
        Type* params[Traits::kArgs + 1];
        Traits::Types(params);
        detail::MethodDesc d{};
        d.name = name;
        d.flags = flags | (Traits::kStatic ? uint32_t(kMethodStatic) : 0u);
        d.returnType = detail::TypeOfImpl<typename Traits::Ret>();
        d.params = params;
        d.paramCount = Traits::kArgs;
        d.invoker = &Traits::Invoke;
        d.function = &function;
        d.functionSize = sizeof function;
        if constexpr (Traits::kStatic) d.nativeFunction = reinterpret_cast<const void*>(function);
        return detail::AddMethod(m_Class, d);
    }
    template <class Sig>
    script::Method* AddSignature(const char* name, uint32_t flags) {
        using Traits = detail::Fn<Sig*>;
        Type* params[Traits::kArgs + 1];
        Traits::Types(params);
        detail::MethodDesc d{};
        d.name = name;
        d.flags = flags;
        d.returnType = detail::TypeOfImpl<typename Traits::Ret>();
        d.params = params;
        d.paramCount = Traits::kArgs;
        return detail::AddMethod(m_Class, d);
    }
    template <class F>
    script::Method* AddAccessor(const char* prefix, const char* name, F function) {
        if constexpr (std::is_null_pointer_v<F>) {
            return nullptr;
        } else {
            char buffer[256];
            std::snprintf(buffer, sizeof buffer, "%s%s", prefix, name);
            return AddMethod<F>(buffer, function, kMethodPublic | kMethodHideBySig | kMethodSpecialName);
        }
    }

    Class* m_Class;
    int m_LastKind = 0;  // 0 class, 1 field, 2 method, 3 property
    void* m_Last = nullptr;
};

class ImageBuilder {
public:
    explicit ImageBuilder(Image* image) : m_Image(image) {}
    Image* GetImage() const { return m_Image; }

    // A class of C++ type T (derived from script::Object); parent System.Object
    // unless Parent() says otherwise.
    template <class T>
    ClassBuilder Class(const char* nameSpace, const char* name) {
        static_assert(std::is_base_of_v<Object, T>, "managed classes derive from script::Object");
        detail::ClassDesc d{nameSpace, name, sizeof(T), 0, kClassPublic, 0, detail::FactoryFor<T>(),
                            &detail::ClassCache<T>::value, nullptr, nullptr};
        return ClassBuilder(detail::AddClass(m_Image, d));
    }
    // A class without a C++ type of its own (static helpers, markers); its
    // instances are those of its parent's C++ type.
    ClassBuilder Class(const char* nameSpace, const char* name);
    // A value type: a trivially copyable struct.
    template <class V>
    ClassBuilder ValueType(const char* nameSpace, const char* name) {
        static_assert(std::is_trivially_copyable_v<V>, "value types are trivially copyable");
        detail::ClassDesc d{nameSpace, name, uint32_t(kObjectHeaderSize + sizeof(V)), uint32_t(sizeof(V)),
                            kClassPublic | kClassSealed | kClassSequentialLayout, 0, nullptr,
                            &detail::ClassCache<V>::value, detail::CorlibClass("System", "ValueType"), nullptr};
        return ClassBuilder(detail::AddClass(m_Image, d));
    }
    template <class E>
    ClassBuilder Enum(const char* nameSpace, const char* name) {
        static_assert(std::is_enum_v<E>, "an enum type");
        using U = std::underlying_type_t<E>;
        detail::ClassDesc d{nameSpace, name, uint32_t(kObjectHeaderSize + sizeof(E)), uint32_t(sizeof(E)),
                            kClassPublic | kClassSealed, 0, nullptr, &detail::ClassCache<E>::value,
                            detail::CorlibClass("System", "Enum"), detail::ClassOfValue<U>()};
        return ClassBuilder(detail::AddClass(m_Image, d));
    }
    // An interface; T is any C++ tag type (often the C++ interface itself).
    template <class T>
    ClassBuilder Interface(const char* nameSpace, const char* name) {
        detail::ClassDesc d{nameSpace, name, kObjectHeaderSize, 0, kClassPublic | kClassInterface | kClassAbstract,
                            0, nullptr, &detail::ClassCache<T>::value, nullptr, nullptr};
        return ClassBuilder(detail::AddClass(m_Image, d));
    }
    // A delegate class of signature Sig, e.g. Delegate<void(int32_t)>(...).
    template <class Sig>
    ClassBuilder Delegate(const char* nameSpace, const char* name) {
        using Traits = detail::DelegateFn<Sig>;
        ClassBuilder b = Class(nameSpace, name);
        b.Parent(detail::CorlibClass("System", "MulticastDelegate")).Sealed();
        Type* params[Traits::kArgs + 1];
        Traits::Types(params);
        detail::MethodDesc d{};
        d.name = "Invoke";
        d.flags = kMethodPublic | kMethodHideBySig | kMethodVirtual;
        d.returnType = detail::TypeOfImpl<typename detail::Fn<Sig*>::Ret>();
        d.params = params;
        d.paramCount = Traits::kArgs;
        d.invoker = &Traits::Invoke;
        detail::AddMethod(b.Get(), d);
        return b;
    }

private:
    Image* m_Image;
};

}  // namespace script
