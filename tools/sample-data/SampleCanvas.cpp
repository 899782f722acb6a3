/*
 * Builds the sample's canvas content in two independent halves: the pair of canvas shaders, and
 * the scene objects that the canvases are made of. AddCanvasShaders generates GLSL text for each
 * shader, wraps it in a serialized one-pass shader and registers a reference to it with the name
 * map and the graphics settings. AddSampleCanvasObjects builds an overlay tree and a world-space
 * tree in memory, then stores them under fixed local ids. The sizes and positions come from the
 * constants in the middle, which the scenario's touch events in SampleData.cpp read as well, so
 * the drawn badge and the touch on it stay together.
 */
#include "tools/sample-data/SampleCanvas.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Shaders go into the file as raw bytes, so their class id has to be given by hand.
constexpr int32_t kShaderClassID = 48;
enum
{
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcAlpha = 10,
    kZTestAlways = 8,
};
// In "level0", clear of the scene's other objects.
const int64_t kHudObjectLocalID = 43001;
// Game object ids step by two because each object's rect transform is stored at the id plus one:
// 43003 is Badge and 43004 its rect. The even ids are therefore taken.
const int64_t kBadgeObjectLocalID = 43003;
const int64_t kBadgeTextObjectLocalID = 43005;
const int64_t kHudCanvasLocalID = 43011;
const int64_t kHudGroupLocalID = 43012;
const int64_t kBadgeRendererLocalID = 43013;
const int64_t kBadgeTextRendererLocalID = 43014;
const int64_t kBoardObjectLocalID = 43021;
const int64_t kBoardFaceObjectLocalID = 43023;
const int64_t kBoardCanvasLocalID = 43031;
const int64_t kBoardFaceRendererLocalID = 43032;
// Height in pixels of the frame that kSampleBadgeRect is measured in; used to turn its rows,
// counted downwards, into canvas units counted upwards.
const int kFrameHeight = 1334;

// Canvas geometry: position, vertex colour and one texture coordinate. The
// texture plus "_TextureSampleAdd" (white for alpha-only textures), by the
// colour; outside "_ClipRect" (canvas space) nothing, when "_UseClipRect"
// is on. The ETC1 twin takes its alpha from "_AlphaTex".
std::string CanvasProgram(bool etc1, bool gles2)
{
    // GLSL ES 1.00 has neither in/out variables nor the overloaded texture function, so the words
    // that differ are chosen once and spliced into a shared text.
    const std::string in = gles2 ? "attribute" : "in", out = gles2 ? "varying" : "out";
    const std::string vin = gles2 ? "varying" : "in", tex = gles2 ? "texture2D" : "texture";
    // Both stages share one text, split by the VERTEX and FRAGMENT defines. canvasPos carries the
    // vertex position before the matrix is applied, which keeps it in the same space as _ClipRect.
    std::string s = std::string(gles2 ? "#version 100\n" : "#version 300 es\n") + "#ifdef VERTEX\n" + in +
                    " highp vec4 _glesVertex;\n" + in + " lowp vec4 _glesColor;\n" + in +
                    " highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" + out +
                    " lowp vec4 color;\n" + out + " highp vec2 uv;\n" + out + " highp vec2 canvasPos;\n" +
                    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; "
                    "uv = _glesMultiTexCoord0.xy; canvasPos = _glesVertex.xy; }\n"
                    "#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\n" +
                    (etc1 ? "uniform lowp sampler2D _AlphaTex;\n" : "") +
                    "uniform lowp vec4 _TextureSampleAdd;\nuniform highp float _UseClipRect;\n"
                    "uniform highp vec4 _ClipRect;\n" +
                    vin + " lowp vec4 color;\n" + vin + " highp vec2 uv;\n" + vin + " highp vec2 canvasPos;\n" +
                    (gles2 ? "" : "out lowp vec4 c;\n") + "void main() { lowp vec4 col = (" + tex +
                    "(_MainTex, uv) + _TextureSampleAdd) * color;\n";
    // Replaces the alpha computed above, since an ETC1 texture stores none: the red channel of the
    // second texture stands in for it. With red 0.5, nothing added and a vertex alpha of 0.5 the
    // result is 0.25.
    if (etc1)
        s += "  col.a = (" + tex + "(_AlphaTex, uv).r + _TextureSampleAdd.a) * color.a;\n";
    // The lower edges are inside and the upper ones outside: for a clip rect of (0, 0, 100, 60), x
    // = 0 is drawn and x = 100 is not. Zero alpha is enough to hide a pixel because the blend set
    // in AddCanvasShaders then leaves the target as it was.
    s += "  if (_UseClipRect > 0.5 && (canvasPos.x < _ClipRect.x || canvasPos.y < _ClipRect.y ||\n"
         "      canvasPos.x >= _ClipRect.z || canvasPos.y >= _ClipRect.w)) col.a = 0.0;\n";
    s += std::string("  ") + (gles2 ? "gl_FragColor" : "c") + " = col; }\n#endif\n";
    return s;
}

