// The engine JSON values and writer.
//
// Sections: values / writer / registration.

#include "engine-api/EngineJson.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptCorlibValues.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// ---------------------------------------------------------------------------
// Values

JsonObject* JsonObject::New()
{
    // m_Members is set by Construct, not by script::New, so the object is unusable between the two
    // calls. The registered constructor runs the same Construct for objects made by scripts.
    auto* o = script::New<JsonObject>();
    o->Construct();
    return o;
}

void JsonObject::Construct()
{
    m_Members = Map::New();
}

// Values are compared by reference, not by content: the same boxed object matches, but a second
// box holding an equal number does not.
bool JsonObject::ContainsPair(Pair item)
{
    script::Object* stored = nullptr;
    return m_Members->TryGetValue(item.key, stored) && stored == item.value;
}

// Checks bounds one entry at a time, so a target that is too short is partly filled before the
// exception. With three members, arrayIndex 2 and length 4, slots 2 and 3 are written and slot 4
// raises. An empty object raises nothing for a bad index, as the loop body never runs.
void JsonObject::CopyTo(script::ArrayOf<Pair> array, int32_t arrayIndex)
{
    if (!array)
        script::RaiseArgumentNull("array");
    int32_t stored = 0;
    int32_t count = m_Members->get_Count();
    for (auto pair : *m_Members)
    {
        if (stored == count)
            break;
        int32_t at = arrayIndex + stored;
        if (at < 0 || at >= array.Length())
            script::RaiseIndexOutOfRange();
        array[at] = Pair{pair.key, pair.value};
        ++stored;
    }
}

// Returns null when some member cannot be written, unlike JsonArray::ToString, which turns that
// null into an empty string.
script::String* JsonObject::ToString()
{
    return EngineJson::Serialize(this, EngineJson::GetCurrentStrategy());
}

JsonArray* JsonArray::New()
{
    auto* a = script::New<JsonArray>();
    a->Construct();
    return a;
}

void JsonArray::Construct()
{
    m_Items = Items::New();
}

script::String* JsonArray::ToString()
{
    script::String* text = EngineJson::Serialize(this, EngineJson::GetCurrentStrategy());
    return text != nullptr ? text : script::StringNew("");
}

// ---------------------------------------------------------------------------
// Writer

