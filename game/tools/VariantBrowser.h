#pragma once
// VariantBrowser: a developer panel for model variants placed side by side:
// the children of its transform that carry a renderer are grouped by their
// name with the variant markers removed; per group a row of three buttons
// shows the previous or next variant (one active per group) and steps the
// shown variant through its materials. The scene is reached through
// IVariantScene until the transform and renderer bindings serve it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/tools/PanelGui.h"

namespace zz::game
{

class IVariantScene
{
public:
    virtual ~IVariantScene() = default;
    virtual int32_t ChildCount() = 0;
    virtual std::string ChildName(int32_t child) = 0;
    virtual bool HasRenderer(int32_t child) = 0;
    // The renderer's shared material, or -1.
    virtual int32_t SharedMaterial(int32_t child) = 0;
    virtual void SetActive(int32_t child, bool active) = 0;
    virtual void SetMaterial(int32_t child, int32_t material) = 0;
};

struct VariantItem
{
    int32_t object = -1; // the child
    std::vector<int32_t> materials;
    int32_t materialIndex = 0;
    std::string key;

    void StepMaterial(IVariantScene& scene, int32_t step);
};

struct VariantGroup
{
    std::string key;
    std::vector<VariantItem> items;
    int32_t selected = 0;

    void Refresh(IVariantScene& scene) const;
};

class VariantBrowser : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr std::array<const char*, 9> kMarkers = {"_lod0", "_lod1", "_lod2", "_red",  "_blue",
                                                            "_green", "_alt", "_old",  "_new"};
    static constexpr const char* kTrailingText = " (clone)";
    static constexpr const char* kPreviousCaption = "<";
    static constexpr const char* kNextCaption = ">";

    static void SetScene(IVariantScene* scene);
    static void SetGui(IPanelGui* gui);
    static std::string KeyOf(const std::string& name);

    void Clear() { groups.clear(); }
    void Scan() { Rescan(false); }
    void ScanWithMaterials() { Rescan(true); }
    // Engine messages: a start scans with the materials.
    void Start() { ScanWithMaterials(); }
    void OnGUI();

    std::vector<VariantGroup> groups;

private:
    void Rescan(bool materials);
};

void RegisterVariantBrowserClasses(script::ImageBuilder& image);

} // namespace zz::game
