#pragma once
// The language component's neighbours on the toolkit: its broadcast reaches
// every UI root, and its language popup is a toolkit popup list.
#include <string>

#include "game/services/LanguageFileLocalizer.h"

namespace zz::ui
{
class UIPopupList;
}

namespace zz::game
{
// The preferences as the default host keeps them, and the broadcast on the
// toolkit's roots (their labels and popups localise again).
class ToolkitLanguageHost : public LanguageHost
{
public:
    void Broadcast(const char* message, LanguageFileLocalizer* localizer) override;
};

// A toolkit popup list seen as the language popup; a destroyed list reads
// as empty and ignores changes.
class ToolkitLanguagePopupList final : public LanguagePopupList
{
public:
    explicit ToolkitLanguagePopupList(ui::UIPopupList* list) : popup(list) {}
    void ClearItems() override;
    void AddItem(const std::string& item) override;
    void SetValue(const std::string& value) override;
    std::string GetValue() const override;
    ui::UIPopupList* popup;
};

// Installs the toolkit host as the language component's host.
void InstallToolkitLanguageHost();
} // namespace zz::game
