#pragma once
// Repeats a widget's drawn geometry (usually a sprite's) as an ordinary mesh
// on a hidden child, drawn by a mesh renderer at a depth offset instead of
// through the panel. The child shows while the widget is nearly opaque; the
// mesh follows sprite-name and texture changes only while it shows (a new
// size under the same name and texture keeps the old mesh).
#include <cstdint>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class GameObject;
class Mesh;
class MeshFilter;
class MeshRenderer;
} // namespace ZazavEngine

namespace zz::ui
{
class UIGeometry;
class UISprite;
class UIWidget;

// The arrays of a mirror mesh: the geometry's local positions moved by the
// depth offset in z, its texture coordinates, and one index per vertex
// (every four a quad). Colours are not mirrored.
struct MirrorMeshData
{
    std::vector<ZazavEngine::Vector3> vertices;
    std::vector<ZazavEngine::Vector2> uv;
    std::vector<int32_t> indices;
};
MirrorMeshData MirrorArrays(const UIGeometry* geometry, float depthOffset);

class WidgetSpriteMirror : public ZazavEngine::MonoBehaviour
{
public:
    // The texture mirror's child name and material.
    static const char* const mirrorName;
    static const char* const kMaterialPath;

    float depthOffset = 10.0f;
    UIWidget* widget = nullptr;
    UISprite* sprite = nullptr;
    script::String* shownSpriteName = nullptr;
    ZazavEngine::MeshFilter* mirrorFilter = nullptr;
    ZazavEngine::MeshRenderer* mirrorRenderer = nullptr;
    ZazavEngine::GameObject* mirrorObject = nullptr;

    // Null when the widget has no geometry.
    static ZazavEngine::Mesh* BuildMirrorMesh(UIWidget* widget, float depthOffset);
    script::String* CurrentSpriteName();
    // The child shows from 250/255 effective alpha on.
    static bool Shows(float effectiveAlpha);

    void Start();
    void Update();
    void OnDestroy();
    static void RegisterMembers(script::ClassBuilder& b);

private:
    void Refresh();
};
} // namespace zz::ui
