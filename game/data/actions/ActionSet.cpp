/*
 * Holds the action data that the script parser fills, and the operations that edit, look up and
 * run it. An action takes a number from a process-wide list when constructed and gives up its slot
 * when destroyed. A set owns its actions in name order, while groups refer to them weakly. Once
 * the set is filled, BuildTriggerIndex, ResolveActions and BuildClipMap derive lookup data from
 * the actions, so they belong after the edits. At run time an action passes enter and leave calls
 * to its tests in list order, and events to the handlers stored under their key.
 */
#include "game/data/actions/ActionSet.h"

#include <algorithm>

#include "game/data/actions/ActionNumbering.h"
#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{

// ---- ActionNumbering ----

namespace
{
// Never destroyed: actions that cached sets hold die during static
// destruction and still leave the list.
std::vector<ActionDef*>& AllActions()
{
    static auto* actions = new std::vector<ActionDef*>();
    return *actions;
}
bool g_NumbersExhaustedReported = false;
} // namespace

// The number is the index in the list, so the first action gets 0 and the last possible one 32766.
// Slots of destroyed actions stay and still count towards the limit.
int16_t ActionNumbering::Assign(ActionDef* action)
{
    std::vector<ActionDef*>& all = AllActions();
    if (all.size() >= static_cast<size_t>(kLimit))
    {
        if (!g_NumbersExhaustedReported)
        {
            g_NumbersExhaustedReported = true;
            ReportWarning("ActionNumbering: all 32767 action numbers are taken; new actions get none");
        }
        return -1;
    }
    all.push_back(action);
    return static_cast<int16_t>(all.size() - 1);
}

void ActionNumbering::Forget(int16_t number, const ActionDef* action)
{
    std::vector<ActionDef*>& all = AllActions();
    // The slot is emptied rather than erased, because erasing would shift the numbers of later
    // actions. An action without a number (-1) fails the first test.
    if (number >= 0 && static_cast<size_t>(number) < all.size() && all[number] == action)
        all[number] = nullptr;
}

void ActionNumbering::Reset()
{
    // Living actions keep the number they were given, so after a reset Get may return a different
    // action for it.
    AllActions().clear();
    g_NumbersExhaustedReported = false;
}

ActionDef* ActionNumbering::Get(int32_t number)
{
    std::vector<ActionDef*>& all = AllActions();
    if (number < 0 || static_cast<size_t>(number) >= all.size())
        return nullptr;
    return all[number];
}

int32_t ActionNumbering::GetCount()
{
    return static_cast<int32_t>(AllActions().size());
}

// ---- AbilityTestRegistry ----

namespace
{
// One sample object per test kind, cloned by Create. The list is built on first use, so a static
// initialiser elsewhere can already register into it.
std::vector<std::unique_ptr<AbilityBranchingTest>>& Prototypes()
{
    static std::vector<std::unique_ptr<AbilityBranchingTest>> prototypes;
    return prototypes;
}
} // namespace

void AbilityTestRegistry::Register(std::unique_ptr<AbilityBranchingTest> prototype)
{
    if (!prototype)
        return;
    const Text name = prototype->GetTypeName();
    // The first prototype of a type name stays; a later one with the same name is destroyed on
    // return.
    for (const auto& p : Prototypes())
        if (p->GetTypeName() == name)
            return;
    Prototypes().push_back(std::move(prototype));
}

std::shared_ptr<AbilityBranchingTest> AbilityTestRegistry::Create(TextView typeName)
{
    // A clone gives the action a test whose settings can differ from the prototype's. Null means
    // an unregistered kind, which the parser checks for.
    for (const auto& p : Prototypes())
        if (p->GetTypeName() == typeName)
            return std::shared_ptr<AbilityBranchingTest>(p->Clone());
    return nullptr;
}

void AbilityTestRegistry::Unregister(TextView typeName)
{
    auto& all = Prototypes();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& p) { return p->GetTypeName() == typeName; }),
              all.end());
}

void AbilityTestRegistry::Clear()
{
    Prototypes().clear();
}

