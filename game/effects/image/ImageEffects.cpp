/*
 * Registers the image effect classes with the script image and then attaches a component menu
 * attribute to each class listed in kImageEffectMenus. The menus come last because AddMenus finds
 * the classes by name in the image that the calls before it filled.
 */
#include "game/effects/image/ImageEffects.h"
#include "game/effects/image/ImageEffectStage.h"

#include <iterator>
#include <utility>

#include "engine-api/CommonClasses.h"
#include "game/effects/image/AntialiasingEffect.h"
#include "game/effects/image/CameraPostEffect.h"
#include "game/effects/image/CreaseEffect.h"
#include "game/effects/image/CurvesColorCorrectionEffect.h"
#include "game/effects/image/LookupTexture2DEffect.h"
#include "game/effects/image/LookupTexture3DEffect.h"
#include "game/effects/image/PostEffectDrawHelper.h"
#include "game/effects/image/UnsharpMaskEffect.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// Attribute makers take no context, so each menu gets its own.
template <size_t I> script::Object* MakeMenu()
{
    auto* menu = script::New<ZazavEngine::ComponentMenuAttribute>();
    menu->Construct(script::StringNew(kImageEffectMenus[I].path));
    return menu;
}

template <size_t... I> void AddMenus(script::Image* image, std::index_sequence<I...>)
{
    // The index pack expands to one maker per table row, so makers[i] builds the attribute for the
    // path in row i.
    constexpr script::detail::AttributeMakerFn makers[] = {&MakeMenu<I>...};
    script::Class* attribute = script::detail::ClassOfImpl<ZazavEngine::ComponentMenuAttribute>();
    for (size_t i = 0; i < sizeof...(I); ++i)
    {
        // A row whose class name is not found in the image is skipped without a message.
        script::Class* klass = script::ClassFromName(image, "", kImageEffectMenus[i].className);
        if (klass != nullptr && attribute != nullptr)
            script::detail::AddAttributeMaker(klass, 0, nullptr, attribute, makers[i]);
    }
}
} // namespace

void RegisterImageEffectClasses(script::ImageBuilder& image)
{
    RegisterCameraPostEffectClasses(image);
    RegisterPostEffectDrawHelperClasses(image);
    RegisterAntialiasingEffectClasses(image);
    RegisterCurvesColorCorrectionClasses(image);
    RegisterLookupTexture3DClasses(image);
    RegisterLookupTexture2DClasses(image);
    RegisterUnsharpMaskClasses(image);
    RegisterCreaseClasses(image);
    RegisterImageEffectStageClasses(image);
    // The pack's length is taken from the table, so a new row in kImageEffectMenus gets its maker
    // and its menu without a change here.
    AddMenus(image.GetImage(), std::make_index_sequence<std::size(kImageEffectMenus)>{});
}
} // namespace zz::game
