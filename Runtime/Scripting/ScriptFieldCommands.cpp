// Building script-field command lists: field selection, the command of each
// field, nested lists, the per-class cache and its providers, and the run of
// a list.
//
// Sections: selection / building / cache and providers / execution.

#include <atomic>
#include <new>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptFieldsInternal.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
// Fields of class type and arrays stop at this depth.
constexpr int kMaxSerializationDepth = 8;

// Access is a number held in the low three bits, not a set of flags, so it has to be masked and
// compared for equality. Testing single bits of 0x6 would also accept other access levels.
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldAccessPublic = 0x6;
constexpr uint32_t kFieldStaticFlag = 0x10;
constexpr uint32_t kFieldInitOnlyFlag = 0x20;
constexpr uint32_t kFieldNotSerializedFlag = 0x80;
constexpr uint32_t kClassSerializableFlag = 0x2000;
constexpr uint32_t kClassAbstractFlag = 0x80;
constexpr uint32_t kClassInterfaceFlag = 0x20;

// Raised once for each BuildList run. Nested lists go through BuildNestedList and are not counted,
// so the five built-in lists of one class cache add 5, however deep the class nests.
std::atomic<uint64_t> g_ListBuilds{0};

// One field while it is being examined. Records live on the stack of the build functions and
// borrow their name from the runtime, so no pointer to one may outlast the build call that made
// it.
struct ScriptFieldRecord
{
    ScriptingFieldPtr field = nullptr;
    ScriptingTypePtr type = nullptr;
    ScriptingClassPtr valueClass = nullptr;
    int32_t typeCode = 0;
    uint32_t attributes = 0;
    const char* name = "";
    uint16_t key = 0;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    // The field whose class contains this one, null at the top level. The chain leads through the
    // stack frames of the callers and gives LogDepthWarning its hierarchy.
    const ScriptFieldRecord* enclosing = nullptr;
    ScriptingClassPtr elementClass = nullptr;
    int32_t elementCode = 0;
};

// What stays the same while one class is walked. In a base-class pass klass alone changes to the
// parent; depth and key are copied, because inheritance is not nesting.
struct BuilderContext
{
    ScriptingClassPtr klass;
    ScriptingClassPtr mostDerived;
    int32_t depth;
    uint16_t key;
};

const char* NonNull(const char* s)
{
    return s != nullptr ? s : "";
}

// A null class gives 0, a code that no branch of the selection accepts.
int TypeCodeOfClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingTypeGetKind(ScriptingClassGetType(klass)) : 0;
}

// The image comparison keeps out a script class that merely has the same name as a core library
// class.
bool IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr && std::strcmp(NonNull(ScriptingClassGetName(klass)), name) == 0 &&
           ScriptingClassGetImage(klass) == ScriptingGetCorlib();
}

bool IsGenericList(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "List`1");
}

// Code 29 is a plain array. A generic list is recognised by its class, and both then take the
// array branch of BuildFieldCommand.
bool IsArrayLike(const ScriptFieldRecord& r)
{
    return r.typeCode == 29 || IsGenericList(r.valueClass);
}

// Prefers the class the manager has already resolved and looks it up by name when there is no
// manager or its entry is null. The caller still checks the result for null.
ScriptingClassPtr MulticastDelegateClass()
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager != nullptr && manager->GetCommonClasses().multicastDelegate != nullptr)
        return manager->GetCommonClasses().multicastDelegate;
    return GetScriptingClassFromAssembly("mscorlib.dll", "System", "MulticastDelegate");
}

// Uses the class that declares the field, so an inherited field is shown under its base class. A
// field speed of class Car in namespace Game gives "Game::Car.speed"; without a namespace it is
// "Car.speed".
std::string FieldPath(const ScriptFieldRecord& r)
{
    ScriptingClassPtr declaring = ScriptingFieldGetParent(r.field);
    const char* ns = NonNull(ScriptingClassGetNamespace(declaring));
    const char* cls = NonNull(ScriptingClassGetName(declaring));
    std::string path;
    if (ns[0] != 0)
        path = std::string(ns) + "::";
    return path + cls + "." + r.name;
}

