#include "game/data/tables/DataTables.h"

#include "game/data/tables/LocalizationTable.h"
#include "game/flow/TableAccess.h"

namespace zz::game {

namespace {
// The fallback before the toolkit installs its text localiser
// (InstallTextLocalizer), and for programs without the toolkit: creates
// the localisation table and, in bundle mode, merges the downloaded copy
// once per pass.
class TextLocalizerHooks final : public ITableTextLocalizer {
public:
    void Reload() override {
        // Runs on every Reload; only the merge below is held to once per pass, until Reset allows
        // it again.
        LocalizationTable::Load();
        if (refreshed_ && TableFileLoader::LoadState == 1) return;
        if (TableFileLoader::UseBundles) LocalizationTable::get_Instance()->LoadDownloaded();
        refreshed_ = true;
    }
    void Reset() override { refreshed_ = false; }

private:
    bool refreshed_ = false;
};

ITableTextLocalizer* s_InstalledLocalizer = nullptr;
} // namespace

void InstallTextLocalizer(ITableTextLocalizer* localizer) { s_InstalledLocalizer = localizer; }

ITableTextLocalizer& DefaultTextLocalizer() {
    if (s_InstalledLocalizer != nullptr) return *s_InstalledLocalizer;
    // Built at the first call that finds nothing installed, then kept, so the pointer given to the
    // loader stays valid.
    static TextLocalizerHooks hooks;
    return hooks;
}

void RegisterDataTables() {
    TableFileLoader::SetLocalizationFileName(&LocalizationTable::GetFileName);
    // The choice is made at this moment; a localiser installed later is not passed on by this
    // call.
    TableFileLoader::SetTextLocalizer(&DefaultTextLocalizer());
    // Only functions are stored here; no table is loaded yet. BannedWordTable has no entry because
    // its first use loads it.
    TableFileLoader::RegisterTableLoad("AsyncRowTable", &AsyncRowTable::Load);
    TableFileLoader::RegisterTableLoad("GroupedRowTable", &GroupedRowTable::Load);
    TableFileLoader::RegisterTableLoad("AchievementTable", &AchievementTable::Load);
    TableFileLoader::RegisterTableLoad("CharacterTable", [] { CharacterTable::get_Instance()->Init(); });
    TableFileLoader::RegisterTableLoad("UpgradeTable", &UpgradeTable::Load);
    TableFileLoader::RegisterTableLoad("TeamSlotTable", &TeamSlotTable::Load);
    TableFileLoader::RegisterTableLoad("UnitVisualTable", &UnitVisualTable::Load);
    TableFileLoader::RegisterTableLoad("IndexedRowTable", &IndexedRowTable::Load);
    TableFileLoader::RegisterTableLoad("StageRewardTable", &StageRewardTable::Load);
    TableFileLoader::RegisterTableLoad("DataTableManager", &DataTableManager::LoadStatic);
    TableFileLoader::RegisterTableLoad("AbilityTable", &AbilityTable::Load);
    TableFileLoader::RegisterTableLoad("DisplayTable", &DisplayTable::Load);
    TableFileLoader::RegisterTableLoad("StatusEffectTable", &StatusEffectTable::Load);
    TableFileLoader::RegisterTableLoad("TypeMatrixTable", &TypeMatrixTable::Load);
    TableFileLoader::RegisterTableLoad("RegionTable", &RegionTable::Load);
    TableFileLoader::RegisterTableLoad("ResettableRowTable", &ResettableRowTable::Load);
}

} // namespace zz::game
