// The default JSON strategy: known types (date-times, GUIDs, URIs, enums) become text or
// numbers, other objects a JsonObject of their public instance fields and
// readable properties, found by reflection once per type.

#include <cmath>
#include <cstdio>

#include "engine-api/EngineJson.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptCorlibValues.h"
#include "platform/scriptruntime/ScriptText.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// The access level is a value held in the low three bits, not a single flag, so it is masked and
// compared as a whole.
bool IsPublic(script::Method* m)
{
    return (script::MethodGetFlags(m) & 0x7) == script::kMethodPublic;
}
bool IsStatic(script::Method* m)
{
    return (script::MethodGetFlags(m) & script::kMethodStatic) != 0;
}

// Properties and fields of a type and its bases, as the runtime lists them
// for instance | static | public | non-public: the class's own first.
template <class F> void ForEachProperty(script::Class* type, F f)
{
    // A name declared in both a class and its base is reported more than once; SetEntry folds such
    // repeats into one entry.
    for (script::Class* k = type; k != nullptr; k = script::ClassGetParent(k))
        for (int i = 0; i < script::ClassGetPropertyCount(k); ++i)
            f(script::ClassGetProperty(k, i));
}
template <class F> void ForEachField(script::Class* type, F f)
{
    for (script::Class* k = type; k != nullptr; k = script::ClassGetParent(k))
        for (int i = 0; i < script::ClassGetFieldCount(k); ++i)
            f(script::ClassGetField(k, i));
}

// Keeps names unique while preserving order. The last entry for a name wins, so a field mapped to
// the same name as a property replaces it but stays at the property's position.
template <class Members, class Member> void SetEntry(Members& members, Member entry)
{
    for (auto& m : members)
        if (m.name == entry.name)
        {
            m = std::move(entry);  // set, not added: the first position stays
            return;
        }
    members.push_back(std::move(entry));
}

// The caches take a plain function and an owner pointer, so these three adapters turn the owner
// back into the strategy and call its factory. The owner is the this pointer passed in the
// constructor.
ConstructorDelegate MakeConstructor(void* owner, script::Class* type)
{
    return static_cast<ReflectionJsonStrategy*>(owner)->ConstructorDelegateFactory(type);
}
ReflectionJsonStrategy::Getters MakeGetters(void* owner, script::Class* type)
{
    return static_cast<ReflectionJsonStrategy*>(owner)->GetterValueFactory(type);
}
ReflectionJsonStrategy::Setters MakeSetters(void* owner, script::Class* type)
{
    return static_cast<ReflectionJsonStrategy*>(owner)->SetterValueFactory(type);
}

std::string TwoDigits(int v)
{
    char b[8];
    // The leading zero keeps fields at a fixed width: 7 becomes 07.
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The first format: yyyy-MM-ddTHH:mm:ss.FFFFFFFZ, trailing zero digits cut.
script::String* UniversalTimeText(const script::DateTime& utc)
{
    // The value must already be in UTC, because the Z is appended without any conversion.
    char year[8];
    std::snprintf(year, sizeof year, "%04d", utc.get_Year());
    std::string text = std::string(year) + "-" + TwoDigits(utc.get_Month()) + "-" + TwoDigits(utc.get_Day()) + "T" +
                       TwoDigits(utc.get_Hour()) + ":" + TwoDigits(utc.get_Minute()) + ":" + TwoDigits(utc.get_Second());
    // The remainder is the part of the second in ticks of 100 nanoseconds, so seven digits hold it
    // exactly. For a whole second the dot is left out too.
    int64_t fraction = utc.get_Ticks() % script::TimeSpan::kTicksPerSecond;
    if (fraction != 0)
    {
        char digits[16];
        // The zero padding carries the scale: 500000 ticks are 0.05 seconds, printed as 0500000
        // and cut to 05. Unpadded, the same ticks would end up as 5, which reads as half a second.
        std::snprintf(digits, sizeof digits, "%07lld", static_cast<long long>(fraction));
        std::string f = digits;
        // Some digit is not zero here, so the loop stops before the text is empty.
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        text += "." + f;
    }
    return script::StringNew((text + "Z").c_str());
}
} // namespace

// ---------------------------------------------------------------------------
// Reflection helpers

script::Object* JsonReflection::GetValue(const GetterDelegate& getter, script::Object* source)
{
    // Exactly one of getter and field is set by GetterValueFactory, and that decides how the
    // member is read.
    if (getter.getter != nullptr)
    {
        // An instance method of a value type expects the address of the data, so a boxed struct is
        // unboxed first; a reference type is passed as the object itself.
        void* target = script::ClassIsValueType(script::ObjectGetClass(source)) ? script::Unbox(source) : source;
        script::Object* exception = nullptr;
        script::Object* result = script::MethodInvoke(getter.getter, target, nullptr, &exception);
        // The invoke hands back a script exception as a value. It is raised again here so that a
        // failing getter reaches the caller instead of passing as a result.
        if (exception != nullptr)
            script::Raise(exception);
        return result;
    }
    script::Class* type = script::ClassFromType(script::FieldGetType(getter.field));
    // The offset counts from the start of the object, so a boxed struct is not unboxed on this
    // path.
    char* address = reinterpret_cast<char*>(source) + script::FieldGetOffset(getter.field);
    // Callers expect an object, so value data is copied into a new box, while a reference field
    // already holds one.
    if (script::ClassIsValueType(type))
        return script::Box(type, address);
    return *reinterpret_cast<script::Object**>(address);
}