// Finds the script asset that the log message should point to. Off the main thread, without a
// manager or without a matching script the result is 0, and the warning is logged without an
// object.
int32_t ScriptInstanceIDForClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr || !CurrentThreadIsMainThread())
        return 0;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (size_t i = 0; i < manager->m_Scripts.size(); ++i)
        ids.push_back(manager->m_Scripts[i].instanceID);
    MonoScript* script = FindScriptByClass(ids, klass);
    return script != nullptr ? script->GetInstanceID() : 0;
}

void LogDepthWarning(const ScriptFieldRecord& failing)
{
    std::string lines;
    int number = kMaxSerializationDepth;
    for (const ScriptFieldRecord* r = &failing; r != nullptr; r = r->enclosing, --number)
        lines += std::to_string(number) + ": " + FieldPath(*r) + "\n";
    LogFormatted(kLogWarning, ScriptInstanceIDForClass(ScriptingFieldGetParent(failing.field)),
                 // clang-format off
                 "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                 // clang-format on
                 kMaxSerializationDepth - 1, FieldPath(failing).c_str(), lines.c_str());
}

// ---------------------------------------------------------------------------
// Selection

bool ShouldSerializeScriptField(SerializationCommandList& list, ScriptingClassPtr declaringClass,
                                ScriptFieldRecord& r)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    r.metaFlags = 0;
    // These exclusions come before the attribute tests below, so a static, read-only or
    // non-serialized field stays out even when it carries the serialize attribute.
    if (r.attributes & (kFieldStaticFlag | kFieldInitOnlyFlag | kFieldNotSerializedFlag))
        return false;
    if (ScriptingClassIsCorlibDictionary(r.valueClass))
        return false;
    if (r.typeCode == 18)
    {
        // Delegates are classes too and would otherwise reach the tests for references and nested
        // classes.
        ScriptingClassPtr multicast = MulticastDelegateClass();
        if (multicast != nullptr && ScriptingClassIsSubclassOf(r.valueClass, multicast))
            return false;
        // A class with a field of its own type, such as Node with Node next, would expand into
        // itself. Engine objects are exempt because such a field becomes a reference and is not
        // opened. Longer cycles, A to B to A, are not seen here and end at the depth limit.
        if (r.valueClass == declaringClass &&
            (common.engineObject == nullptr || !ScriptingClassIsSubclassOf(declaringClass, common.engineObject)))
            return false;
    }
    // At depth 8 fields of class type, arrays and lists are dropped, including references to
    // engine objects, while primitives still pass. Code 17, a value type, is not stopped: a struct
    // cannot contain itself by value, so a chain of structs alone ends by itself.
    if (r.depth >= kMaxSerializationDepth && (r.typeCode == 18 || IsArrayLike(r)))
    {
        // One warning per build is enough, since a cycle can reach the limit along many paths.
        // BuildNestedList hands the flag down and AppendNested brings it back up.
        if (!list.depthWarningIssued)
        {
            LogDepthWarning(r);
            list.depthWarningIssued = 1;
        }
        return false;
    }
    if (std::strchr(r.name, '.') != nullptr)
        return false;
    if ((r.attributes & kFieldAccessMask) == kFieldAccessPublic)
        return true;
    // In a base-class pass declaringClass is the base, so the attribute on a derived class does
    // not open up the private fields of its parent.
    if (common.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(declaringClass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr && ScriptingFieldHasAttribute(r.field, common.serializeField);
}

// The value-class table of the common classes, in selection order.
ScriptingClassPtr ValueClassAt(const CommonScriptingClasses& c, int index)
{
    // The index is stored in the command as valueClassIndex, so it must keep the meaning of the
    // kValue constants. The GUI style class has its own getter instead of an entry in the common
    // classes.
    switch (index)
    {
    case kValueVector3: return c.vector3;
    case kValueVector2: return c.vector2;
    case kValueVector4: return c.vector4;
    case kValueRect: return c.rect;
    case kValueQuaternion: return c.quaternion;
    case kValueMatrix4x4: return c.matrix4x4;
    case kValueBounds: return c.bounds;
    case kValueColor: return c.color;
    case kValueColor32: return c.color32;
    case kValueLayerMask: return c.layerMask;
    case kValueAnimationCurve: return c.animationCurve;
    case kValueGradient: return c.gradient;
    case kValueRectOffset: return c.rectOffset;
    case kValueGUIStyle: return GetGUIStyleScriptingClass();
    default: return nullptr;
    }
}

bool IsPrimitiveCode(int code)
{
    // The range includes 14, the string, which SelectKind then gives a kind of its own.
    return code >= 2 && code <= 14;
}

// Fills the kind and the primitive or value-class index of a field whose
// value class and code are given; false when nothing serializes it.
bool SelectKind(ScriptingClassPtr valueClass, int32_t code, ScriptingFieldPtr field, SerializationCommand& c,
                bool& isReference)
{
    // The tests run from the specific to the general: primitives, known value classes, enums,
    // engine references. The command must arrive zeroed, because the meta flags are added with OR
    // and untouched members are read later.
    isReference = false;
    if (IsPrimitiveCode(code))
    {
        c.kind = code == 14 ? kCommandString : kCommandPrimitive;
        c.primitiveCode = uint8_t(code);
        c.primitiveSize = uint8_t(ScriptPrimitiveSize(code));
        if (code == 2)
            c.metaFlags |= kScriptFieldBoolMetaFlag;
        if (code == 3)
            c.metaFlags |= kScriptFieldCharMetaFlag;
        return true;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    for (int i = 0; i < kValueClassCount; ++i)
    {
        // The null test matters: an unresolved table entry would otherwise equal a null valueClass
        // and select a value class for it.
        ScriptingClassPtr k = ValueClassAt(common, i);
        if (k != nullptr && k == valueClass)
        {
            c.kind = kCommandValueClass;
            c.valueClassIndex = uint8_t(i);
            if (i == kValueGUIStyle)
            {
                // The one value class with references: remap lists keep it.
                isReference = true;
                c.method = FindGUIStyleAfterDeserialize(k);
            }
            return true;
        }
    }
    if (valueClass != nullptr && ScriptingClassIsEnum(valueClass))
    {
        // An enum is stored as its underlying integer: with base code 8 the command becomes a
        // primitive of code 8 and that code's size. Bases 10 and 11 are refused with an error and
        // the field gets no primitive command.
        int base = TypeCodeOfClass(ScriptingClassGetEnumBaseType(valueClass));
        if (base != 10 && base != 11 && base >= 2 && base <= 13)
        {
            c.kind = kCommandPrimitive;
            c.primitiveCode = uint8_t(base);
            c.primitiveSize = uint8_t(ScriptPrimitiveSize(base));
            return true;
        }
        LogFormatted(kLogError, 0, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                     NonNull(ScriptingClassGetName(valueClass)), NonNull(ScriptingFieldGetName(field)),
                     NonNull(ScriptingClassGetName(ScriptingFieldGetParent(field))));
        return false;
    }
    if (code == 18 && common.engineObject != nullptr && ScriptingClassIsSubclassOf(valueClass, common.engineObject))
    {
        c.kind = kCommandReference;
        isReference = true;
        return true;
    }
    return false;
}

// The command of a non-array field / of the elements of an array or list:
// the kind and the backend's function, or false.
bool SelectSingleCommand(const ScriptFieldRecord& record, SerializationCommand& description, bool& isReference,
                         const ScriptFieldBackendTable& table)
{
    // False has two causes, a type without a kind or a backend with no function for that kind. In
    // both cases BuildFieldCommand goes on to try the field as a nested class.
    if (!SelectKind(record.valueClass, record.typeCode, record.field, description, isReference))
        return false;
    description.execute = table.single[description.kind];
    return description.execute != nullptr;
}
bool SelectArrayElementCommand(const ScriptFieldRecord& record, SerializationCommand& description, bool& isReference,
                               const ScriptFieldBackendTable& table)
{
    // Makes the same choice as for a single field, but from the element's class and code and with
    // the element functions of the backend table.
    if (!SelectKind(record.elementClass, record.elementCode, record.field, description, isReference))
        return false;
    description.elementExecute = table.element[description.kind];
    return description.elementExecute != nullptr;
}

// Decides whether a class may be opened and its fields listed in place. It must be marked
// serializable, be concrete and not generic, and come from an assembly the manager knows. Core
// library classes are refused, and without a manager nothing is nested.
bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    uint32_t flags = ScriptingClassGetFlags(klass);
    if ((flags & kClassSerializableFlag) == 0 || (flags & kClassAbstractFlag) || (flags & kClassInterfaceFlag))
        return false;
    if (ScriptingClassIsGeneric(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == ScriptingGetCorlib())
        return false;
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) >= 0;
}

void FillDescription(const ScriptFieldRecord& r, SerializationCommand& c)
{
    // Zeroing first gives the members not set here, such as the list offsets and subCommandCount,
    // a defined value. The element members start out as the field's own type and are replaced for
    // arrays and lists.
    std::memset(&c, 0, sizeof c);
    c.field = r.field;
    c.fieldName = r.name;
    c.typeName = NonNull(ScriptingClassGetName(r.valueClass));
    c.valueClass = r.valueClass;
    c.typeCode = r.typeCode;
    c.offset = ScriptingFieldGetOffset(r.field);
    c.metaFlags = r.metaFlags;
    c.elementClass = r.valueClass;
    c.elementCode = r.typeCode;
}

// ---------------------------------------------------------------------------
// Building

void BuildSerializationCommands(const BuilderContext& builderContext, SerializationCommandList& list,
                                bool isBaseClassPass, const ScriptFieldRecord* enclosing);

// Adds nothing when the class does not implement the interface. There is no check for
// references-only lists, so a nested class with callbacks has commands there even without
// references, and AppendNested then keeps its header.
void AddSerializationCallbackCommand(ScriptingMethodPtr method, ScriptingClassPtr interfaceClass,
                                     ScriptingClassPtr klass, SerializationCommandList& list, bool isAfterDeserialize,
                                     bool isBeforeSerialize, const ScriptFieldBackendTable& table)
{
    if (method == nullptr || interfaceClass == nullptr || !ScriptingClassIsSubclassOf(klass, interfaceClass))
        return;
    // The implementation is the throw-away instance's virtual method; a
    // class the runtime cannot instantiate gets no callback.
    ScriptingObjectPtr probe = ScriptingObjectNew(klass);
    if (probe == nullptr)
        return;
    ScriptingMethodPtr implementation = ScriptingObjectGetVirtualMethod(probe, method);
    if (implementation == nullptr)
        return;
    SerializationCommand c;
    std::memset(&c, 0, sizeof c);
    c.execute = table.callback;
    c.kind = kCommandCallback;
    c.method = implementation;
    c.isAfterDeserialize = isAfterDeserialize;
    c.isBeforeSerialize = isBeforeSerialize;
    c.valueClass = klass;
    list.commands.push_back(c);
}

// Appends the nested class's commands behind a header, unless a
// references-only list would get an empty one.
void AppendNested(SerializationCommandList& list, SerializationCommand header, const SerializationCommandList& nested,
                  bool referencesOnly)
{
    // The flag is merged before the early return; otherwise a warning given inside a dropped
    // nested list would be repeated by the next field.
    list.depthWarningIssued |= nested.depthWarningIssued;
    if (referencesOnly && nested.commands.empty())
        return;
    // The count covers the whole flattened block, deeper headers and their blocks included. Two
    // primitives and one inner header with three commands give 2 + 1 + 3 = 6. The block must
    // directly follow its header, or the count would span the wrong commands.
    header.subCommandCount = uint32_t(nested.commands.size());
    list.commands.push_back(header);
    for (const SerializationCommand& c : nested.commands)
        list.commands.push_back(c);
}

void BuildNestedList(ScriptingClassPtr klass, const BuilderContext& context, int32_t depth,
                     const ScriptFieldRecord* enclosing, uint8_t warned, SerializationCommandList& out)
{
    out.depthWarningIssued = warned;
    BuilderContext nested{klass, klass, depth, context.key};
    BuildSerializationCommands(nested, out, false, enclosing);
}

void BuildFieldCommand(const BuilderContext& context, ScriptFieldRecord& r, SerializationCommandList& list,
                       const ScriptFieldBackendTable& table)
{
    bool referencesOnly = (r.key & kBackendReferencesOnly) != 0;
    SerializationCommand c;
    if (IsArrayLike(r))
    {
        // The copy keeps the field and the enclosing link and moves one level deeper. It then
        // serves as the enclosing record of the element class, so an array adds one line to the
        // hierarchy of a depth warning, not two.
        ScriptFieldRecord element = r;
        element.depth = r.depth + 1;
        FillDescription(r, c);
        if (r.typeCode == 29)
            element.elementClass = ScriptingTypeGetClassOrElementClass(r.type);
        else
        {
            // A list: through its backing array (the second declared field)
            // and its count.
            dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
            ScriptingClassGetFields(r.valueClass, fields);
            ScriptingFieldPtr items = nullptr, size = nullptr;
            // Takes the first instance field that is an array, then the first field of code 8
            // declared after it. Statics are skipped because a static array would otherwise be
            // taken for the backing store.
            for (ScriptingFieldPtr f : fields)
            {
                if (ScriptingFieldGetFlags(f) & kFieldStaticFlag)
                    continue;
                if (items == nullptr && ScriptingTypeGetKind(ScriptingFieldGetType(f)) == 29)
                    items = f;
                else if (items != nullptr && size == nullptr && ScriptingTypeGetKind(ScriptingFieldGetType(f)) == 8)
                    size = f;
            }
            // With an unfamiliar list layout the field is left out, since the offsets needed to
            // reach the elements are unknown.
            if (items == nullptr || size == nullptr)
                return;
            c.isList = 1;
            c.listItemsOffset = ScriptingFieldGetOffset(items);
            c.listSizeOffset = ScriptingFieldGetOffset(size);
            element.elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items));
        }
        if (element.elementClass == nullptr)
            return;
        // An element that is itself an array has code 29. That matches no kind and is neither 17
        // nor 18, so an array of arrays ends up without a command.
        element.elementCode = TypeCodeOfClass(element.elementClass);
        element.valueClass = element.elementClass;
        element.typeCode = element.elementCode;
        c.elementClass = element.elementClass;
        c.elementCode = element.elementCode;
        c.elementClassName = NonNull(ScriptingClassGetName(element.elementClass));
        c.elementSize = ScriptingClassGetArrayElementSize(element.elementClass);
        c.kind = kCommandArray;
        c.execute = table.array;

        // The element is selected into a separate command because SelectKind writes kind, and c
        // must remain kCommandArray. What describes the element is copied across afterwards.
        SerializationCommand e;
        std::memset(&e, 0, sizeof e);
        bool isReference = false;
        if (SelectArrayElementCommand(element, e, isReference, table))
        {
            // In a references-only list an int array is dropped here, while an array of engine
            // objects or GUI styles stays.
            if (referencesOnly && !isReference)
                return;
            c.elementKind = e.kind;
            c.primitiveCode = e.primitiveCode;
            c.primitiveSize = e.primitiveSize;
            c.valueClassIndex = e.valueClassIndex;
            c.method = e.method;
            c.metaFlags |= e.metaFlags;
            c.elementExecute = e.elementExecute;
            list.commands.push_back(c);
            return;
        }
        // The elements are objects with fields of their own. Their class is listed once behind the
        // array header, whatever the length of the array.
        if ((element.elementCode == 17 || element.elementCode == 18) && IsSerializableNestedClass(element.elementClass))
        {
            SerializationCommandList nested;
            BuildNestedList(element.elementClass, context, element.depth, &element, list.depthWarningIssued, nested);
            c.elementKind = kCommandArrayOfNested;
            c.elementExecute = table.element[kCommandArrayOfNested];
            AppendNested(list, c, nested, referencesOnly);
        }
        return;
    }

    FillDescription(r, c);
    bool isReference = false;
    // Selection comes before the nested-class test, so that engine objects become references and
    // known value classes keep their own command instead of being opened field by field.
    if (SelectSingleCommand(r, c, isReference, table))
    {
        if (referencesOnly && !isReference)
            return;
        list.commands.push_back(c);
        return;
    }
    // A field that fails this test as well is left out of the list without a message.
    if ((r.typeCode == 17 || r.typeCode == 18) && IsSerializableNestedClass(r.valueClass))
    {
        SerializationCommandList nested;
        BuildNestedList(r.valueClass, context, r.depth + 1, &r, list.depthWarningIssued, nested);
        c.kind = kCommandNestedObject;
        c.execute = table.nestedObject;
        AppendNested(list, c, nested, referencesOnly);
    }
}

