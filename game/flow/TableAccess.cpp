#include "game/flow/TableAccess.h"

#include "game/flow/GameDebug.h"
#include "game/data/records/TableRecords.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game
{
struct CharacterTable::Lists
{
    UnitRecordList units;
    CostumeRecordList costumes;
    LevelValueRecordList levelValues;
    UnitGroupRecordList groups;
    CostumePartRecordList costumeParts;
};

CharacterTable::CharacterTable() : lists_(std::make_unique<Lists>()) {}
CharacterTable::~CharacterTable() = default;

void CharacterTable::Init()
{
    LoadTable(kFileName, [this](GameBinaryReader& r) { return Read(r); });
}

bool CharacterTable::Read(GameBinaryReader& reader)
{
    auto fresh = std::make_unique<Lists>();
    if (!(fresh->units.Read(reader) && fresh->costumes.Read(reader) && fresh->levelValues.Read(reader) &&
          fresh->groups.Read(reader) && fresh->costumeParts.Read(reader)))
        return false;
    lists_ = std::move(fresh);
    return true;
}

void CharacterTable::OnTableLoaded()
{
    // Ids are row indexes: the units in file order.
    rows.clear();
    for (const UnitRecord& unit : lists_->units.get_Rows())
    {
        std::string name;
        for (char16_t c : unit.get_Key())
            name += c < 0x80 ? static_cast<char>(c) : '?';
        rows.push_back({unit.get_Id(), std::move(name)});
    }
}

const CharacterRecord* CharacterTable::Get(int32_t id) const
{
    if (id < 0 || id >= Count())
        return nullptr;
    return &rows[static_cast<size_t>(id)];
}

const NamedRecord* NamedRecordTable::FindByName(std::string_view name) const
{
    for (const NamedRecord& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

int32_t ClientSessionState::GetConstantForKind(std::string_view kindName)
{
    std::string key = std::string(kConstantPrefix) + std::string(kindName);
    int32_t value = DataTableManager::get_Instance()->GetIntConstant(key, -1);
    if (value == -1)
    {
        GameDebug::LogWarning((key + kMissingSuffix).c_str());
        return 0;
    }
    return value;
}
} // namespace zz::game