SerializedProperty FloatProperty(const char* name, float value)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = kSerializedPropertyFloat;
    p.m_DefValue[0] = value;
    return p;
}

// A 2D texture property. White as the default is neutral here: sampled as 1, it leaves the vertex
// colour unchanged.
SerializedProperty TextureProperty(const char* name)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = kSerializedPropertyTexture;
    p.m_DefTexture.m_TexDim = 2;
    p.m_DefTexture.m_DefaultName = "white";
    return p;
}

// Reset runs before the caller sees the object, so values set by the caller land on top of the
// defaults and are not overwritten by them.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Plain pointers without ownership: WriteSampleDataFolder destroys the live objects after each
// file is written.
struct Placed
{
    GameObject* go;
    UI::RectTransform* rect;
};

// The size is added to the area the anchors span. With equal anchors it is the rect's own size;
// with anchors (0, 0) to (1, 1) and size zero the rect fills its parent.
Placed MakeRect(Transform& parent, const char* name, Vector2f anchorMin, Vector2f anchorMax, Vector2f pivot,
                Vector2f position, Vector2f size)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    // The UI layer.
    go->SetLayer(5);
    UI::RectTransform* t = Make<UI::RectTransform>();
    // The transform joins first, as a game object's first component has to be its transform;
    // DamageScene makes a corrupted scene by breaking just that.
    go->AddComponentInternal(t);
    t->SetParent(&parent, 0);
    t->SetAnchorMin(anchorMin);
    t->SetAnchorMax(anchorMax);
    t->SetPivot(pivot);
    t->SetAnchoredPosition(position);
    t->SetSizeDelta(size);
    return {go, t};
}
} // namespace

const int kSampleCanvasGameObjectCount = 5;
const int kSampleHudSortingOrder = 10;
// Left, top, right, bottom. The scenario touches the centre in points of half a pixel: (580 + 730)
// / 4 = 327 and (560 + 650) / 4 = 302 in whole numbers.
const int kSampleBadgeRect[4] = {580, 560, 730, 650};
// Falls between the 2D box's touch at 640 and the hero button's at 760; the touch ends two ticks
// later.
const int kSampleBadgeTouchTick = 720;
const float kSampleBoardPosition[3] = {1.1f, 1.0f, 0.0f};
const float kSampleBoardSize[2] = {100.0f, 60.0f};
const float kSampleBoardScale = 0.005f;

