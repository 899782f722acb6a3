#include "game/scene/models/FighterModel.h"

#include <algorithm>
#include <cstdio>

#include "engine-api/Animation.h"
#include "engine-api/Bounds.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/combat/animation/AnimationView.h"
#include "game/flow/GameDebug.h"
#include "game/flow/root/GameRoot.h"
#include "game/scene/units/SampleArena.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/BundleAssetCache.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/shared/ComponentLookup.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;

namespace
{
bool Live(const Object* o)
{
    return Object::op_Implicit(const_cast<Object*>(o));
}

GameObject* GameObjectOf(const AssetObject* node)
{
    Object* o = EngineObjectOf(node);
    return Live(o) ? engine_api::CastTo<GameObject>(o) : nullptr;
}
} // namespace

FighterModel::~FighterModel() = default;

ZazavEngine::Vector3 FighterModel::FeetOf(const ZazavEngine::Vector3& fighter)
{
    // The motor keeps a standing fighter's origin at its floor height over
    // the walk floor's top (a frame's transform may sit a few hundredths
    // under it); the model's pivot is at its soles.
    const sample_arena::Box& floor = sample_arena::kSurfaces[0];
    const float ground = floor.centre[1] + floor.size[1] * 0.5f;
    const float lift = fighter.y - Fixed::ToFloat(ArenaMotor::FloorHeight);
    return ZazavEngine::Vector3{fighter.x, ground + (lift > 0.0f ? lift : 0.0f), fighter.z};
}

void FighterModel::Follow(Unit* unit, NodeRef self)
{
    unit_ = unit;
    fighter_ = Live(unit) ? unit->get_gameObject() : nullptr;
    self_ = std::move(self);
    renderers_.clear();
    script::ArrayOf<ZazavEngine::Renderer*> all = get_gameObject()->GetComponentsInChildren<ZazavEngine::Renderer>(true);
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Live(all[i]))
            renderers_.push_back(all[i]);
    auto* animation = GetComponent<ZazavEngine::Animation>();
    view_ = Live(animation) ? std::make_unique<EngineAnimationView>(animation) : nullptr;
    states_.clear();
    boundStateCount_ = -1;
    shownSide_ = requestedSide_ = -1;
    posedFrames_ = 0;
    OfferBones();
    // One line per model: a check of the presents finds the fighters from it.
    char text[160];
    std::snprintf(text, sizeof text, "FighterModel: %s follows its fighter from frame %d",
                  lookup_detail::Utf8(get_gameObject()->get_name()).c_str(), ZazavEngine::Time::get_frameCount());
    GameDebug::Log(script::StringNew(text));
    LateUpdate();
}

void FighterModel::OfferBones()
{
    // The hits' effects are placed at bones the fighter's spawners offer
    // by name: the model's, where a spawner has none of that name. The
    // model's own spawners (the two kinds of effects) are handed to the
    // fighter, with the fighter's points (its aura, view point) offered to
    // them first; without them the fighter's plain spawner gets the bones.
    auto* model = GetComponent<CharacterModel>();
    fighterSpawner_ = Live(fighter_) ? fighter_->GetComponent<UnitEffectSpawner>() : nullptr;
    if (!Live(model))
        return;
    handedA_ = Live(model->spawnerA) ? model->spawnerA : nullptr;
    handedB_ = Live(model->spawnerB) ? model->spawnerB : nullptr;
    if (handedA_ != nullptr && Live(unit_))
    {
        for (UnitEffectSpawner* s : {handedA_, handedB_})
        {
            if (s == nullptr)
                continue;
            s->attachPoints.clear();
            if (Live(fighterSpawner_))
                s->attachPoints = fighterSpawner_->attachPoints;
            Offer(*model, *s);
        }
        unit_->SetEffectSpawnerA(handedA_);
        unit_->SetEffectSpawnerB(handedB_);
        spawner_ = nullptr;
        return;
    }
    handedA_ = handedB_ = nullptr;
    spawner_ = fighterSpawner_;
    if (Live(spawner_))
        Offer(*model, *spawner_);
}

void FighterModel::Offer(CharacterModel& model, UnitEffectSpawner& spawner)
{
    // A bone's mark ("<bone>Mark", on the body's surface) stands in for it:
    // an effect inside a drawn body would be hidden.
    const auto& bones = model.boneMapA.bonesByName;
    const std::string suffix = kEffectMarkSuffix;
    for (const auto& [name, bone] : bones)
    {
        if (!Live(bone) || name.ends_with(suffix) || spawner.UnitEffectSpawner::FindAttachPoint(name) != nullptr)
            continue;
        const auto mark = bones.find(name + suffix);
        spawner.attachPoints.emplace_back(name, mark != bones.end() && Live(mark->second) ? mark->second : bone);
    }
}