// ---- ActionEvent ----

ActionEvent::ActionEvent(const ActionEvent& other)
    : KindName(other.KindName), ArgumentText(other.ArgumentText), Tick(other.Tick)
{
    // Data is built again from the text, not shared with the other event. A change made to Data
    // since the text was last written is lost in the copy unless RewriteEventTexts ran first.
    Data = DataObjectRegistry::Create(KindName, ArgumentText ? &*ArgumentText : nullptr);
}

ActionEvent& ActionEvent::operator=(const ActionEvent& other)
{
    if (this != &other)
    {
        // If rebuilding Data throws, it happens here, before this event has been changed.
        ActionEvent copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// ---- ActionDef ----

ActionDef::ActionDef() : ActionDef(u"New Action") {}

ActionDef::ActionDef(TextView name) : Name(name)
{
    // The list stores this address, which is why the destructor has to take it out again. The
    // number may be -1.
    number_ = ActionNumbering::Assign(this);
}

ActionDef::~ActionDef()
{
    ActionNumbering::Forget(number_, this);
}

void ActionDef::AddLink(std::shared_ptr<ActionLink> link)
{
    // Null is ignored and the same object is added once, compared by address: two links with equal
    // contents both stay. AddSelfLink and AddTest follow the same rule.
    if (link && std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(std::move(link));
}

void ActionDef::AddSelfLink(std::shared_ptr<ActionLink> link)
{
    if (link && std::find(selfLinks_.begin(), selfLinks_.end(), link) == selfLinks_.end())
        selfLinks_.push_back(std::move(link));
}

void ActionDef::AddTest(std::shared_ptr<AbilityBranchingTest> test)
{
    if (test && std::find(tests_.begin(), tests_.end(), test) == tests_.end())
        tests_.push_back(std::move(test));
}

void ActionDef::AddEvent(ActionEvent event)
{
    events_.push_back(std::move(event));
}

void ActionDef::RecordPendingLink(TextView trigger, TextView targetName)
{
    pendingLinks_.emplace(Text(trigger), Text(targetName));
}

void ActionDef::RewriteEventTexts()
{
    for (ActionEvent& e : events_)
        e.ArgumentText = DataObjectRegistry::ToText(e.Data.get());
}

bool ActionDef::EventLess(const ActionEvent& a, const ActionEvent& b)
{
    // The ticks compare as values: their difference could wrap.
    if (a.Tick != b.Tick)
        return a.Tick < b.Tick;
    if (a.KindName != b.KindName)
        return a.KindName < b.KindName;
    // An event without text goes before one with text. If neither has one, the result is false
    // both ways, which the sort needs in order to treat them as equal.
    if (!a.ArgumentText || !b.ArgumentText)
        return !a.ArgumentText && b.ArgumentText;
    return *a.ArgumentText < *b.ArgumentText;
}

void ActionDef::SortEvents()
{
    // Stable, so events equal in tick, kind and text keep the order in which they were added.
    std::stable_sort(events_.begin(), events_.end(), &EventLess);
}

void ActionDef::ResolveValue()
{
    // The first test that offers a value decides, so the order of the tests matters. Without one
    // the result is 0, which looks the same as a test that gave 0.
    resolvedValue_ = 0;
    for (const auto& test : tests_)
    {
        int32_t value = 0;
        if (test->TryGetValue(value))
        {
            resolvedValue_ = value;
            return;
        }
    }
}

ActionClipState* ActionDef::FindClip(IActionClipSource& actor) const
{
    // The first test with a clip name decides, even if the actor finds no clip of that name; later
    // tests are not asked.
    for (const auto& test : tests_)
        if (const Text* clip = test->GetClipName())
            return actor.FindClipState(*clip);
    return nullptr;
}

void ActionDef::AddCrossSetTransition(TextView eventName, TextView targetName)
{
    // The first target recorded for an event name stays.
    for (const auto& [name, target] : crossSetTransitions)
        if (name == eventName)
            return;
    crossSetTransitions.emplace_back(Text(eventName), Text(targetName));
}

bool ActionDef::CanEnter(CharacterActor& actor, int32_t argument)
{
    // A test that cannot run for this actor does not block entry, and an action without tests can
    // always be entered.
    for (size_t i = 0; i < tests_.size(); ++i)
    {
        AbilityBranchingTest& test = *tests_[i];
        if (test.CanRun(actor) && !test.CanEnter(actor, argument))
            return false;
    }
    return true;
}

void ActionDef::Enter(CharacterActor& actor, int32_t argument)
{
    // Does not ask CanEnter; that is up to the caller. Going by index keeps the loop valid if a
    // test's callback adds another test. CanRun is asked just before each OnEnter, so it sees what
    // earlier tests did to the actor.
    for (size_t i = 0; i < tests_.size(); ++i)
        if (tests_[i]->CanRun(actor))
            tests_[i]->OnEnter(actor, argument);
}

void ActionDef::Leave(CharacterActor& actor, int32_t argument)
{
    // Forward order, as in Enter. CanRun is asked anew, so a test whose answer changed in between
    // can get OnLeave without OnEnter, or the reverse.
    for (size_t i = 0; i < tests_.size(); ++i)
        if (tests_[i]->CanRun(actor))
            tests_[i]->OnLeave(actor, argument);
}

void ActionDef::SetProperty(TextView key, TextView value)
{
    // An existing value is not overwritten; call RemoveProperty first to change one.
    if (properties_.find(key) == properties_.end())
        properties_.emplace(Text(key), Text(value));
}

void ActionDef::RemoveProperty(TextView key)
{
    auto it = properties_.find(key);
    if (it != properties_.end())
        properties_.erase(it);
}

const Text& ActionDef::GetProperty(NullableText key) const
{
    // Static because a reference is returned: a null or missing key must still refer to something
    // that outlives the call.
    static const Text empty;
    if (key == nullptr)
        return empty;
    auto it = properties_.find(TextView(*key));
    return it == properties_.end() ? empty : it->second;
}

namespace
{
// Swaps the first match with its neighbour: moving C up in A, B, C gives A, C, B. At the end of
// the list it is moving towards, nothing happens.
template <class List, class Pred> void MoveOne(List& list, Pred is, bool up)
{
    auto it = std::find_if(list.begin(), list.end(), is);
    if (it == list.end())
        return;
    const size_t i = static_cast<size_t>(it - list.begin());
    if (up && i > 0)
        std::swap(list[i], list[i - 1]);
    else if (!up && i + 1 < list.size())
        std::swap(list[i], list[i + 1]);
}
} // namespace

void ActionDef::AddChild(const AbilitySetChild& child)
{
    // Both set and name must match to count as a duplicate, so one set can be a child under two
    // names.
    for (const auto& c : children_)
        if (c.set == child.set && c.name == child.name)
            return;
    children_.push_back(child);
}

bool ActionDef::RemoveChild(const ActionDef* childSet)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.set.get() == childSet; });
    if (it == children_.end())
        return false;
    // Copied before the erase destroys it, since the property stored under the child's name has to
    // go as well.
    const Text name = it->name;
    children_.erase(it);
    RemoveProperty(name);
    return true;
}

