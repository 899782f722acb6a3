/*
 * Keeps, for each canvas, the set of graphics listed under it, in one lazily created registry that
 * the static methods share. Registering finds the canvas's index and adds to its set, or appends a
 * new canvas and set pair; unregistering drops the pair once its set is empty. Lookups hand out
 * the stored set itself, or one shared empty set when the canvas has no entry.
 */
#include "engine-api/UI/GraphicRegistry.h"

#include "engine-api/Canvas.h"
#include "engine-api/UI/Graphic.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
GraphicRegistry* GraphicRegistry::s_Instance = nullptr;
GraphicRegistry::Set* GraphicRegistry::s_EmptyList = nullptr;

GraphicRegistry* GraphicRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        // Both lists exist before s_Instance is set, so the other methods use them without null
        // checks.
        auto* r = script::New<GraphicRegistry>();
        r->m_Canvases = script::List<Canvas*>::New();
        r->m_Graphics = script::List<Set*>::New();
        s_Instance = r;
    }
    return s_Instance;
}

int32_t GraphicRegistry::Find(Canvas* canvas)
{
    // Compares raw pointers, so a destroyed canvas is still found here; -1 means it has no entry.
    for (int32_t i = 0; i < m_Canvases->get_Count(); ++i)
        if (m_Canvases->get_Item(i) == canvas)
            return i;
    return -1;
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    // The engine's equality also treats a destroyed canvas as null, so no new entry starts for
    // one.
    if (ZazavEngine::Object::op_Equality(c, nullptr))
        return;
    GraphicRegistry* r = get_instance();
    const int32_t i = r->Find(c);
    if (i >= 0)
    {
        // AddUnique lets a graphic register again under the same canvas without being listed
        // twice.
        r->m_Graphics->get_Item(i)->AddUnique(graphic);
        return;
    }
    Set* set = Set::New();
    set->Add(graphic);
    r->m_Canvases->Add(c);
    r->m_Graphics->Add(set);
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    // A plain pointer test, unlike the one in registration: a destroyed canvas must pass so that
    // its graphics can still be taken out.
    if (c == nullptr)
        return;
    GraphicRegistry* r = get_instance();
    const int32_t i = r->Find(c);
    if (i < 0)
        return;
    Set* set = r->m_Graphics->get_Item(i);
    set->Remove(graphic);
    if (set->get_Count() == 0)
    {
        // Both lists lose the same index, which keeps canvas i paired with set i.
        r->m_Canvases->RemoveAt(i);
        r->m_Graphics->RemoveAt(i);
    }
}

GraphicRegistry::Set* GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    GraphicRegistry* r = get_instance();
    const int32_t i = r->Find(canvas);
    if (i >= 0)
        return r->m_Graphics->get_Item(i);
    // Every canvas without an entry gets this same set, so a caller that added to it would change
    // the answer for all of them.
    if (s_EmptyList == nullptr)
        s_EmptyList = Set::New();
    return s_EmptyList;
}

void RegisterGraphicRegistry(script::ImageBuilder& image)
{
    using R = GraphicRegistry;
    image.Class<R>("ZazavEngine.UI", "GraphicRegistry")
        .Static("s_Instance", &R::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_EmptyList", &R::s_EmptyList, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_Canvases", &R::m_Canvases, script::kFieldPrivate | script::kFieldInitOnly)
        .Field("m_Graphics", &R::m_Graphics, script::kFieldPrivate | script::kFieldInitOnly)
        .Property("instance", &R::get_instance)
        .Method("RegisterGraphicForCanvas", &R::RegisterGraphicForCanvas, script::kMethodStatic)
        .Method("UnregisterGraphicForCanvas", &R::UnregisterGraphicForCanvas, script::kMethodStatic)
        .Method("GetGraphicsForCanvas", &R::GetGraphicsForCanvas, script::kMethodStatic);
}
} // namespace ZazavEngine::UI
