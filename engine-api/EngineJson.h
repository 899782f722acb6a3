#pragma once

// The managed engine API's own lenient JSON facility: JsonObject and
// JsonArray values, the writer (with a pluggable strategy for values it does
// not know), the reader, and the default strategy that writes enums as
// numbers, date-times as universal time and plain objects by reflection.
//
// Both directions stop at kMaxJsonDepth nested containers: a deeper text
// fails to read, a deeper (or cyclic) value fails to write.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine
{
inline constexpr int kMaxJsonDepth = 1000;

// A map from text keys to values; every operation forwards to the inner map.
class JsonObject : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    using Map = script::Dictionary<script::String*, script::Object*>;
    using Pair = script::KeyValuePair<script::String*, script::Object*>;

    Map* m_Members = nullptr;

    static JsonObject* New();
    void Construct();

    void Add(script::String* key, script::Object* value) { m_Members->Add(key, value); }
    bool ContainsKey(script::String* key) { return m_Members->ContainsKey(key); }
    bool Remove(script::String* key) { return m_Members->Remove(key); }
    bool TryGetValue(script::String* key, script::Object*& value) { return m_Members->TryGetValue(key, value); }
    Map::KeyCollection* get_Keys() { return m_Members->get_Keys(); }
    Map::ValueCollection* get_Values() { return m_Members->get_Values(); }
    int32_t get_Count() { return m_Members->get_Count(); }
    void Clear() { m_Members->Clear(); }
    script::Object* get_Item(script::String* key) { return m_Members->get_Item(key); }
    void set_Item(script::String* key, script::Object* value) { m_Members->set_Item(key, value); }
    void AddPair(Pair item) { m_Members->Add(item.key, item.value); }
    // The key is present and holds the very same object (identity).
    bool ContainsPair(Pair item);
    bool RemovePair(Pair item) { return m_Members->Remove(item.key); }
    // IndexOutOfRangeException at the first pair that would fall outside the array.
    void CopyTo(script::ArrayOf<Pair> array, int32_t arrayIndex);
    bool get_IsReadOnly() { return false; }
    Map::Enumerator* GetEnumerator() { return m_Members->GetEnumerator(); }
    // The writer's text with the current strategy, null when it fails.
    script::String* ToString() override;
};

// An ordered, growable list of values.
class JsonArray : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    using Items = script::List<script::Object*>;

    Items* m_Items = nullptr;

    static JsonArray* New();
    void Construct();
    void Add(script::Object* value) { m_Items->Add(value); }
    int32_t get_Count() { return m_Items->get_Count(); }
    script::Object* get_Item(int32_t index) { return m_Items->get_Item(index); }
    // The writer's text with the current strategy, empty when it fails.
    script::String* ToString() override;
};

// IJsonStrategy: turns a value the writer does not know into one it does.
class IJsonStrategy
{
public:
    virtual bool TrySerializeNonPrimitive(script::Object* input, script::Object*& output) = 0;

protected:
    ~IJsonStrategy() = default;
};

// A map filled on demand by a factory: lookups read the current map without
// a lock; an addition copies the map under the lock and publishes the copy.
// When two threads miss at once both run the factory and the first stored
// value wins. Replaced maps stay until the cache goes (readers may hold them).
template <class K, class V> class LockedLazyMap
{
public:
    using Map = std::unordered_map<K, V>;
    using Factory = V (*)(void* owner, K key);

    LockedLazyMap(Factory factory, void* owner) : m_Factory(factory), m_Owner(owner) {}
    LockedLazyMap(const LockedLazyMap&) = delete;
    LockedLazyMap& operator=(const LockedLazyMap&) = delete;
    ~LockedLazyMap()
    {
        for (Map* m : m_Retired)
            delete m;
        delete m_Current.load();
    }

    const V& Get(K key)
    {
        if (const Map* m = m_Current.load(std::memory_order_acquire))
        {
            auto it = m->find(key);
            if (it != m->end())
                return it->second;
        }
        V value = m_Factory(m_Owner, key);
        std::lock_guard<std::mutex> lock(m_Lock);
        Map* current = m_Current.load(std::memory_order_relaxed);
        if (current != nullptr)
        {
            auto it = current->find(key);
            if (it != current->end())
                return it->second;
        }
        Map* next = current != nullptr ? new Map(*current) : new Map();
        const V& stored = next->emplace(key, std::move(value)).first->second;
        if (current != nullptr)
            m_Retired.push_back(current);
        m_Current.store(next, std::memory_order_release);
        return stored;
    }
    bool ContainsKey(K key) const
    {
        const Map* m = m_Current.load(std::memory_order_acquire);
        return m != nullptr && m->count(key) != 0;
    }
    size_t Count() const
    {
        const Map* m = m_Current.load(std::memory_order_acquire);
        return m != nullptr ? m->size() : 0;
    }

private:
    std::mutex m_Lock;
    Factory m_Factory;
    void* m_Owner;
    std::atomic<Map*> m_Current{nullptr};
    std::vector<Map*> m_Retired;
};