void ActionDef::MoveChild(const ActionDef* childSet, bool up)
{
    MoveOne(children_, [&](const auto& c) { return c.set.get() == childSet; }, up);
}

bool ActionDef::FindChild(TextView name, AbilitySetChild& child) const
{
    for (const auto& c : children_)
        if (c.set && c.name == name)
        {
            child = c;
            return true;
        }
    return false;
}

void ActionDef::AddToSecondList(std::shared_ptr<void> item)
{
    // The items have no common type here, so they are compared by address alone.
    if (item && std::find(secondList_.begin(), secondList_.end(), item) == secondList_.end())
        secondList_.push_back(std::move(item));
}

bool ActionDef::RemoveFromSecondList(const void* item)
{
    auto it = std::find_if(secondList_.begin(), secondList_.end(), [&](const auto& e) { return e.get() == item; });
    if (it == secondList_.end())
        return false;
    secondList_.erase(it);
    return true;
}

bool ActionDef::RemoveAbility(const AbilityBranchingTest* ability)
{
    auto it = std::find_if(tests_.begin(), tests_.end(), [&](const auto& t) { return t.get() == ability; });
    if (it == tests_.end())
        return false;
    // This may release the last reference, so the pointer passed in may no longer be valid after a
    // true result.
    tests_.erase(it);
    return true;
}

