/*
 * Builds a still scene of flat coloured slabs in front of a camera that carries a chosen list of
 * image effect scripts. The parser checks the list, then three writers each fill a different file:
 * one adds the materials, one the script objects, one the scene itself. The scene refers to the
 * other two files by local id alone, computed from the same tables and base ids, and does not
 * check that the objects are there. The three files must therefore come from the same tables and
 * end up in one folder.
 */
#include "tools/sample-data/SampleEffectStage.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleActions.h"
#include "tools/sample-data/SampleBytes.h"
#include "tools/sample-data/SampleImageEffects.h"

// The position here fixes a class's script id, 7401 for the first and 7405 for the last, so a
// reordering needs both the scripts and the scene written again. A new class also needs its branch
// in PutEffectFields, or its fields are left out of the scene.
const char* const kEffectStageClasses[] = {"AntialiasingEffect", "LookupTexture3DEffect", "LookupTexture2DEffect",
                                           "UnsharpMaskEffect", "CreaseEffect"};
const int kEffectStageClassCount = int(sizeof(kEffectStageClasses) / sizeof(kEffectStageClasses[0]));

namespace
{
using namespace sample_bytes;

// In "sharedassets0.assets", clear of the sample's other assets.
const int64_t kFirstMaterialLocalID = 36100;
// In "globalgamemanagers.assets": the reporter, then the classes in order.
const int64_t kFirstScriptLocalID = 7400;
const char kReporterClass[] = "ImageEffectStage";
} // namespace