// JsonReflection's accessors of one member, built once per type: C++
// callables over the member's metadata (no managed delegate objects, so the
// caches hold no managed references).
struct GetterDelegate
{
    std::string name;
    script::Field* field = nullptr;    // a field getter ...
    script::Method* getter = nullptr;  // ... or a property getter
};
struct SetterDelegate
{
    std::string name;
    script::Class* memberType = nullptr;
    script::Field* field = nullptr;
    script::Method* setter = nullptr;
};
struct ConstructorDelegate
{
    script::Method* constructor = nullptr;  // null: none
    bool isArray = false;
};

// The reflection helpers of the default strategy.
namespace JsonReflection
{
script::Object* GetValue(const GetterDelegate& getter, script::Object* source);
void SetValue(const SetterDelegate& setter, script::Object* target, script::Object* value);
// The constructor with exactly these parameter types among the public
// instance constructors (the first parameterless one for none).
script::Method* GetConstructorInfo(script::Class* type, script::Class* const* argumentTypes, int count);
} // namespace JsonReflection

// The default strategy. Its caches only grow: one entry per type.
class ReflectionJsonStrategy : public script::Object, public IJsonStrategy
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    using Getters = std::vector<GetterDelegate>;  // in insertion order, names unique
    using Setters = std::vector<SetterDelegate>;

    ReflectionJsonStrategy();
    virtual ~ReflectionJsonStrategy() = default;

    virtual std::string MapMemberName(const std::string& name) { return name; }
    virtual ConstructorDelegate ConstructorDelegateFactory(script::Class* type);
    virtual Getters GetterValueFactory(script::Class* type);
    virtual Setters SetterValueFactory(script::Class* type);
    bool TrySerializeNonPrimitive(script::Object* input, script::Object*& output) override;
    virtual double SerializeEnum(script::Object* value);
    virtual bool TrySerializeKnownTypes(script::Object* input, script::Object*& output);
    virtual bool TrySerializeUnknownTypes(script::Object* input, script::Object*& output);

    LockedLazyMap<script::Class*, ConstructorDelegate> m_ConstructorCache;
    LockedLazyMap<script::Class*, Getters> m_GetCache;
    LockedLazyMap<script::Class*, Setters> m_SetCache;

    // The first of the three date-time formats is the one written.
    static constexpr const char* kIso8601Formats[3] = {"yyyy-MM-dd\\THH:mm:ss.FFFFFFF\\Z", "yyyy-MM-dd\\THH:mm:ss\\Z",
                                                       "yyyy-MM-dd\\THH:mm:ssK"};
};

class EngineJson : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static inline ReflectionJsonStrategy* s_CurrentJsonSerializerStrategy = nullptr;
    static inline ReflectionJsonStrategy* s_ReflectionSerializerStrategy = nullptr;

    static script::String* Serialize(script::Object* value);
    // Null when the value, or anything inside it, cannot be written.
    static script::String* Serialize(script::Object* value, IJsonStrategy* strategy);
    static IJsonStrategy* GetCurrentStrategy();
    static ReflectionJsonStrategy* GetReflectionStrategy();
    // A null text reads as null. value: the read value, null or partial on failure.
    static bool TryParse(script::String* json, script::Object*& value);
    // ArgumentException "Invalid JSON text." when TryParse fails.
    static script::Object* Parse(script::String* json);
    // The reader over UTF-16 units (no managed string needed).
    static bool TryParse(const char16_t* units, int32_t length, script::Object*& value);
};

void RegisterEngineJson(script::ImageBuilder& image);
} // namespace ZazavEngine
