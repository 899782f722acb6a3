/*
 * Answers the engine's material, shader, renderer and time calls from static maps that a test
 * fills and inspects directly. Id turns a property name into a number, and that number with the
 * material pointer keys presence, colours and floats, so the by-name helpers and the engine's
 * by-id calls meet in the same entries. Install empties the maps and binds the calls, so it has to
 * run before materials are made. FakeUnitScene::Install must come earlier too, because Keep roots
 * new objects in the list given there.
 */
#pragma once
// Engine materials and renderers for the presentation suites, over the
// fake unit scene: property ids by name, colour and float properties per
// material (present only where the test says a property exists, or once
// set), material copies, each renderer's material array, and the frame
// time values the presentation reads.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "tests/support/game/FakeUnitScene.h"

namespace game_test
{

struct FakeMaterials
{
    using Material = ZazavEngine::Material;
    using Renderer = ZazavEngine::Renderer;
    using Color = ZazavEngine::Color;

    static inline std::map<std::string, int32_t> ids;
    // Presence is kept apart from the values: SetColor and SetFloat do not add to this set, and a
    // property listed here may have no value yet.
    static inline std::set<std::pair<Material*, int32_t>> has;
    static inline std::map<std::pair<Material*, int32_t>, Color> colours;
    static inline std::map<std::pair<Material*, int32_t>, float> floats;
    static inline std::map<Renderer*, std::vector<Material*>> materials;
    // Source of each material copy, in the order the copies were made.
    static inline std::vector<Material*> copiedFrom;
    static inline float smoothDeltaTime = 0.0f;

    static int32_t Id(const std::string& name)
    {
        auto it = ids.find(name);
        if (it != ids.end())
            return it->second;
        // Numbers follow first use: with two names known, a third gets 3, and asking for it again
        // returns 3. Zero is never handed out.
        int32_t id = static_cast<int32_t>(ids.size()) + 1;
        ids[name] = id;
        return id;
    }
    static Material* NewMaterial(const std::vector<std::string>& properties)
    {
        auto* m = script::New<Material>();
        FakeUnitScene::Keep(m);
        for (const std::string& p : properties)
            has.insert({m, Id(p)});
        return m;
    }
    static Renderer* AddRenderer(ZazavEngine::GameObject* go, std::vector<Material*> list)
    {
        auto* r = FakeUnitScene::Add<Renderer>(go);
        materials[r] = std::move(list);
        return r;
    }
    // Reading with operator[] adds a default entry when nothing was set, so an untouched property
    // gives a default Color here and 0 in FloatOf.
    static Color ColourOf(Material* m, const std::string& property) { return colours[{m, Id(property)}]; }
    static float FloatOf(Material* m, const std::string& property) { return floats[{m, Id(property)}]; }

    static int32_t PropertyToID(script::String* name) { return Id(FakeUnitScene::Text(name)); }
    static int32_t HasProperty(Material* m, int32_t id) { return has.count({m, id}) ? 1 : 0; }
    static void SetColor(Material* m, int32_t id, Color* c) { colours[{m, id}] = *c; }
    static void GetColor(Material* m, int32_t id, Color* c) { *c = colours[{m, id}]; }
    static void SetFloat(Material* m, int32_t id, float v) { floats[{m, id}] = v; }
    static float GetFloat(Material* m, int32_t id) { return floats[{m, id}]; }
    // self already exists as a script object when this call arrives, so it is rooted here rather
    // than created.
    static void CreateWithMaterial(Material* self, Material* source)
    {
        FakeUnitScene::Keep(self);
        copiedFrom.push_back(source);
        // Loops over a copy of the set because the body inserts into the original.
        for (auto& key : std::set<std::pair<Material*, int32_t>>(has))
            if (key.first == source)
                has.insert({self, key.second});
    }
    // Builds a fresh array on each call, so changing an element reaches the renderer only through
    // SetMaterials.
    static script::ArrayOf<Material*> GetMaterials(Renderer* r)
    {
        const std::vector<Material*>& list = materials[r];
        auto array = script::ArrayOf<Material*>::New(static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            array[static_cast<int32_t>(i)] = list[i];
        return array;
    }
    static void SetMaterials(Renderer* r, script::ArrayOf<Material*> array)
    {
        std::vector<Material*> list;
        for (int32_t i = 0; i < array.Length(); ++i)
            list.push_back(array[i]);
        // Replaces the whole list, so a shorter array also shortens what GetMaterials returns
        // next.
        materials[r] = list;
    }
    static float SmoothDeltaTime() { return smoothDeltaTime; }
    // The frame number is fixed, so code that compares frames sees its calls as falling in one
    // frame.
    static int32_t FrameCount() { return 7; }

    static void Install()
    {
        ids.clear(), has.clear(), colours.clear(), floats.clear(), materials.clear(), copiedFrom.clear();
        smoothDeltaTime = 0.0f;
        script::AddInternalCall("ZazavEngine.Shader::PropertyToID(System.String)", &PropertyToID);
        script::AddInternalCall("ZazavEngine.Material::HasProperty(System.Int32)", &HasProperty);
        script::AddInternalCall(
            "ZazavEngine.Material::INTERNAL_CALL_SetColor(ZazavEngine.Material,System.Int32,ZazavEngine.Color&)",
            &SetColor);
        script::AddInternalCall(
            "ZazavEngine.Material::INTERNAL_CALL_GetColor(ZazavEngine.Material,System.Int32,ZazavEngine.Color&)",
            &GetColor);
        script::AddInternalCall("ZazavEngine.Material::SetFloat(System.Int32,System.Single)", &SetFloat);
        script::AddInternalCall("ZazavEngine.Material::GetFloat(System.Int32)", &GetFloat);
        script::AddInternalCall(
            "ZazavEngine.Material::Internal_CreateWithMaterial(ZazavEngine.Material,ZazavEngine.Material)",
            &CreateWithMaterial);
        script::AddInternalCall("ZazavEngine.Renderer::get_materials()", &GetMaterials);
        script::AddInternalCall("ZazavEngine.Renderer::set_materials(ZazavEngine.Material[])", &SetMaterials);
        script::AddInternalCall("ZazavEngine.Time::get_smoothDeltaTime()", &SmoothDeltaTime);
        script::AddInternalCall("ZazavEngine.Time::get_frameCount()", &FrameCount);
    }
};

} // namespace game_test