void FighterModel::Bind()
{
    // The fighter's player makes its states as its action set loads: pair
    // them again whenever their number changes.
    AnimationPlayer* player = unit_->GetAnimationPlayer();
    AnimationView* source = player != nullptr ? player->GetAnimation() : nullptr;
    const int32_t count = source != nullptr ? source->GetStateCount() : 0;
    if (count == boundStateCount_ || view_ == nullptr)
        return;
    boundStateCount_ = count;
    states_.clear();
    for (int32_t i = 0; i < count; ++i)
        if (AnimationStateView* from = source->GetStateAt(i))
            if (AnimationStateView* to = view_->GetState(from->GetName()))
                states_.emplace_back(from, to);
    if (count == 0)
        return;
    // Once per change of the fighter's clips: a clip the model lacks stands still.
    char text[160];
    std::snprintf(text, sizeof text, "FighterModel: %s shows %d of its fighter's %d clips",
                  lookup_detail::Utf8(get_gameObject()->get_name()).c_str(), int(states_.size()), int(count));
    GameDebug::Log(script::StringNew(text));
}

void FighterModel::LateUpdate()
{
    if (!Live(unit_) || !Live(fighter_))
    {
        GiveBack();
        return;
    }
    // A fighter off stage hides its view child: the model goes with it.
    GameObject* view = unit_->GetAnchor();
    const bool show = !presentationOff && fighter_->get_activeInHierarchy() &&
                      (!Live(view) || view->get_activeInHierarchy());
    if (show != shown_)
    {
        shown_ = show;
        for (ZazavEngine::Renderer* r : renderers_)
            if (Live(r))
                r->set_enabled(show);
    }
    // Paired while hidden too: a reserve shows its pose as it tags in.
    Bind();
    if (!show)
        return;
    ZazavEngine::Transform* from = fighter_->get_transform();
    ZazavEngine::Transform* to = get_transform();
    to->set_position(FeetOf(from->get_position()));
    to->set_rotation(from->get_rotation());
    const int32_t side = unit_->GetSide();
    if (side != requestedSide_ && (side == 0 || side == 1))
        RequestTeamMaterial(side);
    if (view_ == nullptr)
        return;
    for (auto& [source, target] : states_)
    {
        const bool on = source->IsEnabled() && source->GetWeight() > 0.0f;
        target->SetEnabled(on);
        target->SetWeight(on ? source->GetWeight() : 0.0f);
        if (on)
        {
            // The fighter's clip may be shorter or longer than the model's.
            const float length = source->GetLength();
            const float t = length > 0.0f ? source->GetTime() / length : 0.0f;
            target->SetTime(t * target->GetLength());
        }
    }
    view_->Sample();
    ++posedFrames_;
    if (posedFrames_ == kStanceLogFrame)
        LogStance();
}

void FighterModel::LogStance()
{
    // The drawn soles: the lowest of the renderers' world bounds (drawn
    // last frame, where the model stood a frame ago).
    float soles = 1e9f;
    for (ZazavEngine::Renderer* r : renderers_)
        if (Live(r))
        {
            const ZazavEngine::Bounds b = r->get_bounds();
            soles = std::min(soles, b.center.y - b.extents.y);
        }
    const float ground = FeetOf(ZazavEngine::Vector3{0.0f, Fixed::ToFloat(ArenaMotor::FloorHeight), 0.0f}).y;
    char text[200];
    std::snprintf(text, sizeof text, "FighterModel: %s stands with its soles at y %.3f on the ground at y %.3f",
                  lookup_detail::Utf8(get_gameObject()->get_name()).c_str(), double(soles), double(ground));
    GameDebug::Log(script::StringNew(text));
}

void FighterModel::RequestTeamMaterial(int32_t side)
{
    requestedSide_ = side;
    std::weak_ptr<bool> alive = alive_;
    BundleAssetCache::Instance().LoadSlotMaterial(
        kTeamMaterialOwner, kTeamMaterials[side], side,
        [this, alive](int32_t forSide, const MaterialRef& material)
        {
            if (alive.expired() || forSide != requestedSide_)
                return;
            Object* o = EngineObjectOf(material.get());
            if (!Live(o))
                return;
            ApplyMaterial(engine_api::CastTo<ZazavEngine::Material>(o));
            shownSide_ = forSide;
        });
}