// The planes do not overlap on the screen, so each region shows one flat
// colour: the far plane a band below the middle, the sky around it; the mid
// plane right of centre above it, the near plane left of centre, the bright
// patch high left, the ramp along the bottom at depth 8.
const EffectStagePlane kEffectStagePlanes[] = {
    {"Far", 0.0f, -3.5f, 30.0f, 40.0f, 5.0f, {0.2f, 0.3f, 0.8f}},
    {"Mid", 1.2f, 1.0f, 8.0f, 2.0f, 2.0f, {0.2f, 0.7f, 0.3f}},
    {"Near", -0.35f, 0.15f, 2.0f, 0.4f, 0.4f, {0.8f, 0.2f, 0.2f}},
    {"Ramp0", -2.1f, -3.4f, 8.0f, 0.6f, 1.0f, {0.0f, 0.0f, 0.0f}},
    {"Ramp1", -1.5f, -3.4f, 8.0f, 0.6f, 1.0f, {1 / 7.0f, 1 / 7.0f, 1 / 7.0f}},
    {"Ramp2", -0.9f, -3.4f, 8.0f, 0.6f, 1.0f, {2 / 7.0f, 2 / 7.0f, 2 / 7.0f}},
    {"Ramp3", -0.3f, -3.4f, 8.0f, 0.6f, 1.0f, {3 / 7.0f, 3 / 7.0f, 3 / 7.0f}},
    {"Ramp4", 0.3f, -3.4f, 8.0f, 0.6f, 1.0f, {4 / 7.0f, 4 / 7.0f, 4 / 7.0f}},
    {"Ramp5", 0.9f, -3.4f, 8.0f, 0.6f, 1.0f, {5 / 7.0f, 5 / 7.0f, 5 / 7.0f}},
    {"Ramp6", 1.5f, -3.4f, 8.0f, 0.6f, 1.0f, {6 / 7.0f, 6 / 7.0f, 6 / 7.0f}},
    {"Ramp7", 2.1f, -3.4f, 8.0f, 0.6f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {"Bright", -1.4f, 3.0f, 8.0f, 1.2f, 1.0f, {1.0f, 0.95f, 0.8f}},
};
const int kEffectStagePlaneCount = int(sizeof(kEffectStagePlanes) / sizeof(kEffectStagePlanes[0]));

namespace
{
const EffectStagePlane* const kPlanes = kEffectStagePlanes;
const int& kPlaneCount = kEffectStagePlaneCount;

// T must be the type that TypeOf<T>() names, since the cast is unchecked.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The transform is attached here, before the callers add their own components, so it stays first
// in the component list. It is also handed back because the callers write it as an object with its
// own id.
GameObject* MakeObject(const char* name, Transform*& transform)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    transform = Make<Transform>();
    go->AddComponentInternal(transform);
    return go;
}

// The -1 has two uses: the list parser rejects the name, while the scene writer counts on it for
// the reporter, whose script sits one id below the first class.
int ClassIndex(const std::string& name)
{
    for (int i = 0; i < kEffectStageClassCount; ++i)
        if (name == kEffectStageClasses[i])
            return i;
    return -1;
}

void PutString(dynamic_array<uint8_t>& out, const char* text)
{
    const uint32_t n = uint32_t(std::strlen(text));
    Put(out, n);
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(uint8_t(text[i]));
    // The padding goes by the size of the whole buffer, not of the string, so the fields before it
    // must already end on a multiple of 4. After a four-byte length, "abc" gets one zero byte.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The shader named "Hidden/ZazavFx/<name>" in "globalgamemanagers".
int64_t ShaderID(const char* name)
{
    // The id is the shader's position in this list added to the first id, so the shaders must have
    // been written in the same order. A name that is not in the list gives 0.
    const std::vector<ImageEffectShader> shaders = ImageEffectShaders();
    for (size_t i = 0; i < shaders.size(); ++i)
        if (shaders[i].name == std::string("Hidden/ZazavFx/") + name)
            return kImageEffectShaderFirstLocalID + int64_t(i);
    return 0;
}

// The effect's stored fields after the component's own, in the order its
// class declares them (private ones are not stored).
void PutEffectFields(dynamic_array<uint8_t>& d, const std::string& name, int32_t managers)
{
    // The fields go out as bare bytes without names, so a value added, dropped or moved shifts the
    // ones after it. A name that matches no branch, such as the reporter's, adds nothing.
    auto shader = [&](const char* n) { PutReference(d, managers, ShaderID(n)); };
    if (name == "AntialiasingEffect")
    {
        Put(d, 1);          // technique
        Put(d, 0);          // alternatePass
        PutFloat(d, 0.2f);  // sampleOffset
        PutFloat(d, 18.0f); // sampleRadius
        PutFloat(d, 0.05f); // thresholdLow
        PutFloat(d, 0.2f);  // thresholdHigh
        PutFloat(d, 4.0f);  // sharpness
        Put(d, 0);          // sharpSecondPass
        // The references are told apart by position alone: this is the order of the fields, not of
        // the numbers in the names.
        for (const char* s : {"Antialias5", "Antialias6", "Antialias4", "Antialias2", "Antialias3", "Antialias0",
                              "Antialias1"})
            shader(s);
    }
    else if (name == "LookupTexture3DEffect")
    {
        shader("Lookup3D");
        // File 0 with id 0 is the null reference: the effect starts with no texture assigned.
        PutReference(d, 0, 0); // lookup3D
        PutString(d, "");      // lookupSourceName
    }
    else if (name == "LookupTexture2DEffect")
    {
        shader("Lookup2DBlend");
        for (int i = 0; i < 4; ++i)
            PutReference(d, 0, 0); // sourceA, sourceB, lookupA, lookupB
        PutString(d, "");
        PutString(d, "");
        PutFloat(d, 0.0f); // blend
    }
    else if (name == "UnsharpMaskEffect")
    {
        PutFloat(d, 0.5f); // intensity
        PutFloat(d, 0.0f); // threshold
        PutFloat(d, 1.0f); // blurSpread
        shader("SeparableBlur");
        shader("UnsharpComposite");
    }
    else if (name == "CreaseEffect")
    {
        PutFloat(d, 0.5f); // intensity
        Put(d, 1);         // softness
        PutFloat(d, 1.0f); // spread
        shader("SeparableBlur");
        shader("DepthFetch");
        shader("CreaseApply");
    }
}
} // namespace

// Names must match exactly, with no spaces around the commas. Repeated names are kept and each
// becomes its own component. On failure the list may still hold the names before the bad one, so
// the caller should not use it.
bool ParseEffectStageList(const std::string& text, std::vector<std::string>& classes, std::string& error)
{
    classes.clear();
    if (text == kEffectStageNone)
    {
        // The marker keeps the list from being empty, because an empty list in the options means
        // that level0 is not this stage at all.
        classes.push_back(kEffectStageNone);
        return true;
    }
    size_t at = 0;
    // The <= lets the loop run once more after a trailing comma, so "CreaseEffect," yields an
    // empty last name and is rejected. Empty text is rejected in the same way.
    while (at <= text.size())
    {
        const size_t comma = text.find(',', at);
        const std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (ClassIndex(name) < 0)
        {
            error = "unknown effect \"" + name + "\"";
            return false;
        }
        classes.push_back(name);
        if (comma == std::string::npos)
            break;
        // In "UnsharpMaskEffect,CreaseEffect" the comma is at 17, so the next name starts at 18.
        at = comma + 1;
    }
    return !classes.empty();
}

// Each plane gets its own material, at the first material id plus the plane's index: "Ramp0" is
// plane 3 and gets 36103. The twelve planes take 36100 to 36111, which other assets in the same
// file must not use.
void AddEffectStageAssets(SerializedFileWriter& w, Shader& unlitShader)
{
    const int colorID = FastPropertyName("_Color").index;
    for (int i = 0; i < kPlaneCount; ++i)
    {
        Material* m = static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
        m->SetName(kPlanes[i].name);
        m->SetShader(&unlitShader);
        const float* c = kPlanes[i].color;
        // The saved colours are keyed by the property name's index, not by its text.
        m->GetSavedProperties().m_Colors[colorID] = ColorRGBAf(c[0], c[1], c[2], 1.0f);
        w.AddObject(kFirstMaterialLocalID + i, *m);
    }
}

void AddEffectStageScripts(SerializedFileWriter& w)
{
    // Starting at -1 writes the reporter at 7400, ahead of the classes at 7401 to 7405.
    for (int i = -1; i < kEffectStageClassCount; ++i)
    {
        MonoScript* script = static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), 0, kMemBaseObject,
                                                                           kCreateObjectDefault));
        script->Init(CoreString(), i < 0 ? kReporterClass : kEffectStageClasses[i], "", kSampleActionSetImage, false);
        w.AddObject(kFirstScriptLocalID + 1 + i, *script);
    }
}

