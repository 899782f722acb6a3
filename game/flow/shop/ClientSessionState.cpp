/*
 * Keeps the shop's items in lists by category number, fills them from server answers and sends
 * purchases. ReadResponse passes an answer to the timed list, which rebuilds category 4, and then
 * to the catalogue, which updates category 5 in place; the item list answer replaces categories 1
 * to 3. Times in those answers drive the next requests: the earliest timed end schedules a shop
 * state request, and the catalogue's refresh time starts a routine that asks for a new catalogue.
 * Clock, balances and requests go through a replaceable services object, and delayed callbacks
 * fetch the shared state again when they run.
 */
#include "game/flow/shop/ClientSessionState.h"

#include <algorithm>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/TableAccess.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"

namespace zz::game
{
namespace
{
ShopServices s_DefaultServices;
// Points at the default services until SetServices replaces them, and is never null.
ShopServices* s_Services = &s_DefaultServices;
ClientSessionState* s_Instance = nullptr;

std::string Utf8(const Text& t)
{
    return ToUtf8(t);
}

void Post(int32_t id)
{
    EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
}

// Ascending by the difference of the two values, as the original compares.
bool TimingOrder(const ShopItemRef& a, const ShopItemRef& b)
{
    // An item without timing sorts as if its order were 0.
    int32_t x = a->timing ? a->timing->order : 0;
    int32_t y = b->timing ? b->timing->order : 0;
    // The subtraction is unsigned because signed overflow would be undefined. Orders 3 and 5 give
    // -2, so the first item comes first.
    return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y)) < 0;
}
} // namespace

// A missing end time becomes 0, which ApplyTimedList treats as already expired.
TimedEntry::TimedEntry(const JsonObject* d)
{
    endTime = JsonDict::GetLong(d, kEndKey, 0);
    highlight = JsonDict::GetBool(d, kHighlightKey, false);
    order = JsonDict::GetInt(d, kOrderKey, 0);
}

// Only the category falls back to its current value; the other fields are reset to 0 or empty text
// when their key is missing. This lets ApplyCatalogue parse again into an existing item without
// old data staying behind.
void ShopItem::Parse(const JsonObject* d)
{
    category = JsonDict::GetInt(d, kCategoryKey, category);
    priceStep = JsonDict::GetInt(d, kPriceStepKey, 0);
    boughtCount = JsonDict::GetInt(d, kBoughtKey, 0);
    limit = JsonDict::GetInt(d, kLimitKey, 0);
    itemKey.id = JsonDict::GetInt(d, kIdKey, 0);
    itemKey.subId = JsonDict::GetInt(d, kSubIdKey, 0);
    name = Utf8(JsonDict::GetString(d, kNameKey, Text()));
    // The item may have been parsed before, so old rewards have to go first. Elements that are not
    // strings are skipped.
    rewards.clear();
    const JsonArrayRef& list = JsonDict::GetList(d, kRewardsKey);
    for (size_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].Kind() == JsonKind::String)
            rewards.push_back(Utf8((*list)[i].AsString()));
    priceKind = JsonDict::GetInt(d, kPriceKindKey, 0);
    cost = JsonDict::GetInt(d, kCostKey, 0);
    text0 = Utf8(JsonDict::GetString(d, kText0Key, Text()));
    text1 = Utf8(JsonDict::GetString(d, kText1Key, Text()));
    text2 = Utf8(JsonDict::GetString(d, kText2Key, Text()));
    displayValue = JsonDict::GetInt(d, kDisplayKey, 0);
}

