/*
 * Rows travel from the small builder functions into the lists of CharacterTableRows, and Install
 * turns those into files. TableFileOf writes a file's lists one after another as binary, and
 * StoreTableFile scrambles the bytes and puts them in the loader's cache under a fixed name.
 * Tables and cache are shared by the whole program, so a suite calls Reset when it is done, or its
 * rows stay visible to the next one.
 */
#pragma once
// The tables a character model reads (characters, abilities, type matrix,
// upgrades), written as table files into the loader's cache from rows the
// suite builds, so the real tables read and index them. Reset() drops the
// tables and the files again.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "game/data/RowTableBase.h"
#include "game/data/TableFiles.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/TableAccess.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace game_test {

// Widens char by char without decoding, so only ASCII text comes out right.
inline zz::game::Text U(std::string_view s) { return zz::game::Text(s.begin(), s.end()); }

inline zz::game::LinkedRecord AbilityRow(uint64_t id, std::string_view text, std::string_view nextKey = {}) {
    zz::game::LinkedRecord r;
    r.set_Id(id);
    r.set_Text(U(text));
    r.set_NextKey(U(nextKey));
    return r;
}

// The string views copy nothing until UnitRow runs, so the text behind them has to live until
// then.
struct UnitRowFields {
    int32_t id;
    std::string_view key;
    int32_t tier = 1;
    bool kindBit = false;
    int32_t typeIndex = 0;
    std::vector<std::string_view> abilityKeys{};
    std::string_view specialKey{};
    std::vector<std::string_view> unlockKeys{};
    std::vector<int32_t> unlockLevels{};
};

// Unlock keys and unlock levels are copied by separate loops and their lengths are not compared,
// so a suite can also build a row where they differ.
inline zz::game::UnitRecord UnitRow(const UnitRowFields& s) {
    zz::game::UnitRecord r;
    r.set_Id(s.id);
    r.set_Key(U(s.key));
    r.set_Tier(s.tier);
    r.set_KindBit(s.kindBit);
    r.set_TypeIndex(s.typeIndex);
    for (auto k : s.abilityKeys) r.get_AbilityKeys().push_back(U(k));
    r.set_SpecialAbilityKey(U(s.specialKey));
    for (auto k : s.unlockKeys) r.get_UnlockKeys().push_back(U(k));
    for (int32_t l : s.unlockLevels) r.get_UnlockLevels().push_back(l);
    return r;
}

// The category becomes the second index: MatrixCell(7, 2, 3, true) stores id 7, A = 2 and B = 3.
inline zz::game::TypeMatrixRecord MatrixCell(int32_t id, int32_t typeIndex, int32_t category, bool kindBit) {
    zz::game::TypeMatrixRecord r;
    r.set_Id(id);
    r.set_TypeIndexA(typeIndex);
    r.set_TypeIndexB(category);
    r.set_KindFlag(kindBit);
    return r;
}

inline zz::game::PassiveGroupRecord PassiveGroup(std::string_view key) {
    zz::game::PassiveGroupRecord r;
    r.set_Key(U(key));
    return r;
}

// Rows of every list the four tables read; empty lists where a suite has none.
struct CharacterTableRows {
    zz::game::UnitRecordList units;
    zz::game::LinkedRecordList abilities;
    zz::game::PassiveGroupRecordList passiveGroups;
    zz::game::TypeMatrixRecordList matrix;
    zz::game::UpgradeTypeRecordList upgradeTypes;
    zz::game::UpgradeLevelRecordList upgradeLevels;
    zz::game::LevelCostRecordList levelCosts;

    // Rows are appended in call order with no check for duplicates; the same holds for AddLevel
    // and AddCost.
    void AddType(int32_t type, int32_t maxLevel) {
        zz::game::UpgradeTypeRecord r;
        r.set_Type(type);
        r.set_MaxLevel(maxLevel);
        upgradeTypes.get_Rows().push_back(r);
    }
    void AddLevel(int32_t type, int32_t level, int32_t requiredCount, int32_t cost) {
        zz::game::UpgradeLevelRecord r;
        r.set_Type(type);
        r.set_Level(level);
        r.set_RequiredCount(requiredCount);
        r.set_Cost(cost);
        upgradeLevels.get_Rows().push_back(r);
    }
    void AddCost(int32_t level, int32_t cost) {
        zz::game::LevelCostRecord r;
        r.set_Level(level);
        r.set_Cost(cost);
        levelCosts.get_Rows().push_back(r);
    }
};

template <class... L> std::vector<uint8_t> TableFileOf(const L&... lists) {
    zz::game::MemoryStream stream;
    zz::game::GameBinaryWriter writer(stream, false);
    // The fold writes the lists in argument order and stops at the first failure. The result is
    // then an empty file, not a partly written one.
    bool ok = (lists.Write(writer) && ...);
    return ok ? stream.Bytes() : std::vector<uint8_t>();
}

inline void StoreTableFile(size_t fileIndex, const std::vector<uint8_t>& plain) {
    using zz::game::TableFileLoader;
    // The index is not range checked, so it must be a valid position in the loader's name list.
    const zz::game::Text& name = TableFileLoader::FixedFileNames()[fileIndex];
    // Erased first, so the outcome does not depend on how StoreFile treats a name that is already
    // cached.
    TableFileLoader::Cache().erase(name);
    TableFileLoader::StoreFile(name, zz::game::ByteScrambler::Scramble(plain, TableFileLoader::ScrambleKey()));
}

class CharacterTablesFixture {
public:
    // Drops any loaded table, then stores the rows' files; the tables read
    // them on first use.
    static void Install(const CharacterTableRows& rows) {
        using namespace zz::game;
        // Reset takes out the installed file source and the loader's state, so it has to come
        // before the loader is installed and the files are stored.
        Reset();
        TableFileLoader::Install();
        // A file's lists carry no names here, so position tells them apart. The empty lists hold
        // the places of those without rows: passiveGroups must be the fourth of seven.
        StoreTableFile(0, TableFileOf(rows.abilities, SkillRecordList(), PassiveRecordList(), rows.passiveGroups, PairEffectRecordList(),
                                      IndexedFlagsRecordList(), AbilityExtraRecordList()));
        StoreTableFile(3, TableFileOf(rows.units, CostumeRecordList(), LevelValueRecordList(), UnitGroupRecordList(),
                                      CostumePartRecordList()));
        StoreTableFile(4, TableFileOf(rows.upgradeTypes, rows.upgradeLevels, rows.levelCosts));
        StoreTableFile(8, TableFileOf(rows.matrix));
    }
    static void Reset() {
        using namespace zz::game;
        // The table instances go as well as the files; a table that stayed loaded would keep
        // answering from the old rows.
        RowTableBase::ResetAll();
        CharacterTable::ResetInstance();
        AbilityTable::ResetInstance();
        UpgradeTable::ResetInstance();
        TypeMatrixTable::ResetInstance();
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }
};

} // namespace game_test
