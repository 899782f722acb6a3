#pragma once

// Serialization of script fields. The serializable fields of a script class
// compile once per transfer backend into a flat SerializationCommandList; a
// transfer of a script instance is a walk over that list against the
// instance. A class's lists hang off its MonoScriptCache (built on first use,
// published by one compare-and-swap, freed with the cache).
//
// Backend keys: low byte the backend, high byte 1 for a references-only list.
// Commands address fields by the runtime's offsets (16-byte header
// included); a ScriptTransferTarget says whether they lie in an object or
// inline in an enclosing struct or array element.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class StreamReadTransfer;
class SwappedStreamReadTransfer;
class StreamWriteTransfer;
class ConvertingReadTransfer;
class TypeTreeBuildTransfer;
class RemapReferencesTransfer;
class MonoScriptCache;

enum SerializationBackendKey : uint16_t
{
    kBackendStreamRead = 1,
    kBackendSwappedStreamRead = 2,
    kBackendStreamWrite = 3,
    kBackendConvertingRead = 5,
    kBackendTypeTreeBuild = 6,
    kBackendRemapReferences = 0x107,
    kBackendJSONWrite = 8,
    kBackendJSONRead = 9,
    kBackendReferencesOnly = 0x100,
};

// Or-ed into the meta flags of a field's command by the selection.
enum : uint32_t
{
    kScriptFieldBoolMetaFlag = 0x100,
    kScriptFieldCharMetaFlag = 0x2000000,
};

enum SerializationCommandKind : uint8_t
{
    kCommandNone = 0,
    kCommandPrimitive,     // element type codes 2-13 (enums as their base code)
    kCommandString,        // 14
    kCommandValueClass,    // an engine value class
    kCommandReference,     // a field whose class derives from ZazavEngine.Object
    kCommandNestedObject,  // header: a serializable class or struct, its fields follow
    kCommandArray,         // header: an array or list; elementKind says what of
    kCommandArrayOfNested, // the element command of an array of nested objects
    kCommandCallback,      // OnBeforeSerialize / OnAfterDeserialize
};

// The engine value classes in the order the selection tests them.
enum ScriptValueClass : uint8_t
{
    kValueVector3,
    kValueVector2,
    kValueVector4,
    kValueRect,
    kValueQuaternion,
    kValueMatrix4x4,
    kValueBounds,
    kValueColor,
    kValueColor32,
    kValueLayerMask,
    kValueAnimationCurve,
    kValueGradient,
    kValueRectOffset,
    kValueGUIStyle, // only while the immediate-mode GUI module is registered
    kValueClassCount,
};

struct SerializationCommand;
struct ScriptTransferRun;
typedef void (*SerializationCommandFunction)(const SerializationCommand& command, ScriptTransferRun& run);

// One step of a list: a plain value, copied by value into parent lists.
// Members a command does not use are zero.
struct SerializationCommand
{
    SerializationCommandFunction execute;
    // The field.
    ScriptingFieldPtr field;
    const char* fieldName;
    const char* typeName; // of the value class
    ScriptingClassPtr valueClass;
    int32_t typeCode;
    uint32_t offset; // as the runtime reports it (header included)
    uint32_t metaFlags;
    // An array header's elements (the value class and code otherwise).
    ScriptingClassPtr elementClass;
    int32_t elementCode;
    const char* elementClassName;
    SerializationCommandFunction elementExecute;
    uint32_t elementSize; // bytes per element in the managed array
    // Headers: the commands that follow and belong to it.
    uint32_t subCommandCount;
    // Callbacks; for a GUIStyle field or array, the style's after-read method.
    ScriptingMethodPtr method;
    uint8_t isBeforeSerialize;
    uint8_t isAfterDeserialize;
    // What the command is (for the element command of an array: elementKind).
    uint8_t kind;
    uint8_t elementKind;
    uint8_t primitiveCode; // 2-14 for primitives and strings (enums resolved)
    uint8_t primitiveSize; // its stored bytes (0 for strings)
    uint8_t valueClassIndex;
    // A generic list: the backing array and count fields of the list object.
    uint8_t isList;
    uint32_t listItemsOffset;
    uint32_t listSizeOffset;
};

