#include "game/flow/TableAccess.h"

#include "game/flow/GameDebug.h"

namespace zz::game
{
const CharacterRecord* CharacterTable::Get(int32_t id) const
{
    if (id < 0 || id >= Count())
        return nullptr;
    return &rows[static_cast<size_t>(id)];
}

int32_t DataTableManager::GetIntConstant(std::string_view key, int32_t defaultValue) const
{
    std::string k(key);
    if (overrides)
    {
        auto it = overrides->find(k);
        if (it != overrides->end())
            return it->second;
    }
    if (!constants)
        return defaultValue;
    auto it = constants->find(k);
    return it != constants->end() ? it->second : defaultValue;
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