void BuildSerializationCommands(const BuilderContext& context, SerializationCommandList& list, bool isBaseClassPass,
                                const ScriptFieldRecord* enclosing)
{
    // The low byte of the key picks the backend: key 0x0102 uses table 0x02. Without a table or a
    // class the list simply stays as it is.
    const ScriptFieldBackendTable* table = GetScriptFieldBackendTable(uint8_t(context.key & 0xFF));
    if (table == nullptr || context.klass == nullptr)
        return;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // The resulting order is the before-serialize callback, inherited fields, own fields, then the
    // after-deserialize callback. Base passes add no callbacks, so each object gets them once and
    // around all of its fields.
    if (!isBaseClassPass)
        AddSerializationCallbackCommand(common.onBeforeSerialize, common.iSerializationCallbackReceiver,
                                        context.klass, list, false, true, *table);

    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    // The climb ends below the engine's base classes, whose own fields must not appear in a
    // script's list.
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject &&
        parent != common.engineObject && !ScriptingClassIsCorlibDictionary(parent))
    {
        // Recursing before the own fields are read puts the fields of the topmost base first.
        // Changing this would reorder the commands for every derived class.
        BuilderContext base = context;
        base.klass = parent;
        BuildSerializationCommands(base, list, true, enclosing);
    }

    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr f : fields)
    {
        ScriptFieldRecord r;
        r.field = f;
        r.type = ScriptingFieldGetType(f);
        r.valueClass = ScriptingClassFromType(r.type);
        r.typeCode = ScriptingTypeGetKind(r.type);
        r.attributes = ScriptingFieldGetFlags(f);
        r.name = NonNull(ScriptingFieldGetName(f));
        r.key = context.key;
        r.depth = context.depth;
        r.enclosing = enclosing;
        if (ShouldSerializeScriptField(list, context.klass, r))
            BuildFieldCommand(context, r, list, *table);
    }

    if (!isBaseClassPass)
        AddSerializationCallbackCommand(common.onAfterDeserialize, common.iSerializationCallbackReceiver,
                                        context.klass, list, true, false, *table);
}