namespace
{
using script::Class;

script::Class* Primitive(int kind)
{
    return script::detail::CorlibPrimitive(kind);
}

void AppendAscii(std::u16string& out, const char* text, size_t length)
{
    // The cast through unsigned char stops a byte of 0x80 or more from being sign-extended into a
    // 0xFFxx unit. The text is expected to be ASCII, since no decoding takes place.
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
}

void AppendAscii(std::u16string& out, const std::string& text)
{
    AppendAscii(out, text.data(), text.size());
}

// Works on UTF-16 units, so a surrogate pair passes through unchanged as two units. The length is
// explicit and a zero character does not end the text. For example, the three units a, quote, b
// come out as six: the outer quotes, a, a backslash, the inner quote and b.
void WriteString(std::u16string& out, const char16_t* chars, int32_t length)
{
    out.push_back(u'"');
    for (int32_t i = 0; i < length; ++i)
    {
        char16_t c = chars[i];
        switch (c)
        {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case 8: out.append(u"\\b"); break;
        case 9: out.append(u"\\t"); break;
        case 10: out.append(u"\\n"); break;
        case 12: out.append(u"\\f"); break;
        case 13: out.append(u"\\r"); break;
        default: out.push_back(c); break;
        }
    }
    out.push_back(u'"');
}

// s must not be null. Value and KeysAndValues test for null before they get here.
void WriteString(std::u16string& out, script::String* s)
{
    WriteString(out, s->Chars(), s->Length());
}

// The round-trip text of a double: the shortest digits that read back the same.
bool WriteDouble(std::u16string& out, double value)
{
    if (!std::isfinite(value))
        return false;  // JSON has no number for it
    // The longest shortest-form double takes 24 characters, such as -2.2250738585072014e-308, so
    // to_chars cannot run out of room and its error code needs no test.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    AppendAscii(out, buffer, static_cast<size_t>(result.ptr - buffer));
    return true;
}

// Writes a number of one of the built-in numeric classes; false when value is no such number.
bool TryWriteNumber(std::u16string& out, Class* k, script::Object* value, bool& ok)
{
    // The payload of the box, still untyped. It is read only after the class test has settled
    // which type it holds.
    const void* v = script::Unbox(value);
    // The sample argument only selects the type to read. memcpy copies the bytes without breaking
    // the aliasing rules.
    auto load = [v](auto sample) {
        decltype(sample) x;
        std::memcpy(&x, v, sizeof x);
        return x;
    };
    // Two results are kept apart: the return value says whether the class is numeric, ok whether
    // the number could be written. A NaN returns true with ok false, so Value fails at once and
    // does not go on to ask the strategy.
    ok = true;
    if (k == Primitive(script::kTypeI8))
        AppendAscii(out, std::to_string(load(int64_t{})));
    else if (k == Primitive(script::kTypeU8))
        AppendAscii(out, std::to_string(load(uint64_t{})));
    else if (k == Primitive(script::kTypeI4))
        AppendAscii(out, std::to_string(load(int32_t{})));
    else if (k == Primitive(script::kTypeU4))
        AppendAscii(out, std::to_string(load(uint32_t{})));
    else if (k == Primitive(script::kTypeR4))
    {
        float f = load(float{});
        if (!std::isfinite(f))
            ok = false;
        else
        {
            // Formatted as a float on purpose: widened to double, 0.1f would be written by
            // WriteDouble as 0.10000000149011612.
            char* text = script::StringToCString(script::ObjectToString(value));  // invariant "G"
            AppendAscii(out, text, std::strlen(text));
            std::free(text);
        }
    }
    else if (k == Primitive(script::kTypeR8))
        ok = WriteDouble(out, load(double{}));
    else if (k == script::ClassOf<script::Decimal>())
    {
        char* text = script::StringToCString(script::ObjectToString(value));  // invariant digits
        AppendAscii(out, text, std::strlen(text));
        std::free(text);
    }
    else if (k == Primitive(script::kTypeI1))
        ok = WriteDouble(out, load(int8_t{}));
    else if (k == Primitive(script::kTypeU1))
        ok = WriteDouble(out, load(uint8_t{}));
    else if (k == Primitive(script::kTypeI2))
        ok = WriteDouble(out, load(int16_t{}));
    else if (k == Primitive(script::kTypeU2))
        ok = WriteDouble(out, load(uint16_t{}));
    else
        return false;
    return true;
}

// Appends the JSON text of a value graph to a caller-owned string, which must outlive the writer.
// Value picks a form by run-time class; the container methods write the brackets and call Value
// again for each element with depth one higher. A false result travels straight up through all
// levels and leaves unfinished text in the buffer, so the caller must discard it. Exceptions
// raised by script code called on the way are passed on, not turned into false.
class Writer
{
public:
    Writer(IJsonStrategy* strategy, std::u16string& out) : m_Strategy(strategy), m_Out(out) {}

