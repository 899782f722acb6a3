/*
 * Keeps the catalogue of event kinds in one vector and answers name and id queries from it. Every
 * lookup goes through Rows, which fills the list on first use, then scans in registration order
 * and stops at the first match. Create passes the argument text to the matching row's factory,
 * which comes back through Deserialize to fill the new object; ToText takes the opposite path.
 */
#include "game/data/actions/DataObjects.h"

#include "game/data/actions/DataObjectKinds.h"
#include "game/data/actions/WindowTest.h"

namespace zz::game
{

namespace
{
// Null means "not registered yet", the one thing EnsureRegistered tests. A plain pointer is null
// before any constructor runs, so lookups during static initialization work too.
std::vector<DataObjectKind>* g_Rows = nullptr;
} // namespace

std::vector<DataObjectKind>& DataObjectRegistry::List()
{
    if (!g_Rows)
        g_Rows = new std::vector<DataObjectKind>();
    return *g_Rows;
}

void DataObjectRegistry::EnsureRegistered()
{
    if (!g_Rows)
        RegisterAll();
}

const std::vector<DataObjectKind>& DataObjectRegistry::Rows()
{
    EnsureRegistered();
    return *g_Rows;
}

// Appends without checking for duplicates. Calling this before the first lookup creates the list
// and so keeps EnsureRegistered from adding the built-in rows; run RegisterAll first, then add.
void DataObjectRegistry::Register(int32_t category, int32_t id, TextView name, const std::type_info* objectType,
                                  DataObjectFactory factory)
{
    List().push_back(DataObjectKind{category, id, Text(name), objectType, factory});
}

void DataObjectRegistry::RegisterAll()
{
    // Makes a repeated call rebuild the rows instead of doubling them. Extra rows added through
    // Register are dropped, and references to old rows become invalid.
    List().clear();
    // Registration order decides which row wins a name; the ids are not in order.
    Register(1, 0, u"Hit", &typeid(HitData), &HitData::Create);
    Register(1, 1, u"Move", &typeid(MoveData), &MoveData::Create);
    Register(1, 2, u"Sound", &typeid(SoundData), &SoundData::Create);
    // Fourth row but id 37: an id must not be used as an index into Rows().
    Register(4, 37, u"Camera", &typeid(CameraData), &CameraData::Create);
    Register(4, 3, u"Effect", &typeid(EffectData), &EffectData::Create);
    Register(4, 4, u"Flash", &typeid(FlashData), &FlashData::Create);
    Register(4, 5, u"Trail", &typeid(TrailData), &TrailData::Create);
    Register(4, 6, u"Slow", &typeid(SlowData), &SlowData::Create);
    Register(2, 7, u"Input", &typeid(InputData), &InputData::Create);
    Register(1, 8, u"Guard", &typeid(GuardData), &GuardData::Create);
    Register(1, 9, u"Armor", &typeid(ArmorData), &ArmorData::Create);
    Register(1, 10, u"Jump", &typeid(JumpData), &JumpData::Create);
    Register(1, 11, u"Land", &typeid(LandData), &LandData::Create);
    Register(1, 12, u"Turn", &typeid(TurnData), &TurnData::Create);
    Register(1, 30, u"Dash", &typeid(DashData), &DashData::Create);
    Register(4, 13, u"Shout", &typeid(ShoutData), &ShoutData::Create);
    Register(1, 14, u"Spawn", &typeid(SpawnData), &SpawnData::Create);
    // Same class as the row above, so the object type alone cannot identify a row.
    Register(1, 15, u"SpawnAt", &typeid(SpawnData), &SpawnData::Create);
    Register(1, 17, u"Cancel", &typeid(CancelData), &CancelData::Create);
    Register(4, 16, u"Hide", &typeid(HideData), &HideData::Create);
    Register(1, 18, u"Gain", &typeid(GaugeData), &GaugeData::Create);
    Register(1, 19, u"Spend", &typeid(GaugeData), &GaugeData::Create);
    // The one class here that comes from WindowTest.h; its Value is 100 when the key is missing.
    Register(1, 20, u"Value", &typeid(IntValueObject), &IntValueObject::Create);
    Register(1, 21, u"Buff", &typeid(BuffData), &BuffData::Create);
    Register(4, 22, u"Rumble", &typeid(RumbleData), &RumbleData::Create);
    Register(1, 23, u"BoxOn", &typeid(BoxData), &BoxData::Create);
    Register(1, 24, u"BoxOff", &typeid(BoxData), &BoxData::Create);
    Register(1, 27, u"Throw", &typeid(ThrowData), &ThrowData::Create);
    Register(1, 28, u"Release", &typeid(ReleaseData), &ReleaseData::Create);
    Register(1, 25, u"Lock", &typeid(LockData), &LockData::Create);
    Register(1, 26, u"Unlock", &typeid(UnlockData), &UnlockData::Create);
    Register(1, 29, u"Projectile", &typeid(ProjectileData), &ProjectileData::Create);
    Register(1, 31, u"Status", &typeid(StatusData), &StatusData::Create);
    Register(4, 32, u"Text", &typeid(TextData), &TextData::Create);
    Register(1, 33, u"GuardOn", &typeid(BoxData), &BoxData::Create);
    Register(1, 34, u"GuardOff", &typeid(BoxData), &BoxData::Create);
    Register(1, 35, u"Counter", &typeid(CounterData), &CounterData::Create);
    // The ids fill 0 to 37 without gaps. The next free number, 38, is kNoId, so a new kind needs
    // that constant and the default in DataObjectKind moved as well.
    Register(1, 36, u"End", &typeid(EndData), &EndData::Create);
}

int32_t DataObjectRegistry::GetCategory(TextView name)
{
    for (const DataObjectKind& row : Rows())
        if (row.Name == name)
            return row.Category;
    // No built-in row has category 0, so the answer is unambiguous; they use 1, 2 and 4.
    return 0;
}

int32_t DataObjectRegistry::GetId(TextView name)
{
    for (const DataObjectKind& row : Rows())
        if (row.Name == name)
            return row.Id;
    return kNoId;
}

Text DataObjectRegistry::GetName(int32_t id)
{
    for (const DataObjectKind& row : Rows())
        if (row.Id == id)
            return row.Name;
    return Text();
}

DataObjectPtr DataObjectRegistry::Create(TextView name, NullableText argumentText)
{
    // A match ends the search even when its factory is null; a later row of the same name is not
    // tried.
    for (const DataObjectKind& row : Rows())
        if (row.Name == name)
            return row.Factory ? row.Factory(argumentText) : nullptr;
    return nullptr;
}

std::optional<Text> DataObjectRegistry::ToText(const DataObject* object)
{
    if (!object)
        return std::nullopt;
    KeyValueArchive archive;
    // Serialize is two-way; in write mode it only reads the fields.
    const_cast<DataObject*>(object)->Serialize(archive);
    return archive.get_Text();
}

void DataObjectRegistry::Deserialize(NullableText text, DataObject& object)
{
    KeyValueArchive archive;
    // Parse puts the archive in read mode; without it, as in ToText, Serialize would write the
    // object's fields instead of filling them.
    archive.Parse(text);
    object.Serialize(archive);
}

} // namespace zz::game