// Signed 32-bit arithmetic that wraps, as the game computes prices.
static int32_t Wrap(int64_t v)
{
    // Keeps the low 32 bits by going through unsigned types: 4294967301 becomes 5.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t ShopItem::NextPrice() const
{
    return PriceOfNext(boughtCount, 1);
}

// Gives the total price of the next n purchases after a have been made, where purchase number k
// costs k times the price step. The sum is the difference of two triangular numbers. With a = 2, n
// = 3 and a step of 10, upper is 15 and lower is 3, so the price is 12 * 10 = 120, the same as 30
// + 40 + 50.
int32_t ShopItem::PriceOfNext(int32_t a, int32_t n) const
{
    int32_t total = Wrap(static_cast<int64_t>(a) + n);
    // The product is formed and halved in 64 bits before wrapping. One of two neighbouring numbers
    // is even, so the division leaves no remainder.
    int32_t upper = Wrap(static_cast<int64_t>(total) * (static_cast<int64_t>(total) + 1) / 2);
    int32_t lower = Wrap(static_cast<int64_t>(a) * (static_cast<int64_t>(a) + 1) / 2);
    return Wrap(static_cast<int64_t>(Wrap(static_cast<int64_t>(upper) - lower)) * priceStep);
}

// Treats the item's id as a character id and compares that character's progress with a constant
// chosen by its record's category. An id outside the character range fails before GetCharacter is
// called, and a missing record uses kind 0.
bool ShopItem::MeetsCharacterRequirement() const
{
    SessionManager* session = GetSessionManager();
    if (itemKey.id < 0 || itemKey.id >= SessionManager::kCharacterCount)
        return false;
    const CharacterData& c = session->GetCharacter(itemKey.id);
    const UnitRecord* record = c.get_Record();
    std::string kind = record != nullptr ? std::to_string(record->get_Category()) : "0";
    return c.GetProgressValue() >= ClientSessionState::GetConstantForKind(kind);
}

// Adds up the record ids of the rewards. Unknown names add nothing and repeated names count each
// time: ids 4, 9 and 9 give 22.
int32_t ShopItem::RewardSummary() const
{
    int32_t sum = 0;
    for (const std::string& reward : rewards)
        if (const NamedRecord* record = NamedRecordTable::get_Instance()->FindByName(reward))
            sum += record->id;
    return sum;
}

// In category 1 the prefix is returned alone when text1 is none of the three known words.
// Categories 2 and 3 show text2 as received, and other categories have no text.
std::string ShopItem::DisplayText() const
{
    if (category == 1) {
        std::string text = kDisplayPrefix;
        if (text1 == "single")
            text += kDisplayTextA;
        else if (text1 == "bundle" || text1 == "pack")
            text += kDisplayTextB;
        return text;
    }
    if (category == 2 || category == 3)
        return text2;
    return std::string();
}

int64_t ShopServices::ServerNow()
{
    return GameTime::GetServerClock().Now();
}

bool ShopServices::IsNearMaxRank()
{
    return GetSessionManager()->IsNearMaxRank();
}

void ShopServices::SetShopChanged()
{
    GetSessionManager()->shopUpdated = true;
}

int64_t ShopServices::FirstBalance()
{
    return GetSessionManager()->GetWallet().GetFirstBalance();
}

int64_t ShopServices::SecondBalance()
{
    return GetSessionManager()->GetWallet().GetSecondBalance();
}

ClientSessionState* ClientSessionState::get_Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new ClientSessionState();
    return s_Instance;
}

// Passing null goes back to the default services, which is why Services can dereference the
// pointer without a test. The caller keeps ownership of the object and must keep it alive while it
// is set.
void ClientSessionState::SetServices(ShopServices* services)
{
    s_Services = services != nullptr ? services : &s_DefaultServices;
}

ShopServices& ClientSessionState::Services()
{
    return *s_Services;
}

int32_t ClientSessionState::GetConstantForKind(std::string_view kindName)
{
    std::string key = std::string(kConstantPrefix) + std::string(kindName);
    int32_t value = DataTableManager::get_Instance()->GetIntConstant(key, -1);
    // The value -1 doubles as the marker for a missing constant, so a constant stored as -1 also
    // gives the warning and 0.
    if (value == -1) {
        GameDebug::LogWarning((key + kMissingSuffix).c_str());
        return 0;
    }
    return value;
}

void ClientSessionState::Reset()
{
    // With -1 here, any other refresh time in the next catalogue counts as a change and starts the
    // routine. RequestCatalogue uses kNever instead, to mark that it is waiting for an answer.
    nextRefreshTime = -1;
    secondTime = kNever;
    categories.clear();
}

// Returns a copy of the list whose pointers still share the items. ApplyTimedList depends on this
// to keep the old list after removing the category.
ShopItemList ClientSessionState::GetCategory(int32_t kind) const
{
    auto it = categories.find(kind);
    return it == categories.end() ? ShopItemList() : it->second;
}

