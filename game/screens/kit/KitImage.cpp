#include "game/screens/kit/KitImage.h"

#include <cstring>

#include "engine-api/GameObject.h"
#include "game/services/GameSettings.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/GenericTypes.h"
#include "game/shared/WidgetGeometry.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UiToolkit.h"

namespace zz::game
{
namespace
{
float EffectsVolume()
{
    GameSettings* settings = GameSettings::get_Instance();
    return settings != nullptr ? settings->get_soundVolume() : 1.0f;
}
} // namespace

void RegisterKitClasses(script::ImageBuilder& image)
{
    ui::RegisterToolkitClasses(image);
    ToolkitDestroy::destroy = [](ZazavEngine::GameObject* go) { ui::KiteTools::Destroy(go); };
    LookupHooks::setActiveRecursive = [](ZazavEngine::GameObject* go, bool on) { ui::KiteTools::SetActive(go, on); };
    ui::KiteTools::effectsVolume = &EffectsVolume;
}

KitWidgetGeometry::KitWidgetGeometry() : handle(script::GCHandleNew(ui::UIGeometry::New(), false)) {}
KitWidgetGeometry::~KitWidgetGeometry()
{
    script::GCHandleFree(handle);
}
ui::UIGeometry* KitWidgetGeometry::Get() const
{
    return static_cast<ui::UIGeometry*>(script::GCHandleGetTarget(handle));
}
bool KitWidgetGeometry::HasVertices() const
{
    return Get()->HasVertices();
}
void KitWidgetGeometry::Clear()
{
    Get()->Clear();
}
void KitWidgetGeometry::ApplyTransform(const WidgetMatrix& m)
{
    ZazavEngine::Matrix4x4 matrix{};
    std::memcpy(&matrix, m.data(), sizeof(float) * 16); // both column-major
    Get()->ApplyTransform(matrix);
}
void KitWidgetGeometry::WriteToBuffers(void* vertices, void* uvs, void* colours, void* normals, void* tangents)
{
    Get()->WriteToBuffers(static_cast<ui::GrowableList<ZazavEngine::Vector3>*>(vertices),
                          static_cast<ui::GrowableList<ZazavEngine::Vector2>*>(uvs),
                          static_cast<ui::GrowableList<ZazavEngine::Color32>*>(colours),
                          static_cast<ui::GrowableList<ZazavEngine::Vector3>*>(normals),
                          static_cast<ui::GrowableList<ZazavEngine::Vector4>*>(tangents));
}

std::unique_ptr<KitWidgetGeometry> MakeWidgetGeometry()
{
    return std::make_unique<KitWidgetGeometry>();
}
} // namespace zz::game
