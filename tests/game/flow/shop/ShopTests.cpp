// The client session state: its fresh state and reset, prices, the timed
// list, the catalogue and its refresh time, item lists, purchases.
#include <gtest/gtest.h>

#include "game/data/JsonDict.h"
#include "game/data/json/JsonText.h"
#include "game/flow/EventBus.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/session/SessionManager.h"
#include "game/flow/shop/ClientSessionState.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;

// Keeps the ids of posted events. The counts run over the whole test, so expectations add up: 509
// reaches 3 after three timed lists, and an answer without a list leaves it there.
class EventLog : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    int Count(int32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<int32_t> ids;
};

// Plays the world outside the shop: it notes what is asked for and keeps the callbacks, so the
// test decides when time passes and when a request is answered.
class RecordingShop : public ShopServices
{
public:
    int64_t ServerNow() override { return now; }
    bool IsNearMaxRank() override { return true; }
    // Keeps the step for the test to run by hand. The step returns true while it still has to wait
    // and false once it is done.
    void StartRefreshRoutine(std::function<bool()> step) override
    {
        ++routines;
        refresh = std::move(step);
    }
    // Only the id and the due time are noted; the callback is dropped, so a scheduled refresh
    // never runs here.
    void ScheduleAtServerTime(int32_t id, int64_t due, std::function<void()>) override
    {
        scheduled.emplace_back(id, due);
    }
    void SendCatalogueRequest(Answer a) override
    {
        ++catalogueRequests;
        catalogue = std::move(a);
    }
    void SendBuyRequest(const ShopItem& item, Answer a) override
    {
        bought.push_back(item.itemKey.id);
        buy = std::move(a);
    }
    void ShowShortfall(int32_t kind, int64_t amount) override { shortfalls.emplace_back(kind, amount); }
    // A higher id gets a lower ranking, 6 for id 4 and 9 for id 1, so sorting by it turns the
    // order of the ids around.
    int32_t CharacterRanking(int32_t id) override { return 10 - id; }
    int64_t FirstBalance() override { return 50; }
    int64_t SecondBalance() override { return 5; }

    int64_t now = 1000;
    int routines = 0;
    int catalogueRequests = 0;
    std::function<bool()> refresh;
    Answer catalogue;
    Answer buy;
    std::vector<std::pair<int32_t, int64_t>> scheduled;
    std::vector<int32_t> bought;
    std::vector<std::pair<int32_t, int64_t>> shortfalls;
};

class ShopTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        ClientSessionState::SetServices(&shop);
        ClientSessionState* state = ClientSessionState::get_Instance();
        state->Reset();
        // Reset leaves this flag alone, so it has to be cleared separately or one test's catalogue
        // would carry over into the next.
        state->SetCatalogueFlag(false);
        EventBus::get_Instance()->AddListener(&events);
        LockRegistry::ClearAll();
    }
    void TearDown() override
    {
        EventBus::get_Instance()->RemoveListener(&events);
        // Runs while the services are still set; they go back to null right after, before the shop
        // member they point to is destroyed.
        ClientSessionState::get_Instance()->Reset();
        ClientSessionState::SetServices(nullptr);
        SessionManager::ResetInstance();
        FlowWorld::TearDown();
    }
    static JsonObjectRef Json(std::u16string_view text) { return JsonParser::Parse(text).AsObject(); }
    static int Warnings(const std::string& text)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }
    static ShopItemRef Item(int32_t kind, int32_t cost)
    {
        auto item = std::make_shared<ShopItem>();
        item->priceKind = kind;
        item->cost = cost;
        // The id tells the kind, such as 43 for kind 3, so the recorded ids show which purchase
        // was sent.
        item->itemKey.id = 40 + kind;
        return item;
    }
    RecordingShop shop;
    EventLog events;
};