// Files the item under the category it has at this moment. Changing the category afterwards does
// not move it to another list.
void ClientSessionState::AddItem(const ShopItemRef& item)
{
    categories[item->category].push_back(item);
}

// Categories 4 and 5 stay, because the timed list and the catalogue maintain them.
void ClientSessionState::ClearItemLists()
{
    categories.erase(2);
    categories.erase(3);
    categories.erase(1);
}

// An answer without the timed list key changes nothing. If the key is there but holds no array,
// category 4 ends up empty.
void ClientSessionState::ApplyTimedList(const JsonObject* dictionary)
{
    const JsonValue* entry = dictionary != nullptr ? dictionary->Find(kTimedListKey) : nullptr;
    if (entry == nullptr)
        return;
    ShopServices& services = Services();
    ShopItemList old = GetCategory(4);
    RemoveCategory(4);
    int64_t now = services.ServerNow();
    if (entry->Kind() == JsonKind::Array) {
        const JsonArray& list = *entry->AsArray();
        for (size_t i = 0; i < list.Count(); ++i) {
            const JsonObjectRef& element = JsonDict::GetDictAt(&list, static_cast<int32_t>(i));
            auto timing = std::make_shared<TimedEntry>(element.get());
            // An entry that ends exactly now already counts as expired.
            if (timing->endTime <= now)
                continue;
            auto item = std::make_shared<ShopItem>(timing);
            item->category = 4;
            item->Parse(JsonDict::GetDict(element, kTimedItemKey).get());
            // Parse may have read another category from the entry, so 4 is set again before
            // AddItem uses it as the map key.
            item->category = 4;
            AddItem(item);
        }
    }
    if (auto it = categories.find(4); it != categories.end())
        std::stable_sort(it->second.begin(), it->second.end(), TimingOrder);
    ShopItemList fresh = GetCategory(4);
    for (const ShopItemRef& o : old) {
        for (const ShopItemRef& n : fresh) {
            // The break leaves only the inner loop, so an old item posts at most once even if
            // several new items share its name.
            if (n->name == o->name) {
                services.SetShopChanged();
                Post(513);
                break;
            }
        }
    }
    // Starts at kNever and takes the smallest end time: ends at 900 and 700 schedule the shop
    // state request for 700.
    int64_t earliest = kNever;
    for (const ShopItemRef& n : fresh)
        if (n->timing && n->timing->endTime < earliest)
            earliest = n->timing->endTime;
    // Only expired entries: the call under id 1 is replaced by one that
    // never comes.
    services.ScheduleAtServerTime(kRefreshCallbackId, earliest,
                                  [] { ClientSessionState::get_Instance()->RequestShopState(nullptr); });
    Post(509);
}

// Updates category 5 by id so that items still on offer remain the same objects. Without a
// catalogue object the items and the refresh time stay as they are.
void ClientSessionState::ApplyCatalogue(const JsonObject* dictionary)
{
    if (dictionary == nullptr)
        return;
    if (const JsonObject* catalogue = ObjectOrNull(dictionary, kCatalogueKey)) {
        catalogueFlag = JsonDict::GetBool(catalogue, kCatalogueFlagKey, catalogueFlag);
        // Starts as a copy of the current list and loses each item the answer matches, so what
        // remains is no longer offered. With ids 1, 2, 3 held and 2, 3, 4 received, 2 and 3 are
        // updated, 4 is added and 1 is left over for removal. A catalogue without an items object
        // leaves the whole list over.
        ShopItemList working = GetCategory(5);
        if (const JsonObject* items = ObjectOrNull(catalogue, kCatalogueItemsKey)) {
            for (const auto& [key, value] : items->Entries()) {
                if (value.Kind() != JsonKind::Object)
                    continue;
                const JsonObject* e = value.AsObject().get();
                int32_t id = JsonDict::GetInt(e, ShopItem::kIdKey, 0);
                auto match = std::find_if(working.begin(), working.end(),
                                          [&](const ShopItemRef& i) { return i->itemKey.id == id; });
                if (match != working.end()) {
                    (*match)->category = 5;
                    (*match)->Parse(e);
                    working.erase(match);
                } else {
                    auto item = std::make_shared<ShopItem>();
                    item->category = 5;
                    item->Parse(e);
                    AddItem(item);
                }
            }
        }
        if (auto it = categories.find(5); it != categories.end()) {
            auto& list = it->second;
            // Compares the shared pointers, not the ids, so exactly the leftover objects are
            // removed and newly added items stay.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const ShopItemRef& i) {
                                          return std::find(working.begin(), working.end(), i) != working.end();
                                      }),
                       list.end());
        }
        SortCategory5();
    }
    // A missing time falls back to the current one and therefore starts no routine and posts no
    // 506.
    int64_t next = JsonDict::GetLong(ObjectOrNull(dictionary, kCatalogueKey), kNextRefreshKey, nextRefreshTime);
    if (next != nextRefreshTime) {
        nextRefreshTime = next;
        StartRefreshRoutine();
        Post(506);
    }
}