// Either pointer may be null, and that registration is then skipped. WriteManagers stores the name
// map and the settings only after this call, since they must already hold these references.
void AddCanvasShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings)
{
    int64_t localID = kCanvasShaderFirstLocalID;
    // The order fixes the ids: 1700 for the plain shader, 1701 for the ETC1 twin.
    for (const bool etc1 : {false, true})
    {
        const char* name = etc1 ? "UI/DefaultETC1" : "UI/Default";
        SerializedShader parsed = GlslOnePassShader(name);
        // A reference into parsed, so the edits below reach the shader that is written at the end
        // of the loop.
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        // The canvas passes set the test: always over the screen, by depth
        // among a camera's scene.
        state.zTest.val = float(kZTestAlways);
        state.zTest.name = FastPropertyName("zazav_GUIZTestMode");
        // Blended quads lie over one another in one plane, so they write no depth; culling is off
        // too, which keeps a quad visible from behind.
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        state.rtBlend[0].srcBlend.val = float(kBlendSrcAlpha);
        state.rtBlend[0].destBlend.val = float(kBlendOneMinusSrcAlpha);
        state.rtBlend[0].srcBlendAlpha.val = float(kBlendSrcAlpha);
        state.rtBlend[0].destBlendAlpha.val = float(kBlendOneMinusSrcAlpha);
        // Masks set the stencil test and the colour writes through these
        // properties (the UI library's stencil materials); the defaults test
        // nothing and write every channel.
        state.stencilRef.name = FastPropertyName("_StencilRef");
        state.stencilReadMask.name = FastPropertyName("_StencilReadMask");
        state.stencilWriteMask.name = FastPropertyName("_StencilWriteMask");
        state.stencilOp.comp.name = FastPropertyName("_StencilComp");
        state.stencilOp.pass.name = FastPropertyName("_StencilOp");
        state.rtBlend[0].colMask.name = FastPropertyName("_ColorMask");
        // Drops the template's properties, leaving just the ones declared here.
        parsed.m_PropInfo.m_Props.clear();
        parsed.m_PropInfo.m_Props.push_back(TextureProperty("_MainTex"));
        // The names must match those given to the state above, or a material's value would not
        // reach it. Compare 8 is "always", 255 keeps all eight stencil bits, and 15 = 1 + 2 + 4 +
        // 8 enables the four colour channels.
        for (const auto& [property, value] : {std::pair<const char*, float>{"_StencilRef", 0},
                                              {"_StencilComp", 8},
                                              {"_StencilOp", 0},
                                              {"_StencilReadMask", 255},
                                              {"_StencilWriteMask", 255},
                                              {"_ColorMask", 15},
                                              {"_AlphaClip", 0}})
            parsed.m_PropInfo.m_Props.push_back(FloatProperty(property, value));
        if (etc1)
            parsed.m_PropInfo.m_Props.push_back(TextureProperty("_AlphaTex"));
        // Nested by subshader, pass and variant: one of each here, matching the single pass in
        // parsed. The variant holds the ES 3.00 text, no keywords, and the ES 1.00 text.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        variants[0].push_back({GlslVariantDesc{CanvasProgram(etc1, false), {}, CanvasProgram(etc1, true)}});
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(name, parsed, variants));
        // This shader is never stored itself. It lends its instance id, which is mapped to the raw
        // bytes' local id in this same file (index 0), so the name map and settings can refer to
        // them.
        Shader* shader =
            static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        w.MapReference(shader->GetInstanceID(), 0, localID);
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), name);
        if (settings != nullptr)
            settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
    }
}