// ---------------------------------------------------------------------------
// Cache and providers

typedef std::set<SerializationCommandProvider> ProviderSet;
// Null while nothing is registered. The set is created by the first registration and destroyed
// when the last provider leaves.
ProviderSet* g_Providers = nullptr;
// Five entries are reserved for the built-in keys of BuildSerializationCommandCache. If a key is
// added there, this number has to grow with it, or providers adding one list each could overflow
// the cache.
constexpr size_t kMaxProviders = SerializationCommandCache::kMaxEntries - 5;

// depthWarningIssued goes in and comes out, so that a class built for several keys warns about its
// depth once and not once per key.
void BuildList(ScriptingClassPtr klass, uint16_t key, SerializationCommandList& out, uint8_t& depthWarningIssued,
               int depth = 0)
{
    g_ListBuilds.fetch_add(1, std::memory_order_relaxed);
    out.depthWarningIssued = depthWarningIssued;
    BuilderContext context{klass, klass, depth, key};
    BuildSerializationCommands(context, out, false, nullptr);
    depthWarningIssued |= out.depthWarningIssued;
}

// The member is a plain pointer viewed as an atomic, and the assertion stops the build if the
// sizes differ. Lookup and release both go through here, so their accesses to the slot are atomic.
std::atomic<SerializationCommandCache*>& CacheSlot(MonoScriptCache& cache)
{
    static_assert(sizeof(std::atomic<SerializationCommandCache*>) == sizeof(void*));
    return *reinterpret_cast<std::atomic<SerializationCommandCache*>*>(&cache.commandCache);
}
} // namespace