    // depth: the containers around the value.
    bool Value(script::Object* value, int depth)
    {
        if (value == nullptr)
        {
            m_Out.append(u"null");
            return true;
        }
        // The order of the tests below matters. Strings and arrays are IEnumerable too, so they
        // must be recognised before the general sequence test, or a string would be written as an
        // array of characters. The exact-class tests also spare the common containers the slower
        // walk through reflected calls.
        Class* k = script::ObjectGetClass(value);
        if (k == Primitive(script::kTypeString))
        {
            WriteString(m_Out, static_cast<script::String*>(value));
            return true;
        }
        if (k == script::ClassOf<JsonObject>())
            return Object(*static_cast<JsonObject*>(value)->m_Members, depth);
        if (k == JsonObject::Map::ScriptInflatedClass())
            return Object(*static_cast<JsonObject::Map*>(value), depth);
        if (k == script::Dictionary<script::String*, script::String*>::ScriptInflatedClass())
            return Object(*static_cast<script::Dictionary<script::String*, script::String*>*>(value), depth);
        if (script::ClassIsArray(k))
            return Array(static_cast<script::Array*>(value), depth);
        // JsonArray is registered without IEnumerable, so without this test it would fall through
        // to the strategy. Its inner list is written directly.
        if (k == script::ClassOf<JsonArray>())
            return List(static_cast<JsonArray*>(value)->m_Items, depth);
        if (IsListInstance(k))
            return List(value, depth);
        if (script::ClassImplements(k, script::detail::CorlibClass("System.Collections", "IEnumerable")))
        {
            // Every generic dictionary is a sequence too: the text-keyed ones are objects.
            if (script::ClassImplements(k, TextDictionary(Primitive(script::kTypeObject))) ||
                script::ClassImplements(k, TextDictionary(Primitive(script::kTypeString))))
                return KeysAndValues(value, depth);
            return Enumerable(value, depth);
        }
        bool ok = true;
        if (TryWriteNumber(m_Out, k, value, ok))
            return ok;
        if (k == Primitive(script::kTypeBoolean))
        {
            m_Out.append(*static_cast<const bool*>(script::Unbox(value)) ? u"true" : u"false");
            return true;
        }
        // Only values that no built-in form covers get here. Without a strategy they make the
        // whole serialisation fail.
        if (m_Strategy == nullptr)
            return false;
        script::Object* known = nullptr;
        if (!m_Strategy->TrySerializeNonPrimitive(value, known))
            return false;
        // A strategy that keeps answering with values it must be asked about again.
        if (++m_StrategyNesting > kMaxJsonDepth)
            return false;
        // The strategy's replacement takes the place of the original, so depth stays the same.
        // That is why m_StrategyNesting is needed as a second limit: a strategy answering with the
        // same value again and again would never raise depth. The count goes down afterwards, so
        // siblings do not add up.
        bool written = Value(known, depth);
        --m_StrategyNesting;
        return written;
    }

private:
    template <class Map> bool Object(Map& map, int depth)
    {
        // Limits recursion, so an object that contains itself ends in failure and not in stack
        // overflow. Depth starts at 0, which allows exactly kMaxJsonDepth nested containers. Every
        // container method makes the same test before it writes its opening bracket.
        if (depth >= kMaxJsonDepth)
            return false;
        m_Out.push_back(u'{');
        bool first = true;
        for (auto pair : map)
        {
            if (!first)
                m_Out.push_back(u',');
            first = false;
            WriteString(m_Out, pair.key);
            m_Out.push_back(u':');
            if (!Value(pair.value, depth + 1))
                return false;
        }
        m_Out.push_back(u'}');
        return true;
    }

    // Writes the first count elements, which may be fewer than the array holds: List passes its
    // storage array, whose tail is spare capacity.
    bool Elements(script::Array* items, int32_t count, int depth)
    {
        if (depth >= kMaxJsonDepth)
            return false;
        m_Out.push_back(u'[');
        Class* e = script::ArrayGetElementClass(items);
        // Value-type elements lie inline in the array and have no class header, so each is boxed
        // before Value can ask for its class. Reference elements are read as they are, and a null
        // one is written as null.
        bool values = script::ClassIsValueType(e);
        uint32_t size = script::ClassGetArrayElementSize(e);
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                m_Out.push_back(u',');
            script::Object* item = values ? script::Box(e, script::ArrayElementAddress(items, i, static_cast<int32_t>(size)))
                                          : script::ArrayGetReference(items, i);
            if (!Value(item, depth + 1))
                return false;
        }
        m_Out.push_back(u']');
        return true;
    }

    bool Array(script::Array* array, int depth) { return Elements(array, script::ArrayLength(array), depth); }

    // Matches any element type by comparing the generic definition. The image test keeps out a
    // class of the same name from elsewhere, whose fields List could not rely on.
    static bool IsListInstance(Class* k)
    {
        Class* definition = script::ClassGetGenericDefinition(k);
        return definition != nullptr && std::strcmp(script::ClassGetName(definition), "List`1") == 0 &&
               script::ClassGetImage(definition) == script::GetCorlib();
    }