void ActionDef::MoveAbility(const AbilityBranchingTest* ability, bool up)
{
    MoveOne(tests_, [&](const auto& t) { return t.get() == ability; }, up);
}

AbilityBranchingTest* ActionDef::FindAbilityOfType(const std::type_info& type) const
{
    for (const auto& t : tests_)
    {
        const AbilityBranchingTest& test = *t;
        // Compares the exact dynamic type: a test of a class derived from the requested one is not
        // found.
        if (typeid(test) == type)
            return t.get();
    }
    return nullptr;
}

AbilitySetEntry& ActionDef::AddEntry(AbilitySetEntry entry)
{
    entries_.push_back(std::move(entry));
    // Use the reference at once: adding, removing or sorting entries can invalidate it.
    return entries_.back();
}

bool ActionDef::RemoveEntry(int32_t order, TextView first, TextView second)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e)
                           { return e.order == order && e.first == first && e.second == second; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

void ActionDef::SortEntries()
{
    // Stable: entries that compare equal keep their order on every device.
    std::stable_sort(entries_.begin(), entries_.end(), AbilityEntryComparer::Instance());
}

void ActionDef::CaptureEntryTexts()
{
    // An entry without an object gets an empty text, not a missing one.
    for (auto& e : entries_)
        e.objectText = e.object ? DataObjectRegistry::ToText(e.object.get()) : std::optional<Text>(Text());
}

// Works in both directions: the same field list writes the action out or, once the archive has
// parsed a text, reads it back. Links, tests, events and properties are not part of it.
void ActionDef::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"Name", Name);
    KeyValueArchive::SerializeField(archive, u"PairX", Pair.x);
    KeyValueArchive::SerializeField(archive, u"PairY", Pair.y);
    KeyValueArchive::SerializeField(archive, u"FlagA", FlagA);
    KeyValueArchive::SerializeField(archive, u"FlagB", FlagB);
    KeyValueArchive::SerializeField(archive, u"Tag", Tag);
}

std::shared_ptr<ActionDef> ActionDef::CloneByText()
{
    std::shared_ptr<ActionDef> copy = CreateNew();
    KeyValueArchive archive;
    Serialize(archive);
    const Text text = archive.get_Text();
    // Parsing its own output turns the archive from writing to reading, so the next Serialize
    // fills the copy.
    archive.Parse(&text);
    copy->Serialize(archive);
    return copy;
}

void ActionDef::AddEventHandler(TextView key, AbilitySetEventEntry entry)
{
    // One list per key; its handlers run in the order in which they were added.
    for (auto& [k, list] : eventActions)
        if (k == key)
        {
            list.push_back(std::move(entry));
            return;
        }
    eventActions.emplace_back(Text(key), std::vector<AbilitySetEventEntry>{std::move(entry)});
}

bool ActionDef::FireEvent(CharacterActor& actor, TextView key)
{
    for (size_t k = 0; k < eventActions.size(); ++k)
    {
        if (eventActions[k].first != key)
            continue;
        // By index, the count read again: a handler may append to this list
        // (or add a key, which moves the lists).
        for (size_t i = 0; i < eventActions[k].second.size(); ++i)
        {
            // A copy, because a handler that appends to the list may reallocate it while this
            // entry is still in use.
            AbilitySetEventEntry entry = eventActions[k].second[i];
            if (entry.handler)
                entry.handler->Invoke(actor, entry.argument.get());
        }
        // True means the key is known, even if no entry under it has a handler.
        return true;
    }
    return false;
}