void BuildSerializationCommandList(ScriptingClassPtr klass, uint16_t key, SerializationCommandList& out)
{
    BuildSerializationCommandList(klass, key, 0, out);
}

void BuildSerializationCommandList(ScriptingClassPtr klass, uint16_t key, int depth, SerializationCommandList& out)
{
    // The list's flag is the start value: a warning given already is not repeated.
    uint8_t warned = out.depthWarningIssued;
    out.commands.clear();
    // A negative depth counts as 0. Starting at 7, a class field still opens its nested list, but
    // class fields inside that list are at 8 and are dropped.
    BuildList(klass, key, out, warned, depth < 0 ? 0 : depth);
}

uint64_t GetSerializationCommandListBuildCount()
{
    return g_ListBuilds.load(std::memory_order_relaxed);
}

// Takes the commands by swapping, so on success the caller's list is left with the entry's former
// contents. A full cache logs an error and leaves the list untouched. Duplicate keys are accepted,
// but lookup returns the earlier entry.
bool AddSerializationCommandCacheEntry(SerializationCommandCache& cache, uint16_t key, SerializationCommandList& list)
{
    if (cache.count >= SerializationCommandCache::kMaxEntries)
    {
        LogErrorF("Serialization command cache is full: the list for key 0x%x is dropped", unsigned(key));
        return false;
    }
    SerializationCommandCache::Entry& entry = cache.entries[cache.count++];
    entry.key = key;
    entry.list.commands.swap(list.commands);
    entry.list.depthWarningIssued = list.depthWarningIssued;
    return true;
}

