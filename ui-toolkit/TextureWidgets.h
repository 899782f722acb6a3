#pragma once
// Widgets that draw whole textures: UITexture (one quad with a
// texture-coordinate rectangle), the sheet animation that moves its
// rectangle over a grid of frames, and the mirror that shows a nearly
// opaque widget's texture a second time. Sheet sizes and rates come from
// bundles: columns, rows or a rate below 1 count as 1, a rate at or below
// 0 does not play.
#include <cstdint>
#include <vector>

#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIWidget.h"

namespace ZazavEngine
{
class GameObject;
class Mesh;
class MeshRenderer;
} // namespace ZazavEngine

namespace zz::ui
{
class UITexture : public UIWidget
{
public:
    static constexpr const char* kDefaultShader = "Kite/Transparent Colored";
    static constexpr const char* kPremultipliedMarker = "Premultiplied";

    ZazavEngine::Rect uvRect{0, 0, 1, 1};
    ZazavEngine::Texture* texture = nullptr;
    ZazavEngine::Material* materialValue = nullptr;
    ZazavEngine::Shader* shaderValue = nullptr;
    int32_t pmaState = -1;

    ZazavEngine::Texture* get_mainTexture() override;
    void set_mainTexture(ZazavEngine::Texture* value) override;
    ZazavEngine::Material* get_material() override { return materialValue; }
    void set_material(ZazavEngine::Material* value) override;
    ZazavEngine::Shader* get_shader() override;
    void set_shader(ZazavEngine::Shader* value) override;
    bool premultipliedAlpha();
    void set_uvRect(ZazavEngine::Rect value);
    ZazavEngine::Vector4 drawRect() override;
    void SnapToPixels() override;
    void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors) override;

    // A texture size snapped to even whole pixels.
    static int32_t SnappedSize(int32_t pixels) { return pixels % 2 != 0 ? pixels + 1 : pixels; }
    // drawRect for a texture of tw × th pixels (0: no texture).
    static ZazavEngine::Vector4 DrawRectFor(ZazavEngine::Vector2 pivot, int32_t w, int32_t h, int32_t tw, int32_t th,
                                            ZazavEngine::Vector4 fill);
    static void RegisterMembers(script::ClassBuilder& b);
};

// The quads of a mesh's triangle pairs, four entries each: positions
// (y and z swapped on request, then scaled), texture coordinates (u and v
// swapped on request; (0, 0) without any) and colours (white without any).
// A pair without a fourth distinct index, or with an index outside the
// mesh, stays a zero quad.
struct MeshQuads
{
    std::vector<ZazavEngine::Vector3> positions;
    std::vector<ZazavEngine::Vector2> texCoords;
    std::vector<ZazavEngine::Color32> colors;

    static MeshQuads Build(const std::vector<ZazavEngine::Vector3>& vertices,
                           const std::vector<ZazavEngine::Vector2>& uv, const std::vector<ZazavEngine::Color32>& colors,
                           const std::vector<int32_t>& triangles, bool swapYZ, bool swapUV, float scale);
    // The size the widget fits to: the quads' extent, rounded halves to even, at least 0.
    void Extent(int32_t& width, int32_t& height) const;
};

// A widget in the shape of a mesh: its triangle pairs become quads once
// (when the mesh or a conversion setting changes), drawn as they are.
class UIMeshTexture : public UIWidget
{
public:
    ZazavEngine::Mesh* meshValue = nullptr;
    bool swapYZValue = false;
    bool swapUVValue = false;
    float meshScaleValue = 1.0f;
    ZazavEngine::Texture* texture = nullptr;
    ZazavEngine::Material* materialValue = nullptr;
    ZazavEngine::Shader* shaderValue = nullptr;
    script::ArrayOf<ZazavEngine::Vector3> quadPositions;
    script::ArrayOf<ZazavEngine::Vector2> quadTexCoords;
    script::ArrayOf<ZazavEngine::Color32> quadColors;
    int32_t pmaState = -1;

