#pragma once
// ClientSessionState: the shop state of this client session as the servers
// report it — items by category (1..3 general lists, 4 timed items, 5
// character offers), the server time of the next catalogue refresh and the
// flag the server sends with the catalogue. A lazily created singleton;
// Reset (the soft restart) keeps only the catalogue flag. Main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game
{
// A timed entry of the shop: when it ends (server seconds), whether it is
// highlighted, and its place in the list.
struct TimedEntry
{
    static constexpr const char16_t* kEndKey = u"end";
    static constexpr const char16_t* kHighlightKey = u"highlight";
    static constexpr const char16_t* kOrderKey = u"order";

    explicit TimedEntry(const JsonObject* dictionary);
    int64_t GetEndTime() const { return endTime; }
    bool IsHighlighted() const { return highlight; }
    int32_t GetOrder() const { return order; }

    int64_t endTime = 0;
    bool highlight = false;
    int32_t order = 0;
};

struct ItemKey
{
    int32_t id = 0;
    int32_t subId = 0;
};

class ShopItem
{
public:
    static constexpr const char16_t* kCategoryKey = u"category";
    static constexpr const char16_t* kPriceStepKey = u"priceStep";
    static constexpr const char16_t* kBoughtKey = u"bought";
    static constexpr const char16_t* kLimitKey = u"limit";
    static constexpr const char16_t* kIdKey = u"id";
    static constexpr const char16_t* kSubIdKey = u"subId";
    static constexpr const char16_t* kNameKey = u"name";
    static constexpr const char16_t* kRewardsKey = u"rewards";
    static constexpr const char16_t* kPriceKindKey = u"priceKind";
    static constexpr const char16_t* kCostKey = u"cost";
    static constexpr const char16_t* kText0Key = u"text0";
    static constexpr const char16_t* kText1Key = u"text1";
    static constexpr const char16_t* kText2Key = u"text2";
    static constexpr const char16_t* kDisplayKey = u"display";
    // DisplayText of category 1.
    static constexpr const char* kDisplayPrefix = "ShopOffer";
    static constexpr const char* kDisplayTextA = "_Single";
    static constexpr const char* kDisplayTextB = "_Bundle";

    ShopItem() = default;
    explicit ShopItem(std::shared_ptr<TimedEntry> timingValue) : timing(std::move(timingValue)) {}

    // Fields 7, 2, 1, 9, 5, 4, 11, 6, 3, 8, 10 in that order, each with the
    // present value's kind of default (0, empty, the current category).
    void Parse(const JsonObject* dictionary);

    int32_t NextPrice() const;
    int32_t PriceOfNext(int32_t a, int32_t n) const;
    int32_t Remaining() const { return limit - boughtCount; }
    int32_t PriceOfRest() const { return PriceOfNext(boughtCount, Remaining()); }
    bool MeetsCharacterRequirement() const;
    // The reward records named in `rewards`, their ids summed.
    int32_t RewardSummary() const;
    std::string DisplayText() const;

    int32_t boughtCount = 0;
    int32_t priceStep = 0;
    int32_t cost = 0;
    std::string name;
    ItemKey itemKey;
    int32_t priceKind = 0;
    int32_t category = 0;
    std::string text0;
    std::string text1;
    std::string text2;
    int32_t limit = 0;
    int32_t displayValue = 0;
    std::vector<std::string> rewards;
    std::shared_ptr<TimedEntry> timing;
};

using ShopItemRef = std::shared_ptr<ShopItem>;
using ShopItemList = std::vector<ShopItemRef>;

// What the catalogue reaches outside itself. The defaults do nothing (no
// request is sent, no routine started); the game installs the real ones.
class ShopServices
{
public:
    using Answer = std::function<void(bool error, const JsonObjectRef& response)>;
    virtual ~ShopServices() = default;
    virtual int64_t ServerNow();
    virtual bool IsInGameState() { return true; }
    virtual bool IsNearMaxRank();
    virtual void SetShopChanged();
    // The refresh routine: `step` answers whether to wait another second.
    virtual void StartRefreshRoutine(std::function<bool()>) {}
    virtual void ScheduleAtServerTime(int32_t, int64_t, std::function<void()>) {}
    virtual void SendCatalogueRequest(Answer) {}
    virtual void SendItemListRequest(Answer) {}
    virtual void SendShopStateRequest(Answer) {}
    virtual void SendBuyRequest(const ShopItem&, Answer) {}
    // The shortfall screen with the price kind and the missing amount.
    virtual void ShowShortfall(int32_t, int64_t) {}
    // The character record's ranking value and showcase mark.
    virtual int32_t CharacterRanking(int32_t) { return 0; }
    virtual bool CharacterShowcase(int32_t) { return false; }
    virtual int64_t FirstBalance();
    virtual int64_t SecondBalance();
};

class ClientSessionState
{
public:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    static constexpr int32_t kRefreshCallbackId = 1;
    static constexpr const char16_t* kTimedListKey = u"timedItems";
    static constexpr const char16_t* kTimedItemKey = u"item";
    static constexpr const char16_t* kCatalogueKey = u"catalogue";
    static constexpr const char16_t* kCatalogueFlagKey = u"flag";
    static constexpr const char16_t* kCatalogueItemsKey = u"items";
    static constexpr const char16_t* kNextRefreshKey = u"nextRefresh";
    static constexpr const char16_t* kItemListKey = u"itemLists";
    static constexpr const char* kNoRefreshTimeWarning = "ClientSessionState: the catalogue answer carried no refresh time";
    static constexpr const char* kNoItemListWarning = "ClientSessionState: the answer carries no item list";
    static constexpr const char* kConstantPrefix = "ShopConstant_";
    static constexpr const char* kMissingSuffix = " is not among the data table constants";

    static ClientSessionState* get_Instance();
    static void SetServices(ShopServices* services);
    static ShopServices& Services();
    // The constant under the prefix and the kind's name; a missing one
    // (-1) warns and gives 0.
    static int32_t GetConstantForKind(std::string_view kindName);

    bool GetCatalogueFlag() const { return catalogueFlag; }
    void SetCatalogueFlag(bool v) { catalogueFlag = v; }
    int64_t SecondsUntilRefresh(int64_t now) const { return nextRefreshTime - now; }
    void Reset();

    // The category's list, or a new empty list (not stored).
    ShopItemList GetCategory(int32_t kind) const;
    bool HasCategory(int32_t kind) const { return categories.count(kind) != 0; }
    void AddItem(const ShopItemRef& item);
    void RemoveCategory(int32_t kind) { categories.erase(kind); }
    void ClearItemLists();
    void ApplyTimedList(const JsonObject* dictionary);
    void ApplyCatalogue(const JsonObject* dictionary);
    void ApplyItemLists(const JsonObject* dictionary);
    void RequestCatalogue(std::function<void()> callback);
    void RequestItemLists(std::function<void()> callback);
    void RequestShopState(std::function<void(bool)> callback);
    void BuyWithCurrency(const ShopItemRef& item, std::function<void(bool)> callback);
    // What is left of the player's balance after paying amount in a currency
    // kind: kinds 0 and 1 their wallet balance minus the amount, kind 3
    // (paid outside the game) 0, any other kind -1.
    static int64_t GetCurrencyMargin(int32_t kind, int64_t amount);
    static int64_t CheckBalance(int32_t kind, int64_t amount) { return GetCurrencyMargin(kind, amount); }
    void DumpTimedItems(std::string& text, int32_t depth) const;
    void PickShowcaseItem(ShopItemRef& target) const;
    // The shop's reads of a full player update.
    void ReadResponse(const JsonObject* response);

    std::map<int32_t, ShopItemList> categories;
    int64_t nextRefreshTime = -1;
    int64_t secondTime = kNever;
    bool catalogueFlag = false;

private:
    void SortCategory5();
    void StartRefreshRoutine();
};

} // namespace zz::game
