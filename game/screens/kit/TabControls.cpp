/*
 * Drives two independent kinds of tabs. In a TabButtonGroup, Awake hooks the clicks, Start selects
 * the first tab, and each click hands the clicked button to Select, which switches the object
 * lists of the buttons. In a TabBar, Start initialises the tabs and pages and then selects index
 * 0; a click on a TabBarTab goes back to its bar, whose Select calls the callback, updates the
 * tabs and finally shows the page matching selectedIndex. Init must have run on a bar tab before
 * its clicks, looks or badge work.
 */
#include "game/screens/kit/TabControls.h"

#include <string>

#include "engine-api/Behaviour.h"
#include "engine-api/Component.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/screens/kit/UiEventLists.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UILabel.h"

namespace zz::game
{
using namespace ZazavEngine;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// A null list counts as empty, so loops bounded by this need no null check of their own.
template <class T> int32_t CountOf(script::List<T>* list)
{
    return list != nullptr ? list->get_Count() : 0;
}

GameObject* ObjectOf(Component* c)
{
    return Alive(c) ? c->get_gameObject() : nullptr;
}

// A component under a child path of t, or null with the warning.
template <class T> T* FoundUnder(Transform* t, const char* path, const char* warning)
{
    Transform* child = t->Find(script::StringNew(path));
    T* found = Alive(child) ? child->get_gameObject()->GetComponent<T>() : nullptr;
    if (Alive(found))
        return found;
    // A null warning marks the child as optional, and its absence is not logged.
    if (warning != nullptr)
        Debug::LogWarning(script::StringNew(warning), t->get_gameObject());
    return nullptr;
}
} // namespace

// ---- Tab group

void TabButton::SetSelected(bool selected)
{
    // A disabled button leaves both lists as they are, on deselection as well.
    if (!get_isEnabled())
        return;
    for (int32_t i = 0; i < CountOf(showWhenSelected); ++i)
        GameObjectUtil::SetActiveSafe(showWhenSelected->get_Item(i), selected);
    // This list is applied second, so an object in both lists ends up inactive when the tab is
    // selected and active when it is not.
    for (int32_t i = 0; i < CountOf(hideWhenSelected); ++i)
        GameObjectUtil::SetActiveSafe(hideWhenSelected->get_Item(i), !selected);
}

void TabButtonGroup::Select(TabButton* tab)
{
    // Passing null matches no live tab and so deselects them.
    for (int32_t i = 0; i < CountOf(tabs); ++i)
        if (TabButton* t = tabs->get_Item(i); Alive(t))
            t->SetSelected(Object::op_Equality(t, tab));
}

void TabButtonGroup::OnTabClicked()
{
    // The shared click entry carries no argument, so the sender is read from UIButton::current.
    // Outside a button's click dispatch there may be none, and the call does nothing.
    ui::UIButton* clicked = ui::UIButton::current;
    if (!Alive(clicked))
        return;
    TabButton* tab = clicked->get_gameObject()->GetComponent<TabButton>();
    if (Alive(tab))
        Select(tab);
}

void TabButtonGroup::Awake()
{
    if (CountOf(tabs) == 0)
        return;
    // One entry shared by every tab.
    ui::EventDelegate* entry = ui::EventDelegate::New(ui::EventDelegate::NewCallback(this, "OnTabClicked"));
    for (int32_t i = 0; i < tabs->get_Count(); ++i)
        if (TabButton* t = tabs->get_Item(i); Alive(t))
        {
            // Construct comes first because the next line dereferences onClick.
            t->Construct();
            t->onClick->Add(entry);
        }
}

void TabButtonGroup::Start()
{
    // An empty first slot also passes null here, which leaves the remaining tabs deselected.
    Select(CountOf(tabs) > 0 ? tabs->get_Item(0) : nullptr);
}

// ---- Tab bar

void TabBar::Start()
{
    Transform* self = get_transform();
    GameObject* tabRoot = GameObjectUtil::FindChildObject(self, kTabRootPath);
    GameObject* pageRoot = GameObjectUtil::FindChildObject(self, kPageRootPath);
    if (tabRoot != nullptr)
        for (int32_t i = 0; i < CountOf(tabs); ++i)
            if (TabBarTab* tab = tabs->get_Item(i); Alive(tab))
                tab->Init(this, i);
    if (pageRoot != nullptr)
        for (int32_t i = 0; i < CountOf(pages); ++i)
            if (TabPage* page = pages->get_Item(i); Alive(page))
            {
                // Pages pair with tabs by position. With three tabs and four pages, the last page
                // gets a null tab, so OnPageInit overrides must allow for that.
                page->SetOwner(this, i < CountOf(tabs) ? tabs->get_Item(i) : nullptr);
                page->OnPageInit();
            }
    // This comes last because Init resets a tab to its normal look. It takes effect only while
    // selectedIndex is not already 0; the default is -1.
    Select(0);
}

