#pragma once

// Lazy singletons and the table accessors of the game flow. The accessor
// contract every manager of the game follows: one static slot, null at
// start; the first access creates the object, stores it, then runs its
// one-time load, so the instance is visible before its load runs. No lock,
// no destruction; the restart flow sets chosen slots back to null
// (ResetInstance) so the next access builds a fresh object.
//
// The tables' files, rows and loading belong to the data tables; until they
// exist the loads do nothing and rows come from their callers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/flow/DataTableManager.h"

namespace zz::game
{
template <class T> T* LazyInstance(T*& slot)
{
    if (slot == nullptr)
    {
        slot = new T();
        slot->Load();
    }
    return slot;
}

struct CharacterRecord
{
    int32_t id = 0;
    std::string name;
};

// The character table: ids are row indexes. Reads its five lists from its
// table file into fresh wrappers, swapped in only when all were read.
class CharacterTable : public DataTableBase
{
public:
    CharacterTable();
    ~CharacterTable() override;
    static CharacterTable* get_Instance() { return LazyInstance(s_Instance); }
    static CharacterTable* InstanceIfExists() { return s_Instance; }
    static void ResetInstance() { s_Instance = nullptr; }

    virtual void Load()
    {
        ++loads;
        Init();
    }
    void Init();
    bool Read(GameBinaryReader& reader);
    void ClearRows() override {}
    void OnTableLoaded() override;
    // Null for a negative id or one past the rows; never throws.
    const CharacterRecord* Get(int32_t id) const;
    int32_t Count() const { return static_cast<int32_t>(rows.size()); }

    struct Lists;
    const Lists& GetLists() const { return *lists_; }

    std::vector<CharacterRecord> rows;
    int32_t loads = 0;
    static inline CharacterTable* s_Instance = nullptr;
    static constexpr const char16_t* kFileName = u"CharacterData";

private:
    std::unique_ptr<Lists> lists_;
};

class LaunchContext;
// The older name of the launch context.
using LaunchContextReader = LaunchContext;

struct AppServices
{
    // The launch context whose Init ran last, or null before one has; no work of its own.
    static LaunchContext* GetLaunchContext() { return s_LaunchContext; }
    static void SetLaunchContext(LaunchContext* context) { s_LaunchContext = context; }
    static inline LaunchContext* s_LaunchContext = nullptr;

    // The game settings' account values (defined with the settings in
    // game/services); the account id is empty when none is stored.
    static std::string GetAccountId();
    static void SetAccountId(const char* id);
    static std::string GetPassword();
    static void SetPassword(const char* password);
};

struct NamedRecord
{
    std::string name;
    int32_t id = 0;
};

// The named records offer rewards refer to.
class NamedRecordTable
{
public:
    static NamedRecordTable* get_Instance() { return LazyInstance(s_Instance); }
    static void ResetInstance() { s_Instance = nullptr; }
    void Load() { ++loads; }
    // The first row of that name (ordinal), or null.
    const NamedRecord* FindByName(std::string_view name) const;

    std::vector<NamedRecord> rows;
    int32_t loads = 0;
    static inline NamedRecordTable* s_Instance = nullptr;
};

struct ClientSessionState
{
    static constexpr const char* kConstantPrefix = "ShopConstant_";
    static constexpr const char* kMissingSuffix = " is not among the data table constants";
    // The constant under the prefix and the kind's name; a missing one
    // (-1) warns and gives 0.
    static int32_t GetConstantForKind(std::string_view kindName);
};
} // namespace zz::game
