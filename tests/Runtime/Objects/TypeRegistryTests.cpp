#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/TypeRegistry.h"
#include "tests/support/LogCapture.h"

namespace
{
// A registry of test records laid out like a slice of the engine's classes.
struct Rec
{
    TypeRecord record;
};

struct Def
{
    int32_t id;
    const char* name;
    int base; // index into the same table, -1 for none
    bool abstract;
};

const Def kDefs[] = {
    {0, "Object", -1, true},            // 0
    {18, "EditorExtension", 0, true},   // 1
    {9, "GameManager", 0, true},        // 2
    {6, "GlobalGameManager", 2, true},  // 3
    {3, "LevelGameManager", 2, true},   // 4
    {1, "GameObject", 1, false},        // 5
    {2, "Component", 1, false},         // 6
    {130, "NamedObject", 1, true},      // 7
    {4, "Transform", 6, false},         // 8
    {224, "RectTransform", 8, false},   // 9
    {8, "Behaviour", 6, true},          // 10
    {53, "Collider2D", 10, true},       // 11
    {58, "CircleCollider2D", 11, false},// 12
    {60, "PolygonCollider2D", 11, false},
    {61, "BoxCollider2D", 11, false},
    {68, "EdgeCollider2D", 11, false},
    {70, "CapsuleCollider2D", 11, false},
    {49, "TextAsset", 7, false},
    {5, "TimeManager", 3, false},
};
constexpr size_t kDefCount = sizeof(kDefs) / sizeof(kDefs[0]);

int g_CallOrder[8];
int g_CallCount = 0;
void CbTime() { g_CallOrder[g_CallCount++] = 5; }
void CbGameObject() { g_CallOrder[g_CallCount++] = 1; }
void CbPost() { g_CallOrder[g_CallCount++] = 100; }

class TypeRegistryTest : public testing::Test
{
protected:
    Rec recs[kDefCount];

    void SetUp() override
    {
        TypeRegistry::Create();
        RegisterBuiltinValueTypes();
        for (size_t i = 0; i < kDefCount; ++i)
            Register(i);
    }
    void TearDown() override { TypeRegistry::Destroy(); }

    void Register(size_t i)
    {
        const Def& d = kDefs[i];
        ClassCallback init = d.id == 5 ? &CbTime : d.id == 1 ? &CbGameObject : nullptr;
        TypeRegistration reg = {d.base >= 0 ? &recs[d.base].record : nullptr,
                                nullptr,
                                d.name,
                                "",
                                d.id,
                                d.id == 0 ? 40 : 64,
                                d.abstract,
                                false,
                                &recs[i].record,
                                init,
                                d.id == 1 ? &CbPost : nullptr,
                                nullptr};
        TypeRegistry::RegisterType(reg);
    }
    const TypeRecord* R(const char* name) { return TypeRegistry::FindTypeByName(name); }
};
} // namespace

