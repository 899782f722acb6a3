#pragma once
// Wallet: the player's two currency balances, each a CurrencyAmount of two
// 64-bit parts whose sum is the balance shown and compared with prices. The
// session manager owns the one wallet and swaps in new amounts when server
// data brings them; every swap posts event 701 (the same id for both, so
// listeners re-read both balances). Getters read through to the amounts
// held at the moment of the call. Main thread only.
#include <cstdint>
#include <memory>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{
class JsonObject;

class CurrencyAmount
{
public:
    CurrencyAmount() = default;
    CurrencyAmount(int64_t a, int64_t b) : partA(a), partB(b) {}

    // Summed on every read, with 64-bit wrap-around and no overflow check.
    int64_t get_Total() const
    {
        return static_cast<int64_t>(static_cast<uint64_t>(partA) + static_cast<uint64_t>(partB));
    }
    int64_t get_PartA() const { return partA; }
    int64_t get_PartB() const { return partB; }
    void set_PartA(int64_t value) { partA = value; }
    void set_PartB(int64_t value) { partB = value; }

    int64_t partA = 0;
    int64_t partB = 0;
};
using CurrencyAmountRef = std::shared_ptr<CurrencyAmount>;

class Wallet
{
public:
    static constexpr int32_t kChangedEvent = 701;

    // Both amounts (0, 0).
    Wallet();

    int64_t GetFirstBalance() const { return First().get_Total(); }
    int64_t GetFirstBalanceA() const { return First().get_PartA(); }
    int64_t GetFirstBalanceB() const { return First().get_PartB(); }
    int64_t GetSecondBalance() const { return Second().get_Total(); }
    int64_t GetSecondBalanceA() const { return Second().get_PartA(); }
    int64_t GetSecondBalanceB() const { return Second().get_PartB(); }
    // Stores the amount, then posts 701 with an empty argument array, also
    // when nothing changed. A null amount is stored too: the getters then
    // raise the null-reference error.
    void SetFirstAmount(CurrencyAmountRef amount);
    void SetSecondAmount(CurrencyAmountRef amount);
    const CurrencyAmountRef& GetFirstAmount() const { return first; }
    const CurrencyAmountRef& GetSecondAmount() const { return second; }

private:
    const CurrencyAmount& First() const;
    const CurrencyAmount& Second() const;

    CurrencyAmountRef first;
    CurrencyAmountRef second;
};

// The session manager's refresh (SessionManager.UpdateWallet): from the
// server dictionary's profile sub-dictionary, the four parts, each the
// wallet's current part when its key is absent; then the first amount is
// replaced, then the second, so 701 is posted twice and the first post sees
// the old second balance.
struct WalletRefresh
{
    static constexpr const char16_t* kSubDictionaryKey = u"profile";
    static constexpr const char16_t* kFirstPartAKey = u"walletFirstA";
    static constexpr const char16_t* kFirstPartBKey = u"walletFirstB";
    static constexpr const char16_t* kSecondPartAKey = u"walletSecondA";
    static constexpr const char16_t* kSecondPartBKey = u"walletSecondB";

    static void UpdateWallet(Wallet& wallet, const JsonObject* serverData);
};

} // namespace zz::game
