// The wallet's balances, its change posts and the server refresh's order.
#include <vector>

#include "game/data/JsonValue.h"
#include "game/flow/EventBus.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/wallet/Wallet.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// Reads both balances on every 701, as the balance labels do.
class BalanceReader : public IEventListener
{
public:
    explicit BalanceReader(const Wallet& w) : wallet(w) {}
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        // Other events on the bus are ignored, so the recorded sizes count wallet posts alone.
        if (id != Wallet::kChangedEvent)
            return;
        // -1 stands for a null argument array, which keeps it apart from an empty one, recorded as
        // 0.
        argCounts.push_back(args ? args.Length() : -1);
        // The balances are read during the post, so each pair shows what a listener sees at that
        // moment, not the final state.
        seen.push_back({wallet.GetFirstBalance(), wallet.GetSecondBalance()});
    }
    // A reference, not a copy: the wallet has to outlive the reader.
    const Wallet& wallet;
    std::vector<std::pair<int64_t, int64_t>> seen;
    std::vector<int> argCounts;
};

class WalletTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        EventBus::Reset();
        // The bus is given a pointer to a fixture member, so TearDown resets the bus before that
        // member is destroyed.
        EventBus::get_Instance()->AddListener(&reader);
    }
    void TearDown() override
    {
        EventBus::Reset();
        GameTestWorld::TearDown();
    }
    Wallet wallet;
    // Declared after wallet because members are built in declaration order and this one binds to
    // it.
    BalanceReader reader{wallet};
};

TEST_F(WalletTest, BalancesAreTheSumsOfTheirParts)
{
    EXPECT_EQ(wallet.GetFirstBalance(), 0);
    EXPECT_EQ(wallet.GetSecondBalance(), 0);
    // The OR is zero only if all four parts are zero; a plain sum could hide parts that cancel
    // out.
    EXPECT_EQ(wallet.GetFirstBalanceA() | wallet.GetFirstBalanceB() | wallet.GetSecondBalanceA() |
                  wallet.GetSecondBalanceB(),
              0);
    wallet.SetFirstAmount(std::make_shared<CurrencyAmount>(5, 7));
    // A negative part is accepted and simply summed: -3 + 10 = 7.
    wallet.SetSecondAmount(std::make_shared<CurrencyAmount>(-3, 10));
    EXPECT_EQ(wallet.GetFirstBalance(), 12);
    EXPECT_EQ(wallet.GetSecondBalance(), 7);
    EXPECT_EQ(wallet.GetSecondBalanceA(), -3);
    EXPECT_EQ(wallet.GetSecondBalanceB(), 10);
    // Each part and the sum are beyond 32 bits, so a narrowing anywhere in the addition would
    // show.
    CurrencyAmount big(int64_t{1} << 40, int64_t{3} << 40);
    EXPECT_EQ(big.get_Total(), int64_t{4} << 40); // 64-bit parts
}

TEST_F(WalletTest, EverySetterPostsOnceEvenWithoutAChange)
{
    auto same = std::make_shared<CurrencyAmount>(0, 0);
    wallet.SetFirstAmount(same);
    // The same pointer again, so nothing changes, yet a second post is expected.
    wallet.SetFirstAmount(same);
    wallet.SetSecondAmount(std::make_shared<CurrencyAmount>(1, 1));
    ASSERT_EQ(reader.seen.size(), 3u);
    EXPECT_EQ(reader.argCounts, (std::vector<int>{0, 0, 0}));
    // 1 + 1 = 2 is already visible inside the post; posting before storing would have recorded 0.
    EXPECT_EQ(reader.seen[2].second, 2); // stored before the post
    // The wallet reads through to the amount it holds.
    same->set_PartA(40);
    EXPECT_EQ(wallet.GetFirstBalance(), 40);
}

TEST_F(WalletTest, ARefreshReplacesFirstThenSecondKeepingAbsentParts)
{
    wallet.SetFirstAmount(std::make_shared<CurrencyAmount>(100, 20));
    wallet.SetSecondAmount(std::make_shared<CurrencyAmount>(30, 4));
    // Drops the two posts made by the setters above, so that only those of the refresh are
    // counted.
    reader.seen.clear();
    JsonObjectRef server = JsonObject::Make();
    JsonObjectRef profile = JsonObject::Make();
    // Only one of the four parts is sent; the other three must keep their values.
    profile->Set(WalletRefresh::kSecondPartAKey, int64_t{35});
    server->Set(WalletRefresh::kSubDictionaryKey, profile);
    WalletRefresh::UpdateWallet(wallet, server.get());
    EXPECT_EQ(wallet.GetFirstBalanceA(), 100);
    EXPECT_EQ(wallet.GetFirstBalanceB(), 20);
    EXPECT_EQ(wallet.GetSecondBalanceA(), 35);
    EXPECT_EQ(wallet.GetSecondBalanceB(), 4);
    // Two posts; the first sees the new first and the old second balance.
    ASSERT_EQ(reader.seen.size(), 2u);
    // 100 + 20 = 120 is unchanged but still posted, while the second balance still reads 30 + 4 =
    // 34. The next post has 35 + 4 = 39.
    EXPECT_EQ(reader.seen[0], (std::pair<int64_t, int64_t>{120, 34}));
    EXPECT_EQ(reader.seen[1], (std::pair<int64_t, int64_t>{120, 39}));

    // No sub-dictionary: every part stays, both posts still go out.
    WalletRefresh::UpdateWallet(wallet, JsonObject::Make().get());
    EXPECT_EQ(reader.seen.size(), 4u);
    EXPECT_EQ(wallet.GetSecondBalance(), 39);
}

TEST_F(WalletTest, AMissingAmountRaisesOnRead)
{
    wallet.SetSecondAmount(nullptr);
    // The first amount does not depend on the second, so it stays readable.
    EXPECT_EQ(wallet.GetFirstBalance(), 0);
    EXPECT_THROW(wallet.GetSecondBalance(), NullReferenceError);
    EXPECT_THROW(wallet.GetSecondBalanceA(), NullReferenceError);
}

} // namespace