    // Any List`1: its storage array and size.
    bool List(script::Object* list, int depth)
    {
        // The element type is unknown to C++ here, so the fields are found by name and read at
        // their offsets. A list of 3 items in storage of 4 has _size 3, and only 3 elements are
        // written.
        Class* k = script::ObjectGetClass(list);
        script::Field* items = script::ClassGetFieldFromName(k, "_items");
        script::Field* size = script::ClassGetFieldFromName(k, "_size");
        auto* base = reinterpret_cast<char*>(list);
        script::Array* array = *reinterpret_cast<script::Array**>(base + script::FieldGetOffset(items));
        int32_t count = 0;
        std::memcpy(&count, base + script::FieldGetOffset(size), sizeof count);
        if (array == nullptr)
        {
            // Elements makes the depth test for the normal case; this path does not reach it and
            // has to repeat it.
            if (depth >= kMaxJsonDepth)
                return false;
            m_Out.append(u"[]");
            return true;
        }
        return Elements(array, count, depth);
    }

    static Class* TextDictionary(Class* valueClass)
    {
        return script::ClassGetGenericDictionaryInterface(Primitive(script::kTypeString), valueClass);
    }

    // Any other text-keyed dictionary: its key and value sequences, walked in
    // step until either ends.
    bool KeysAndValues(script::Object* map, int depth)
    {
        if (depth >= kMaxJsonDepth)
            return false;
        script::Object* keys = Enumerator(CallVirtual(map, "get_Keys"));
        script::Object* values = Enumerator(CallVirtual(map, "get_Values"));
        // Declared after both enumerators exist, so each return below disposes of them, the values
        // first and then the keys.
        Release releaseKeys{keys}, releaseValues{values};
        m_Out.push_back(u'{');
        for (bool first = true;; first = false)
        {
            // The keys advance first, and when they end the values are not advanced again.
            if (!Next(keys) || !Next(values))
                break;
            if (!first)
                m_Out.push_back(u',');
            script::Object* key = Call(keys, "System.Collections", "IEnumerator", "get_Current");
            // The key is turned into text before anything is written for it. A null text raises an
            // exception, since a JSON member needs a name.
            script::String* text = script::ObjectToString(key);
            if (text == nullptr)
                script::RaiseArgumentNull("key");
            WriteString(m_Out, text);
            m_Out.push_back(u':');
            if (!Value(Call(values, "System.Collections", "IEnumerator", "get_Current"), depth + 1))
                return false;
        }
        m_Out.push_back(u'}');
        return true;
    }

    // Disposes of an enumerator at scope end if its class implements IDisposable. It goes through
    // CallQuiet, so an exception from Dispose is dropped and does not change the outcome of the
    // write.
    struct Release
    {
        script::Object* e;
        ~Release()
        {
            if (e != nullptr &&
                script::ClassImplements(script::ObjectGetClass(e), script::detail::CorlibClass("System", "IDisposable")))
                CallQuiet(e, "System", "IDisposable", "Dispose");
        }
    };