TEST_F(ShopTest, AFreshStateAndItsResetAndThePriceRules)
{
    ClientSessionState* s = ClientSessionState::get_Instance();
    EXPECT_EQ(s->nextRefreshTime, -1);
    // An unset second time is the largest 64-bit value, not -1 as for the refresh time.
    EXPECT_EQ(s->secondTime, 9223372036854775807LL);
    EXPECT_FALSE(s->GetCatalogueFlag());
    EXPECT_TRUE(s->categories.empty());
    s->nextRefreshTime = 1060;
    EXPECT_EQ(s->SecondsUntilRefresh(1000), 60);
    s->SetCatalogueFlag(true);
    s->AddItem(Item(0, 1));
    s->Reset();
    // The flag is the one value checked here that survives the reset; the time and the categories
    // are cleared.
    EXPECT_TRUE(s->GetCatalogueFlag());
    EXPECT_EQ(s->nextRefreshTime, -1);
    EXPECT_TRUE(s->categories.empty());
    EXPECT_TRUE(s->GetCategory(4).empty());
    // Reading category 4 on the line before gave an empty list without creating the category.
    EXPECT_FALSE(s->HasCategory(4));

    ShopItem item;
    item.priceStep = 100;
    struct Case
    {
        int32_t bought;
        int32_t next;
    };
    // Each further piece costs one step more: the price is 100 times the bought count plus one, so
    // after 2 bought the next costs 300.
    for (Case c : {Case{0, 100}, Case{2, 300}, Case{9, 1000}}) {
        item.boughtCount = c.bought;
        EXPECT_EQ(item.NextPrice(), c.next) << c.bought;
    }
    // The third and the fourth piece cost 300 + 400. The item's own count is 9 at this point, so
    // the result comes from the arguments and not from the field.
    EXPECT_EQ(item.PriceOfNext(2, 2), 700);
    item.boughtCount = 1;
    item.limit = 3;
    EXPECT_EQ(item.Remaining(), 2);
    // With 1 of 3 bought, the second and the third piece are left: 200 + 300.
    EXPECT_EQ(item.PriceOfRest(), 500);
}

TEST_F(ShopTest, TheTimedListDropsExpiredEntriesSortsByOrderAndSchedulesItsRefresh)
{
    ClientSessionState* s = ClientSessionState::get_Instance();
    s->ApplyTimedList(Json(u"{\"timedItems\":[{\"end\":900,\"item\":{\"name\":\"old\"}}]}").get());
    EXPECT_TRUE(s->GetCategory(4).empty());
    ASSERT_EQ(shop.scheduled.size(), 1u);
    // The only entry ended at 900, before the time 1000, so it is dropped. With nothing left to
    // expire, the refresh is set to kNever instead of being left out.
    EXPECT_EQ(shop.scheduled[0], std::make_pair(1, ClientSessionState::kNever));
    EXPECT_EQ(events.Count(509), 1);

    s->ApplyTimedList(Json(u"{\"timedItems\":[{\"end\":1300,\"order\":5,\"item\":{\"name\":\"b\"}},"
                           u"{\"end\":1200,\"order\":1,\"highlight\":true,\"item\":{\"name\":\"a\"}}]}")
                          .get());
    ShopItemList timed = s->GetCategory(4);
    ASSERT_EQ(timed.size(), 2u);
    // Order 1 comes before order 5 although it stands second in the answer.
    EXPECT_EQ(timed[0]->name, "a");
    EXPECT_EQ(timed[0]->category, 4);
    // The refresh is due at the nearer of the two ends, 1200 and not 1300.
    EXPECT_EQ(shop.scheduled.back(), std::make_pair(1, int64_t{1200}));
    ShopItemRef shown;
    s->PickShowcaseItem(shown);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "a");
    // The same name again marks the shop changed and posts 513.
    s->ApplyTimedList(Json(u"{\"timedItems\":[{\"end\":1300,\"item\":{\"name\":\"b\"}}]}").get());
    EXPECT_EQ(events.Count(513), 1);
    // No timed list in the answer: nothing changes.
    s->ApplyTimedList(Json(u"{}").get());
    EXPECT_EQ(events.Count(509), 3);
    // Nothing highlighted and no character offers: nothing to show.
    shown = nullptr;
    s->PickShowcaseItem(shown);
    EXPECT_FALSE(shown);
}

TEST_F(ShopTest, TheCatalogueKeepsItsItemsAndStartsTheRefreshOnlyWhenTheTimeChanges)
{
    ClientSessionState* s = ClientSessionState::get_Instance();
    s->ApplyCatalogue(Json(u"{\"catalogue\":{\"flag\":true,\"nextRefresh\":1100,\"items\":{"
                           u"\"a\":{\"id\":1,\"cost\":5},\"b\":{\"id\":4,\"cost\":9},\"c\":7}}}")
                          .get());
    ShopItemList offers = s->GetCategory(5);
    // The third item, 7, is not a dictionary and is left out.
    ASSERT_EQ(offers.size(), 2u);
    // Sorted by the character records' ranking (10 - id).
    EXPECT_EQ(offers[0]->itemKey.id, 4);
    EXPECT_TRUE(s->GetCatalogueFlag());
    EXPECT_EQ(s->nextRefreshTime, 1100);
    EXPECT_EQ(shop.routines, 1);
    EXPECT_EQ(events.Count(506), 1);

    // Holds the object itself, item id 1, to see whether the next catalogue reuses it.
    ShopItemRef kept = offers[1];
    s->ApplyCatalogue(Json(u"{\"catalogue\":{\"nextRefresh\":1100,\"items\":{\"a\":{\"id\":1,\"cost\":6}}}}").get());
    ASSERT_EQ(s->GetCategory(5).size(), 1u);
    // The item is the same object with a new cost, so whoever still holds it sees the 6. The item
    // missing from the new answer is gone from the category.
    EXPECT_EQ(s->GetCategory(5)[0], kept);
    EXPECT_EQ(kept->cost, 6);
    // The refresh time is still 1100, so no second routine is started beside the one already
    // waiting.
    EXPECT_EQ(shop.routines, 1);
    EXPECT_EQ(events.Count(506), 1);

    // The routine waits while the server time is earlier, then asks for a new catalogue.
    ASSERT_TRUE(shop.refresh);
    // The time is 1000 and the refresh is due at 1100, so the step asks to be run again.
    EXPECT_TRUE(shop.refresh());
    shop.now = 1100;
    // Due as soon as the times are equal: at 1100 the step sends the request and ends.
    EXPECT_FALSE(shop.refresh());
    EXPECT_EQ(shop.catalogueRequests, 1);
    // Set as soon as the request is sent; the next time has to come with an answer.
    EXPECT_EQ(s->nextRefreshTime, ClientSessionState::kNever);
    shop.catalogue(false, Json(u"{\"catalogue\":{\"items\":{}}}"));
    EXPECT_EQ(events.Count(513), 1);
    // The answer has a catalogue but no nextRefresh, which gives one warning; the items are
    // handled and 513 is posted all the same.
    EXPECT_EQ(Warnings(ClientSessionState::kNoRefreshTimeWarning), 1);
}

