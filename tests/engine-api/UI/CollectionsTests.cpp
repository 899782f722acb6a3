// IndexedSet's swap-removal and its index map, the pools' counters and
// reuse order, and the list sort that stays in bounds.

#include <algorithm>
#include <functional>
#include <string>

#include "engine-api/UI/IndexedSet.h"
#include "engine-api/UI/ObjectPool.h"
#include "tests/engine-api/UI/UIFixture.h"

using ZazavEngine::UI::ListPool;
using ZazavEngine::UI::ObjectPool;
using ZazavEngine::UI::Collections::IndexedSet;

namespace
{
using Set = IndexedSet<script::String*>;

class Collections : public ui_test::UITest
{
protected:
    // Each letter becomes a one-character string at the index of its position. The letters must
    // differ, because Add raises on an element that is already present.
    Set* Make(const char* letters)
    {
        Set* s = Set::New();
        for (const char* c = letters; *c != '\0'; ++c)
        {
            char name[2] = {*c, '\0'};
            s->Add(Str(name));
        }
        return s;
    }
    // The letters in list order, after checking every index entry.
    std::string Order(Set* s)
    {
        // Each call checks the list and the index map against each other as well as returning the
        // order. The loop catches wrong or missing positions; the final count comparison catches
        // entries left behind for removed elements, which the loop would not see.
        std::string out;
        for (int32_t i = 0; i < s->get_Count(); ++i)
        {
            EXPECT_EQ(s->IndexOf(s->get_Item(i)), i);
            out += engine_api_test::Utf8(s->get_Item(i));
        }
        EXPECT_EQ(s->m_Dictionary->get_Count(), s->get_Count());
        return out;
    }
    // An empty result means nothing was raised, so comparing with a class name fails both for a
    // missing exception and for one of another class. Exceptions that are not ManagedException
    // pass through.
    std::string Raises(const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const script::ManagedException& e)
        {
            return engine_api_test::ClassNameOf(e.object);
        }
        return "";
    }
};
} // namespace

