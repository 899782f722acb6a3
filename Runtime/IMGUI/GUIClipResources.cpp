/*
 * Makes and caches the drawing resources the GUI shares, and draws textures and text meshes
 * through the two clip materials. Each cache is an instance id that its getter resolves on every
 * call; when that gives no object of the right type, the getter creates or loads the resource
 * again. Creating a clip material also creates the clip texture and binds it, so callers need no
 * setup order. Text drawing borrows the device's view and world matrices and puts them back
 * afterwards.
 */
#include "Runtime/IMGUI/GUIClipResources.h"

#include <cstring>

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
enum
{
    kClipTextureSize = 16,
    kFormatAlpha8 = 1,
    kClipTextureHideFlags = 125,
    kMaterialHideFlags = 61,
};

// Ids instead of pointers: an object that no longer exists shows up as a null lookup, not as a
// dangling pointer. 0 means nothing is cached.
int32_t g_ClipTexture = 0;
int32_t g_TextureClipMaterial = 0;
int32_t g_TextClipMaterial = 0;
int32_t g_BuiltinFont = 0;
int32_t g_GameSkin = 0;

template <class T> T* Resolve(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(id);
    // The type check makes the downcast valid; an id that leads to another type counts as no
    // object.
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Builds the clip texture in code, with no asset behind it. Null only when the object itself
// cannot be created; after a failed InitTexture the object is returned without name or pixels.
Texture2D* CreateTextureFromCode()
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemEditorGui, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AfterLoad(4);
    texture->SetHideFlags(kClipTextureHideFlags);
    if (!texture->InitTexture(kClipTextureSize, kClipTextureSize, kFormatAlpha8, 0, 1))
        return texture;
    texture->SetName("ZazavGUIClip");
    ImageReference image = texture->GetImageReference(0, 0);
    if (image.GetImageData() != nullptr)
        for (int y = 0; y < kClipTextureSize; ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            // With size 16, texels 1 to 14 of rows 1 to 14 become 255 and the outer ring 0. The
            // interior thus spans 1/16 = 0.0625 to 15/16 = 0.9375, the range the clip texture
            // matrix maps the visible rect onto; changing the size means changing that matrix too.
            for (int x = 0; x < kClipTextureSize; ++x)
                row[x] = GUIClipTexturePixel(x, y, kClipTextureSize, kClipTextureSize);
        }
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->Apply(false, false);
    return texture;
}

// The clip texture on the material: there is no global property sheet here,
// so each clip material carries it.
void BindClipTexture(Material& material)
{
    if (Texture2D* clip = GetGUIClipTexture())
        material.SetTextureInstanceID(PropertyNameToID("_GUIClipTexture"), clip->GetInstanceID());
}

// Shared path of both clip materials; the caller's cache variable is passed by reference so that
// it can be filled here.
Material* GetClipMaterial(int32_t& cached, const char* shaderName)
{
    if (Material* material = Resolve<Material>(cached))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    // Stored only after creation succeeded, so a shader that is not found yet is looked up again
    // on the next call.
    cached = material->GetInstanceID();
    BindClipTexture(*material);
    return material;
}

uint8_t ToByte(float v)
{
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* texture = Resolve<Texture2D>(g_ClipTexture))
        return texture;
    Texture2D* texture = CreateTextureFromCode();
    g_ClipTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    return texture;
}

Material* GetGUITextureClipMaterial()
{
    return GetClipMaterial(g_TextureClipMaterial, "Hidden/Internal-GUITextureClip");
}

Material* GetGUITextClipMaterial()
{
    return GetClipMaterial(g_TextClipMaterial, "Hidden/Internal-GUITextureClipText");
}

