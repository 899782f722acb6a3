// The widget collider helpers of KiteTools: a box collider the event
// camera's rays hit, fitted to a widget's drawn rectangle or to the widgets
// under an object.
#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/Bounds.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "ui-toolkit/KiteMath.h"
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
    ZazavEngine::Transform* t = go->get_transform();
    const ZazavEngine::Bounds bounds = KiteMath::CalculateRelativeWidgetBounds(t, t, considerInactive);
    const Vector3 c = bounds.get_center(), e = bounds.extents;
    Fit(box, Vector3{c.x - e.x, c.y - e.y, 0.0f}, Vector3{c.x + e.x, c.y + e.y, 0.0f});
}

void KiteTools::UpdateWidgetCollider(GameObject* go, bool considerInactive)
{
    if (!Alive(go))
        return;
    UpdateWidgetCollider(go->GetComponent<BoxCollider>(), considerInactive);
}
} // namespace zz::ui