    ZazavEngine::Texture* get_mainTexture() override;
    void set_mainTexture(ZazavEngine::Texture* value) override;
    ZazavEngine::Material* get_material() override { return materialValue; }
    void set_material(ZazavEngine::Material* value) override;
    ZazavEngine::Shader* get_shader() override;
    void set_shader(ZazavEngine::Shader* value) override;
    bool premultipliedAlpha();
    ZazavEngine::Mesh* get_mesh() const { return meshValue; }
    void set_mesh(ZazavEngine::Mesh* value);
    void set_swapYZ(bool value);
    void set_swapUV(bool value);
    void set_meshScale(float value);
    void RebuildQuads(ZazavEngine::Mesh* mesh);
    // The converted quads become the widget's and its size fits them.
    void UseQuads(const MeshQuads& quads);
    void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors) override;
    static void RegisterMembers(script::ClassBuilder& b);
};

// The frames of a sheet, as its playback steps through them.
struct SheetPlayback
{
    int32_t columns = 2, rows = 2;
    float framesPerSecond = 10;
    bool playOnce = false;
    int32_t holdFrames = 0;
    int32_t frameIndex = 0;
    int32_t holdCounter = 0;
    int32_t total = 0;
    bool playing = false;

    // Bundle values below 1 count as 1.
    void Sanitize();
    bool Plays() const { return framesPerSecond > 0.0f; }
    void Start();
    // One step: the frame shown, or -1 for none; false when a single pass ends.
    bool Step(int32_t& shown);
};

class TextureSheetAnimation : public ZazavEngine::MonoBehaviour
{
public:
    int32_t columns = 2;
    int32_t rows = 2;
    ZazavEngine::Vector2 cellScale{1, 1};
    ZazavEngine::Vector2 cellOffset{0, 0};
    ZazavEngine::Vector2 cellInset{0, 0};
    float framesPerSecond = 10;
    bool playOnce = false;
    bool hideWhenDone = false;
    bool useFinishCallbacks = false;
    bool playOnStart = true;
    bool copyMaterial = false;
    int32_t holdFrames = 0;
    int32_t frameIndex = 0;
    int32_t holdCounter = 0;
    ZazavEngine::Vector2 cellSize{};
    ZazavEngine::Material* materialCopy = nullptr;
    bool ownsMaterial = false;
    bool playing = false;
    UITexture* target = nullptr;
    DelegateList* finishCallbacks = nullptr;

    static constexpr const char* kNoFinishCallbacks =
        "TextureSheetAnimation: finish callbacks are off (set useFinishCallbacks)";

    // Sanitised sheet dimensions.
    int32_t Columns() const { return columns < 1 ? 1 : columns; }
    int32_t Rows() const { return rows < 1 ? 1 : rows; }
    static ZazavEngine::Vector2 CellSizeFor(int32_t columns, int32_t rows, ZazavEngine::Vector2 scale,
                                            ZazavEngine::Vector2 inset);
    // The uv position of frame n.
    static ZazavEngine::Vector2 FramePosition(int32_t n, int32_t columns, int32_t rows, ZazavEngine::Vector2 cellSize,
                                              ZazavEngine::Vector2 offset);
    void ComputeCellSize();
    void ShowFrame(int32_t n);

    static constexpr const char* kRoutine = "Animate";
    void Awake();
    void Start();
    void OnDestroy();
    void Play();
    // The target gets the material, or its own copy of it.
    void SetMaterial(ZazavEngine::Material* material, bool copy);
    void ShowRandomFrame();
    void AddFinishCallback(script::Delegate* callback);
    void RemoveFinishCallback(script::Delegate* callback);
    void RunFinishCallbacks();
    script::IEnumerator Animate();
    static void RegisterMembers(script::ClassBuilder& b);
};

// The mirror shows from this effective alpha on.
constexpr float kMirrorAlpha = 250.0f / 255.0f;
inline bool MirrorShows(float effectiveAlpha, bool hasTextureName)
{
    return effectiveAlpha >= kMirrorAlpha && hasTextureName;
}

// Shows a widget's texture a second time on a hidden child quad, at a depth
// offset, while the widget is nearly opaque.
class WidgetTextureMirror : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kChildName = "Texture Mirror";
    static constexpr const char* kMaterialPath = "Kite/TextureMirror";

    float depthOffset = 10.0f;
    script::String* shownTextureName = nullptr;
    UIWidget* widget = nullptr;
    ZazavEngine::MeshRenderer* mirrorRenderer = nullptr;
    ZazavEngine::GameObject* mirrorObject = nullptr;

    void Start();
    void Update();
    static void RegisterMembers(script::ClassBuilder& b);
};
} // namespace zz::ui