void FighterModel::ApplyMaterial(ZazavEngine::Material* material)
{
    if (!Live(material))
        return;
    // The head keeps its own material: the team colour is the body's.
    for (ZazavEngine::Renderer* r : renderers_)
        if (Live(r) && lookup_detail::Utf8(r->get_gameObject()->get_name()) != kOwnMaterialPart)
            r->set_sharedMaterial(material);
}

void FighterModel::GiveBack()
{
    // The fighter gets its own spawner back: the model's go with the model.
    if (Live(unit_) && handedA_ != nullptr && unit_->GetEffectSpawnerA() == handedA_)
    {
        unit_->SetEffectSpawnerA(Live(fighterSpawner_) ? fighterSpawner_ : nullptr);
        unit_->SetEffectSpawnerB(nullptr);
    }
    handedA_ = handedB_ = nullptr;
    fighterSpawner_ = nullptr;
    unit_ = nullptr;
    fighter_ = nullptr;
    states_.clear();
    if (Live(spawner_))
        std::erase_if(spawner_->attachPoints, [this](const auto& p)
                      { return Live(p.second) && p.second->get_transform()->IsChildOf(get_transform()); });
    spawner_ = nullptr;
    NodeRef self = std::move(self_);
    self_ = nullptr;
    set_enabled(false);
    if (IsAlive(self))
        BundleAssetCache::Instance().ReleaseModel(self);
}

bool AttachFighterModel(Unit& unit)
{
    GameObject* fighter = unit.get_gameObject();
    // Models come in bundles: none without the game's asset manager (a
    // battle on a scene without the engine's content).
    if (!Live(fighter) || AssetManager::Instance() == nullptr)
        return false;
    const std::string name = lookup_detail::Utf8(fighter->get_name());
    Unit* target = &unit;
    BundleAssetCache::Instance().LoadModel(
        name,
        [target, name](const std::string&)
        {
            if (!Live(target))
                return;
            BundleAssetCache& cache = BundleAssetCache::Instance();
            if (!cache.IsModelLoaded(name))
            {
                GameDebug::LogWarning((std::string(FighterModel::kNoModelWarning) + name).c_str());
                return;
            }
            NodeRef model = cache.SpawnModel(name, "", "");
            GameObject* go = GameObjectOf(model.get());
            if (go == nullptr)
                return;
            auto* view = go->GetComponent<FighterModel>();
            if (!Live(view))
                view = go->AddComponent<FighterModel>();
            if (!Live(view))
                return;
            view->set_enabled(true);
            view->Follow(target, model);
        });
    return true;
}

bool ShowArenaModel()
{
    static NodeRef arena;
    if (AssetManager::Instance() == nullptr)
        return false;
    const std::string name = sample_arena::kArenaModelName;
    BundleAssetCache::Instance().LoadModel(
        name,
        [name](const std::string&)
        {
            BundleAssetCache& cache = BundleAssetCache::Instance();
            if (!IsAlive(arena))
                arena = cache.IsModelLoaded(name) ? cache.SpawnModel(name, "", "") : nullptr;
            GameObject* go = GameObjectOf(arena.get());
            if (go == nullptr)
            {
                GameDebug::LogWarning((std::string(FighterModel::kNoModelWarning) + name).c_str());
                return;
            }
            ZazavEngine::Transform* t = go->get_transform();
            t->set_position(ZazavEngine::Vector3{0.0f, 0.0f, 0.0f});
            // The posts stand at the game root's edges, margin included.
            GameRoot* root = GameRoot::GetRoster();
            if (root == nullptr)
                return;
            const float edges[2] = {root->GetLeftEdge(), root->GetRightEdge()};
            for (int i = 0; i < 2; ++i)
            {
                ZazavEngine::Transform* post = t->Find(script::StringNew(sample_arena::kArenaBoundNames[i]));
                if (!Live(post))
                    continue;
                ZazavEngine::Vector3 at = post->get_localPosition();
                at.x = edges[i];
                post->set_localPosition(at);
            }
        });
    return true;
}

void RegisterFighterModelClasses(script::ImageBuilder& image)
{
    image.Class<FighterModel>("", "FighterModel")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(FighterModel, LateUpdate));
}
} // namespace zz::game