TEST_F(TypeRegistryTest, NumbersDepthFirstWithSiblingsInNameOrder)
{
    TypeRegistry::Initialize();
    const TypeRecord* object = R("Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->typeIndex, 0u);
    EXPECT_EQ(object->typeIndexCount, uint32_t(kDefCount));
    EXPECT_EQ(TypeRegistry::GetTypeCount(), uint32_t(kDefCount + 12));
    // EditorExtension's subtree comes before GameManager's.
    EXPECT_EQ(R("EditorExtension")->typeIndex, 1u);
    EXPECT_EQ(R("Component")->typeIndex, 2u);
    EXPECT_LT(R("EditorExtension")->typeIndex, R("GameManager")->typeIndex);
    EXPECT_LT(R("Behaviour")->typeIndex, R("Transform")->typeIndex);
    EXPECT_LT(R("BoxCollider2D")->typeIndex, R("CapsuleCollider2D")->typeIndex);
    EXPECT_EQ(R("Transform")->typeIndexCount, 2u);

    // The table maps every index back to its record.
    for (uint32_t i = 0; i < TypeRegistry::GetTypeCount(); ++i)
    {
        const TypeRecord* r = GetTypeRecordByTypeIndex(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->typeIndex, i);
    }
    // Value types follow as single-index roots.
    const TypeRecord* intType = TypeRegistry::FindTypeByPersistentID(100000);
    ASSERT_EQ(intType, TypeOf<int>());
    EXPECT_STREQ(intType->className, "int");
    EXPECT_GE(intType->typeIndex, uint32_t(kDefCount));
    EXPECT_EQ(intType->typeIndexCount, 1u);
    EXPECT_EQ(intType->instanceSize, 0);
    EXPECT_STREQ(TypeOf<void>()->className, "void");
    EXPECT_EQ(TypeOf<void>()->persistentId, 100011);
}

TEST_F(TypeRegistryTest, DerivedFromTests)
{
    TypeRegistry::Initialize();
    const TypeRecord* object = R("Object");
    for (size_t i = 0; i < kDefCount; ++i)
        EXPECT_TRUE(IsDerivedFrom(recs[i].record.typeIndex, object)) << kDefs[i].name;
    EXPECT_FALSE(IsDerivedFrom(TypeOf<int>()->typeIndex, object));
    EXPECT_FALSE(IsDerivedFrom(R("Transform")->typeIndex, R("RectTransform")));
    EXPECT_TRUE(IsDerivedFrom(R("RectTransform")->typeIndex, R("Transform")));
    EXPECT_FALSE(IsDerivedFrom(R("GameObject")->typeIndex, R("Component")));
    EXPECT_FALSE(IsDerivedFrom(0x7ffu, object)); // an unregistered object's index

    struct Case
    {
        int32_t id, base;
        bool derived;
    } cases[] = {{224, 4, true},  {4, 224, false}, {58, 53, true},    {58, 0, true},  {5, 9, true},
                 {5, 18, false},  {100000, 100000, true}, {100000, 0, false}, {-1, 0, false}, {0, -5, false},
                 {7, 0, false},   // unregistered id inside the table
                 {364, 0, false}, {365, 0, false}, {99999, 0, false}, {100012, 0, false}, {0x7fffffff, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFromPersistentID(c.id, c.base), c.derived) << c.id << " from " << c.base;
}

TEST(TypeRegistryBounds, IdsBetweenTheTablesAreNotDerived)
{
    // A registered id past the first table raises the highest id, so ids
    // between the tables pass the old guard: they must not index the table.
    TypeRegistry::Create();
    static TypeRecord object, far;
    TypeRegistry::RegisterType({nullptr, nullptr, "Object", "", 0, 40, true, false, &object, nullptr, nullptr, nullptr});
    TypeRegistry::RegisterType({&object, nullptr, "Far", "", 50000, 40, false, false, &far, nullptr, nullptr, nullptr});
    TypeRegistry::Initialize();
    EXPECT_EQ(TypeRegistry::GetHighestPersistentId(), 50000u);
    EXPECT_EQ(GetTypeIndexRangeByPersistentID(50000), nullptr);
    EXPECT_FALSE(IsDerivedFromPersistentID(50000, 0));
    EXPECT_FALSE(IsDerivedFromPersistentID(400, 0));
    EXPECT_TRUE(IsDerivedFrom(far.typeIndex, &object)); // the index form still knows it
    TypeRegistry::Destroy();
}

TEST(TypeRegistrySiblings, NameOrderWhateverTheRegistrationOrder)
{
    for (int order = 0; order < 2; ++order)
    {
        TypeRegistry::Create();
        static TypeRecord object, alpha, beta, gamma;
        TypeRegistration o = {nullptr, nullptr, "Object", "", 0, 40, true, false, &object, nullptr, nullptr, nullptr};
        TypeRegistration a = {&object, nullptr, "Alpha", "", 300, 40, false, false, &alpha, nullptr, nullptr, nullptr};
        TypeRegistration b = {&object, nullptr, "Beta", "", 301, 40, false, false, &beta, nullptr, nullptr, nullptr};
        TypeRegistration g = {&beta, nullptr, "Gamma", "", 302, 40, false, false, &gamma, nullptr, nullptr, nullptr};
        if (order == 0)
        {
            TypeRegistry::RegisterType(g); // before its base: the base chain goes first
            TypeRegistry::RegisterType(b);
            TypeRegistry::RegisterType(a);
            TypeRegistry::RegisterType(o);
        }
        else
        {
            TypeRegistry::RegisterType(o);
            TypeRegistry::RegisterType(a);
            TypeRegistry::RegisterType(b);
            TypeRegistry::RegisterType(g);
        }
        TypeRegistry::Initialize();
        EXPECT_EQ(object.typeIndex, 0u);
        EXPECT_EQ(alpha.typeIndex, 1u) << order;
        EXPECT_EQ(beta.typeIndex, 2u) << order;
        EXPECT_EQ(gamma.typeIndex, 3u) << order;
        EXPECT_EQ(beta.typeIndexCount, 2u);
        TypeRegistry::Destroy();
    }
}

TEST(TypeRegistryBases, AClassOverAnUnregisteredBaseIsReportedOnce)
{
    // Settings over a manager class nobody registered: the class roots a
    // tree outside Object's range, so base-class queries miss it. Both a base
    // never registered (no name) and one left from an earlier registry.
    static TypeRecord object, manager, settings, stale, late;
    TypeRegistry::Create();
    TypeRegistry::RegisterType({nullptr, nullptr, "Object", "", 0, 40, true, false, &object, nullptr, nullptr, nullptr});
    TypeRegistry::RegisterType({&object, nullptr, "Stale", "", 310, 40, false, false, &stale, nullptr, nullptr, nullptr});
    TypeRegistry::Initialize();
    TypeRegistry::Destroy();

    TypeRegistry::Create();
    TypeRegistry::RegisterType({nullptr, nullptr, "Object", "", 0, 40, true, false, &object, nullptr, nullptr, nullptr});
    TypeRegistry::RegisterType(
        {&manager, nullptr, "Settings", "", 311, 40, false, false, &settings, nullptr, nullptr, nullptr});
    TypeRegistry::RegisterType({&stale, nullptr, "Late", "", 312, 40, false, false, &late, nullptr, nullptr, nullptr});
    LogCapture log;
    TypeRegistry::Initialize();
    EXPECT_EQ(log.Count("Class Settings derives from a class, which is not registered: queries by its base classes "
                        "will not find its objects. Register the base class too."),
              1u);
    EXPECT_EQ(log.Count("Class Late derives from Stale, which is not registered: queries by its base classes will "
                        "not find its objects. Register the base class too."),
              1u);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_FALSE(IsDerivedFrom(settings.typeIndex, &object)); // what the message warns of
    TypeRegistry::Destroy();
}

TEST_F(TypeRegistryTest, ConflictingIdLogsOnceAndTheLaterWins)
{
    static TypeRecord first, second;
    LogCapture log;
    TypeRegistry::RegisterType(
        {&recs[0].record, nullptr, "First", "", 7, 40, false, false, &first, nullptr, nullptr, nullptr});
    EXPECT_TRUE(log.Entries().empty());
    TypeRegistry::RegisterType(
        {&recs[0].record, nullptr, "Second", "", 7, 40, false, false, &second, nullptr, nullptr, nullptr});
    EXPECT_EQ(log.Count("ClassID 7 (Second) conflicts with that of another class (First). Please resolve the "
                        "conflict."),
              1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(7), &second);
    EXPECT_STREQ(first.className, "First"); // both static records keep their contents
}

TEST_F(TypeRegistryTest, LookupsByNameAndId)
{
    TypeRegistry::Initialize();
    EXPECT_EQ(TypeRegistry::FindTypeByName("gameobject", true), R("GameObject"));
    EXPECT_EQ(TypeRegistry::FindTypeByName("gameobject", false), nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeByName("NoSuchClass", true), nullptr);
    std::string name = "Transform"; // keys compare by characters, not pointers
    EXPECT_EQ(TypeRegistry::FindTypeByName(name.c_str()), &recs[8].record);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(224), &recs[9].record);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(9999), nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(0x7fffffff), nullptr);

    TypeRegistry::SetClassFlag(224);
    EXPECT_TRUE(recs[9].record.moduleFlag);
    EXPECT_FALSE(recs[8].record.moduleFlag);
}