TEST_F(Collections, RemovalMovesTheLastElementIntoTheHole)
{
    Set* s = Make("abcd");
    // Removing b at index 1 moves d from index 3 into its place, giving "adc", and the map entry
    // of d must change from 3 to 1 with it.
    EXPECT_TRUE(s->Remove(Str("b")));
    EXPECT_EQ(Order(s), "adc");
    EXPECT_EQ(s->IndexOf(Str("d")), 1);
    EXPECT_FALSE(s->Remove(Str("b")));
    s->RemoveAt(2); // the last: nothing else moves
    EXPECT_EQ(Order(s), "ad");
    // Two elements are left, so index 2 is just past the end. The order is checked again
    // afterwards because a refused removal must change nothing.
    EXPECT_EQ(Raises([&] { s->RemoveAt(2); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(Order(s), "ad");

    Set* all = Make("abcd");
    // Both the removed element and the last one match. With swap-removal d can land in b's slot,
    // so a forward walk has to test that slot again, or d would survive.
    all->RemoveAll([](script::String* x) {
        const std::string t = engine_api_test::Utf8(x);
        return t == "b" || t == "d";
    });
    EXPECT_EQ(Order(all), "ac");
}

TEST_F(Collections, MembershipWritesAndRefusedOperations)
{
    Set* s = Make("abc");
    // AddUnique reports a duplicate by returning false, whereas Add raises for the same case.
    EXPECT_FALSE(s->AddUnique(Str("a")));
    EXPECT_TRUE(s->AddUnique(Str("d")));
    EXPECT_EQ(s->get_Count(), 4);
    EXPECT_EQ(Raises([&] { s->Add(Str("a")); }), "System.ArgumentException");
    EXPECT_EQ(Raises([&] { s->Insert(0, Str("z")); }), "System.NotSupportedException");
    EXPECT_EQ(Raises([&] { s->GetEnumerator(); }), "System.NotSupportedException");
    EXPECT_EQ(Order(s), "abcd");

    // Writing to an index replaces the element in place: b leaves the map, x takes index 1, and
    // the others keep their positions.
    s->set_Item(1, Str("x"));
    EXPECT_FALSE(s->Contains(Str("b")));
    EXPECT_EQ(Order(s), "axcd");
    // An element present elsewhere would stand twice.
    EXPECT_EQ(Raises([&] { s->set_Item(0, Str("c")); }), "System.ArgumentException");
    EXPECT_EQ(Order(s), "axcd");

    // Four elements copied from offset 2 fill slots 2 to 5 of the six exactly. From offset 3 they
    // would need a seventh slot, so the copy is refused.
    auto array = script::ArrayOf<script::String*>::New(6);
    s->CopyTo(array, 2);
    EXPECT_EQ(engine_api_test::Utf8(array[2]), "a");
    EXPECT_EQ(engine_api_test::Utf8(array[5]), "d");
    EXPECT_EQ(Raises([&] { s->CopyTo(array, 3); }), "System.ArgumentException");
    s->Clear();
    EXPECT_EQ(s->get_Count(), 0);
    EXPECT_EQ(s->IndexOf(Str("a")), -1);
}

TEST_F(Collections, SortRemapsEveryElementAndSurvivesABadComparison)
{
    Set* s = Make("dbeacf");
    s->Sort([](script::String* a, script::String* b) {
        return engine_api_test::Utf8(a).compare(engine_api_test::Utf8(b));
    });
    EXPECT_EQ(Order(s), "abcdef");

    // Answers that contradict each other give some order, never a read past
    // the list: every element is still there once.
    int calls = 0;
    // The answers cycle through -1, 0 and 1 whatever the arguments are, so they describe no
    // consistent order.
    s->Sort([&](script::String*, script::String*) { return (calls++ % 3) - 1; });
    std::string after = Order(s);
    // The resulting order is arbitrary, so the letters are sorted before the comparison, which
    // then shows only that none was lost or doubled. Order has already checked the index map
    // against that arbitrary order.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, "abcdef");

    auto* empty = script::List<int32_t>::New();
    empty->Sort([](int32_t a, int32_t b) { return a - b; });
    EXPECT_EQ(empty->get_Count(), 0);
}

TEST_F(Collections, PoolsCountAndHandOutTheLastReleasedFirst)
{
    using Pool = ListPool<script::String*>;
    auto* a = Pool::Get();
    auto* b = Pool::Get();
    auto* c = Pool::Get();
    // The element is added so that the reuse check below can show that a released list comes back
    // empty.
    b->Add(Str("kept?"));
    Pool::Release(a);
    Pool::Release(b);
    auto* pool = Pool::GetPool();
    // Three lists were created and two released, so the active count is 3 - 2 = 1. The next two
    // Get calls return b and then a; the one after that finds nothing to reuse and raises the
    // total to 4.
    EXPECT_EQ(pool->get_countAll(), 3);
    EXPECT_EQ(pool->get_countInactive(), 2);
    EXPECT_EQ(pool->get_countActive(), 1);
    auto* again = Pool::Get();
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(Pool::Get(), a);
    EXPECT_EQ(Pool::Get()->get_Count(), 0); // a new one
    EXPECT_EQ(pool->get_countAll(), 4);
    (void)c;

    // A plain pool runs its actions; a second release in a row logs.
    static int gets = 0, releases = 0;
    // The counters are static so that the captureless lambdas can use them. They keep their values
    // between runs in one process, hence the reset.
    gets = releases = 0;
    auto* plain = ObjectPool<script::List<int32_t>*>::New([](script::List<int32_t>*) { ++gets; },
                                                         [](script::List<int32_t>*) { ++releases; });
    auto* x = plain->Get();
    plain->Release(x);
    engine_api_test::g_EngineLog.clear();
    plain->Release(x);
    EXPECT_EQ(gets, 1);
    // The repeated release is logged but still runs the release action, so the count is 2 after a
    // single Get.
    EXPECT_EQ(releases, 2);
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].text, ZazavEngine::UI::kDoubleReleaseError);
}

TEST_F(Collections, ThePoolOfARestartedRuntimeStartsEmpty)
{
    // Each test restarts the runtime: the shared pool of the last one is gone.
    auto* pool = ListPool<script::String*>::GetPool();
    EXPECT_EQ(pool->get_countAll(), 0);
    script::Class* k = script::ObjectGetClass(pool);
    // The suffix is the .NET notation for a generic type with one type parameter, which matches
    // the argument count checked next.
    EXPECT_STREQ(script::ClassGetName(k), "ObjectPool`1");
    EXPECT_EQ(script::ClassGetGenericArgumentCount(k), 1);
}