void ClientSessionState::SortCategory5()
{
    auto it = categories.find(5);
    if (it == categories.end())
        return;
    ShopServices& services = Services();
    // Category 5 items sort by their character ranking, others by cost. The ranking is asked for
    // again at each comparison, so it must not change while the sort runs.
    auto value = [&](const ShopItemRef& i) {
        return i->category == 5 ? services.CharacterRanking(i->itemKey.id) : i->cost;
    };
    std::stable_sort(it->second.begin(), it->second.end(), [&](const ShopItemRef& a, const ShopItemRef& b) {
        return static_cast<int32_t>(static_cast<uint32_t>(value(a)) - static_cast<uint32_t>(value(b))) < 0;
    });
}

// The routine returns true while the refresh time is still ahead and false once it has asked for
// the catalogue.
void ClientSessionState::StartRefreshRoutine()
{
    Services().StartRefreshRoutine([] {
        ClientSessionState* state = ClientSessionState::get_Instance();
        if (Services().ServerNow() < state->nextRefreshTime)
            return true;
        // Cleared before the request because RequestCatalogue can return without sending. The
        // field then holds -1, and a later answer with a real time starts a new routine.
        state->nextRefreshTime = -1;
        state->RequestCatalogue(nullptr);
        return false;
    });
}

// Only adds items, so the caller has to clear the lists first, as RequestItemLists does; otherwise
// items would appear twice.
void ClientSessionState::ApplyItemLists(const JsonObject* dictionary)
{
    const JsonValue* entry = dictionary != nullptr ? dictionary->Find(kItemListKey) : nullptr;
    // A missing entry would raise key-not-found half-way through the
    // answer's handling: the categories stay as they were.
    if (entry == nullptr) {
        GameDebug::LogWarning(kNoItemListWarning);
        return;
    }
    if (entry->Kind() != JsonKind::Array)
        return;
    const JsonArray& list = *entry->AsArray();
    for (size_t i = 0; i < list.Count(); ++i) {
        const JsonValue& element = list[i];
        if (element.Kind() != JsonKind::Object)
            continue;
        const JsonObject* e = element.AsObject().get();
        // Without a category key the item would be filed under whatever category a new ShopItem
        // starts with, so it is skipped.
        if (e->Find(ShopItem::kCategoryKey) == nullptr)
            continue;
        auto item = std::make_shared<ShopItem>();
        item->Parse(e);
        AddItem(item);
    }
}

namespace
{
// Uses the nested data object when there is one and the response itself otherwise, so both answer
// shapes work. A null response stays null.
JsonObjectRef DataOf(const JsonObjectRef& response)
{
    if (!response)
        return nullptr;
    const JsonValue* data = response->Find(u"data");
    return data != nullptr && data->Kind() == JsonKind::Object ? data->AsObject() : response;
}
} // namespace

// Sends nothing outside the game state or away from the near-maximum rank. The callback does not
// run then, nor after an error.
void ClientSessionState::RequestCatalogue(std::function<void()> callback)
{
    ShopServices& services = Services();
    if (!services.IsInGameState() || !services.IsNearMaxRank())
        return;
    // Marks the refresh time as unknown, so that a real time in the answer differs from it and
    // starts the routine. If it is still kNever after the answer was applied, no time came with
    // it, and the warning below is logged.
    nextRefreshTime = kNever;
    services.SendCatalogueRequest([callback](bool error, const JsonObjectRef& response) {
        if (error)
            return;
        ClientSessionState* state = ClientSessionState::get_Instance();
        state->ApplyCatalogue(DataOf(response).get());
        if (callback)
            callback();
        Services().SetShopChanged();
        Post(513);
        if (state->nextRefreshTime == kNever)
            GameDebug::LogWarning(kNoRefreshTimeWarning);
    });
}