void JsonReflection::SetValue(const SetterDelegate& setter, script::Object* target, script::Object* value)
{
    bool valueType = script::ClassIsValueType(setter.memberType);
    if (setter.setter != nullptr)
    {
        // A value-type argument is passed as the address of its data, a reference argument as the
        // object pointer.
        void* args[1] = {valueType && value != nullptr ? script::Unbox(value) : value};
        script::Object* exception = nullptr;
        script::MethodInvoke(setter.setter, target, args, &exception);
        if (exception != nullptr)
            script::Raise(exception);
        return;
    }
    char* address = reinterpret_cast<char*>(target) + script::FieldGetOffset(setter.field);
    if (valueType)
    {
        // The class has to match exactly, as the bytes are copied without conversion: a boxed
        // double meant for an int field raises an invalid cast. The match also makes the copied
        // size right for the box.
        if (value == nullptr || script::ObjectGetClass(value) != setter.memberType)
            script::RaiseInvalidCast(script::ObjectGetClass(value), setter.memberType);
        std::memcpy(address, script::Unbox(value), script::ClassGetValueSize(setter.memberType));
    }
    else
    {
        *reinterpret_cast<script::Object**>(address) = script::ObjectCastChecked(value, setter.memberType);
    }
}

script::Method* JsonReflection::GetConstructorInfo(script::Class* type, script::Class* const* argumentTypes, int count)
{
    return script::ClassGetConstructor(type, argumentTypes, count);
}

// ---------------------------------------------------------------------------
// Strategy

ReflectionJsonStrategy::ReflectionJsonStrategy()
    : m_ConstructorCache(&MakeConstructor, this), m_GetCache(&MakeGetters, this), m_SetCache(&MakeSetters, this)
{
}

// Looks up the constructor that creates an empty instance: for arrays the one taking an int
// length, for other types the one without parameters. isArray records which of the two the entry
// holds.
ConstructorDelegate ReflectionJsonStrategy::ConstructorDelegateFactory(script::Class* type)
{
    ConstructorDelegate c;
    c.isArray = script::ClassIsArray(type);
    if (c.isArray)
    {
        script::Class* length = script::detail::CorlibPrimitive(script::kTypeI4);
        c.constructor = JsonReflection::GetConstructorInfo(type, &length, 1);
    }
    else
    {
        c.constructor = JsonReflection::GetConstructorInfo(type, nullptr, 0);
    }
    return c;
}

// Properties are collected before fields, and that order becomes the order of members in the
// JsonObject. A property without a public instance getter is left out.
ReflectionJsonStrategy::Getters ReflectionJsonStrategy::GetterValueFactory(script::Class* type)
{
    Getters map;
    ForEachProperty(type, [&](script::Property* p) {
        script::Method* get = script::PropertyGetGetMethod(p);
        if (get == nullptr || IsStatic(get) || !IsPublic(get))
            return;
        // The null field marks this entry as a property for JsonReflection::GetValue; the field
        // entries below do the reverse.
        SetEntry(map, GetterDelegate{MapMemberName(script::PropertyGetName(p)), nullptr, get});
    });
    ForEachField(type, [&](script::Field* f) {
        uint32_t flags = script::FieldGetFlags(f);
        if ((flags & script::kFieldStatic) || (flags & 0x7) != script::kFieldPublic)
            return;
        SetEntry(map, GetterDelegate{MapMemberName(script::FieldGetName(f)), f, nullptr});
    });
    return map;
}

// Mirrors GetterValueFactory for writing, and also records each member's type, which
// JsonReflection::SetValue needs to unbox or check the value.
ReflectionJsonStrategy::Setters ReflectionJsonStrategy::SetterValueFactory(script::Class* type)
{
    Setters map;
    ForEachProperty(type, [&](script::Property* p) {
        script::Method* set = script::PropertyGetSetMethod(p);
        if (set == nullptr || IsStatic(set) || !IsPublic(set))
            return;
        // For a plain property, argument 0 of the set method is the assigned value, so its type is
        // the property's type.
        script::Class* memberType = script::ClassFromType(script::MethodGetArgumentType(set, 0));
        SetEntry(map, SetterDelegate{MapMemberName(script::PropertyGetName(p)), memberType, nullptr, set});
    });
    ForEachField(type, [&](script::Field* f) {
        uint32_t flags = script::FieldGetFlags(f);
        // Read-only and constant fields cannot be assigned, so they are skipped. A public readonly
        // instance field therefore appears among the getters but not among the setters.
        if ((flags & (script::kFieldStatic | script::kFieldInitOnly | script::kFieldLiteral)) ||
            (flags & 0x7) != script::kFieldPublic)
            return;
        SetEntry(map, SetterDelegate{MapMemberName(script::FieldGetName(f)), script::ClassFromType(script::FieldGetType(f)),
                                 f, nullptr});
    });
    return map;
}