    static script::Object* Enumerator(script::Object* sequence)
    {
        if (sequence == nullptr)
            script::RaiseNullReference(nullptr);
        script::Object* e = Call(sequence, "System.Collections", "IEnumerable", "GetEnumerator");
        if (e == nullptr)
            script::RaiseNullReference(nullptr);
        return e;
    }
    // MoveNext returns a boxed bool through the reflected call. A null result counts as the end of
    // the sequence.
    static bool Next(script::Object* enumerator)
    {
        script::Object* more = Call(enumerator, "System.Collections", "IEnumerator", "MoveNext");
        return more != nullptr && *static_cast<const bool*>(script::Unbox(more));
    }
    static script::Object* CallVirtual(script::Object* o, const char* name)
    {
        script::Method* m = nullptr;
        // Starts at the object's own class and climbs to its parents, so the most derived method
        // of that name without parameters is used. If none exists, NotSupportedException is raised
        // with the name.
        for (Class* k = script::ObjectGetClass(o); m == nullptr && k != nullptr; k = script::ClassGetParent(k))
            m = script::ClassGetMethodFromName(k, name, 0);
        if (m == nullptr)
            script::RaiseNotSupported(name);
        script::Object* exception = nullptr;
        script::Object* result = script::MethodInvoke(m, o, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
        return result;
    }

    // Through the metadata: GetEnumerator, then MoveNext and Current; Dispose on every path.
    bool Enumerable(script::Object* sequence, int depth)
    {
        if (depth >= kMaxJsonDepth)
            return false;
        // A null enumerator makes the write fail here, whereas Enumerator, used for dictionaries,
        // raises NullReferenceException.
        script::Object* enumerator = Call(sequence, "System.Collections", "IEnumerable", "GetEnumerator");
        if (enumerator == nullptr)
            return false;
        Release release{enumerator};
        m_Out.push_back(u'[');
        bool first = true;
        for (;;)
        {
            script::Object* more = Call(enumerator, "System.Collections", "IEnumerator", "MoveNext");
            if (more == nullptr || !*static_cast<const bool*>(script::Unbox(more)))
                break;
            if (!first)
                m_Out.push_back(u',');
            first = false;
            if (!Value(Call(enumerator, "System.Collections", "IEnumerator", "get_Current"), depth + 1))
                return false;
        }
        m_Out.push_back(u']');
        return true;
    }

    // Resolves the interface method to the object's own implementation first. If that gives
    // nothing, it looks for a parameterless method of the same name from the object's class
    // upwards. Null means neither was found: Call raises then, and CallQuiet does nothing.
    static script::Method* Find(script::Object* o, const char* ns, const char* iface, const char* name)
    {
        Class* i = script::detail::CorlibClass(ns, iface);
        script::Method* m = i != nullptr ? script::ClassGetMethodFromName(i, name, 0) : nullptr;
        script::Method* impl = m != nullptr ? script::ObjectGetVirtualMethod(o, m) : nullptr;
        for (Class* k = script::ObjectGetClass(o); impl == nullptr && k != nullptr; k = script::ClassGetParent(k))
            impl = script::ClassGetMethodFromName(k, name, 0);
        return impl;
    }
    static script::Object* Call(script::Object* o, const char* ns, const char* iface, const char* name)
    {
        script::Method* m = Find(o, ns, iface, name);
        if (m == nullptr)
            script::RaiseNotSupported(name);
        // The invocation hands a script exception back through this variable. It must be raised
        // again here, or callers would take the result of a failed call for a real one.
        script::Object* exception = nullptr;
        script::Object* result = script::MethodInvoke(m, o, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
        return result;
    }
    static void CallQuiet(script::Object* o, const char* ns, const char* iface, const char* name)
    {
        if (script::Method* m = Find(o, ns, iface, name))
        {
            script::Object* exception = nullptr;
            script::MethodInvoke(m, o, nullptr, &exception);
        }
    }

    IJsonStrategy* m_Strategy;
    std::u16string& m_Out;
    int m_StrategyNesting = 0;
};
} // namespace

script::String* EngineJson::Serialize(script::Object* value)
{
    return Serialize(value, GetCurrentStrategy());
}

// Returns null if any part of the graph cannot be written, and the partial text is dropped. The
// reserved capacity only saves early reallocations; longer text still grows the buffer.
script::String* EngineJson::Serialize(script::Object* value, IJsonStrategy* strategy)
{
    std::u16string out;
    out.reserve(2000);
    Writer writer(strategy, out);
    if (!writer.Value(value, 0))
        return nullptr;
    return script::StringNewUTF16(out.data(), static_cast<int32_t>(out.size()));
}

IJsonStrategy* EngineJson::GetCurrentStrategy()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the constructed strategy behind it. With no strategy set, the reflection one is
    // installed and later calls find it here.
    ReflectionJsonStrategy* current = __atomic_load_n(&s_CurrentJsonSerializerStrategy, __ATOMIC_ACQUIRE);
    if (current == nullptr)
    {
        current = GetReflectionStrategy();
        __atomic_store_n(&s_CurrentJsonSerializerStrategy, current, __ATOMIC_RELEASE);
    }
    return current;
}

