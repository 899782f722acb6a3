/*
 * Answers the engine calls of the image effects from static tables and writes down what was asked,
 * so that a test can compare a frame with a list of text lines. Install clears the tables and
 * binds the engine's call names to the functions here; it must run before a test makes its
 * objects. The New functions then make labelled inputs, the effect runs, and the test reads calls
 * or the tables. Not each call leaves a line: pixel writes, wrap modes, hide flags, depth modes
 * and the getters show only in the tables. Nothing is drawn, so a blit changes no pixels.
 */
#pragma once
// A recording engine behind the calls the camera post effects make: the
// device's answers, shaders (supported or not, their pass counts),
// materials made from them, textures and render textures with sizes and
// pixels, temporaries taken and released, blits, material properties, the
// immediate-mode draws, animation curves and meshes. Every call the effects
// make lands in `calls` as one line, in order, with objects by label.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/AnimationCurve.h"
#include "engine-api/Camera.h"
#include "engine-api/Color.h"
#include "engine-api/HideFlags.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace game_test
{

// All state is static, so there is one recorder per process. The tables are keyed by plain object
// pointers, and an entry stays after its object is destroyed, until the next Install.
struct RecordingImageEngine
{
    using Color = ZazavEngine::Color;
    // One record serves 2D, 3D and render textures. d is the number of slices for a 3D texture but
    // the depth argument for a temporary, and a format of -1 means that the test made the texture
    // itself.
    struct Tex
    {
        int32_t w = 0, h = 0, d = 0;
        int32_t format = -1;
        bool temporary = false, released = false;
        // Stored row by row, index x + y * w. Render textures leave it empty.
        std::vector<Color> pixels;
        // Counts uploads, which lets a test tell a frame that baked from one that did not.
        int32_t applies = 0;
    };
    struct GlVertex
    {
        float x, y, z, u, v;
    };
    // Holds what the effects upload: positions, two coordinate sets and indices. Other channels
    // leave only a line in calls.
    struct MeshData
    {
        std::vector<ZazavEngine::Vector3> vertices;
        std::vector<ZazavEngine::Vector2> uv, uv2;
        std::vector<int32_t> indices;
    };
    // The key count is separate from the function, so a curve can claim to have no keys and still
    // evaluate.
    struct Curve
    {
        int32_t keys = 2;
        std::function<float(float)> f;
    };

    // Tests clear this before a frame and compare it afterwards, so the wording and number format
    // of each line are part of what they check.
    static inline std::vector<std::string> calls;
    static inline std::map<script::Object*, std::string> labels;
    static inline std::map<script::Object*, Tex> textures;
    static inline std::map<script::Object*, bool> supported;
    static inline std::map<script::Object*, int32_t> passCounts;
    // Material to shader; the pass count is found through it.
    static inline std::map<script::Object*, script::Object*> shaderOf;
    static inline std::vector<script::Object*> madeMaterials;
    static inline std::map<script::Object*, int32_t> hideFlags;
    static inline std::map<script::Object*, int32_t> depthModes;
    // Holds the last value per material and property name; the order of the writes is only in
    // calls.
    static inline std::map<script::Object*, std::map<std::string, float>> floats;
    static inline std::map<script::Object*, std::map<std::string, Color>> colors;
    static inline std::map<script::Object*, std::map<std::string, script::Object*>> texturesSet;
    static inline std::map<script::Object*, int32_t> aniso, wraps;
    static inline std::map<script::Object*, Curve> curves;
    static inline std::map<script::Object*, MeshData> meshes;
    // Immediate-mode quads, four vertices each, with the pass they drew in.
    static inline std::vector<GlVertex> glVertices;
    // The current texture coordinate, which the next vertices take on.
    static inline float u = 0, v = 0;
    // The first only grows and numbers the labels. The second falls on release, so 0 after a frame
    // means that each temporary taken was given back.
    static inline int32_t temporaries = 0, liveTemporaries = 0;
    // Number the labels tex1, tex3d1 and mesh1 in order of creation. Textures made by a test
    // through NewTexture2D do not count.
    static inline int32_t made2D = 0, made3D = 0, madeMeshes = 0;
    // The device's answers. A test changes them after Install, which sets them back to these
    // values.
    static inline bool imageEffects = true, computeShaders = false;
    static inline int32_t shaderLevel = 30;
    // The supported render texture formats by number; empty until Install fills it.
    static inline std::set<int32_t> formats;
    static inline int32_t colorSpace = 0;
    static inline std::map<std::string, script::Object*> shadersByName;
    // Property ids live for the process, as the engine's do.
    static std::map<std::string, int32_t>& PropertyIds()
    {
        // Install leaves this map alone. An effect may hold an id from an earlier test, and after
        // a clear the same number could be given to another property.
        static std::map<std::string, int32_t> ids;
        return ids;
    }
    static std::string PropertyName(int32_t id)
    {
        // Searches by value, as the map runs from name to id. An id that was never handed out
        // reads as "#" and its number.
        for (auto& [n, i] : PropertyIds())
            if (i == id)
                return n;
        return "#" + std::to_string(id);
    }

    static std::string Label(script::Object* o)
    {
        if (o == nullptr)
            return "null";
        // Uses find, so asking about an unknown object adds no blank label; it reads as "?".
        auto it = labels.find(o);
        return it != labels.end() ? it->second : "?";
    }
    static std::string Num(float f)
    {
        char b[32];
        // Six significant digits without trailing zeros: 1.0 becomes "1" and 15 / 256 becomes
        // "0.0585938". Expected lines must be written the same way.
        std::snprintf(b, sizeof b, "%g", double(f));
        return b;
    }
    static void Say(const std::string& line) { calls.push_back(line); }
    template <class T> static T* NewObject(const std::string& label)
    {
        T* o = script::New<T>();
        FakeUnitScene::Keep(o);
        labels[o] = label;
        return o;
    }
    // Also registers the shader for Find. A second shader of the same name replaces the first
    // there, while the first keeps its own support and pass entries.
    static ZazavEngine::Shader* NewShader(const std::string& name, bool isSupported = true, int32_t passes = 1)
    {
        auto* s = NewObject<ZazavEngine::Shader>(name);
        supported[s] = isSupported;
        passCounts[s] = passes;
        shadersByName[name] = s;
        return s;
    }
    static ZazavEngine::RenderTexture* NewRenderTexture(const std::string& label, int32_t w, int32_t h)
    {
        auto* t = NewObject<ZazavEngine::RenderTexture>(label);
        textures[t].w = w, textures[t].h = h;
        return t;
    }
    // The pixel count is not checked against w * h, which lets a test hand over a texture whose
    // pixels do not fit its size.
    static ZazavEngine::Texture2D* NewTexture2D(const std::string& label, int32_t w, int32_t h,
                                                std::vector<Color> pixels = {})
    {
        auto* t = NewObject<ZazavEngine::Texture2D>(label);
        textures[t].w = w, textures[t].h = h;
        textures[t].pixels = std::move(pixels);
        return t;
    }
    static ZazavEngine::AnimationCurve* NewCurve(std::function<float(float)> f, int32_t keys = 2)
    {
        auto* c = script::New<ZazavEngine::AnimationCurve>();
        // Adds the curve to the scene's roots if there is a list. It gets no label, since no
        // recorded line names a curve.
        if (FakeUnitScene::roots != nullptr)
            FakeUnitScene::roots->emplace_back(c);
        curves[c] = {keys, std::move(f)};
        return c;
    }
    // Counts by beginning only: "blit src dst" also counts "blit src dst M(Simple) -1".
    static int CountCalls(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // Engine calls.
    static script::String* ToString(ZazavEngine::Object* o) { return script::StringNew(Label(o).c_str()); }
    // A shader the recorder does not know counts as unsupported, because the lookup adds a false
    // entry.
    static int32_t IsSupported(ZazavEngine::Shader* s) { return supported[s] ? 1 : 0; }
    static int32_t PropertyToID(script::String* name)
    {
        auto& ids = PropertyIds();
        // The new id is worked out before the insertion, so ids start at 1. For a known name
        // emplace changes nothing and the old id is returned.
        auto [it, added] = ids.emplace(FakeUnitScene::Text(name), int32_t(ids.size()) + 1);
        return it->second;
    }
    static ZazavEngine::Shader* Find(script::String* name)
    {
        auto it = shadersByName.find(FakeUnitScene::Text(name));
        return it != shadersByName.end() ? static_cast<ZazavEngine::Shader*>(it->second) : nullptr;
    }
    static void CreateWithShader(ZazavEngine::Material* m, ZazavEngine::Shader* s)
    {
        FakeUnitScene::Keep(m);
        // Names the material after its shader, so a blit line shows which path was taken:
        // "M(Depth)".
        labels[m] = "M(" + Label(s) + ")";
        shaderOf[m] = s;
        madeMaterials.push_back(m);
        Say("material of " + Label(s));
    }
    static ZazavEngine::Shader* GetShader(ZazavEngine::Material* m)
    {
        return static_cast<ZazavEngine::Shader*>(shaderOf[m]);
    }
    static void SetHideFlags(ZazavEngine::Object* o, ZazavEngine::HideFlags f) { hideFlags[o] = int32_t(f); }
    // Goes from material to shader to count; with no shader recorded the answer is 0.
    static int32_t PassCount(ZazavEngine::Material* m) { return passCounts[shaderOf[m]]; }
    static int32_t SetPass(ZazavEngine::Material* m, int32_t pass)
    {
        Say("pass " + Label(m) + " " + std::to_string(pass));
        // Reports success whatever the pass number is.
        return 1;
    }
    static void SetFloat(ZazavEngine::Material* m, int32_t id, float value)
    {
        floats[m][PropertyName(id)] = value;
        Say("float " + PropertyName(id) + " " + Num(value));
    }
    static void SetColor(ZazavEngine::Material* m, int32_t id, Color* c)
    {
        // Copies the colour, which arrives by pointer, so later changes by the caller do not alter
        // the record.
        colors[m][PropertyName(id)] = *c;
        Say("vector " + PropertyName(id) + " " + Num(c->r) + " " + Num(c->g) + " " + Num(c->b) + " " + Num(c->a));
    }
    static void SetTexture(ZazavEngine::Material* m, int32_t id, ZazavEngine::Texture* t)
    {
        texturesSet[m][PropertyName(id)] = t;
        Say("texture " + PropertyName(id) + " " + Label(t));
    }
    // The plain copy, which the effects use to pass a frame through. Its line has no material or
    // pass, so it differs from that of a real draw.
    static void Blit(ZazavEngine::Object* s, ZazavEngine::Object* d) { Say("blit " + Label(s) + " " + Label(d)); }
    static void BlitMaterial(ZazavEngine::Object* s, ZazavEngine::Object* d, ZazavEngine::Object* m, int32_t pass,
                             int32_t)
    {
        // The pass is printed as given, -1 included. The last argument is ignored.
        Say("blit " + Label(s) + " " + Label(d) + " " + Label(m) + " " + std::to_string(pass));
    }
    static int32_t MaxInstances() { return 1023; }
    // Makes a new object on each call and never hands out a released one again, so a label such as
    // tmp2 stands for one request. The last two arguments are ignored.
    static ZazavEngine::RenderTexture* GetTemporary(int32_t w, int32_t h, int32_t depth, int32_t format, int32_t,
                                                    int32_t)
    {
        auto* t = NewRenderTexture("tmp" + std::to_string(++temporaries), w, h);
        textures[t].temporary = true;
        textures[t].d = depth;
        textures[t].format = format;
        ++liveTemporaries;
        Say("temporary " + Label(t) + " " + std::to_string(w) + "x" + std::to_string(h) + " depth " +
            std::to_string(depth) + " format " + std::to_string(format));
        return t;
    }
    static void ReleaseTemporary(ZazavEngine::RenderTexture* t)
    {
        // The entry is kept and only marked, so a test can still read the size and format. A
        // second release would count down again and show as a negative balance.
        textures[t].released = true;
        --liveTemporaries;
        Say("release " + Label(t));
    }
    static int32_t Width(ZazavEngine::Texture* t) { return textures[t].w; }
    static int32_t Height(ZazavEngine::Texture* t) { return textures[t].h; }
    // The engine has separate size calls for render textures; both pairs read the same table.
    static int32_t RtWidth(ZazavEngine::RenderTexture* t) { return textures[t].w; }
    static int32_t RtHeight(ZazavEngine::RenderTexture* t) { return textures[t].h; }
    static void SetActive(ZazavEngine::RenderTexture* t) { Say("active " + Label(t)); }
    static void SetAniso(ZazavEngine::Texture* t, int32_t level)
    {
        aniso[t] = level;
        Say("aniso " + Label(t) + " " + std::to_string(level));
    }
    // Leaves no line, unlike the anisotropy level above; tests read wraps instead.
    static void SetWrap(ZazavEngine::Texture* t, int32_t mode) { wraps[t] = mode; }
    static int32_t GetWrap(ZazavEngine::Texture* t) { return wraps[t]; }
    static void CreateTexture2D(ZazavEngine::Texture2D* t, int32_t w, int32_t h, int32_t format, int32_t, int32_t,
                                intptr_t)
    {
        FakeUnitScene::Keep(t);
        labels[t] = "tex" + std::to_string(++made2D);
        Tex& x = textures[t];
        x.w = w, x.h = h, x.format = format;
        // Starts at zero in all four channels, so a test can recognise a pixel that was never
        // written.
        x.pixels.assign(size_t(w) * size_t(h), Color{0, 0, 0, 0});
        Say("texture2d " + std::to_string(w) + "x" + std::to_string(h));
    }
    static void SetPixel(ZazavEngine::Texture2D* t, int32_t x, int32_t y, Color* c)
    {
        Tex& tex = textures[t];
        // Only the whole index is checked: in a 256-wide texture (256, 0) lands on (0, 1), while
        // an index past the last pixel throws.
        tex.pixels.at(size_t(x) + size_t(y) * size_t(tex.w)) = *c;
    }
    static void SetPixels2D(ZazavEngine::Texture2D* t, int32_t x, int32_t y, int32_t w, int32_t h,
                            script::ArrayOf<Color> colors, int32_t)
    {
        Tex& tex = textures[t];
        // The rectangle is not used: the array replaces the whole list, and its length becomes the
        // pixel count.
        tex.pixels.assign(colors.Data(), colors.Data() + colors.Length());
    }
    static script::ArrayOf<Color> GetPixels2D(ZazavEngine::Texture2D* t, int32_t, int32_t, int32_t, int32_t, int32_t)
    {
        Tex& tex = textures[t];
        // Returns a copy of all stored pixels whatever rectangle was asked for, so the length can
        // differ from w * h if the test made the texture so.
        auto out = script::ArrayOf<Color>::New(int32_t(tex.pixels.size()));
        for (size_t i = 0; i < tex.pixels.size(); ++i)
            out[int32_t(i)] = tex.pixels[i];
        return out;
    }
    static void Apply2D(ZazavEngine::Texture2D* t, int32_t, int32_t)
    {
        ++textures[t].applies;
        Say("apply " + Label(t));
    }
    // Leaves the pixels empty until SetPixels3D, unlike the 2D version, which fills them with
    // zeros.
    static void CreateTexture3D(ZazavEngine::Texture3D* t, int32_t w, int32_t h, int32_t d, int32_t format, int32_t)
    {
        FakeUnitScene::Keep(t);
        labels[t] = "tex3d" + std::to_string(++made3D);
        Tex& x = textures[t];
        x.w = w, x.h = h, x.d = d, x.format = format;
        Say("texture3d " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(d));
    }
    static void SetPixels3D(ZazavEngine::Texture3D* t, script::ArrayOf<Color> colors, int32_t)
    {
        textures[t].pixels.assign(colors.Data(), colors.Data() + colors.Length());
    }
    // Counted but not written to calls, so a frame that builds a 3D table shows no apply line.
    static void Apply3D(ZazavEngine::Texture3D* t, int32_t, int32_t) { ++textures[t].applies; }
    static void DestroyImmediate(ZazavEngine::Object* o, int32_t)
    {
        // Written before the object is destroyed. The tables keep its entries, so its label and
        // pixels can still be read.
        Say("destroy " + Label(o));
        FakeUnitScene::Destroy(o);
    }
    static int32_t SupportsImageEffects() { return imageEffects ? 1 : 0; }
    static int32_t SupportsCompute() { return computeShaders ? 1 : 0; }
    static int32_t ShaderLevel() { return shaderLevel; }
    // Tests take a number out of formats to play a device without that format.
    static int32_t SupportsFormat(int32_t f) { return formats.count(f) ? 1 : 0; }
    static int32_t ColorSpace() { return colorSpace; }
    // A camera that was never set answers 0.
    static int32_t GetDepthMode(ZazavEngine::Camera* c) { return depthModes[c]; }
    static void SetDepthMode(ZazavEngine::Camera* c, int32_t m) { depthModes[c] = m; }
    // Runs the test's own function, which may record its arguments or return NaN. A curve not made
    // by NewCurve has no function, and the call throws.
    static float Evaluate(ZazavEngine::AnimationCurve* c, float t) { return curves[c].f(t); }
    static int32_t CurveLength(ZazavEngine::AnimationCurve* c) { return curves[c].keys; }
    // Takes the current u and v with it, so TexCoord must come before the vertex it belongs to.
    static void Vertex(float x, float y, float z) { glVertices.push_back({x, y, z, u, v}); }
    static void TexCoord(float x, float y) { u = x, v = y; }
    static void Begin(int32_t mode) { Say("begin " + std::to_string(mode)); }
    static void End() { Say("end"); }
    static void Ortho() { Say("ortho"); }
    static void Push() { Say("push"); }
    static void Pop() { Say("pop"); }
    static void CreateMesh(ZazavEngine::Mesh* m)
    {
        FakeUnitScene::Keep(m);
        labels[m] = "mesh" + std::to_string(++madeMeshes);
        // Makes an empty record, so the mesh is listed even if nothing is ever uploaded to it.
        meshes[m];
    }
    static int32_t CanAccess(ZazavEngine::Mesh*) { return 1; }
    // Replaces one channel with the first count elements of the array. The array must hold at
    // least that many, of the type the channel calls for, as neither is checked.
    static void SetChannel(ZazavEngine::Mesh* m, int32_t channel, int32_t, int32_t, script::Array* values,
                           int32_t count)
    {
        MeshData& d = meshes[m];
        if (channel == ZazavEngine::Mesh::kVertices)
        {
            auto* p = static_cast<ZazavEngine::Vector3*>(values->Data());
            d.vertices.assign(p, p + count);
        }
        else if (channel == ZazavEngine::Mesh::kUV || channel == ZazavEngine::Mesh::kUV2)
        {
            auto* p = static_cast<ZazavEngine::Vector2*>(values->Data());
            (channel == ZazavEngine::Mesh::kUV ? d.uv : d.uv2).assign(p, p + count);
        }
        // Written for each channel, also for those whose data is not kept.
        Say("channel " + Label(m) + " " + std::to_string(channel));
    }
    static int32_t SetTriangles(ZazavEngine::Mesh* m, int32_t, script::Array* values, int32_t count, int32_t)
    {
        auto* p = static_cast<int32_t*>(values->Data());
        // Replaces the index list of the whole mesh; the submesh number is ignored.
        meshes[m].indices.assign(p, p + count);
        Say("triangles " + Label(m));
        return 1;
    }

    // Called by the test world's SetUp before it makes the camera and the render textures. Objects
    // made earlier would lose their labels and entries here.
    static void Install(std::vector<script::Rooted<script::Object>>* keep)
    {
        FakeEffectsEngine::Install(keep);
        // Static state outlives a test, and a new object may get the address of an old one. Left
        // in place, an old entry would then pass for the new object's.
        calls.clear(), labels.clear(), textures.clear(), supported.clear(), passCounts.clear(), shaderOf.clear();
        madeMaterials.clear(), hideFlags.clear(), depthModes.clear(), floats.clear(), colors.clear();
        texturesSet.clear(), aniso.clear(), wraps.clear(), curves.clear(), meshes.clear(), glVertices.clear();
        shadersByName.clear();
        // Labels start again at tmp1, tex1 and mesh1, which the expected lines of each test rely
        // on.
        temporaries = liveTemporaries = 0;
        made2D = made3D = madeMeshes = 0;
        imageEffects = true, computeShaders = false, shaderLevel = 30, colorSpace = 0;
        // The default device has the formats the effects ask for; a test narrows the set after
        // SetUp.
        formats = {0, 1, 2, 7};
        using script::AddInternalCall;
        // Each name carries the full parameter list. For an instance method the list leaves out
        // the object, which the bound function takes as its first parameter: ToString() has none,
        // yet its function takes one.
        AddInternalCall("ZazavEngine.Object::ToString()", &ToString);
        AddInternalCall("ZazavEngine.Object::set_hideFlags(ZazavEngine.HideFlags)", &SetHideFlags);
        AddInternalCall("ZazavEngine.Object::DestroyImmediate(ZazavEngine.Object,System.Boolean)", &DestroyImmediate);
        AddInternalCall("ZazavEngine.Shader::get_isSupported()", &IsSupported);
        AddInternalCall("ZazavEngine.Shader::PropertyToID(System.String)", &PropertyToID);
        AddInternalCall("ZazavEngine.Shader::Find(System.String)", &Find);
        AddInternalCall("ZazavEngine.Material::Internal_CreateWithShader(ZazavEngine.Material,ZazavEngine.Shader)",
                        &CreateWithShader);
        AddInternalCall("ZazavEngine.Material::get_shader()", &GetShader);
        AddInternalCall("ZazavEngine.Material::get_passCount()", &PassCount);
        AddInternalCall("ZazavEngine.Material::SetPass(System.Int32)", &SetPass);
        AddInternalCall("ZazavEngine.Material::SetFloat(System.Int32,System.Single)", &SetFloat);
        // The colour is passed by reference, written "Color&" in the name, and reaches the
        // function as a pointer.
        AddInternalCall("ZazavEngine.Material::INTERNAL_CALL_SetColor(ZazavEngine.Material,System.Int32,"
                        "ZazavEngine.Color&)",
                        &SetColor);
        AddInternalCall("ZazavEngine.Material::SetTexture(System.Int32,ZazavEngine.Texture)", &SetTexture);
        // The copy without a material has its own engine call, so the two kinds of blit are bound
        // separately.
        AddInternalCall("ZazavEngine.Graphics::Blit(ZazavEngine.Texture,ZazavEngine.RenderTexture)", &Blit);
        AddInternalCall("ZazavEngine.Graphics::Internal_BlitMaterial(ZazavEngine.Texture,ZazavEngine.RenderTexture,"
                        "ZazavEngine.Material,System.Int32,System.Boolean)",
                        &BlitMaterial);
        AddInternalCall("ZazavEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()", &MaxInstances);
        AddInternalCall("ZazavEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                        "ZazavEngine.RenderTextureFormat,ZazavEngine.RenderTextureReadWrite,System.Int32)",
                        &GetTemporary);
        AddInternalCall("ZazavEngine.RenderTexture::ReleaseTemporary(ZazavEngine.RenderTexture)", &ReleaseTemporary);
        AddInternalCall("ZazavEngine.RenderTexture::Internal_GetWidth(ZazavEngine.RenderTexture)", &RtWidth);
        AddInternalCall("ZazavEngine.RenderTexture::Internal_GetHeight(ZazavEngine.RenderTexture)", &RtHeight);
        AddInternalCall("ZazavEngine.RenderTexture::set_active(ZazavEngine.RenderTexture)", &SetActive);
        AddInternalCall("ZazavEngine.Texture::Internal_GetWidth(ZazavEngine.Texture)", &Width);
        AddInternalCall("ZazavEngine.Texture::Internal_GetHeight(ZazavEngine.Texture)", &Height);
        AddInternalCall("ZazavEngine.Texture::set_anisoLevel(System.Int32)", &SetAniso);
        AddInternalCall("ZazavEngine.Texture::set_wrapMode(ZazavEngine.TextureWrapMode)", &SetWrap);
        AddInternalCall("ZazavEngine.Texture::get_wrapMode()", &GetWrap);
        AddInternalCall("ZazavEngine.Texture2D::Internal_Create(ZazavEngine.Texture2D,System.Int32,System.Int32,"
                        "ZazavEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                        &CreateTexture2D);
        AddInternalCall("ZazavEngine.Texture2D::INTERNAL_CALL_SetPixel(ZazavEngine.Texture2D,System.Int32,"
                        "System.Int32,ZazavEngine.Color&)",
                        &SetPixel);
        AddInternalCall("ZazavEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                        "ZazavEngine.Color[],System.Int32)",
                        &SetPixels2D);
        AddInternalCall("ZazavEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                        "System.Int32)",
                        &GetPixels2D);
        AddInternalCall("ZazavEngine.Texture2D::Apply(System.Boolean,System.Boolean)", &Apply2D);
        AddInternalCall("ZazavEngine.Texture3D::Internal_Create(ZazavEngine.Texture3D,System.Int32,System.Int32,"
                        "System.Int32,ZazavEngine.TextureFormat,System.Boolean)",
                        &CreateTexture3D);
        AddInternalCall("ZazavEngine.Texture3D::SetPixels(ZazavEngine.Color[],System.Int32)", &SetPixels3D);
        AddInternalCall("ZazavEngine.Texture3D::Apply(System.Boolean,System.Boolean)", &Apply3D);
        AddInternalCall("ZazavEngine.SystemInfo::get_supportsImageEffects()", &SupportsImageEffects);
        AddInternalCall("ZazavEngine.SystemInfo::get_supportsComputeShaders()", &SupportsCompute);
        AddInternalCall("ZazavEngine.SystemInfo::get_graphicsShaderLevel()", &ShaderLevel);
        AddInternalCall("ZazavEngine.SystemInfo::SupportsRenderTextureFormat(ZazavEngine.RenderTextureFormat)",
                        &SupportsFormat);
        AddInternalCall("ZazavEngine.QualitySettings::get_activeColorSpace()", &ColorSpace);
        AddInternalCall("ZazavEngine.Camera::get_depthTextureMode()", &GetDepthMode);
        AddInternalCall("ZazavEngine.Camera::set_depthTextureMode(System.Int32)", &SetDepthMode);
        AddInternalCall("ZazavEngine.AnimationCurve::Evaluate(System.Single)", &Evaluate);
        AddInternalCall("ZazavEngine.AnimationCurve::get_length()", &CurveLength);
        AddInternalCall("ZazavEngine.GL::Vertex3(System.Single,System.Single,System.Single)", &Vertex);
        AddInternalCall("ZazavEngine.GL::TexCoord2(System.Single,System.Single)", &TexCoord);
        AddInternalCall("ZazavEngine.GL::BeginInternal(System.Int32)", &Begin);
        AddInternalCall("ZazavEngine.GL::End()", &End);
        AddInternalCall("ZazavEngine.GL::LoadOrtho()", &Ortho);
        AddInternalCall("ZazavEngine.GL::PushMatrix()", &Push);
        AddInternalCall("ZazavEngine.GL::PopMatrix()", &Pop);
        AddInternalCall("ZazavEngine.Mesh::Internal_Create(ZazavEngine.Mesh)", &CreateMesh);
        AddInternalCall("ZazavEngine.Mesh::get_canAccess()", &CanAccess);
        // A slash in a name marks a type nested in another, here two enums inside Mesh. The type
        // and dimension arguments are accepted but not used.
        AddInternalCall("ZazavEngine.Mesh::SetArrayForChannelImpl(ZazavEngine.Mesh/InternalShaderChannel,"
                        "ZazavEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                        &SetChannel);
        AddInternalCall("ZazavEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
                        &SetTriangles);
    }
};

} // namespace game_test