// ---- Ability set helpers ----

const AbilityEntryComparer& AbilityEntryComparer::Instance()
{
    static const AbilityEntryComparer instance;
    return instance;
}

int32_t AbilityEntryComparer::Compare(const AbilitySetEntry& x, const AbilitySetEntry& y) const
{
    // Compared as values: the difference of two orders could wrap.
    if (x.order != y.order)
        return x.order < y.order ? -1 : 1;
    if (int c = x.first.compare(y.first); c != 0)
        return c < 0 ? -1 : 1;
    if (int c = x.second.compare(y.second); c != 0)
        return c < 0 ? -1 : 1;
    return 0;
}

void AbilitySetEventHandler::Invoke(CharacterActor& actor, DataObject* argument) const
{
    // Earlier handlers of the chain run first, down to the oldest.
    if (previous_)
        previous_->Invoke(actor, argument);
    if (function_)
        function_(actor, argument);
}

// ---- ActionGroup ----

const AbilityNameComparer& AbilityNameComparer::Instance()
{
    static const AbilityNameComparer instance;
    return instance;
}

bool AbilityNameComparer::operator()(const ActionDef* x, const ActionDef* y) const
{
    // Compares code units, so upper case sorts before lower case: "Zoo" before "apple". Neither
    // pointer may be null.
    return x->Name < y->Name;
}

namespace
{
bool NameLess(const ActionDef* a, const ActionDef* b)
{
    return AbilityNameComparer::Instance()(a, b);
}
} // namespace

void ActionGroup::AddMember(const std::shared_ptr<ActionGroup>& group, const std::shared_ptr<ActionDef>& action)
{
    if (!group || !action)
        return;
    // The action is given the shared group while the group keeps a weak reference to the action,
    // so membership alone does not keep an action alive.
    action->SetGroup(group);
    auto& m = group->members_;
    // Dead members leave; the new one goes after the equal names.
    m.erase(std::remove_if(m.begin(), m.end(), [](const auto& w) { return w.expired(); }), m.end());
    // The comparison reads names through the weak pointers, so an expired one here would be a null
    // dereference. The search also relies on members not being renamed after they were added.
    auto at = std::upper_bound(m.begin(), m.end(), action.get(),
                               [](const ActionDef* a, const std::weak_ptr<ActionDef>& w)
                               { return NameLess(a, w.lock().get()); });
    m.insert(at, action);
}

bool ActionGroup::RemoveMember(const ActionDef* action)
{
    // Removes the action from this list but leaves the action's own reference to the group as it
    // is.
    for (auto it = members_.begin(); it != members_.end(); ++it)
        if (it->lock().get() == action)
        {
            members_.erase(it);
            return true;
        }
    return false;
}

std::vector<ActionDef*> ActionGroup::Members() const
{
    std::vector<ActionDef*> out;
    // Raw pointers in name order, valid only while something else owns the actions.
    for (const auto& w : members_)
        if (ActionDef* a = w.lock().get())
            out.push_back(a);
    return out;
}

// ---- ActionParameter ----

void ActionParameter::SetText(TextView text)
{
    text_ = Text(text);
    TextFlag = text == u"true";
    int64_t n = 0;
    size_t i = 0;
    bool negative = i < text.size() && text[i] == u'-';
    if (negative)
        ++i;
    // Reads leading digits and stops at the first other character: "12ab" gives 12, "abc" gives 0,
    // and "+5" gives 0, unlike the parser's ParseInt. Too large a number is clamped instead of
    // throwing: "-9999999999" gives -2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n <= INT32_MAX; ++i)
        n = n * 10 + (text[i] - u'0');
    if (n > INT32_MAX)
        n = INT32_MAX;
    TextNumber = static_cast<int32_t>(negative ? -n : n);
}

// ---- ActionSet ----

ActionSet::ActionSet() = default;
ActionSet::~ActionSet() = default;

