/*
 * Hands out the installed character model services, or a shared no-op set when none is installed,
 * so callers can use the returned reference without testing it.
 */
#include "game/services/assets/CharacterModelServices.h"

#include "game/flow/ServiceSlot.h"

namespace zz::game
{
namespace
{

class NoCharacterModels final : public CharacterModelServices
{
public:
    // Pointers from the no-op set are null, so callers must test each one before using it.
    ModelRig* AddModelRig(SceneNode&) override { return nullptr; }
    UnitBody* GetUnitBody(SceneNode&) override { return nullptr; }
    ModelDataBinder* GetDataBinder(SceneNode&) override { return nullptr; }
    std::vector<std::string> PartNames(const AssetRef&) override { return {}; }
    bool HasShaderLibrary() const override { return false; }
    void RefreshShaders(SceneNode&) override {}
};

NoCharacterModels g_None;
ServiceSlot<CharacterModelServices> g_Services("SetCharacterModelServices");

} // namespace

CharacterModelServices& CharacterModels()
{
    return g_Services.Get() != nullptr ? *g_Services.Get() : g_None;
}
void SetCharacterModelServices(CharacterModelServices* services)
{
    g_Services.Install(services);
}

} // namespace zz::game
