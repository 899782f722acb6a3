/*
 * Holds the live clippers and runs them when the canvas update asks, and works out the rectangle
 * that a chain of masks leaves visible. Each pass enters through CullAll, the hook set at
 * registration, and goes from the single instance to the clippers' PerformClipping. The rectangle
 * functions keep no state and do not touch the set.
 */
#include "engine-api/UI/ClipperRegistry.h"

#include <algorithm>

#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/RectMask2D.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
ClipperRegistry* ClipperRegistry::s_Instance = nullptr;

namespace
{
// IClipper does not derive from script::Object, so this casts across from the interface to the
// managed object that implements it. Register and Unregister both go through it and so agree on
// the pointer.
script::Object* ObjectOf(IClipper* clipper)
{
    return dynamic_cast<script::Object*>(clipper);
}

void CullAll()
{
    ClipperRegistry::get_instance()->Cull();
}
} // namespace

ClipperRegistry* ClipperRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* registry = script::New<ClipperRegistry>();
        registry->m_Clippers = Collections::IndexedSet<script::Object*>::New();
        // Set last, so the static does not point at a registry whose set is still missing.
        s_Instance = registry;
    }
    return s_Instance;
}

void ClipperRegistry::Register(IClipper* clipper)
{
    if (clipper == nullptr)
        return;
    get_instance()->m_Clippers->AddUnique(ObjectOf(clipper));
}

void ClipperRegistry::Unregister(IClipper* clipper)
{
    if (clipper == nullptr)
        return;
    get_instance()->m_Clippers->Remove(ObjectOf(clipper));
}

void ClipperRegistry::Cull()
{
    // Walked by position because an IndexedSet raises on enumeration; re-reading the count keeps
    // the index in range if a clipper unregisters while it clips.
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        if (auto* clipper = dynamic_cast<IClipper*>(m_Clippers->get_Item(i)))
            clipper->PerformClipping();
}

Rect Clipping::RectIntersection(Rect a, Rect b)
{
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    // The >= lets touching edges through: x spans 0..10 and 10..15 give xMin = xMax = 10 and a
    // width of 0, which FindCullAndClipWorldRect then rejects.
    if (xMax >= xMin && yMax >= yMin)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{0, 0, 0, 0};
}

Rect Clipping::FindCullAndClipWorldRect(script::List<RectMask2D*>* rectMaskParents, bool& validRect)
{
    if (rectMaskParents == nullptr || rectMaskParents->get_Count() == 0)
    {
        validRect = false;
        return Rect{0, 0, 0, 0};
    }
    // Starting from the first mask means a single mask needs no special case. Two masks with x
    // spans 0..100 and 60..160 leave 60..100, a width of 40.
    Rect r = rectMaskParents->get_Item(0)->get_canvasRect();
    for (int32_t i = 0; i < rectMaskParents->get_Count(); ++i)
        r = RectIntersection(r, rectMaskParents->get_Item(i)->get_canvasRect());
    // NaN sides fail these tests too: no clip from a broken rectangle.
    if (!(r.m_Width > 0) || !(r.m_Height > 0))
    {
        validRect = false;
        return Rect{0, 0, 0, 0};
    }
    validRect = true;
    const float xMax = r.m_XMin + r.m_Width, yMax = r.m_YMin + r.m_Height;
    return Rect{r.m_XMin, r.m_YMin, xMax - r.m_XMin, yMax - r.m_YMin};
}

void RegisterClipperRegistry(script::ImageBuilder& image)
{
    image.Interface<IClipper>("ZazavEngine.UI", "IClipper").AbstractMethod<void()>("PerformClipping");
    image.Class<ClipperRegistry>("ZazavEngine.UI", "ClipperRegistry")
        .Static("s_Instance", &ClipperRegistry::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_Clippers", &ClipperRegistry::m_Clippers, script::kFieldPrivate)
        .Property("instance", &ClipperRegistry::get_instance)
        .Method("Register", &ClipperRegistry::Register)
        .Method("Unregister", &ClipperRegistry::Unregister)
        .Method("Cull", &ClipperRegistry::Cull);
    image.Class<Clipping>("ZazavEngine.UI", "Clipping")
        .Method("RectIntersection", &Clipping::RectIntersection);
    CanvasUpdateRegistry::s_CullClippers = &CullAll;
}
} // namespace ZazavEngine::UI
