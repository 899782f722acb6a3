#pragma once
// The character model's neighbours the bundle cache sets up: the rig
// component (model set-up), the unit body (simulation), the data binding
// component (animation layer) and the shader library (rendering effects).
// Game-owned interfaces; the running program's are no-ops until those
// subsystems land.
#include <string>
#include <vector>

#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{

class ModelRig
{
public:
    virtual ~ModelRig() = default;
    virtual void CreatePrimaryPart(const std::vector<std::string>& bonePaths) = 0;
    virtual void CreateSecondaryPart(const std::vector<std::string>& bonePaths) = 0;
    virtual AssetRef PrimaryPart() const = 0;
    virtual AssetRef SecondaryPart() const = 0;
    virtual void CollectNamedParts(const std::vector<std::string>& names) = 0;
    virtual void InitSlots(const AssetRef& slotDefinition) = 0;
    std::string ownerName;
};

class UnitBody
{
public:
    virtual ~UnitBody() = default;
    virtual void SetModelParts(const AssetRef& primary, const AssetRef& secondary) = 0;
};

class ModelDataBinder
{
public:
    virtual ~ModelDataBinder() = default;
    virtual void Bind(const AssetRef& data, const AssetRef& secondData) = 0;
    virtual void Release() = 0;
};

class CharacterModelServices
{
public:
    virtual ~CharacterModelServices() = default;
    virtual ModelRig* AddModelRig(SceneNode& model) = 0;
    virtual UnitBody* GetUnitBody(SceneNode& model) = 0;
    virtual ModelDataBinder* GetDataBinder(SceneNode& model) = 0;
    // The names listed in a part-name asset.
    virtual std::vector<std::string> PartNames(const AssetRef& partNameAsset) = 0;
    virtual bool HasShaderLibrary() const = 0;
    virtual void RefreshShaders(SceneNode& instance) = 0;
};

// Null: a no-op set (no rig, body, binder or shader library).
CharacterModelServices& CharacterModels();
// The first installed stays (a second is refused with one warning); null
// puts the no-op set back.
void SetCharacterModelServices(CharacterModelServices* services);

} // namespace zz::game
