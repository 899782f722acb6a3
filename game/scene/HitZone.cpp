/*
 * Runs an attack zone from switch-on to hit to switch-off, and saves and restores it for
 * snapshots. Awake fetches the body and material from the current scene and routes the body's
 * contacts to OnContact. SetActive picks the attack record for a step key; a valid contact
 * completes that record, passes it to the exchange and switches the zone off. Snapshots hold the
 * key's hash and the enabled flag but not the record pointer, so ResolveAttack has to follow
 * ReadState to find the record again.
 */
#include "game/scene/HitZone.h"

#include "engine-api/Material.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/HitResolver.h"
#include "game/simulation/kernel/FrameState.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Not owned: an installed scene must outlive its use here. Null selects the built-in default
// scene.
IHitZoneScene* installed = nullptr;

// Maps each byte to one unit. The cast through unsigned char stops sign extension where char is
// signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
Text Widen(const std::string& text)
{
    Text wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Exact for ASCII only: 0x0041 gives 'A', while 0x00E9 gives '?'.
std::string Narrow(const Text& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

// Until the collision bodies and renderers answer these, a zone has no body
// or material: it switches only its enabled flag.
IHitZoneBody* IHitZoneScene::FindBody(HitZone&)
{
    return nullptr;
}
IHitZoneMaterial* IHitZoneScene::FindMaterial(HitZone&)
{
    return nullptr;
}
Hurtbox* IHitZoneScene::FindUnitPart(void* other)
{
    return HitZoneScene::unitPartOf != nullptr ? HitZoneScene::unitPartOf(other) : nullptr;
}
bool IHitZoneScene::HasUnitPart(HitZone&)
{
    return false;
}
void IHitZoneScene::AddUnitPart(HitZone&, IHitZoneUnit*) {}
void IHitZoneScene::SetEnabled(HitZone& zone, bool enabled)
{
    zone.set_enabled(enabled);
}
bool IHitZoneScene::IsEnabled(HitZone& zone)
{
    return zone.get_enabled();
}
int32_t IHitZoneScene::PropertyToId(const char* name)
{
    return ZazavEngine::Shader::PropertyToID(script::StringNew(name));
}

IHitZoneScene& HitZoneScene::Get()
{
    static IHitZoneScene scene;
    return installed != nullptr ? *installed : scene;
}

void HitZoneScene::Install(IHitZoneScene* scene)
{
    installed = scene;
}

bool HitZoneScene::IsInstalled()
{
    return installed != nullptr;
}

void IHitZoneScene::OnApplied(HitZone&, Hurtbox*) {}

void HitZone::Awake()
{
    IHitZoneScene& scene = HitZoneScene::Get();
    body = scene.FindBody(*this);
    // The handler captures this, so the zone must stay alive and in place while the body can
    // report contacts.
    if (body != nullptr)
        body->SetContactHandler([this](void* other) { OnContact(other); });
    material = scene.FindMaterial(*this);
    if (material != nullptr)
        tintProperty = scene.PropertyToId(kTintProperty);
    // Comes after the lookups so that a zone that starts enabled also has its body disabled and
    // its tint set to the off colour.
    SetActive(false, nullptr);
}

// Switching on reruns the whole setup even if the zone is already on; switching off a disabled
// zone does nothing. Switching off keeps the key and the record pointer, so a later snapshot still
// writes the last key.
void HitZone::SetActive(bool on, const std::string* stepKey)
{
    IHitZoneScene& scene = HitZoneScene::Get();
    if (on)
    {
        armed = false;
        SetAttackKey(stepKey != nullptr ? *stepKey : std::string());
        attackData = unit != nullptr ? unit->FindAttackData(attackKey) : nullptr;
        if (attackData == nullptr)
            attackData = Fallback();
        scene.SetEnabled(*this, true);
        if (body != nullptr)
        {
            body->SetEnabled(true);
            body->SetMode(2);
            if (material != nullptr)
                material->SetColour(tintProperty, kOnColour);
        }
        return;
    }
    if (!scene.IsEnabled(*this))
        return;
    armed = false;
    scene.SetEnabled(*this, false);
    if (body != nullptr)
    {
        body->SetEnabled(false);
        if (material != nullptr)
            material->SetColour(tintProperty, kOffColour);
    }
}

// Changes the body alone and leaves the zone's enabled flag as it is.
void HitZone::SetBodyEnabled(bool on)
{
    if (body == nullptr)
        return;
    body->SetEnabled(on);
    if (!on)
    {
        body->SetMode(2);
        return;
    }
    body->SetMode(3);
    IHitZoneScene& scene = HitZoneScene::Get();
    if (!scene.HasUnitPart(*this))
        scene.AddUnitPart(*this, unit);
}

// Call after Awake, since without a body only the pointer is stored. Binding null leaves the body
// with its earlier layer and owner.
void HitZone::Bind(IHitZoneUnit* value)
{
    unit = value;
    if (body != nullptr && unit != nullptr)
    {
        body->SetLayer(unit->GetSide());
        body->BindOwner(unit->GetHurtbox());
        body->SetMode(2);
    }
}

int32_t HitZone::RunBodyHook()
{
    return body != nullptr ? body->PrepareSnapshot() : 0;
}

void HitZone::UnregisterBody()
{
    if (body != nullptr)
        body->UnregisterBody();
}

void HitZone::SetAttackKey(const std::string& key)
{
    attackKey = key;
    Rehash();
}

void HitZone::Rehash()
{
    // The key is a public field, so its text is compared rather than trusting a change mark. The
    // valid flag covers a fresh zone, whose empty key already equals the empty hashedKey before
    // any hash was computed.
    if (keyHashValid && hashedKey == attackKey)
        return;
    hashedKey = attackKey;
    Text wide = Widen(attackKey);
    keyHash = StableHash(TextView(wide));
    keyHashValid = true;
    // A snapshot read turns the hash back into the key through the table.
    if (!wide.empty() && !NameHashTable::Contains(TextView(wide)))
        NameHashTable::Register(TextView(wide));
}

// The order, hash then flag, must match ReadState.
void HitZone::WriteState(GameBinaryWriter& writer)
{
    Rehash();
    writer.WriteInt32(keyHash);
    writer.WriteBoolean(HitZoneScene::Get().IsEnabled(*this));
}

void HitZone::ReadState(GameBinaryReader& reader)
{
    int32_t hash = reader.ReadInt32();
    bool enabled = reader.ReadBoolean();
    Rehash();
    if (hash != keyHash)
    {
        // The empty key needs no registration: a fresh zone has it.
        SetAttackKey(hash == StableHash(TextView()) ? std::string() : Narrow(NameHashTable::Get(hash)));
    }
    // Sets the flag directly: SetActive would replace the key and record or touch the body and
    // tint.
    HitZoneScene::Get().SetEnabled(*this, enabled);
}

void HitZone::ResolveAttack()
{
    attackData = unit != nullptr ? unit->FindAttackData(attackKey) : nullptr;
    // A zone switched on with the default record must come back with one:
    // a restored tick would otherwise drop the hit the first run landed.
    if (attackData == nullptr && HitZoneScene::Get().IsEnabled(*this))
        attackData = Fallback();
}

// Each call destroys the previous default record, so a caller must store the new pointer in
// attackData at once.
HitZoneAttack* HitZone::Fallback()
{
    fallback = std::make_unique<HitZoneAttack>();
    fallback->fallbackMarker = 1;
    return fallback.get();
}

// A rejected contact returns early and leaves the zone on for the next one. A zone with no unit
// still hits, with a null owner.
void HitZone::OnContact(void* other)
{
    if (other == nullptr)
        return;
    Hurtbox* part = HitZoneScene::Get().FindUnitPart(other);
    if (!CombatExchange::IsValidTarget(part))
        return;
    Hurtbox* attacker = unit != nullptr ? unit->GetHurtbox() : nullptr;
    if (unit != nullptr && !CombatExchange::IsValidAttacker(attacker))
        return;
    if (attackData != nullptr)
    {
        attackData->info.sourceObject = this;
        attackData->info.owner = attacker;
        if (unit != nullptr)
        {
            attackData->kindValue = unit->GetKind();
            // A record with a kind of its own (the fighter's hit row) keeps
            // it; the default one, or one without, takes the unit's.
            if (attackData->fallbackMarker == 1 || attackData->info.attackKind == 0)
                attackData->info.attackKind = attackData->kindValue;
            attackData->teamValue = unit->GetTeamAttackValue();
        }
        if (body != nullptr)
            attackData->contactValue = body->GetContactValue();
        CombatExchange::Apply(&attackData->info, part);
        HitZoneScene::Get().OnApplied(*this, part);
    }
    // Also reached when there was no record, so a valid contact ends the step either way.
    SetActive(false, nullptr);
}

} // namespace zz::game
