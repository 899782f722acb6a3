// The widget collider helpers of KiteTools: a box collider the event
// camera's rays hit, fitted to a widget's drawn rectangle or to the widgets
// under an object.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
namespace
{
using ZazavEngine::BoxCollider;
using ZazavEngine::Collider;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;

bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}

// A NaN or infinite extent would reach the physics world's broad phase.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

void Fit(BoxCollider* box, Vector3 min, Vector3 max)
{
    box->set_center(Vector3{Finite((min.x + max.x) * 0.5f), Finite((min.y + max.y) * 0.5f), 0.0f});
    box->set_size(Vector3{Finite(max.x - min.x), Finite(max.y - min.y), 0.0f});
}
} // namespace

BoxCollider* KiteTools::AddWidgetCollider(GameObject* go, bool considerInactive)
{
    if (!Alive(go))
        return nullptr;
    BoxCollider* box = go->GetComponent<BoxCollider>();
    if (!Alive(box))
    {
        if (Collider* existing = go->GetComponent<Collider>(); Alive(existing))
        {
            if (ZazavEngine::Application::get_isPlaying())
                ZazavEngine::Object::Destroy(existing);
            else
                ZazavEngine::Object::DestroyImmediate(existing, false);
        }
        box = go->AddComponent<BoxCollider>();
        if (!Alive(box))
            return nullptr;
        box->set_isTrigger(true);
        if (auto* widget = go->GetComponent<UIWidget>(); Alive(widget))
            widget->autoFitCollider = true;
    }
    UpdateWidgetCollider(box, considerInactive);
    return box;
}

void KiteTools::UpdateWidgetCollider(BoxCollider* box, bool considerInactive)
{
    if (!Alive(box))
        return;
    GameObject* go = box->get_gameObject();
    if (auto* widget = go->GetComponent<UIWidget>(); Alive(widget))
    {
        const ZazavEngine::Vector4 r = widget->drawRect();
        Fit(box, Vector3{r.x, r.y, 0.0f}, Vector3{r.z, r.w, 0.0f});
        return;
    }
    // The widgets under the object, in the object's own space.
    const ZazavEngine::Matrix4x4 toLocal = go->get_transform()->get_worldToLocalMatrix();
    constexpr float kHuge = std::numeric_limits<float>::max();
    Vector3 min{kHuge, kHuge, kHuge}, max{-kHuge, -kHuge, -kHuge};
    bool any = false;
    const script::ArrayOf<UIWidget*> widgets = go->GetComponentsInChildren<UIWidget>(considerInactive);
    for (int32_t i = 0; i < widgets.Length(); ++i)
    {
        UIWidget* w = widgets[i];
        if (!Alive(w) || (!considerInactive && !w->get_enabled()))
            continue;
        const script::ArrayOf<Vector3> corners = w->worldCornerPoints();
        for (int32_t k = 0; k < corners.Length(); ++k)
        {
            const Vector3 p = toLocal.MultiplyPointAffine(corners[k]);
            min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
            any = true;
        }
    }
    if (!any)
        min = max = Vector3{};
    Fit(box, min, max);
}

void KiteTools::UpdateWidgetCollider(GameObject* go, bool considerInactive)
{
    if (!Alive(go))
        return;
    UpdateWidgetCollider(go->GetComponent<BoxCollider>(), considerInactive);
}
} // namespace zz::ui