// The caller owns the result and must release it with FreeSerializationCommandCache, which matches
// the aligned allocation and its memory label.
SerializationCommandCache* BuildSerializationCommandCache(ScriptingClassPtr klass, uint8_t& depthWarningIssued)
{
    void* memory = ZZ_MALLOC_ALIGNED(kMemMono, sizeof(SerializationCommandCache), 16);
    SerializationCommandCache* cache = new (memory) SerializationCommandCache();
    static const uint16_t kKeys[] = {kBackendStreamRead, kBackendStreamWrite, kBackendTypeTreeBuild,
                                     kBackendRemapReferences, kBackendConvertingRead};
    for (uint16_t key : kKeys)
    {
        SerializationCommandList list;
        BuildList(klass, key, list, depthWarningIssued);
        AddSerializationCommandCacheEntry(*cache, key, list);
    }
    // Providers run after the built-in lists, so a built-in list wins if a provider adds the same
    // key. They are called while a cache is being built; registering one later does not change
    // existing caches.
    if (g_Providers != nullptr)
        for (SerializationCommandProvider provider : *g_Providers)
            provider(klass, *cache, depthWarningIssued);
    return cache;
}

void FreeSerializationCommandCache(SerializationCommandCache* cache)
{
    if (cache == nullptr)
        return;
    // The object was made with placement new, so its destructor has to be called by hand before
    // the memory goes back.
    cache->~SerializationCommandCache();
    ZZ_FREE(kMemMono, cache);
}

