#pragma once
// Data objects: the small records that event lines of the action scripts
// carry as keyed text ("Damage:20,Knockback:3"). DataObjectRegistry is the
// fixed catalogue of the 38 kind names a line may use, each with a category,
// an id, its class and a factory that builds an instance from keyed text;
// ToText turns any data object back into its canonical text. Persistence is
// one two-way Serialize per class through a KeyValueArchive. Lookups are
// linear scans over the 38 rows, by ordinal text equality. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "game/data/KeyValueArchive.h"

namespace zz::game
{

class DataObject
{
public:
    virtual ~DataObject() = default;
    // Visits every persistent field once, in a fixed order.
    virtual void Serialize(KeyValueArchive& archive) = 0;
};

using DataObjectPtr = std::unique_ptr<DataObject>;
// Builds a new instance from argument text (null text: all defaults).
using DataObjectFactory = DataObjectPtr (*)(NullableText argumentText);

struct DataObjectKind
{
    int32_t Category = 0;
    int32_t Id = 38;
    Text Name;
    const std::type_info* ObjectType = nullptr;
    DataObjectFactory Factory = nullptr;
};

class DataObjectRegistry
{
public:
    static constexpr int32_t kNoId = 38;

    // A fresh list of the 38 rows, in registration order.
    static void RegisterAll();
    static void Register(int32_t category, int32_t id, TextView name, const std::type_info* objectType,
                         DataObjectFactory factory);

    // The first row of that name: its category (0 when none), id (38 when
    // none); the name of the first row of an id ("" when none).
    static int32_t GetCategory(TextView name);
    static int32_t GetId(TextView name);
    static Text GetName(int32_t id);
    // The first row of that name builds the object; null for an unknown
    // name or a row without factory. A conversion error of the archive
    // (a key given twice) propagates.
    static DataObjectPtr Create(TextView name, NullableText argumentText);
    // The canonical keyed text; nullopt for a null object.
    static std::optional<Text> ToText(const DataObject* object);
    // Reads keyed text into the object; absent keys keep their values.
    static void Deserialize(NullableText text, DataObject& object);

    static const std::vector<DataObjectKind>& Rows();

private:
    static std::vector<DataObjectKind>& List();
    static void EnsureRegistered();
};

// The factory shape every data-object class shares: defaults, then the text.
template <class T> class DataObjectOf : public DataObject
{
public:
    static DataObjectPtr Create(NullableText argumentText)
    {
        auto object = std::make_unique<T>();
        DataObjectRegistry::Deserialize(argumentText, *object);
        return object;
    }
};

} // namespace zz::game