void ClientSessionState::RequestItemLists(std::function<void()> callback)
{
    Services().SendItemListRequest([callback](bool error, const JsonObjectRef& response) {
        if (error)
            return;
        ClientSessionState* state = ClientSessionState::get_Instance();
        JsonObjectRef data = DataOf(response);
        // The lists go only once the answer is known to carry them.
        if (!data || data->Find(kItemListKey) == nullptr) {
            GameDebug::LogWarning(kNoItemListWarning);
            return;
        }
        state->ClearItemLists();
        state->ApplyItemLists(data.get());
        if (callback)
            callback();
    });
}

// The answer's content is not read here; the callback only learns whether an error occurred.
void ClientSessionState::RequestShopState(std::function<void(bool)> callback)
{
    Services().SendShopStateRequest([callback](bool error, const JsonObjectRef&) {
        if (callback)
            callback(error);
    });
}

// Gives what would be left after paying, so a negative result is the missing amount: a balance of
// 500 and a price of 650 give -150. Kind 3 gives 0 and is never short, while an unknown kind gives
// -1 and cannot be bought.
int64_t ClientSessionState::GetCurrencyMargin(int32_t kind, int64_t amount)
{
    switch (kind) {
    case 0:
        return Services().FirstBalance() - amount;
    case 1:
        return Services().SecondBalance() - amount;
    case 3:
        return 0;
    default:
        return -1;
    }
}

// Throws on a null item. With too little currency it shows the shortfall as a positive amount, and
// with a purchase already under way it returns quietly. In neither case does the callback run.
void ClientSessionState::BuyWithCurrency(const ShopItemRef& item, std::function<void(bool)> callback)
{
    if (!item)
        throw NullReferenceError("ClientSessionState.BuyWithCurrency: no item");
    ShopServices& services = Services();
    const int64_t left = GetCurrencyMargin(item->priceKind, item->cost);
    if (left < 0) {
        services.ShowShortfall(item->priceKind, -left);
        return;
    }
    if (!LockRegistry::Acquire(LockKind::ShopPurchase, nullptr))
        return;
    services.SendBuyRequest(*item, [callback](bool error, const JsonObjectRef&) {
        // Released before the callback, which can therefore start another purchase itself.
        LockRegistry::Release(LockKind::ShopPurchase, nullptr);
        if (callback)
            callback(error);
    });
}

void ClientSessionState::DumpTimedItems(std::string& text, int32_t depth) const
{
    int64_t now = Services().ServerNow();
    for (const ShopItemRef& item : GetCategory(4)) {
        // Goes negative once the end time has passed and reads 0 for an item without timing.
        int64_t left = item->timing ? item->timing->endTime - now : 0;
        text += StringUtil::Indent(depth + 2) + "category " + std::to_string(item->category) + " key " +
                std::to_string(item->itemKey.id) + "/" + std::to_string(item->itemKey.subId) + " name " + item->name +
                " seconds left " + std::to_string(left) + "\n";
    }
}

// Prefers the first highlighted timed item, then a category 5 item the services mark for showcase,
// then the first of category 5. When there is none of these, the target keeps its previous value.
void ClientSessionState::PickShowcaseItem(ShopItemRef& target) const
{
    for (const ShopItemRef& item : GetCategory(4)) {
        if (item->timing && item->timing->highlight) {
            target = item;
            return;
        }
    }
    auto it = categories.find(5);
    if (it == categories.end() || it->second.empty())
        return;
    ShopServices& services = Services();
    ShopItemRef marked;
    // The loop has no break, so the last marked item in sort order is the one chosen.
    for (const ShopItemRef& item : it->second)
        if (services.CharacterShowcase(item->itemKey.id))
            marked = item;
    target = marked ? marked : it->second.front();
}

// Both steps accept null and skip sections the answer does not carry, so a partial answer only
// touches what it contains.
void ClientSessionState::ReadResponse(const JsonObject* response)
{
    ApplyTimedList(response);
    ApplyCatalogue(response);
}

} // namespace zz::game