struct SerializationCommandList
{
    dynamic_array<SerializationCommand> commands{kMemDynamicArray};
    uint8_t depthWarningIssued = 0;
};

struct SerializationCommandCache
{
    enum
    {
        kMaxEntries = 9
    };
    struct Entry
    {
        uint16_t key = 0;
        SerializationCommandList list;
    };
    Entry entries[kMaxEntries];
    int count = 0;
};

// Where the commands of a list read and write.
struct ScriptTransferTarget
{
    uint8_t isObject = 1;          // 0: inline storage (a struct in its enclosing storage)
    void* base = nullptr;          // the object, or the enclosing storage; null: no storage
    ScriptingClassPtr klass = nullptr;
    int32_t inlineOffset = -1;     // for inline storage, the struct's first byte from base
    // Throw-away storage that only keeps a stream in step (an instance that
    // could not be made): no callbacks run on it.
    uint8_t scratch = 0;

    void* FieldAddress(uint32_t offset) const
    {
        if (base == nullptr)
            return nullptr;
        char* b = static_cast<char*>(base);
        return isObject ? b + offset : b + inlineOffset + ptrdiff_t(offset) - ptrdiff_t(kScriptingObjectHeaderSize);
    }
};

// The managed array a field holds and its element count; count -1 when the
// field holds none (or the target has no storage).
struct ScriptArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

struct ScriptTransferRun
{
    ScriptTransferTarget target;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
    void* transfer = nullptr;
    ScriptArraySlot* slot = nullptr;
};

// The entry points of the script component's transfers (after its own
// fields, only with an instance).
void TransferScriptFields(StreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptFields(SwappedStreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptFields(StreamWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptFields(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptFields(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptFields(RemapReferencesTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);

// The cached list of the key (the cache is built on first use), or null
// without a cache or an entry for the key.
const SerializationCommandList* GetSerializationCommands(MonoScriptCache* cache, uint16_t key,
                                                         uint8_t& depthWarningIssued);
SerializationCommandCache* BuildSerializationCommandCache(ScriptingClassPtr klass, uint8_t& depthWarningIssued);
void FreeSerializationCommandCache(SerializationCommandCache* cache);
// Frees the command cache a script cache holds (its destruction).
void FreeScriptCacheCommands(MonoScriptCache& cache);
// A class's list for one key, built fresh (depth 0, no enclosing field).
void BuildSerializationCommandList(ScriptingClassPtr klass, uint16_t key, SerializationCommandList& out);
// The same from a given depth: the class's own fields count as nested that
// deep, so class-typed and array fields stop sooner.
void BuildSerializationCommandList(ScriptingClassPtr klass, uint16_t key, int depth, SerializationCommandList& out);

void ExecuteSerializationCommands(const SerializationCommandList& list, void* transfer,
                                  const ScriptTransferTarget& target);
// Runs [first, first + count) against the target.
void RunSubCommands(const SerializationCommand* first, uint32_t count, void* transfer,
                    const ScriptTransferTarget& target);

// Extra list builders (the JSON module's). A provider appends one entry with
// AddSerializationCommandCacheEntry. The set holds at most four: the cache
// has nine entries and five belong to the built-in keys.
typedef void (*SerializationCommandProvider)(ScriptingClassPtr klass, SerializationCommandCache& cache,
                                             uint8_t& depthWarningIssued);
bool RegisterSerializationCommandProvider(SerializationCommandProvider provider);
void UnregisterSerializationCommandProvider(SerializationCommandProvider provider);
// False (with an error) when the cache is full; the list is moved in.
bool AddSerializationCommandCacheEntry(SerializationCommandCache& cache, uint16_t key, SerializationCommandList& list);

// The number of lists built since start (a statistic for tests: the
// swapped read builds one per transfer, the others reuse the cache).
uint64_t GetSerializationCommandListBuildCount();