// The exchange gives the pointer to one caller, so two calls cannot free the same cache. Lists
// obtained from GetSerializationCommands for this script are invalid afterwards, and the next
// lookup builds a new cache.
void FreeScriptCacheCommands(MonoScriptCache& cache)
{
    FreeSerializationCommandCache(CacheSlot(cache).exchange(nullptr, std::memory_order_acq_rel));
}

// Returns a list owned by the script's cache, building all lists of the class on first use. Null
// means there is no script cache or no entry for the key. The warning flag is passed on only when
// this call does the building.
const SerializationCommandList* GetSerializationCommands(MonoScriptCache* scriptCache, uint16_t key,
                                                         uint8_t& depthWarningIssued)
{
    if (scriptCache == nullptr)
        return nullptr;
    std::atomic<SerializationCommandCache*>& slot = CacheSlot(*scriptCache);
    SerializationCommandCache* cache = slot.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        SerializationCommandCache* built = BuildSerializationCommandCache(scriptCache->GetScriptClass(),
                                                                          depthWarningIssued);
        // Several threads may build at once, and the first to swap its cache in wins. On failure
        // the exchange writes the winner's pointer into expected, so the loser frees its own copy
        // and carries on with the published one.
        SerializationCommandCache* expected = nullptr;
        if (slot.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            cache = built;
        else
        {
            FreeSerializationCommandCache(built);
            cache = expected;
        }
    }
    for (int i = 0; i < cache->count; ++i)
    {
        const SerializationCommandCache::Entry& e = cache->entries[i];
        // The two comparisons together match the whole 16-bit key: 0x0102 does not find an entry
        // for 0x0002, although both use the same backend.
        if ((e.key & 0xFF) == (key & 0xFF) && (e.key >> 8) == (key >> 8))
            return &e.list;
    }
    return nullptr;
}