void TabBar::Select(int32_t index)
{
    bool retried = false;
    for (;;)
    {
        // Asking for the current index again neither calls onSelect nor touches the pages.
        if (index == selectedIndex)
            return;
        // The callback runs before the tabs and pages change, so it still sees the old
        // selectedIndex. An exception it throws is logged and the selection goes on.
        if (onSelect != nullptr)
        {
            void* args[] = {&index};
            script::Object* exception = nullptr;
            script::DelegateInvoke(onSelect, args, &exception);
            if (exception != nullptr)
                Debug::LogException(static_cast<script::Exception*>(exception), this);
        }
        bool answered = false;
        // The loop does not stop at the tab that answers, because later tabs still have to be
        // deselected. Going from 2 to 1, tab 1 answers first and tab 2 is switched off after it.
        for (int32_t j = 0; j < CountOf(tabs); ++j)
            if (TabBarTab* tab = tabs->get_Item(j); Alive(tab) && tab->SetSelected(j == index))
            {
                selectedIndex = index;
                answered = true;
            }
        if (answered)
            break;
        if (retried)
        {
            // Index 0 selects nothing either (no tabs): stop with nothing selected.
            selectedIndex = -1;
            break;
        }
        // Example with three tabs and tab 1 selected: Select(7) calls onSelect with 7, deselects
        // tab 1 and gets no answer. The second round calls onSelect with 0, tab 0 answers, and
        // page 0 is shown.
        Debug::LogWarning(script::StringNew(kNoTabWarning), this);
        retried = true;
        index = 0;
    }
    // Pages follow selectedIndex rather than the requested index, so -1 hides them all.
    for (int32_t i = 0; i < CountOf(pages); ++i)
        if (TabPage* page = pages->get_Item(i); Alive(page))
            GameObjectUtil::SetActiveSafe(page->get_gameObject(), i == selectedIndex);
}

void TabBar::RefreshPages()
{
    // This is the same hook Start calls, and it reaches hidden pages too. OnPageInit overrides
    // must therefore cope with being called repeatedly.
    for (int32_t i = 0; i < CountOf(pages); ++i)
        if (TabPage* page = pages->get_Item(i); Alive(page))
            page->OnPageInit();
}

void TabBar::SetTabsEnabled(bool enabled)
{
    for (int32_t i = 0; i < CountOf(tabs); ++i)
        if (TabBarTab* tab = tabs->get_Item(i); Alive(tab))
            tab->SetInteractable(enabled);
}

// ---- Bar tab

void TabBarTab::Init(TabBar* owner, int32_t ownIndex)
{
    bar = owner;
    index = ownIndex;
    button = get_gameObject()->GetComponent<ui::UIButton>();
    // A tab without a button stays usable through the bar, but gets no click handler.
    if (!Alive(button))
        button = nullptr;
    else
        UiEventLists::SetClickHandler(button, this, script::StringNew("OnClick"));
    Transform* self = get_transform();
    selectedLook = FoundUnder<Component>(self, kSelectedLookPath, kMissingSelectedLook);
    normalLook = FoundUnder<Component>(self, kNormalLookPath, kMissingNormalLook);
    badge = FoundUnder<Behaviour>(self, kBadgePath, kMissingBadge);
    // Without a badge the tab still works: it only never shows one.
    if (badge != nullptr)
    {
        // The label is looked up relative to the badge, and a missing one is accepted silently.
        badgeLabel = FoundUnder<ui::UILabel>(badge->get_transform(), kBadgeLabelPath, nullptr);
        if (GameObjectUtil::IsActive(badge->get_gameObject()))
            GameObjectUtil::SetActiveSafe(badge->get_gameObject(), false);
    }
    // ShowLook is called directly because SetSelected(false) would return early while isSelected
    // is false, leaving the looks as the scene had them.
    ShowLook(false);
}

void TabBarTab::ShowLook(bool selected)
{
    isSelected = selected;
    GameObjectUtil::SetActiveSafe(ObjectOf(selectedLook), selected);
    GameObjectUtil::SetActiveSafe(ObjectOf(normalLook), !selected);
}

bool TabBarTab::SetSelected(bool selected)
{
    // The result tells TabBar::Select whether this tab has just become the selected one.
    // Deselecting changes the looks but still returns false.
    if (selected == isSelected)
        return false;
    ShowLook(selected);
    return selected;
}

void TabBarTab::SetInteractable(bool interactable)
{
    if (Alive(button))
        button->set_enabled(interactable);
}