TEST_F(TypeRegistryTest, FindAllDerivedClasses)
{
    TypeRegistry::Initialize();
    dynamic_array<const TypeRecord*> out(kMemTempAlloc);
    TypeRegistry::FindAllDerivedClasses(R("Collider2D"), out, true);
    std::vector<std::string> names;
    for (const TypeRecord* r : out)
        names.push_back(r->className);
    EXPECT_EQ(names, (std::vector<std::string>{"BoxCollider2D", "CapsuleCollider2D", "CircleCollider2D",
                                               "EdgeCollider2D", "PolygonCollider2D"}));
    out.clear();
    TypeRegistry::FindAllDerivedClasses(R("Collider2D"), out, false);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], R("Collider2D"));

    dynamic_array<int32_t> ids(kMemTempAlloc);
    TypeRegistry::FindAllDerivedClassIDs(4, ids, false);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 224);
    TypeRegistry::FindAllDerivedClassIDs(9999, ids, false); // unknown: nothing
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(TypeRegistryTest, ClassCallbacksRunInAscendingPersistentId)
{
    TypeRegistry::Initialize();
    g_CallCount = 0;
    TypeRegistry::CallInitializeClass();
    ASSERT_EQ(g_CallCount, 2);
    EXPECT_EQ(g_CallOrder[0], 1); // GameObject (1) before TimeManager (5)
    EXPECT_EQ(g_CallOrder[1], 5);
    TypeRegistry::CallPostInitializeClass();
    EXPECT_EQ(g_CallCount, 3);
    TypeRegistry::CallCleanupClass();
    EXPECT_EQ(g_CallCount, 3);
}

