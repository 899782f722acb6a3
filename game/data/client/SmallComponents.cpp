/*
 * Implements the small client components, most of which reach the outside through static function
 * pointers that may be null. The appliers look up their targets in Start and pass them to Apply,
 * and the unit effect runs the scene effect's ApplyTo on each unit's object. The log, the entry
 * list, the countdown and the sort key stand on their own.
 */
#include "game/data/client/SmallComponents.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine-api/GameObject.h"
#include "game/shared/DiagnosticSinks.h"
#include "game/flow/TableAccess.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

void OpacityApplier::Start()
{
    ZazavEngine::GameObject* go = get_gameObject();
    // A finder that is not installed counts as a target that was not found.
    Apply(UiValueTargets::findWidget != nullptr ? UiValueTargets::findWidget(go) : nullptr,
          UiValueTargets::findPanel != nullptr ? UiValueTargets::findPanel(go) : nullptr);
}

void OpacityApplier::Apply(UiValueTarget* foundWidget, UiValueTarget* foundPanel)
{
    widget = foundWidget;
    panel = foundPanel;
    if (widget != nullptr)
        widget->SetAlpha(opacity);
    if (panel != nullptr)
        panel->SetAlpha(opacity);
}

void ColorApplier::Start()
{
    ZazavEngine::GameObject* go = get_gameObject();
    Apply(UiValueTargets::findWidget != nullptr ? UiValueTargets::findWidget(go) : nullptr);
}

void ColorApplier::Apply(UiValueTarget* foundWidget)
{
    widget = foundWidget;
    if (widget != nullptr)
        widget->SetColor(colour);
}

void FileLog::Append(const std::string& message)
{
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        throw IOError(std::string("FileLog: cannot open ") + path + ": " + std::strerror(errno));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, kTimeFormat, &local);
    // The flush pushes buffered text out here, so a failed write shows up in ok before the close.
    const bool ok = std::fprintf(file, "%s %s\n", stamp, message.c_str()) >= 0 && std::fflush(file) == 0;
    // The close is a statement of its own, so it runs even when the write failed.
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed)
        throw IOError(std::string("FileLog: cannot write ") + path);
}

NamedEntry* NamedEntryList::Find(const std::string& name)
{
    // The result points into the vector, so adding an entry later may reallocate it and leave the
    // pointer dangling.
    for (auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void NamedEntryList::AddIfMissing(const std::string& name, void* first, void* second, bool flag)
{
    if (Find(name) == nullptr)
        entries.push_back(NamedEntry{name, first, second, flag});
}

void CountdownFlag::RaiseTo(int32_t n)
{
    // The count only goes up here: RaiseTo(3) on a count of 5 keeps 5, and a negative n changes
    // nothing on a count of 0.
    count = std::max(count, n);
    active = count > 0;
}

void CountdownFlag::Tick()
{
    // The tick that brings the count from 1 to 0 also clears active; further ticks stay at 0.
    count = std::max(0, count - 1);
    active = count > 0;
}

void SceneEffect::ApplyTo(ZazavEngine::GameObject* object)
{
    if (applyEffect != nullptr)
        applyEffect(*this, object);
}

void SceneEffect::Cleanup()
{
    if (cleanupEffect != nullptr)
        cleanupEffect(*this);
}

void UnitEffectBehaviour::Apply()
{
    // Without an existing registry there is nothing to apply to, and the call does nothing.
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists())
        ApplyToUnits(registry->get_Units());
}

void UnitEffectBehaviour::ApplyToUnits(const std::vector<Unit*>& units)
{
    // The vector is walked in place, so an effect must not add units to it or remove them during
    // the loop.
    for (Unit* unit : units)
    {
        if (unit == nullptr)
            continue;
        ApplyTo(objectOf != nullptr ? objectOf(unit) : unit->get_gameObject());
    }
}

int32_t SortableEntry::SortKey() const
{
    switch (kind)
    {
    case 0:
    case 1:
    case 2:
        return kind;
    case 3:
    {
        const UnitRecord* row = CharacterTable::get_Instance()->Get(characterId);
        if (row == nullptr)
        {
            const std::string message = kMissingRowWarning + std::to_string(characterId);
            ReportWarning(message);
            return kOtherKey;
        }
        // Tier 2 with amount 5 gives 20008. Amounts from 0 to 9996 keep one tier's keys below
        // those of the next.
        return row->get_Tier() * 10000 + 3 + amount;
    }
    default:
        return kOtherKey;
    }
}

void RegisterSmallComponentClasses(script::ImageBuilder& image)
{
    image.Class<OpacityApplier>("", "OpacityApplier")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(OpacityApplier, opacity))
        .Method(ZZ_MEMBER(OpacityApplier, Start));
    image.Class<ColorApplier>("", "ColorApplier")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(ColorApplier, colour))
        .Method(ZZ_MEMBER(ColorApplier, Start));
    image.Class<SceneEffect>("", "SceneEffect").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<UnitEffectBehaviour>("", "UnitEffectBehaviour")
        .Parent<SceneEffect>()
        .Method(ZZ_MEMBER(UnitEffectBehaviour, Apply))
        .Method(ZZ_MEMBER(UnitEffectBehaviour, ApplyAll));
}

} // namespace zz::game