// Known types have to be tried first; otherwise a date-time or GUID would be taken apart into an
// object of its members.
bool ReflectionJsonStrategy::TrySerializeNonPrimitive(script::Object* input, script::Object*& output)
{
    return TrySerializeKnownTypes(input, output) || TrySerializeUnknownTypes(input, output);
}

// The value is read at the width of the enum's base type, as a wider read would run past the data.
// The result is a double because JSON numbers are handled as such here.
double ReflectionJsonStrategy::SerializeEnum(script::Object* value)
{
    script::Class* base = script::ClassGetEnumBaseType(script::ObjectGetClass(value));
    const void* v = script::Unbox(value);
    switch (script::ClassGetValueSize(base))
    {
    // Signedness matters as well as width: the byte 200 stays 200 when read as unsigned, but would
    // be -56 through int8_t.
    case 1: return base == script::detail::CorlibPrimitive(script::kTypeI1) ? *static_cast<const int8_t*>(v) : *static_cast<const uint8_t*>(v);
    case 2: return base == script::detail::CorlibPrimitive(script::kTypeI2) ? *static_cast<const int16_t*>(v) : *static_cast<const uint16_t*>(v);
    case 8:
        // A double holds whole numbers exactly up to 2 to the power 53; larger 64-bit values are
        // rounded.
        return base == script::detail::CorlibPrimitive(script::kTypeU8) ? static_cast<double>(*static_cast<const uint64_t*>(v))
                                                                        : static_cast<double>(*static_cast<const int64_t*>(v));
    default:
        return base == script::detail::CorlibPrimitive(script::kTypeU4) ? *static_cast<const uint32_t*>(v) : *static_cast<const int32_t*>(v);
    }
}

bool ReflectionJsonStrategy::TrySerializeKnownTypes(script::Object* input, script::Object*& output)
{
    // Cleared first, so a false result leaves null behind and not the caller's old value.
    output = nullptr;
    script::Class* k = script::ObjectGetClass(input);
    if (k == script::ClassOf<script::DateTime>())
    {
        // The conversion must come before formatting, since UniversalTimeText labels whatever it
        // gets as UTC.
        output = UniversalTimeText(static_cast<const script::DateTime*>(script::Unbox(input))->ToUniversalTime());
        return true;
    }
    if (k == script::ClassOf<script::DateTimeOffset>())
    {
        // The offset is folded into the time and not written: 12:00 at +02:00 comes out as 10:00
        // with a Z.
        output = UniversalTimeText(static_cast<const script::DateTimeOffset*>(script::Unbox(input))->get_UtcDateTime());
        return true;
    }
    if (k == script::ClassOf<script::Guid>())
    {
        output = static_cast<const script::Guid*>(script::Unbox(input))->ToString();  // "D"
        return true;
    }
    // Tests assignability and not equality, because Uri is a class that can be derived from; the
    // types above are structs and have no subclasses.
    if (script::ClassIsAssignableFrom(script::ClassOf<script::Uri>(), k))
    {
        output = script::ObjectToString(input);
        return true;
    }
    if (script::ClassIsEnum(k))
    {
        // Enums are written by value and not by name, as a boxed double.
        double number = SerializeEnum(input);
        output = script::Box(script::detail::CorlibPrimitive(script::kTypeR8), &number);
        return true;
    }
    return false;
}

bool ReflectionJsonStrategy::TrySerializeUnknownTypes(script::Object* input, script::Object*& output)
{
    if (input == nullptr)
        script::RaiseArgumentNull("input");
    output = nullptr;
    script::Class* type = script::ObjectGetClass(input);
    char* fullName = script::ClassGetFullName(type);
    // Only the existence of a full name matters. The result is noted before the string is freed,
    // as the buffer belongs to this method; a type without one is refused with output still null.
    bool named = fullName != nullptr;
    std::free(fullName);
    if (!named)
        return false;
    JsonObject* object = JsonObject::New();
    // Reflection runs when the cache first needs this type; later objects of the same type reuse
    // the list.
    const Getters& getters = m_GetCache.Get(type);
    for (const GetterDelegate& g : getters)
    {
        // The name was already mapped when the getters were built and is mapped again here, so a
        // mapping must leave its own results unchanged for both to agree.
        std::string name = MapMemberName(g.name);
        // The member's value goes in as it is; nested objects are not turned into JSON at this
        // point. If a getter raises, output is still null.
        object->Add(script::StringNew(name.c_str()), JsonReflection::GetValue(g, input));
    }
    output = object;
    return true;
}
} // namespace ZazavEngine
