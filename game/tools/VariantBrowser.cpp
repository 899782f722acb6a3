/*
 * Sorts the scene's children into groups of variants and lets the panel's buttons switch between
 * them. Rescan files each child that has a renderer under the key KeyOf makes of its name; OnGUI
 * then draws one row per group and applies a press at once. Both work through the file-wide scene
 * pointer, OnGUI also through the gui pointer, and return early while one they need is unset.
 * Groups pile up over scans until Clear empties them. Rescan makes a group only to put an item in
 * it, so `selected` has an item to point at.
 */
#include "game/tools/VariantBrowser.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
IVariantScene* g_Scene = nullptr;
IPanelGui* g_Gui = nullptr;

void RemoveAll(std::string& text, std::string_view what)
{
    // The search resumes at the cut, and each match shortens the text, so the loop ends. `what`
    // must not be empty, since an empty match would erase nothing and repeat forever.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}
} // namespace

void VariantItem::StepMaterial(IVariantScene& scene, int32_t step)
{
    const auto count = static_cast<int32_t>(materials.size());
    if (count == 0)
        return;
    // The second modulo brings a negative step back into range: with 3 materials, index 0 and step
    // -1 give (-1 + 3) % 3 = 2.
    materialIndex = ((materialIndex + step) % count + count) % count;
    // A material of -1 still takes its turn in the cycle, but the scene is left as it was.
    if (materials[materialIndex] >= 0)
        scene.SetMaterial(object, materials[materialIndex]);
}

void VariantGroup::Refresh(IVariantScene& scene) const
{
    for (const VariantItem& item : items)
        scene.SetActive(item.object, false);
    scene.SetActive(items[selected].object, true);
}

void VariantBrowser::SetScene(IVariantScene* scene)
{
    g_Scene = scene;
}

void VariantBrowser::SetGui(IPanelGui* gui)
{
    g_Gui = gui;
}

std::string VariantBrowser::KeyOf(const std::string& name)
{
    std::string key = name;
    // Markers go wherever they stand in the name, so "tank_red_lod1" and "tank_lod0" both become
    // "tank". The match is case-sensitive.
    for (const char* marker : kMarkers)
        RemoveAll(key, marker);
    RemoveAll(key, kTrailingText);
    return key;
}

void VariantBrowser::Rescan(bool withMaterials)
{
    if (g_Scene == nullptr)
        return;
    IVariantScene& scene = *g_Scene;
    for (const VariantGroup& group : groups)
        group.Refresh(scene);
    const int32_t count = scene.ChildCount();
    for (int32_t child = 0; child < count; ++child)
    {
        if (!scene.HasRenderer(child))
            continue;
        VariantItem item;
        item.object = child;
        item.key = KeyOf(scene.ChildName(child));
        if (withMaterials)
            item.materials.push_back(scene.SharedMaterial(child));
        // Looked up again for each child, because emplace_back may move the groups and leave an
        // older pointer dangling.
        VariantGroup* found = nullptr;
        for (VariantGroup& group : groups)
            if (group.key == item.key)
                found = &group;
        if (found == nullptr)
        {
            groups.emplace_back();
            found = &groups.back();
            found->key = item.key;
        }
        found->items.push_back(std::move(item));
        // `selected` does not change here, so a variant joining an existing group is hidden at
        // once.
        found->Refresh(scene);
    }
}

void VariantBrowser::OnGUI()
{
    if (g_Scene == nullptr || g_Gui == nullptr)
        return;
    IVariantScene& scene = *g_Scene;
    IPanelGui& gui = *g_Gui;
    for (VariantGroup& group : groups)
    {
        group.Refresh(scene);
        gui.BeginHorizontal();
        const auto count = static_cast<int32_t>(group.items.size());
        if (gui.Button(kPreviousCaption, {}))
        {
            // Wraps at the front: with 3 items, 0 goes to 2.
            group.selected = group.selected - 1 < 0 ? count - 1 : group.selected - 1;
            group.Refresh(scene);
        }
        if (gui.Button(group.key, {}))
            group.items[group.selected].StepMaterial(scene, 1);
        if (gui.Button(kNextCaption, {}))
        {
            group.selected = group.selected + 1 >= count ? 0 : group.selected + 1;
            group.Refresh(scene);
        }
        gui.EndHorizontal();
    }
}

void RegisterVariantBrowserClasses(script::ImageBuilder& image)
{
    using V = VariantBrowser;
    image.Class<V>("", "VariantBrowser")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Start", &V::Start)
        .Method("OnGUI", &V::OnGUI)
        .Method("Clear", &V::Clear)
        .Method("Scan", &V::Scan)
        .Method("ScanWithMaterials", &V::ScanWithMaterials);
}

} // namespace zz::game