// Parents are made before their children, whose rects attach to them, and storing waits until each
// object has its components.
void AddSampleCanvasObjects(SerializedFileWriter& w, Transform& world)
{
    // The canvas fits itself to the screen when it wakes; its stored rect
    // is the default screen's.
    const Placed hud =
        MakeRect(world, "Hud", Vector2f(0, 0), Vector2f(0, 0), Vector2f(0.5f, 0.5f), Vector2f(375, 667),
                 Vector2f(750, 1334));
    UI::Canvas* canvas = Make<UI::Canvas>();
    canvas->m_RenderMode = UI::kScreenSpaceOverlay;
    canvas->m_SortingOrder = int16_t(kSampleHudSortingOrder);
    hud.go->AddComponentNoNotify(canvas);
    UI::CanvasGroup* group = Make<UI::CanvasGroup>();
    hud.go->AddComponentNoNotify(group);

    // Canvas space runs up from the bottom left; the frame's rows down.
    const float left = float(kSampleBadgeRect[0]), bottom = float(kFrameHeight - kSampleBadgeRect[3]);
    // For the badge this gives a size of 150 x 90, a left edge at 580 and a bottom edge at 1334 -
    // 650 = 684.
    const Vector2f size(float(kSampleBadgeRect[2] - kSampleBadgeRect[0]),
                        float(kSampleBadgeRect[3] - kSampleBadgeRect[1]));
    // With anchors and pivot at zero, the anchored position is simply the badge's bottom left
    // corner in the canvas.
    const Placed badge = MakeRect(*hud.rect, "Badge", Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0),
                                  Vector2f(left, bottom), size);
    UI::CanvasRenderer* badgeRenderer = Make<UI::CanvasRenderer>();
    badge.go->AddComponentNoNotify(badgeRenderer);
    // Stretched anchors with no extra size make the text cover the badge, whatever size that has.
    const Placed text =
        MakeRect(*badge.rect, "BadgeText", Vector2f(0, 0), Vector2f(1, 1), Vector2f(0.5f, 0.5f), Vector2f(0, 0),
                 Vector2f(0, 0));
    UI::CanvasRenderer* textRenderer = Make<UI::CanvasRenderer>();
    text.go->AddComponentNoNotify(textRenderer);

    // The world canvas beside the cube, on the default layer the scene's
    // camera draws; its face fills it.
    const Placed board = MakeRect(world, "Board", Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f),
                                  Vector2f(0, 0), Vector2f(kSampleBoardSize[0], kSampleBoardSize[1]));
    // Undoes the UI layer that MakeRect sets. Layers belong to single objects, so the face below
    // needs the same change.
    board.go->SetLayer(0);
    // World sits at the origin, so this local position is also the world position.
    board.rect->SetLocalPosition(Vector3f(kSampleBoardPosition[0], kSampleBoardPosition[1], kSampleBoardPosition[2]));
    board.rect->SetLocalScale(Vector3f(kSampleBoardScale, kSampleBoardScale, 1.0f));
    UI::Canvas* boardCanvas = Make<UI::Canvas>();
    boardCanvas->m_RenderMode = UI::kWorldSpace;
    board.go->AddComponentNoNotify(boardCanvas);
    const Placed face = MakeRect(*board.rect, "BoardFace", Vector2f(0, 0), Vector2f(1, 1), Vector2f(0.5f, 0.5f),
                                 Vector2f(0, 0), Vector2f(0, 0));
    face.go->SetLayer(0);
    UI::CanvasRenderer* faceRenderer = Make<UI::CanvasRenderer>();
    face.go->AddComponentNoNotify(faceRenderer);

    // Each pair is a game object and, at the next id, its rect transform; the canvases, group and
    // renderers have ids of their own.
    w.AddObject(kBoardObjectLocalID, *board.go);
    w.AddObject(kBoardObjectLocalID + 1, *board.rect);
    w.AddObject(kBoardFaceObjectLocalID, *face.go);
    w.AddObject(kBoardFaceObjectLocalID + 1, *face.rect);
    w.AddObject(kBoardCanvasLocalID, *boardCanvas);
    w.AddObject(kBoardFaceRendererLocalID, *faceRenderer);
    w.AddObject(kHudObjectLocalID, *hud.go);
    w.AddObject(kHudObjectLocalID + 1, *hud.rect);
    w.AddObject(kBadgeObjectLocalID, *badge.go);
    w.AddObject(kBadgeObjectLocalID + 1, *badge.rect);
    w.AddObject(kBadgeTextObjectLocalID, *text.go);
    w.AddObject(kBadgeTextObjectLocalID + 1, *text.rect);
    w.AddObject(kHudCanvasLocalID, *canvas);
    w.AddObject(kHudGroupLocalID, *group);
    w.AddObject(kBadgeRendererLocalID, *badgeRenderer);
    w.AddObject(kBadgeTextRendererLocalID, *textRenderer);
}