TEST_F(ShopTest, ItemListsWithoutTheirEntryStayAsTheyWereWithOneWarning)
{
    ClientSessionState* s = ClientSessionState::get_Instance();
    s->ApplyItemLists(Json(u"{\"itemLists\":[{\"category\":2,\"name\":\"x\",\"text2\":\"shown\"},{\"name\":\"no\"},3]}").get());
    // Only the first element is added to category 2; the second names no category and the third is
    // not a dictionary.
    ASSERT_EQ(s->GetCategory(2).size(), 1u);
    EXPECT_EQ(s->GetCategory(2)[0]->DisplayText(), "shown");
    s->ApplyItemLists(Json(u"{}").get());
    EXPECT_EQ(s->GetCategory(2).size(), 1u);
    // Only the answer without any list gives this warning; the two unusable elements before it did
    // not.
    EXPECT_EQ(Warnings(ClientSessionState::kNoItemListWarning), 1);
}

TEST_F(ShopTest, APurchaseChecksTheWalletThenTheLockThenSends)
{
    ClientSessionState* s = ClientSessionState::get_Instance();
    int answered = 0;
    s->BuyWithCurrency(Item(0, 80), [&](bool) { ++answered; });
    s->BuyWithCurrency(Item(7, 0), nullptr);
    // The first item costs 80 against a balance of 50 and is 30 short. Kind 7 is not a wallet
    // kind, so it is reported as 1 short even at cost 0.
    EXPECT_EQ(shop.shortfalls, (std::vector<std::pair<int32_t, int64_t>>{{0, 30}, {7, 1}}));
    EXPECT_TRUE(shop.bought.empty());
    // Free items always go to the lock and the request; a second while it is held is ignored.
    s->BuyWithCurrency(Item(3, 1000), [&](bool) { ++answered; });
    s->BuyWithCurrency(Item(1, 5), nullptr);
    // The second item costs 5 and the balance of 5 would cover it, so it was held back by the lock
    // alone.
    EXPECT_EQ(shop.bought, (std::vector<int32_t>{43}));
    shop.buy(false, nullptr);
    // Only the free item's callback ran; the one from the purchase that was 30 short is never
    // called.
    EXPECT_EQ(answered, 1);
    s->BuyWithCurrency(Item(1, 5), nullptr);
    // The same purchase that was ignored before goes through now, because the answer freed the
    // lock.
    EXPECT_EQ(shop.bought, (std::vector<int32_t>{43, 41}));
}

TEST_F(ShopTest, TheCurrencyMarginIsTheBalanceLeftForWalletKindsOnly)
{
    // The wallet holds 50 of the first currency and 5 of the second.
    const struct
    {
        int32_t kind;
        int64_t amount, margin;
    } cases[] = {{0, 20, 30}, {0, 51, -1}, {1, 5, 0}, {1, 6, -1}, {3, 1000, 0}, {2, 0, -1}, {4, 0, -1}, {-1, 0, -1}};
    // Kinds 0 and 1 subtract from their balance, 50 - 20 = 30 and 5 - 6 = -1, and exactly 0 is
    // still affordable. Kind 3 gives 0 whatever the amount. Kinds 2, 4 and -1 give -1 even for an
    // amount of 0, so they never look affordable.
    for (const auto& c : cases)
        EXPECT_EQ(ClientSessionState::GetCurrencyMargin(c.kind, c.amount), c.margin) << c.kind << " " << c.amount;
}

} // namespace
