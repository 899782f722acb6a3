// The toolkit's list: growth, trimming, the shared buffer, removal slots,
// insertion edges, the resuming exchange sort and its index faults.
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/GrowableList.h"

namespace
{
using zz::ui::GrowableList;
using IntList = GrowableList<int32_t>;

class GrowableListTest : public ui_test::ToolkitWorld
{
protected:
    IntList* Of(std::initializer_list<int32_t> values)
    {
        // Items go in through Add, so even a short list has a buffer of 32 slots, on which the
        // slot and index tests rely.
        IntList* list = IntList::New();
        for (int32_t v : values)
            list->Add(v);
        return list;
    }
    std::vector<int32_t> Items(IntList* list) { return {list->begin(), list->end()}; }
};

TEST_F(GrowableListTest, GrowsFrom32ByDoublingAndTrimsToItsSize)
{
    IntList* list = IntList::New();
    // Creating a list allocates no buffer; the first Add does.
    EXPECT_FALSE(list->buffer);
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 65; ++i)
    {
        list->Add(i);
        // Sampled just after the adds that find no free slot: the 1st, the 33rd and the 65th item.
        if (i == 0 || i == 32 || i == 64)
            capacities.push_back(list->Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{32, 64, 128}));
    EXPECT_EQ(list->buffer[64], 64);

    IntList* five = Of({1, 2, 3, 4, 5});
    five->Trim();
    EXPECT_EQ(five->Capacity(), 5);
    five->Add(6); // twice 5 is below 32
    EXPECT_EQ(five->Capacity(), 32);
}

TEST_F(GrowableListTest, ToArrayHandsOutTheBufferItselfAndNullWhenEmpty)
{
    IntList* empty = IntList::New();
    EXPECT_FALSE(empty->ToArray());
    EXPECT_FALSE(empty->buffer);

    IntList* full = IntList::New();
    // Exactly 32 items fill the first buffer, so size and capacity agree and the very same array
    // can be handed out.
    for (int32_t i = 0; i < 32; ++i)
        full->Add(i);
    script::Array* before = full->buffer.Get();
    EXPECT_EQ(full->ToArray().Get(), before);
}

TEST_F(GrowableListTest, ClearKeepsSlotsWhileRemovalResetsThem)
{
    IntList* list = Of({7});
    // Clear only sets the size to 0, so the 7 stays in slot 0, whereas RemoveAt below writes the
    // default value into the slot it frees.
    list->Clear();
    EXPECT_EQ(list->At(0), 7); // between size and capacity: readable
    list->Add(7);
    list->RemoveAt(0);
    EXPECT_EQ(list->At(0), 0);

    IntList* twice = Of({4, 9, 4});
    // Only the first 4 goes. The 9 and the second 4 move down one place, and the freed slot 2 is
    // reset to 0.
    EXPECT_TRUE(twice->Remove(4));
    EXPECT_EQ(Items(twice), (std::vector<int32_t>{9, 4}));
    EXPECT_EQ(twice->buffer[2], 0);
    EXPECT_FALSE(twice->Remove(5));
    EXPECT_EQ(twice->Pop(), 4);
    // Popping an empty list gives the default value and raises no fault.
    EXPECT_EQ(IntList::New()->Pop(), 0);
}

TEST_F(GrowableListTest, InsertOutsideTheItemsAppends)
{
    IntList* list = Of({1, 2});
    // An index equal to the size already lies outside the items, so 2 appends just as -1 does: {1,
    // 2, 3}, then {1, 2, 3, 4}. Only index 0 really inserts and shifts the rest.
    list->Insert(2, 3);
    list->Insert(-1, 4);
    list->Insert(0, 0);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    list->RemoveAt(9); // nothing
    EXPECT_EQ(list->size, 5);
}

TEST_F(GrowableListTest, SortResumesTwoPlacesBeforeThePassesFirstExchange)
{
    struct Case
    {
        std::vector<int32_t> items;
        bool allEqual;
        int calls;
        std::vector<int32_t> passStarts;
    };
    // In the last case the first pass compares slots 0 to 3 (4 calls) and first exchanges at 3.
    // The next starts at 3 - 2 = 1 and makes 3 calls without an exchange, which ends the sort
    // after 7. In the first case the exchange is at 0, and the restart cannot go below 0.
    const Case cases[] = {
        {{3, 1, 2}, false, 4, {0, 0}},          // two passes of two calls
        {{5, 4, 3, 2}, true, 3, {0}},           // all equal: one pass
        {{1, 2, 3, 5, 4}, false, 7, {0, 1}},    // the exchange at 3 restarts at 1
    };
    for (const Case& c : cases)
    {
        IntList* list = IntList::New();
        for (int32_t v : c.items)
            list->Add(v);
        int calls = 0;
        std::vector<int32_t> starts;
        int32_t last = -1;
        // The comparer gets references into the list's buffer, so subtracting the buffer's start
        // gives the compared slot. This would fail if Sort passed copies.
        list->Sort(
            [&](const int32_t& a, const int32_t& b)
            {
                // A pass starts where the compared slot does not follow the previous one.
                const int32_t at = static_cast<int32_t>(&a - list->buffer.Data());
                // The first call needs its own check: last starts at -1, so slot 0 would look like
                // a continuation and the first pass would go unrecorded.
                if (calls == 0 || at != last + 1)
                    starts.push_back(at);
                last = at;
                ++calls;
                return c.allEqual ? 0 : (a > b ? 1 : (a < b ? -1 : 0));
            });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(starts, c.passStarts);
        // A comparer that finds everything equal must leave {5, 4, 3, 2} in its given order, so
        // being sorted is not expected there.
        if (!c.allEqual)
            EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
        else
            EXPECT_EQ(Items(list), c.items);
    }
}

TEST_F(GrowableListTest, IndexPastTheBufferOrWithoutOneIsAFault)
{
    IntList* list = Of({1});
    // One item means 32 slots, so 32 is the first index that faults; 1 to 31 lie past the size but
    // stay readable.
    EXPECT_NE(game_test::Raised([&] { list->At(32); }), nullptr);
    EXPECT_NE(game_test::Raised([&] { list->At(-1); }), nullptr);
    EXPECT_NE(game_test::Raised([&] { IntList::New()->At(0); }), nullptr);
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([&] { list->At(32); })), "System.IndexOutOfRangeException");
}

TEST_F(GrowableListTest, VectorsCompareComponentwise)
{
    auto* list = GrowableList<ZazavEngine::Vector3>::New();
    list->Add({1, 2, 3});
    list->Add({0.0f, 0, 0});
    EXPECT_EQ(list->IndexOf({-0.0f, 0, 0}), 1); // float equality, not bytes
    EXPECT_TRUE(list->Contains({1, 2, 3}));
    // Comparison is exact, with no tolerance for a difference of 0.0001.
    EXPECT_FALSE(list->Contains({1, 2, 3.0001f}));
}
} // namespace
