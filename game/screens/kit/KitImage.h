#pragma once
// The UI toolkit in the game's image: its classes, and the game's
// stand-ins that reach it (the toolkit's destroy, its recursive
// activation, its geometry buffer) together with the game's hook the
// toolkit calls (the sound-effects volume gating interface sounds).
#include <memory>

#include "game/shared/WidgetGeometry.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace zz::ui
{
class UIGeometry;
class UIRect;
} // namespace zz::ui

namespace zz::game
{
void RegisterKitClasses(script::ImageBuilder& image);

// The toolkit's buffer behind the game's interface, held by a handle (the
// collector sees it); the game's untyped buffers are the toolkit's lists.
class KitWidgetGeometry final : public IWidgetGeometry
{
public:
    KitWidgetGeometry();
    ~KitWidgetGeometry();
    KitWidgetGeometry(const KitWidgetGeometry&) = delete;
    KitWidgetGeometry& operator=(const KitWidgetGeometry&) = delete;

    bool HasVertices() const override;
    void Clear() override;
    void ApplyTransform(const WidgetMatrix& localToPanel) override;
    void WriteToBuffers(void* vertices, void* uvs, void* colours, void* normals, void* tangents) override;
    ui::UIGeometry* Get() const;

private:
    script::GCHandle handle;
};
std::unique_ptr<KitWidgetGeometry> MakeWidgetGeometry();

// The game's value targets over a toolkit widget or panel (kept per
// component, weakly: a destroyed one reads as gone and sets nothing).
class UiValueTarget;
UiValueTarget* WidgetValueTarget(ui::UIRect* rect);
} // namespace zz::game