void ActionSet::AddAction(std::shared_ptr<ActionDef> action)
{
    if (!action)
        return;
    // The same order as appending and sorting by name, without the sort.
    auto at = std::upper_bound(actions_.begin(), actions_.end(), action,
                               [](const auto& a, const auto& b) { return NameLess(a.get(), b.get()); });
    // An equal name goes after those already there, so a search by name returns the one added
    // first. Renaming an action inside the set would break the order this insertion needs.
    actions_.insert(at, std::move(action));
}

bool ActionSet::RemoveAction(const ActionDef* action)
{
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.get() == action; });
    if (it == actions_.end())
        return false;
    // Has to come before the erase, which may destroy the action that the group is reached
    // through.
    if (const auto& group = (*it)->GetGroup())
        group->RemoveMember(action);
    actions_.erase(it);
    return true;
}

bool ActionSet::ContainsAction(const ActionDef* action) const
{
    return std::any_of(actions_.begin(), actions_.end(), [&](const auto& a) { return a.get() == action; });
}

std::shared_ptr<ActionDef> ActionSet::FindActionShared(TextView name) const
{
    for (const auto& a : actions_)
        if (a->Name == name)
            return a;
    return nullptr;
}

ActionDef* ActionSet::FindAction(TextView name) const
{
    // The temporary shared pointer ends here; the result stays valid because the set still owns
    // the action.
    return FindActionShared(name).get();
}

std::shared_ptr<ActionGroup> ActionSet::AddGroup(TextView name)
{
    auto group = std::make_shared<ActionGroup>(name);
    groups_.push_back(group);
    return group;
}

bool ActionSet::RemoveGroup(const ActionGroup* group)
{
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.get() == group; });
    if (it == groups_.end())
        return false;
    // Actions that belonged to the group are not told; their own reference to it is untouched.
    groups_.erase(it);
    return true;
}

std::shared_ptr<ActionGroup> ActionSet::FindGroup(TextView name) const
{
    for (const auto& g : groups_)
        if (g->Name == name)
            return g;
    return nullptr;
}

void ActionSet::AddParameter(std::shared_ptr<ActionParameter> parameter)
{
    if (parameter)
        parameters_.push_back(std::move(parameter));
}

bool ActionSet::RemoveParameter(const ActionParameter* parameter)
{
    auto it = std::find_if(parameters_.begin(), parameters_.end(), [&](const auto& p) { return p.get() == parameter; });
    if (it == parameters_.end())
        return false;
    parameters_.erase(it);
    return true;
}

void ActionSet::AddTag(std::shared_ptr<ActionTag> tag)
{
    if (tag)
        tags_.push_back(std::move(tag));
}

bool ActionSet::RemoveTag(const ActionTag* tag)
{
    auto it = std::find_if(tags_.begin(), tags_.end(), [&](const auto& t) { return t.get() == tag; });
    if (it == tags_.end())
        return false;
    tags_.erase(it);
    return true;
}

void ActionSet::BuildTriggerIndex()
{
    // Covers self links only. If two share a trigger, the first in action name order wins. The
    // index is not cleared, so a second call adds new triggers and keeps the old entries.
    for (const auto& action : actions_)
        for (const auto& link : action->SelfLinks())
            triggerIndex_.try_emplace(link->Trigger, link);
}

ActionLink* ActionSet::FindTrigger(TextView trigger) const
{
    // Finds nothing until BuildTriggerIndex has run.
    auto it = triggerIndex_.find(trigger);
    return it == triggerIndex_.end() ? nullptr : it->second.get();
}

void ActionSet::ResolveActions()
{
    for (const auto& action : actions_)
        action->ResolveValue();
}

void ActionSet::BuildClipMap(IActionClipSource& actor, ActionClipMap& map) const
{
    for (const auto& action : actions_)
    {
        const int32_t key = action->GetNumber();
        // An existing entry stays, so when one map is filled from several sets the earlier content
        // wins. An action without a clip is stored as null, so a key being present does not mean
        // there is a clip.
        if (map.count(key))
            continue;
        map.emplace(key, action->FindClip(actor));
    }
}

} // namespace zz::game
