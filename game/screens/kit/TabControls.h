#pragma once
// Tabs on the toolkit's buttons. A tab group selects one of its tab buttons
// and each switches two lists of objects; a tab bar selects a tab (its
// selected and normal looks), shows the page of the same index, hides the
// others and reports the index; each bar tab can show a badge.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/Buttons.h"

namespace ZazavEngine
{
class Behaviour;
class Component;
class GameObject;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UILabel;
}

namespace zz::game
{
class TabBar;
class TabBarTab;

class TabButton : public ui::UIButton
{
public:
    script::List<ZazavEngine::GameObject*>* showWhenSelected = nullptr;
    script::List<ZazavEngine::GameObject*>* hideWhenSelected = nullptr;

    // Ignored while the button cannot be clicked.
    void SetSelected(bool selected);
    void Deselect() { SetSelected(false); }
};

class TabButtonGroup : public ZazavEngine::MonoBehaviour
{
public:
    script::List<TabButton*>* tabs = nullptr;

    void Select(TabButton* tab);
    void OnTabClicked();
    // Start-up: every tab's click list gains the group's entry, then the first is selected.
    void Awake();
    void Start();
};

class TabPage : public ZazavEngine::MonoBehaviour
{
public:
    TabBar* bar = nullptr;
    TabBarTab* tab = nullptr;

    void SetOwner(TabBar* owner, TabBarTab* ownTab)
    {
        bar = owner;
        tab = ownTab;
    }
    virtual void OnPageInit() {}
};

class TabBar : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kTabRootPath = "Tabs";
    static constexpr const char* kPageRootPath = "Pages";
    static constexpr const char* kNoTabWarning = "TabBar: no tab answers the index; selecting the first tab";
    static inline script::Class* s_SelectDelegate = nullptr; // void(int32_t)

    int32_t selectedIndex = -1;
    script::List<TabBarTab*>* tabs = nullptr;
    script::List<TabPage*>* pages = nullptr;
    script::Delegate* onSelect = nullptr;

    int32_t get_selectedIndex() const { return selectedIndex; }
    void set_selectedIndex(int32_t value) { selectedIndex = value; }
    void set_onSelect(script::Delegate* callback) { onSelect = callback; }
    void Start();
    // A second miss (index 0 selects no tab either) ends the selection with
    // every tab and page off, rather than retrying for ever.
    void Select(int32_t index);
    void RefreshPages();
    void SetTabsEnabled(bool enabled);
};

class TabBarTab : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kSelectedLookPath = "Selected";
    static constexpr const char* kNormalLookPath = "Normal";
    static constexpr const char* kBadgePath = "Badge";
    static constexpr const char* kBadgeLabelPath = "Label";
    static constexpr const char* kMissingSelectedLook = "TabBarTab: no selected look";
    static constexpr const char* kMissingNormalLook = "TabBarTab: no normal look";
    static constexpr const char* kMissingBadge = "TabBarTab: no badge";
    static constexpr const char* kBadgeOverflow = "99+";
    static constexpr const char* kBadgeUnderflow = "-99+";

    int32_t index = 0;
    bool isSelected = false;
    TabBar* bar = nullptr;
    ZazavEngine::Component* selectedLook = nullptr;
    ZazavEngine::Component* normalLook = nullptr;
    ZazavEngine::Behaviour* badge = nullptr;
    ui::UILabel* badgeLabel = nullptr;
    ui::UIButton* button = nullptr;

    void Init(TabBar* owner, int32_t ownIndex);
    // False when nothing changes or the tab was deselected.
    bool SetSelected(bool selected);
    void SetInteractable(bool interactable);
    void SetBadgeText(script::String* text);
    void SetBadgeCount(int32_t n);
    void OnClick();
    script::String* get_tabName();

private:
    void ShowLook(bool selected);
};

void RegisterTabControls(script::ImageBuilder& image);
} // namespace zz::game
