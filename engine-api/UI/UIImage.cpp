// The image registrar of "ZazavEngine.UI.dll" and its ordered class registrars.

#include "engine-api/UI/UIImage.h"

#include <mutex>

#include "engine-api/EngineApi.h"
#include "engine-api/UI/BaseMeshEffect.h"
#include "engine-api/UI/BaseRaycaster.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/ClipperRegistry.h"
#include "engine-api/UI/ColorBlock.h"
#include "engine-api/UI/DrivenRectTransformTracker.h"
#include "engine-api/UI/EventData.h"
#include "engine-api/UI/EventDispatch.h"
#include "engine-api/UI/EventHandlers.h"
#include "engine-api/UI/EventSystem.h"
#include "engine-api/UI/Physics2DRaycaster.h"
#include "engine-api/UI/PhysicsRaycaster.h"
#include "engine-api/UI/PointerEventData.h"
#include "engine-api/UI/RaycastResult.h"
#include "engine-api/UI/CanvasScaler.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/GridLayoutGroup.h"
#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/LayoutGroup.h"
#include "engine-api/UI/LayoutInterfaces.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "engine-api/UI/LayoutUtility.h"
#include "engine-api/UI/SizeFitters.h"
#include "engine-api/UI/ICanvasRaycastFilter.h"
#include "engine-api/UI/GraphicRegistry.h"
#include "engine-api/UI/Mask.h"
#include "engine-api/UI/MaskUtilities.h"
#include "engine-api/UI/MaskableGraphic.h"
#include "engine-api/UI/Navigation.h"
#include "engine-api/UI/RectMask2D.h"
#include "engine-api/UI/StencilMaterial.h"
#include "engine-api/UI/Tweens.h"
#include "engine-api/UI/UIBehaviour.h"
#include "engine-api/UI/VertexHelper.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
void RegisterCollections(script::ImageBuilder& image);

// Parents before their children.
#define ZZ_UI_CLASSES(CLASS)                                                                                           \
    CLASS(RegisterCollections)                                                                                         \
    CLASS(RegisterCanvasUpdateRegistry)                                                                                \
    CLASS(RegisterVertexHelper)                                                                                        \
    CLASS(CoroutineTween::RegisterTweens)                                                                              \
    CLASS(ZazavEngine::RegisterDrivenRectTransformTracker)                                                             \
    CLASS(ZazavEngine::RegisterCanvasRaycastFilter)                                                                    \
    CLASS(ZazavEngine::EventSystems::RegisterUIBehaviour)                                                              \
    CLASS(ZazavEngine::EventSystems::RegisterEventData)                                                                \
    CLASS(ZazavEngine::EventSystems::RegisterEventHandlers)                                                            \
    CLASS(ZazavEngine::EventSystems::RegisterBaseRaycaster)                                                            \
    CLASS(ZazavEngine::EventSystems::RegisterEventDispatch)                                                            \
    CLASS(ZazavEngine::EventSystems::RegisterEventSystem)                                                              \
    CLASS(ZazavEngine::EventSystems::RegisterPhysicsRaycaster)                                                         \
    CLASS(ZazavEngine::EventSystems::RegisterPhysics2DRaycaster)                                                       \
    CLASS(RegisterGraphic)                                                                                             \
    CLASS(RegisterGraphicRegistry)                                                                                     \
    CLASS(RegisterLayoutInterfaces)                                                                                    \
    CLASS(RegisterLayoutUtility)                                                                                       \
    CLASS(RegisterLayoutRebuilder)                                                                                     \
    CLASS(RegisterLayoutElement)                                                                                       \
    CLASS(RegisterTextAnchor)                                                                                          \
    CLASS(RegisterLayoutGroup)                                                                                         \
    CLASS(RegisterHorizontalOrVerticalLayoutGroups)                                                                    \
    CLASS(RegisterGridLayoutGroup)                                                                                     \
    CLASS(RegisterSizeFitters)                                                                                         \
    CLASS(RegisterCanvasScaler)                                                                                        \
    CLASS(RegisterColorBlock)                                                                                          \
    CLASS(RegisterNavigation)                                                                                          \
    CLASS(RegisterStencilMaterial)                                                                                     \
    CLASS(RegisterBaseMeshEffect)                                                                                      \
    CLASS(RegisterClipperRegistry)                                                                                     \
    CLASS(RegisterMask)                                                                                                \
    CLASS(RegisterRectMask2D)                                                                                          \
    CLASS(RegisterMaskUtilities)                                                                                       \
    CLASS(RegisterMaskableGraphic)

namespace
{
void RegisterImage(script::ImageBuilder& image)
{
    // The library's classes derive from the engine API's.
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
#define ZZ_REGISTER(registrar) registrar(image);
    ZZ_UI_CLASSES(ZZ_REGISTER)
#undef ZZ_REGISTER
}
} // namespace

void AddUIImageRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kUIImageFileName, &RegisterImage); });
}
} // namespace ZazavEngine::UI
