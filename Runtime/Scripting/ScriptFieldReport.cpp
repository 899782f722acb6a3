/*
 * Renders the serialized fields of a managed script object as indented text for the console.
 * DescribeScriptFields takes the stream-write command list, from the cache or built on the spot,
 * and Describe walks it, turning a field into one line or, for a nested object, a header and a
 * deeper block. Field addresses come from the ScriptTransferTarget, and the small helpers format
 * what lies there. PrintSceneScriptFields does this for the behaviours it finds.
 */
#include "Runtime/Scripting/ScriptFieldReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptFieldsInternal.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
constexpr int kShownElements = 4;

// The code decides the width and signedness of the read at p, so it must match the field's real
// type.
std::string Scalar(int code, const void* p)
{
    char buf[64];
    switch (code)
    {
    case 2: return *static_cast<const uint8_t*>(p) ? "true" : "false";
    case 3: std::snprintf(buf, sizeof buf, "U+%04X", unsigned(*static_cast<const uint16_t*>(p))); break;
    case 4: std::snprintf(buf, sizeof buf, "%d", int(*static_cast<const int8_t*>(p))); break;
    case 5: std::snprintf(buf, sizeof buf, "%u", unsigned(*static_cast<const uint8_t*>(p))); break;
    case 6: std::snprintf(buf, sizeof buf, "%d", int(*static_cast<const int16_t*>(p))); break;
    case 7: std::snprintf(buf, sizeof buf, "%u", unsigned(*static_cast<const uint16_t*>(p))); break;
    case 8: std::snprintf(buf, sizeof buf, "%d", *static_cast<const int32_t*>(p)); break;
    case 9: std::snprintf(buf, sizeof buf, "%u", *static_cast<const uint32_t*>(p)); break;
    case 10: std::snprintf(buf, sizeof buf, "%" PRId64, *static_cast<const int64_t*>(p)); break;
    case 11: std::snprintf(buf, sizeof buf, "%" PRIu64, *static_cast<const uint64_t*>(p)); break;
    case 12: std::snprintf(buf, sizeof buf, "%g", double(*static_cast<const float*>(p))); break;
    case 13: std::snprintf(buf, sizeof buf, "%g", *static_cast<const double*>(p)); break;
    default: return "?";
    }
    return buf;
}

// p is the address of the slot that holds the reference, not of the object, and must not be null.
ScriptingObjectPtr Ref(const void* p)
{
    ScriptingObjectPtr o;
    std::memcpy(&o, p, sizeof o);
    return o;
}

// An engine object by its name and class ("Camera (ZazavEngine.Camera)").
std::string RefText(ScriptingObjectPtr o)
{
    if (o == nullptr)
        return "null";
    Object* object = static_cast<Object*>(ScriptingObjectGetCachedPtr(o));
    // A managed object can be there while its cached native pointer is null; it then prints like a
    // null reference.
    if (object == nullptr)
        return "null";
    return GetObjectDescription(object).c_str();
}

std::string StringValue(ScriptingObjectPtr s)
{
    if (s == nullptr)
        return "null";
    return std::string("\"") + ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(s)).c_str() + "\"";
}

// Plain engine value classes: their floats (the packed colour and the mask as hex).
std::string ValueClass(const SerializationCommand& c, const void* p)
{
    // A wrapped class keeps a reference in the slot instead of the floats, so only its type name
    // is shown.
    if (ScriptValueClassIsWrapped(c.valueClassIndex))
        return Ref(p) != nullptr ? std::string(c.typeName) : "null";
    char buf[32];
    if (c.valueClassIndex == kValueColor32 || c.valueClassIndex == kValueLayerMask)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        std::snprintf(buf, sizeof buf, "0x%08X", v);
        return buf;
    }
    // Float counts by valueClassIndex: an index that gets this far must be below 8. An entry of 3
    // reads floats at bytes 0, 4 and 8, giving for example (1, 2.5, 0).
    static const uint8_t kFloats[] = {3, 2, 4, 4, 4, 16, 6, 4};
    std::string out = "(";
    for (int i = 0; i < kFloats[c.valueClassIndex]; ++i)
    {
        float f;
        std::memcpy(&f, static_cast<const char*>(p) + 4 * i, 4);
        std::snprintf(buf, sizeof buf, "%s%g", i ? ", " : "", double(f));
        out += buf;
    }
    return out + ")";
}

std::string Element(const SerializationCommand& c, ScriptingArrayPtr array, int32_t i)
{
    const void* p = ScriptingArrayElementAddress(array, i, int32_t(c.elementSize));
    switch (c.elementKind)
    {
    case kCommandPrimitive: return Scalar(c.primitiveCode, p);
    case kCommandString: return StringValue(Ref(p));
    case kCommandValueClass: return ValueClass(c, p);
    case kCommandReference: return RefText(Ref(p));
    // Nested elements show only their class name; their fields are not expanded.
    default:
    {
        std::string out = "{";
        out += c.elementClassName;
        out += "}";
        return out;
    }
    }
}