ReflectionJsonStrategy* EngineJson::GetReflectionStrategy()
{
    ReflectionJsonStrategy* strategy = __atomic_load_n(&s_ReflectionSerializerStrategy, __ATOMIC_ACQUIRE);
    if (strategy == nullptr)
    {
        // Not locked: two first callers may make two; the last stored stays.
        strategy = script::New<ReflectionJsonStrategy>();
        __atomic_store_n(&s_ReflectionSerializerStrategy, strategy, __ATOMIC_RELEASE);
    }
    return strategy;
}

// Success is judged by TryParse's result and not by the value, so a null value is not itself taken
// as an error.
script::Object* EngineJson::Parse(script::String* json)
{
    script::Object* value = nullptr;
    if (!TryParse(json, value))
        script::RaiseArgument("Invalid JSON text.", "json");
    return value;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterEngineJson(script::ImageBuilder& image)
{
    using O = JsonObject;
    // The dictionary interface declared here would also match the text-keyed test in
    // Writer::Value, but the exact-class test comes first and reads m_Members directly.
    image.Class<O>("ZazavEngine", "JsonObject")
        .Implements(script::ClassGetGenericDictionaryInterface(script::detail::CorlibPrimitive(script::kTypeString),
                                                               script::detail::CorlibPrimitive(script::kTypeObject)))
        .Implements(script::detail::CorlibClass("System.Collections", "IEnumerable"))
        .Field("m_Members", &O::m_Members, script::kFieldPrivate | script::kFieldInitOnly)
        .Constructor(&O::Construct)
        .Method("Add", &O::Add)
        .Method("ContainsKey", &O::ContainsKey)
        .Method("Remove", &O::Remove)
        .Method("TryGetValue", &O::TryGetValue)
        .Method("Clear", &O::Clear)
        .Method("GetEnumerator", &O::GetEnumerator)
        .Property("Keys", &O::get_Keys)
        .Property("Values", &O::get_Values)
        .Property("Count", &O::get_Count)
        .Property("IsReadOnly", &O::get_IsReadOnly)
        .Property("Item", &O::get_Item, &O::set_Item)
        .VirtualMethod("ToString", &O::ToString);
    using A = JsonArray;
    image.Class<A>("ZazavEngine", "JsonArray")
        .Field("m_Items", &A::m_Items, script::kFieldPrivate | script::kFieldInitOnly)
        .Constructor(&A::Construct)
        .Method("Add", &A::Add)
        .Property("Count", &A::get_Count)
        .Property("Item", &A::get_Item)
        .VirtualMethod("ToString", &A::ToString);
    // The TrySerializeNonPrimitive signature must agree with the method bound for
    // ReflectionJsonStrategy below, because the writer calls strategies through this interface.
    image.Interface<IJsonStrategy>("ZazavEngine", "IJsonStrategy")
        .AbstractMethod<bool(script::Object*, script::Object*&)>("TrySerializeNonPrimitive");
    using S = ReflectionJsonStrategy;
    image.Class<S>("ZazavEngine", "ReflectionJsonStrategy")
        .Implements<IJsonStrategy>()
        .VirtualMethod("TrySerializeNonPrimitive", &S::TrySerializeNonPrimitive)
        .VirtualMethod("SerializeEnum", &S::SerializeEnum)
        .VirtualMethod("TrySerializeKnownTypes", &S::TrySerializeKnownTypes)
        .VirtualMethod("TrySerializeUnknownTypes", &S::TrySerializeUnknownTypes);
    // The casts pick one overload each, as the address of an overloaded function is ambiguous.
    // Scripts therefore get the one-argument Serialize, which uses the current strategy.
    image.Class<EngineJson>("ZazavEngine", "EngineJson")
        .Static("currentJsonSerializerStrategy", &EngineJson::s_CurrentJsonSerializerStrategy,
                script::kFieldPrivate | script::kFieldStatic)
        .Static("reflectionSerializerStrategy", &EngineJson::s_ReflectionSerializerStrategy,
                script::kFieldPrivate | script::kFieldStatic)
        .Method("Serialize", static_cast<script::String* (*)(script::Object*)>(&EngineJson::Serialize))
        .Method("Parse", &EngineJson::Parse)
        .Method("TryParse", static_cast<bool (*)(script::String*, script::Object*&)>(&EngineJson::TryParse));
}
} // namespace ZazavEngine