void TabBarTab::SetBadgeText(script::String* text)
{
    // Null and empty text both hide the badge. Label and badge are handled separately, so either
    // may be missing.
    const bool show = text != nullptr && script::StringLength(text) > 0;
    if (Alive(badgeLabel))
    {
        badgeLabel->set_text(text);
        badgeLabel->set_enabled(show);
        GameObjectUtil::SetActiveSafe(badgeLabel->get_gameObject(), show);
    }
    if (Alive(badge))
    {
        badge->set_enabled(show);
        GameObjectUtil::SetActiveSafe(badge->get_gameObject(), show);
    }
}

void TabBarTab::SetBadgeCount(int32_t n)
{
    // Zero hides the badge. 99 and -99 are shown as they are, while 100 becomes 99+ and -100
    // becomes -99+.
    if (n == 0)
        SetBadgeText(nullptr);
    else if (n >= 100)
        SetBadgeText(script::StringNew(kBadgeOverflow));
    else if (n < -99)
        SetBadgeText(script::StringNew(kBadgeUnderflow));
    else
        SetBadgeText(script::StringNew(std::to_string(n).c_str()));
}

void TabBarTab::OnClick()
{
    // The bar is null until Init has run. Clicking the tab that is already selected leaves its
    // badge showing.
    if (!Alive(bar) || bar->selectedIndex == index)
        return;
    // The badge is hidden before Select, so one set by the onSelect callback stays visible. Only
    // the object is deactivated; SetBadgeText with non-empty text brings it back.
    if (Alive(badge))
        GameObjectUtil::SetActiveSafe(badge->get_gameObject(), false);
    bar->Select(index);
}

script::String* TabBarTab::get_tabName()
{
    return get_gameObject()->get_name();
}

// ---- Registration

void RegisterTabControls(script::ImageBuilder& image)
{
    using B = TabButton;
    image.Class<TabButton>("", "TabButton")
        .Parent<ui::UIButton>()
        .Field("showWhenSelected", &B::showWhenSelected)
        .Field("hideWhenSelected", &B::hideWhenSelected)
        .Method("SetSelected", &B::SetSelected)
        .Method("Deselect", &B::Deselect);
    using G = TabButtonGroup;
    image.Class<TabButtonGroup>("", "TabButtonGroup")
        .Parent<MonoBehaviour>()
        .Field("tabs", &G::tabs)
        .Method("Select", &G::Select)
        .Method("OnTabClicked", &G::OnTabClicked)
        .Method("Awake", &G::Awake, script::kMethodPrivate)
        .Method("Start", &G::Start, script::kMethodPrivate);
    // The bar, its tabs and its pages refer to one another, so all three classes are declared
    // before their members are added.
    script::ClassBuilder bar = image.Class<TabBar>("", "TabBar").Parent<MonoBehaviour>();
    script::ClassBuilder tab = image.Class<TabBarTab>("", "TabBarTab").Parent<MonoBehaviour>();
    script::ClassBuilder page = image.Class<TabPage>("", "TabPage").Parent<MonoBehaviour>();
    // The delegate class for onSelect is kept here; it is null until registration has run.
    TabBar::s_SelectDelegate = image.Delegate<void(int32_t)>("", "TabBar/SelectHandler").Get();
    using T = TabBar;
    // Writing the SelectedIndex property only stores the number. Switching tabs and pages takes a
    // call to Select.
    bar.Field("selectedIndex", &T::selectedIndex, script::kFieldPrivate)
        .Field("tabs", &T::tabs)
        .Field("pages", &T::pages)
        .Field("onSelect", &T::onSelect, script::kFieldPrivate)
        .Property("SelectedIndex", &T::get_selectedIndex, &T::set_selectedIndex)
        .Method("set_OnSelect", &T::set_onSelect)
        .Method("Start", &T::Start, script::kMethodPrivate)
        .Method("Select", &T::Select)
        .Method("RefreshPages", &T::RefreshPages)
        .Method("SetTabsEnabled", &T::SetTabsEnabled);
    using A = TabBarTab;
    tab.Field("index", &A::index)
        .Field("isSelected", &A::isSelected)
        .Field("bar", &A::bar)
        .Field("selectedLook", &A::selectedLook)
        .Field("normalLook", &A::normalLook)
        .Field("badge", &A::badge)
        .Field("badgeLabel", &A::badgeLabel)
        .Field("button", &A::button)
        .Property("tabName", &A::get_tabName)
        .Method("Init", &A::Init)
        .Method("SetSelected", &A::SetSelected)
        .Method("SetInteractable", &A::SetInteractable)
        .Method("SetBadgeText", &A::SetBadgeText)
        .Method("SetBadgeCount", &A::SetBadgeCount)
        .Method("OnClick", &A::OnClick);
    using P = TabPage;
    page.Field("bar", &P::bar)
        .Field("tab", &P::tab)
        .Method("SetOwner", &P::SetOwner)
        .Method("OnPageInit", &P::OnPageInit);
}
} // namespace zz::game