std::string ArrayValue(const SerializationCommand& c, const ScriptTransferTarget& target)
{
    const void* field = target.FieldAddress(c.offset);
    ScriptingObjectPtr value = field != nullptr ? Ref(field) : nullptr;
    if (value == nullptr)
        return "null";
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(value);
    int32_t count = 0;
    if (c.isList)
    {
        const char* list = reinterpret_cast<const char*>(value);
        // A list holds an items array that can be longer than the list itself, so the count comes
        // from the size field.
        array = reinterpret_cast<ScriptingArrayPtr>(Ref(list + c.listItemsOffset));
        if (array == nullptr)
            return "[]";
        std::memcpy(&count, list + c.listSizeOffset, 4);
        // Keeps the count inside the items array: a size of 6 over an array of 4 becomes 4, a
        // negative one 0.
        count = std::clamp(count, 0, ScriptingArrayLength(array));
    }
    else
        count = ScriptingArrayLength(array);
    char head[24];
    std::snprintf(head, sizeof head, "[%d:", count);
    std::string out = head;
    for (int32_t i = 0; i < count && i < kShownElements; ++i)
    {
        out += i ? ", " : " ";
        out += Element(c, array, i);
    }
    // The ints 1 to 6 give [6: 1, 2, 3, 4, ...] and an empty array gives [0:].
    out += count > kShownElements ? ", ...]" : "]";
    return out;
}

// The commands form a flat list in which a nested object's command is followed by the
// subCommandCount commands of its fields. Recursion takes just that range, so its depth follows
// the list and not the object graph, and objects that refer to each other cannot make it endless.
void Describe(const SerializationCommand* first, const SerializationCommand* end, const ScriptTransferTarget& target,
              const std::string& indent, std::string& out)
{
    for (const SerializationCommand* c = first; c < end; ++c)
    {
        if (c->kind == kCommandCallback)
            continue;
        const void* p = target.FieldAddress(c->offset);
        std::string value;
        switch (c->kind)
        {
        case kCommandPrimitive: value = p != nullptr ? Scalar(c->primitiveCode, p) : "?"; break;
        case kCommandString: value = p != nullptr ? StringValue(Ref(p)) : "?"; break;
        case kCommandValueClass: value = p != nullptr ? ValueClass(*c, p) : "?"; break;
        case kCommandReference: value = p != nullptr ? RefText(Ref(p)) : "?"; break;
        case kCommandArray:
            value = ArrayValue(*c, target);
            // The commands behind the array belong to its elements, not to this target, so they
            // are skipped.
            if (c->elementKind == kCommandArrayOfNested)
                c += c->subCommandCount;
            break;
        case kCommandNestedObject:
        {
            ScriptTransferTarget nested;
            nested.klass = c->valueClass;
            // A value of typeCode 17 lies inside its parent, so it keeps the parent's base and
            // only moves the offset; other nested objects are reached through a reference.
            if (c->typeCode == 17)
            {
                nested.isObject = 0;
                nested.base = target.base;
                // Offsets count an object header that an inline value lacks, so it is taken off
                // for each further inner level. With a 16-byte header, a value at 24 holding
                // another at 20 puts the inner one at 24 + 20 - 16 = 28.
                nested.inlineOffset = target.isObject ? int32_t(c->offset)
                                                      : target.inlineOffset + int32_t(c->offset) -
                                                            int32_t(kScriptingObjectHeaderSize);
            }
            else
                nested.base = p != nullptr ? Ref(p) : nullptr;
            out += indent;
            out += c->fieldName;
            out += nested.base != nullptr ? ":\n" : " = null\n";
            if (nested.base != nullptr)
                Describe(c + 1, c + 1 + c->subCommandCount, nested, indent + "  ", out);
            // Stops on the last sub-command, and the loop's ++c then leaves the block: at index 2
            // with 3 sub-commands c becomes 5, then 6.
            c += c->subCommandCount;
            continue;
        }
        default: continue;
        }
        out += indent;
        out += c->fieldName;
        out += " = ";
        out += value;
        out += "\n";
    }
}
} // namespace

// klass must be the instance's class or a base of it, since the offsets of its commands are
// applied to the instance.
std::string DescribeScriptFields(ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    std::string out;
    if (instance == nullptr || klass == nullptr)
        return out;
    uint8_t warned = 0;
    // Declared at function scope because list may point to it until Describe returns.
    SerializationCommandList temporary;
    const SerializationCommandList* list = GetSerializationCommands(cache, kBackendStreamWrite, warned);
    if (list == nullptr)
    {
        BuildSerializationCommandList(klass, kBackendStreamWrite, temporary);
        list = &temporary;
    }
    ScriptTransferTarget target;
    target.base = instance;
    target.klass = klass;
    Describe(list->commands.begin(), list->commands.end(), target, "  ", out);
    return out;
}

void PrintSceneScriptFields()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<MonoBehaviour>(), behaviours, true);
    for (Object* o : behaviours)
    {
        MonoBehaviour* b = static_cast<MonoBehaviour*>(o);
        if (b->GetInstance() == nullptr)
            continue;
        GameObject* go = b->GetGameObjectPtr();
        // The described text is a temporary that lives until the end of this statement, so its
        // c_str holds for the call.
        PrintConsole("Script fields of '%s' (%s):\n%s", go != nullptr ? go->GetName() : "",
                     ScriptingClassGetName(b->ScriptCacheClass()),
                     DescribeScriptFields(b->GetInstance(), b->ScriptCacheClass(), b->GetScriptCache()).c_str());
    }
}