bool WriteEffectStageScene(const std::string& path, int64_t cubeMeshLocalID, const std::vector<std::string>& classes)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    // The returned numbers say which file a reference points into, and they are used both for
    // mapped objects and in the raw bytes below.
    const int32_t sharedAssets = w.AddExternal("sharedassets0.assets");
    const int32_t managerAssets = w.AddExternal("globalgamemanagers.assets");
    const int32_t managers = w.AddExternal("globalgamemanagers");
    // This mesh is never written. Only its instance id counts: it is mapped to the cube in the
    // shared assets, and every plane's filter uses it.
    Object* meshRef = Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(meshRef->GetInstanceID(), sharedAssets, cubeMeshLocalID);
    // Ids are handed out in writing order: 1 to 3 for the camera's game object, transform and
    // camera, then one for each script, then four for each plane.
    int64_t id = 1;

    Transform* cameraTransform = nullptr;
    GameObject* cameraObject = MakeObject("Camera", cameraTransform);
    Camera* camera = Make<Camera>();
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(kEffectStageSky[0], kEffectStageSky[1], kEffectStageSky[2], 1.0f));
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    cameraObject->AddComponentInternal(camera);
    // The scripts are written as raw bytes, so they need the id of their game object as a number.
    const int64_t cameraID = id;
    w.AddObject(id++, *cameraObject);
    w.AddObject(id++, *cameraTransform);
    w.AddObject(id++, *camera);
    // The reporter first, then the effects in list order.
    std::vector<std::string> components{kReporterClass};
    // The marker must not get through: a name outside the class table gets -1 from ClassIndex and
    // would be written as a second reporter.
    for (const std::string& name : classes)
        if (name != kEffectStageNone)
            components.push_back(name);
    for (const std::string& name : components)
    {
        MonoBehaviour* b = static_cast<MonoBehaviour*>(Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject,
                                                                            kCreateObjectDefault));
        cameraObject->AddComponentNoNotify(b);
        const int64_t behaviourID = id++;
        // The behaviour itself is not passed to AddObject. The mapping ties its instance id, which
        // the game object's component list refers to, to the id its raw bytes are written under.
        w.MapReference(b->GetInstanceID(), 0, behaviourID);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // The component's own fields come first, in fixed order: game object, enabled flag,
        // script, and a zero length for the empty name.
        PutReference(data, 0, cameraID);
        Put(data, 1);
        // "CreaseEffect" has index 4 and gives 7405; the reporter has -1 and gives 7400.
        PutReference(data, managerAssets, kFirstScriptLocalID + ClassIndex(name) + 1);
        Put(data, 0);
        PutEffectFields(data, name, managers);
        w.AddRawObject(behaviourID, TypeOf<MonoBehaviour>()->persistentId, data);
    }
    for (int i = 0; i < kPlaneCount; ++i)
    {
        const EffectStagePlane& p = kPlanes[i];
        Transform* t = nullptr;
        GameObject* go = MakeObject(p.name, t);
        t->SetLocalPosition(Vector3f(p.x, p.y, p.z));
        // The cube mesh is flattened to 0.05 in depth, so each plane is a thin slab centred on its
        // z.
        t->SetLocalScale(Vector3f(p.sx, p.sy, 0.05f));
        MeshFilter* filter = Make<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = Make<MeshRenderer>();
        go->AddComponentInternal(renderer);
        filter->SetSharedMesh(meshRef->GetInstanceID());
        // Unlike the mesh, each plane needs an object of its own here, because each instance id
        // maps to a different material.
        Object* materialRef = Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
        w.MapReference(materialRef->GetInstanceID(), sharedAssets, kFirstMaterialLocalID + i);
        // The slot has to exist before material 0 can be set.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(materialRef->GetInstanceID(), 0);
        w.AddObject(id++, *go);
        w.AddObject(id++, *t);
        w.AddObject(id++, *filter);
        w.AddObject(id++, *renderer);
    }
    return w.WriteToFile(path);
}