bool RegisterSerializationCommandProvider(SerializationCommandProvider provider)
{
    if (provider == nullptr)
        return false;
    if (g_Providers == nullptr)
    {
        void* memory = ZZ_MALLOC_ALIGNED(kMemSerialization, sizeof(ProviderSet), 16);
        g_Providers = new (memory) ProviderSet();
    }
    // Registering again counts as success and takes no second place. The test precedes the limit
    // check, so it holds even when the set is full.
    if (g_Providers->count(provider) != 0)
        return true;
    if (g_Providers->size() >= kMaxProviders)
    {
        LogErrorF("Too many serialization command providers: at most %d can be registered", int(kMaxProviders));
        return false;
    }
    g_Providers->insert(provider);
    return true;
}

// An unknown provider is ignored. Lists that a provider has already added stay in their caches
// until those are freed.
void UnregisterSerializationCommandProvider(SerializationCommandProvider provider)
{
    if (g_Providers == nullptr)
        return;
    g_Providers->erase(provider);
    if (g_Providers->empty())
    {
        g_Providers->~ProviderSet();
        ZZ_FREE(kMemSerialization, g_Providers);
        g_Providers = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Execution

void RunSubCommands(const SerializationCommand* first, uint32_t count, void* transfer,
                    const ScriptTransferTarget& target)
{
    // Runs a range of consecutive commands on one target. A count of 0 runs nothing.
    ScriptTransferRun run;
    run.target = target;
    run.transfer = transfer;
    run.current = first;
    run.end = first + count;
    while (run.current < run.end)
    {
        const SerializationCommand* command = run.current;
        // The position moves on before the call, so that a command with a block behind it starts
        // with current at its first sub-command and can move current past the block. Setting it
        // after the call would undo that move.
        run.current = command + 1;
        command->execute(*command, run);
    }
}

void ExecuteSerializationCommands(const SerializationCommandList& list, void* transfer,
                                  const ScriptTransferTarget& target)
{
    RunSubCommands(list.commands.data(), uint32_t(list.commands.size()), transfer, target);
}
