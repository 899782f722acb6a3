#include <gtest/gtest.h>

#include <set>

#include "game/data/actions/DataObjectKinds.h"
#include "game/data/actions/DataObjects.h"
#include "tests/game/data/actions/ActionTestSupport.h"

using namespace zz::game;
using action_test::U8;

TEST(DataObjectRegistry, RowsMatchTheCatalogue)
{
    // Order, category and id of the 38 rows; classes shared as marked.
    const int32_t kCategories[38] = {1, 1, 1, 4, 4, 4, 4, 4, 2, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1,
                                     4, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1};
    const int32_t kIds[38] = {0,  1,  2,  37, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 30, 13, 14, 15, 17,
                              16, 18, 19, 20, 21, 22, 23, 24, 27, 28, 25, 26, 29, 31, 32, 33, 34, 35, 36};
    const auto& rows = DataObjectRegistry::Rows();
    ASSERT_EQ(rows.size(), 38u);
    std::set<Text> names;
    std::set<const std::type_info*> classes;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].Category, kCategories[i]) << i;
        EXPECT_EQ(rows[i].Id, kIds[i]) << i;
        ASSERT_NE(rows[i].Factory, nullptr);
        names.insert(rows[i].Name);
        classes.insert(rows[i].ObjectType);
        // Each factory builds an object of its row's class.
        DataObjectPtr o = rows[i].Factory(nullptr);
        ASSERT_NE(o, nullptr);
        const auto& made = *o; // typeid of a named object: no call inside it
        EXPECT_TRUE(typeid(made) == *rows[i].ObjectType) << i;
    }
    EXPECT_EQ(names.size(), 38u);
    EXPECT_EQ(classes.size(), 33u);
    // A, B and C: rows 17-18, 21-22, and 26, 27, 35, 36 share a class.
    for (auto [a, b] : {std::pair{16, 17}, {20, 21}, {25, 26}, {25, 34}, {25, 35}})
        EXPECT_EQ(rows[a].ObjectType, rows[b].ObjectType) << a << " " << b;
    EXPECT_NE(rows[16].ObjectType, rows[20].ObjectType);
}

TEST(DataObjectRegistry, LookupsOfUnknownNamesAndIds)
{
    EXPECT_EQ(DataObjectRegistry::GetId(u"NoSuchKind"), 38);
    EXPECT_EQ(DataObjectRegistry::GetCategory(u"NoSuchKind"), 0);
    EXPECT_EQ(DataObjectRegistry::GetName(38), u"");
    EXPECT_EQ(DataObjectRegistry::Create(u"NoSuchKind", nullptr), nullptr);
    EXPECT_EQ(DataObjectRegistry::ToText(nullptr), std::nullopt);
    // Names compare ordinally: another case is another name.
    EXPECT_EQ(DataObjectRegistry::GetId(u"hit"), 38);
    EXPECT_EQ(DataObjectRegistry::GetId(u"Camera"), 37);
    EXPECT_EQ(DataObjectRegistry::GetName(37), u"Camera");
    EXPECT_EQ(DataObjectRegistry::GetCategory(u"Input"), 2);
}

TEST(DataObjectRegistry, CreateAndToTextNormaliseArgumentText)
{
    struct Case
    {
        const char16_t* kind;
        const char16_t* argument; // null: a null text
        const char* text;
    } cases[] = {
        // Empty or null text: every field at its constructor default, in Serialize order.
        {u"Hit", u"", "Damage:10,Knockback:0"},
        {u"Sound", nullptr, "Clip:,Volume:1"},
        {u"Trail", u"", "Name:,On:True"},
        // Unknown keys vanish, entries without ':' are skipped, order is Serialize's.
        {u"Hit", u"Knockback:3,Extra:9,junk,Damage:20", "Damage:20,Knockback:3"},
        {u"Buff", u"Ticks:5", "Kind:0,Ticks:5"},
        // Two names of one class build the same class.
        {u"SpawnAt", u"Count:2,Prefab:Orb", "Prefab:Orb,Count:2"},
    };
    for (const Case& c : cases)
    {
        Text argument = c.argument ? Text(c.argument) : Text();
        DataObjectPtr o = DataObjectRegistry::Create(c.kind, c.argument ? &argument : nullptr);
        ASSERT_NE(o, nullptr) << U8(c.kind);
        EXPECT_EQ(U8(*DataObjectRegistry::ToText(o.get())), c.text) << U8(c.kind);
    }
    DataObjectPtr a = DataObjectRegistry::Create(u"Spawn", nullptr),
                  b = DataObjectRegistry::Create(u"SpawnAt", nullptr);
    const auto& first = *a;
    const auto& second = *b;
    EXPECT_TRUE(typeid(first) == typeid(second));
    EXPECT_NE(DataObjectRegistry::GetId(u"Spawn"), DataObjectRegistry::GetId(u"SpawnAt"));
}

TEST(DataObjectRegistry, KeyGivenTwiceRaisesTheArchiveError)
{
    // The archive's own rule (a duplicate key is an error) holds over keeping the later value.
    Text argument = u"Damage:1,Damage:2";
    EXPECT_THROW(DataObjectRegistry::Create(u"Hit", &argument), DuplicateKeyError);
}

TEST(DataObjectRegistry, RegisterAllReplacesTheList)
{
    DataObjectRegistry::Register(1, 99, u"Extra", nullptr, nullptr);
    EXPECT_EQ(DataObjectRegistry::GetId(u"Extra"), 99);
    // A row without factory creates nothing.
    EXPECT_EQ(DataObjectRegistry::Create(u"Extra", nullptr), nullptr);
    DataObjectRegistry::RegisterAll();
    EXPECT_EQ(DataObjectRegistry::GetId(u"Extra"), 38);
    EXPECT_EQ(DataObjectRegistry::Rows().size(), 38u);
}
