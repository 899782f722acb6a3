/*
 * Holds the two balances and announces their replacement on the event bus, while UpdateWallet
 * turns server data into new amounts.
 */
#include "game/shared/wallet/Wallet.h"

#include "game/data/JsonDict.h"
#include "game/flow/EventBus.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
void PostChanged()
{
    EventBus::get_Instance()->Post(Wallet::kChangedEvent, EventBus::EmptyArgs());
}
} // namespace

Wallet::Wallet() : first(std::make_shared<CurrencyAmount>(0, 0)), second(std::make_shared<CurrencyAmount>(0, 0)) {}

const CurrencyAmount& Wallet::First() const
{
    if (first == nullptr)
        throw NullReferenceError("Wallet: the first amount is missing");
    return *first;
}

const CurrencyAmount& Wallet::Second() const
{
    if (second == nullptr)
        throw NullReferenceError("Wallet: the second amount is missing");
    return *second;
}

void Wallet::SetFirstAmount(CurrencyAmountRef amount)
{
    // Stored before the post, so a listener that reads the wallet during the event gets the new
    // amount.
    first = std::move(amount);
    PostChanged();
}

void Wallet::SetSecondAmount(CurrencyAmountRef amount)
{
    second = std::move(amount);
    PostChanged();
}

void WalletRefresh::UpdateWallet(Wallet& wallet, const JsonObject* serverData)
{
    const JsonObjectRef& sub = JsonDict::GetDict(serverData, kSubDictionaryKey);
    // The four parts are read before the first swap, because its event runs in between. A missing
    // amount makes the fallback getter throw here, with the wallet still untouched.
    int64_t firstA = JsonDict::GetLong(sub, kFirstPartAKey, wallet.GetFirstBalanceA());
    int64_t firstB = JsonDict::GetLong(sub, kFirstPartBKey, wallet.GetFirstBalanceB());
    int64_t secondA = JsonDict::GetLong(sub, kSecondPartAKey, wallet.GetSecondBalanceA());
    int64_t secondB = JsonDict::GetLong(sub, kSecondPartBKey, wallet.GetSecondBalanceB());
    // New objects replace the old ones, so a holder of an earlier reference keeps the earlier
    // values.
    wallet.SetFirstAmount(std::make_shared<CurrencyAmount>(firstA, firstB));
    wallet.SetSecondAmount(std::make_shared<CurrencyAmount>(secondA, secondB));
}

} // namespace zz::game