TEST_F(TypeRegistryTest, UnregisteredPlaceholdersOnePerIdAcrossThreads)
{
    TypeRegistry::Initialize();
    const TypeRecord* p = TypeRegistry::FindOrCreateUnregisteredType(9999);
    EXPECT_EQ(TypeRegistry::FindOrCreateUnregisteredType(9999), p);
    EXPECT_STREQ(p->className, "[UNREGISTERED]");
    EXPECT_STREQ(p->classNamespace, "");
    EXPECT_EQ(p->instanceSize, -1);
    EXPECT_EQ(p->persistentId, 9999);
    EXPECT_EQ(p->typeIndex, uint32_t(kUndefinedTypeIndex));
    EXPECT_EQ(p->factory, nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(9999), nullptr);

    // Racing threads agree on one record per id.
    std::atomic<const TypeRecord*> seen[4][16];
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < 16; ++i)
                seen[t][i] = TypeRegistry::FindOrCreateUnregisteredType(20000 + i);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 16; ++i)
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(seen[t][i].load(), seen[0][i].load());
}

TEST(TypeRegistryLimits, TheTypeTableIsNeverOverrun)
{
    TypeRegistry::Create();
    static TypeRecord records[1100];
    static std::string names[1100];
    for (int i = 0; i < 1100; ++i)
    {
        names[i] = "Class" + std::to_string(i);
        TypeRegistry::RegisterType({i == 0 ? nullptr : &records[0], nullptr, names[i].c_str(), "", i, 40, false,
                                    false, &records[i], nullptr, nullptr, nullptr});
    }
    LogCapture log;
    TypeRegistry::Initialize();
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(TypeRegistry::GetTypeCount(), uint32_t(kMaxTypeTableRecords));
    EXPECT_NE(GetTypeRecordByTypeIndex(1023), nullptr);
    EXPECT_EQ(GetTypeRecordByTypeIndex(1024), nullptr);
    EXPECT_EQ(records[0].typeIndexCount, 1100u);
    TypeRegistry::Destroy();
}