// Draws the whole texture (source rect 0, 0, 1, 1) tinted with the colour packed to 8 bits per
// channel. Without the material nothing is drawn.
void DrawGUITextureClipped(const GUIRectf& rect, Texture* texture, const ColorRGBAf& color, int leftBorder,
                           int rightBorder, int topBorder, int bottomBorder)
{
    Material* material = GetGUITextureClipMaterial();
    if (material == nullptr)
        return;
    const ColorRGBA32 packed(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
    DrawGUITexture(GUIRect{rect.x, rect.y, rect.width, rect.height}, texture, GUIRect{0, 0, 1, 1}, leftBorder,
                   rightBorder, topBorder, bottomBorder, packed, 1.0f, material, -1);
}

void DrawGUIText(const GUIStyle& style, const GUIRectf& textRect, TextRendering::TextMeshGenerator& generator,
                 const ColorRGBAf& color)
{
    Material* material = GetGUITextClipMaterial();
    Mesh* mesh = generator.GetMesh();
    if (material == nullptr || mesh == nullptr || !IsGfxDevicePresent())
        return;
    const float c[4] = {color.r, color.g, color.b, color.a};
    // Colour and font texture go onto the shared material before SetPass, since they change with
    // each text drawn. A style without a font leaves the previous texture in place.
    material->SetColor(PropertyNameToID("_Color"), c);
    if (TextRendering::Font* font = style.GetFont())
        material->SetTextureInstanceID(PropertyNameToID("_MainTex"), font->GetTextureInstanceID());
    GfxDevice& device = GetGfxDevice();
    // Saved because the view is replaced below and the mesh is drawn with its own world matrix;
    // later drawing relies on finding both unchanged.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(textRect);
    Matrix4x4f view;
    // The view matrix carries the text's placement while the world matrix is identity: an offset
    // of (10, 20) puts the mesh vertex (1, 2) at (11, 22).
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    Matrix4x4f identity;
    identity.SetIdentity();
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ShaderLab::ChannelAssigns* read = material->SetPass(pass, GetDefaultPassContext());
        // A pass that could not be set is skipped; the others are still drawn.
        if (read == nullptr)
            continue;
        ChannelAssigns channels;
        channels.channelMask = read->sourceMap;
        DrawMeshNow(channels, *mesh, identity, -1);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

TextRendering::Font* GetBuiltinDefaultFont()
{
    if (TextRendering::Font* font = Resolve<TextRendering::Font>(g_BuiltinFont))
        return font;
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    Object* object =
        builtin.AreResourcesReady() ? builtin.GetResource(TypeOf<TextRendering::Font>(), "Arial.ttf") : nullptr;
    // Keeps 0 on failure, so the next call tries the load again.
    g_BuiltinFont = object != nullptr && object->Is<TextRendering::Font>() ? object->GetInstanceID() : 0;
    TextRendering::Font* font = Resolve<TextRendering::Font>(g_BuiltinFont);
    if (font == nullptr)
        LogMessageF("Couldn't load default font or font material!");
    return font;
}

// The skin is a script object: its type is found by name, the scripting
// layer being above this module.
Object* GetGameSkin(int)
{
    if (Object* skin = Resolve<Object>(g_GameSkin))
        return skin;
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    const TypeRecord* type = TypeRegistry::FindTypeByName("MonoBehaviour");
    // Only the id is taken here; the skin must not be read until the objects it refers to are
    // loaded.
    g_GameSkin = type != nullptr && builtin.AreResourcesReady()
                     ? builtin.GetResourceInstanceID(type, "GameSkin/GameSkin.guiskin")
                     : 0;
    // What it references first (its script, its textures, the font): no
    // reference can be loaded while the skin itself is being read, and
    // without its script's class the skin's fields would be skipped.
    if (g_GameSkin != 0)
    {
        const TypeRecord* script = TypeRegistry::FindTypeByName("MonoScript");
        if (script != nullptr && builtin.GetResourceInstanceID(script, "GUISkin") != 0)
            builtin.GetResource(script, "GUISkin");
        // The 9 characters compared are the folder prefix with its slash. The skin's own entry is
        // left out, as dereferencing it here would read it too early.
        for (const BuiltinResource& entry : builtin.GetEntries())
            if (entry.instanceID != g_GameSkin && std::strncmp(entry.name, "GameSkin/", 9) == 0)
                DereferenceInstanceID(entry.instanceID);
        GetBuiltinDefaultFont();
    }
    // This lookup reads the skin, now that its references are in place.
    return Resolve<Object>(g_GameSkin);
}

void ResetGUIClipResources()
{
    g_ClipTexture = g_TextureClipMaterial = g_TextClipMaterial = g_BuiltinFont = g_GameSkin = 0;
}
