/*
 * Produces the stored objects of a GUI skin: its textures, its script and the skin itself.
 * Textures and script are built as live objects and serialized through the engine's own transfer,
 * while the skin's bytes are written by hand, field by field, from a table of style descriptions.
 * The parts are joined by local ids alone: a style names a texture by its position in the texture
 * table, and that position plus a first id gives the reference. The hand-written part has no field
 * names, so the order and padding of the writes are the format.
 */
#include "tools/sample-data/SampleGuiSkin.h"

#include <cstring>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/sample-data/SampleBytes.h"

namespace
{
using namespace sample_bytes;

// The font is referred to here but not added, so the skin depends on the file holding it under
// this id.
constexpr int64_t kArialFontLocalID = 10102;

// The skin's textures in their id order, each a 16 x 16 fill with a
// one-texel frame (the frame's colour equal to the fill: flat).
struct SkinTexture
{
    const char* name;
    ColorRGBA32 fill;
    ColorRGBA32 frame;
};
// An entry's position fixes its local id: "GameSkin/button hover.png" is at index 2 and is stored
// as 11001 + 2 = 11003. Inserting or reordering entries shifts the ids after them and has to be
// matched in Tex.
const SkinTexture kTextures[26] = {
    {"GameSkin/box.png", ColorRGBA32(40, 40, 48, 200), ColorRGBA32(120, 120, 130, 255)},
    {"GameSkin/button active.png", ColorRGBA32(160, 160, 160, 255), ColorRGBA32(160, 160, 160, 255)},
    {"GameSkin/button hover.png", ColorRGBA32(215, 215, 215, 255), ColorRGBA32(215, 215, 215, 255)},
    {"GameSkin/button on hover.png", ColorRGBA32(175, 190, 215, 255), ColorRGBA32(175, 190, 215, 255)},
    {"GameSkin/button on.png", ColorRGBA32(160, 175, 200, 255), ColorRGBA32(160, 175, 200, 255)},
    {"GameSkin/button.png", ColorRGBA32(kSampleGameSkinButtonGrey, kSampleGameSkinButtonGrey, kSampleGameSkinButtonGrey, 255),
     ColorRGBA32(kSampleGameSkinButtonGrey, kSampleGameSkinButtonGrey, kSampleGameSkinButtonGrey, 255)},
    {"GameSkin/horizontal scrollbar thumb.png", ColorRGBA32(170, 170, 170, 255), ColorRGBA32(100, 100, 100, 255)},
    {"GameSkin/horizontal scrollbar.png", ColorRGBA32(60, 60, 60, 255), ColorRGBA32(40, 40, 40, 255)},
    {"GameSkin/horizontalslider.png", ColorRGBA32(90, 90, 90, 255), ColorRGBA32(50, 50, 50, 255)},
    {"GameSkin/slider thumb active.png", ColorRGBA32(150, 150, 150, 255), ColorRGBA32(80, 80, 80, 255)},
    {"GameSkin/slider thumb.png", ColorRGBA32(200, 200, 200, 255), ColorRGBA32(80, 80, 80, 255)},
    {"GameSkin/slidert humb hover.png", ColorRGBA32(220, 220, 220, 255), ColorRGBA32(80, 80, 80, 255)},
    {"GameSkin/toggle active.png", ColorRGBA32(90, 90, 90, 255), ColorRGBA32(200, 200, 200, 255)},
    {"GameSkin/toggle hover.png", ColorRGBA32(70, 70, 70, 255), ColorRGBA32(220, 220, 220, 255)},
    {"GameSkin/toggle on hover.png", ColorRGBA32(70, 150, 70, 255), ColorRGBA32(220, 220, 220, 255)},
    {"GameSkin/toggle on.png", ColorRGBA32(60, 140, 60, 255), ColorRGBA32(200, 200, 200, 255)},
    {"GameSkin/toggle on active.png", ColorRGBA32(50, 110, 50, 255), ColorRGBA32(200, 200, 200, 255)},
    {"GameSkin/toggle.png", ColorRGBA32(50, 50, 50, 255), ColorRGBA32(200, 200, 200, 255)},
    {"GameSkin/vertical scrollbar thumb.png", ColorRGBA32(170, 170, 170, 255), ColorRGBA32(100, 100, 100, 255)},
    {"GameSkin/vertical scrollbar.png", ColorRGBA32(60, 60, 60, 255), ColorRGBA32(40, 40, 40, 255)},
    {"GameSkin/verticalslider.png", ColorRGBA32(90, 90, 90, 255), ColorRGBA32(50, 50, 50, 255)},
    {"GameSkin/window on.png", ColorRGBA32(45, 45, 55, 235), ColorRGBA32(150, 150, 170, 255)},
    {"GameSkin/window.png", ColorRGBA32(35, 35, 42, 235), ColorRGBA32(100, 100, 110, 255)},
    {"GameSkin/textfield.png", ColorRGBA32(235, 235, 235, 255), ColorRGBA32(90, 90, 90, 255)},
    {"GameSkin/textfield on.png", ColorRGBA32(250, 250, 250, 255), ColorRGBA32(60, 100, 200, 255)},
    {"GameSkin/textfield hover.png", ColorRGBA32(245, 245, 245, 255), ColorRGBA32(90, 90, 90, 255)},
};
// Positions in kTextures, in the same order. kNone lies outside the table and is turned into a
// null reference by PutTexture.
enum Tex
{
    kBox,
    kButtonActive,
    kButtonHover,
    kButtonOnHover,
    kButtonOn,
    kButton,
    kHScrollThumb,
    kHScroll,
    kHSlider,
    kThumbActive,
    kThumb,
    kThumbHover,
    kToggleActive,
    kToggleHover,
    kToggleOnHover,
    kToggleOn,
    kToggleOnActive,
    kToggle,
    kVScrollThumb,
    kVScroll,
    kVSlider,
    kWindowOn,
    kWindow,
    kTextField,
    kTextFieldOn,
    kTextFieldHover,
    kNone = -1,
};

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Serializes a live object into the byte form in which the skin's own data is also delivered. The
// type's persistent id goes along because the bytes alone don't say what they are.
RawBuiltinObject Stored(int64_t localID, const TypeRecord* type, Object& object)
{
    RawBuiltinObject raw{localID, type->persistentId, dynamic_array<uint8_t>(kMemTempAlloc)};
    WriteObjectToBuffer(object, raw.data, kReadWriteFromSerializedFile);
    return raw;
}

// Returns null if the object can't be created or its storage can't be set up; the caller stops at
// that.
Texture2D* MakeTexture(const SkinTexture& desc)
{
    const int kSize = 16;
    Texture2D* t = static_cast<Texture2D*>(Make(TypeOf<Texture2D>()));
    if (t == nullptr || !t->InitTexture(kSize, kSize, 4, 0, 1, 1, 0))
        return nullptr;
    t->SetName(desc.name);
    std::vector<ColorRGBA32> pixels(size_t(kSize * kSize));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // The outermost texels of the 16 x 16 square take the frame colour: 256 - 14 * 14 = 60
            // of them, leaving 196 for the fill.
            const bool frame = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
            pixels[size_t(y * kSize + x)] = frame ? desc.frame : desc.fill;
        }
    t->SetPixels32(0, pixels.data(), int(pixels.size()));
    return t;
}

// ---- the skin's stored fields ----

void PutString(dynamic_array<uint8_t>& out, const char* text)
{
    // The length leaves out the terminating zero, which isn't stored either. "box" becomes 4 bytes
    // of length, 3 characters and 1 byte of padding.
    const uint32_t n = uint32_t(std::strlen(text));
    Put(out, n);
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(uint8_t(text[i]));
    // Pads by the size of the whole buffer, not of the string, so alignment holds because the
    // object's data starts at offset 0 of this buffer.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// For a flag that is padded on its own. Flags that sit side by side, as in PutStyle, are pushed as
// single bytes instead; using this for them would shift the fields that follow.
void PutBool(dynamic_array<uint8_t>& out, bool value)
{
    Put(out, value ? 1u : 0u); // the byte and its padding
}

void PutColor(dynamic_array<uint8_t>& out, float r, float g, float b, float a)
{
    for (float v : {r, g, b, a})
        PutFloat(out, v);
}

// File index 0 means the same file, and id 0 with it is the null reference. kButton is 5, so it is
// stored as 11006.
void PutTexture(dynamic_array<uint8_t>& out, int texture)
{
    PutReference(out, 0, texture == kNone ? 0 : kSampleGameSkinFirstTextureLocalID + texture);
}

// The member order is also the order in which PutStyle writes the four numbers.
struct Offset
{
    int left, right, top, bottom;
};

// One row of the style table. The rows are filled by position, so adding or moving a member means
// changing all twenty of them, and PutStyle decides separately where the value lands in the stored
// data.
struct StyleDesc
{
    const char* name;
    // normal, hover, active, focused, onNormal, onHover, onActive, onFocused
    int backgrounds[8];
    float text[3]; // every state's text colour, opaque
    Offset border, margin, padding;
    int alignment; // 0 upper left, 1 upper centre, 3 middle left, 4 middle centre
    bool wordWrap;
    int clipping; // 0 overflow, 1 clip
    float fixedWidth, fixedHeight;
    bool stretchWidth, stretchHeight;
};

// Writes one style in its stored order. Nothing in the output marks where a field begins, so a
// value added, dropped or resized here makes everything after it read wrongly, including the
// styles that follow.
void PutStyle(dynamic_array<uint8_t>& out, const StyleDesc& s)
{
    PutString(out, s.name);
    // The eight states come in the order listed at StyleDesc::backgrounds, each a background
    // reference followed by its text colour.
    for (int state = 0; state < 8; ++state)
    {
        PutTexture(out, s.backgrounds[state]);
        PutColor(out, s.text[0], s.text[1], s.text[2], 1.0f);
    }
    // Four groups of four numbers are stored. The last one isn't part of StyleDesc because it is
    // zero for every style.
    for (const Offset& o : {s.border, s.margin, s.padding, Offset{0, 0, 0, 0}})
        for (int v : {o.left, o.right, o.top, o.bottom})
            Put(out, uint32_t(v));
    PutReference(out, 0, 0); // the skin's font
    Put(out, 0);             // font size: the font's own
    Put(out, 0);             // font style
    Put(out, uint32_t(s.alignment));
    // Two flags of one byte each, then two bytes of padding so that the next number starts on a
    // multiple of four.
    out.push_back(s.wordWrap ? 1 : 0);
    out.push_back(1); // rich text
    out.push_back(0);
    out.push_back(0);
    Put(out, uint32_t(s.clipping));
    Put(out, 0); // image position
    PutFloat(out, 0.0f); // content offset
    PutFloat(out, 0.0f);
    PutFloat(out, s.fixedWidth);
    PutFloat(out, s.fixedHeight);
    // Again two flags and two bytes of padding, which leaves the buffer aligned for the next
    // style's name length.
    out.push_back(s.stretchWidth ? 1 : 0);
    out.push_back(s.stretchHeight ? 1 : 0);
    out.push_back(0);
    out.push_back(0);
}

// Short form of kNone that keeps the table rows readable.
const int N = kNone;
// The same values as ZZ_DARK, kept in step by hand. The macros exist beside it because an array
// member can be initialised from a braced list but not from another array.
constexpr float kDark[3] = {0.08f, 0.08f, 0.08f};
#define ZZ_LIGHT {0.9f, 0.9f, 0.9f}
#define ZZ_DARK {0.08f, 0.08f, 0.08f}

// The twenty built-in styles in the skin's slot order.
const StyleDesc kStyles[20] = {
    {"box", {kBox, N, N, N, kBox, N, N, N}, ZZ_LIGHT, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, 1, false, 0, 0, 0,
     true, false},
    {"button",
     {kButton, kButtonHover, kButtonActive, N, kButtonOn, kButtonOnHover, kButtonActive, N},
     ZZ_DARK, {6, 6, 6, 6}, {4, 4, 4, 4}, {6, 6, 3, 3}, 4, false, 0, 0, 0, true, false},
    {"toggle",
     {kToggle, kToggleHover, kToggleActive, N, kToggleOn, kToggleOnHover, kToggleOnActive, N},
     ZZ_LIGHT, {3, 3, 3, 3}, {4, 4, 4, 4}, {6, 6, 3, 3}, 3, false, 0, 0, 0, true, false},
    {"label", {N, N, N, N, N, N, N, N}, ZZ_LIGHT, {0, 0, 0, 0}, {4, 4, 4, 4}, {2, 2, 3, 3}, 0, true, 0, 0, 0, true,
     false},
    {"textfield",
     {kTextField, kTextFieldHover, N, kTextFieldOn, kTextFieldOn, N, N, N},
     ZZ_DARK, {3, 3, 3, 3}, {4, 4, 4, 4}, {4, 4, 3, 3}, 3, false, 1, 0, 0, true, false},
    {"textarea",
     {kTextField, kTextFieldHover, N, kTextFieldOn, kTextFieldOn, N, N, N},
     ZZ_DARK, {3, 3, 3, 3}, {4, 4, 4, 4}, {4, 4, 3, 3}, 0, true, 1, 0, 0, true, false},
    {"window", {kWindow, N, N, N, kWindowOn, N, N, N}, ZZ_LIGHT, {8, 8, 18, 8}, {0, 0, 0, 0}, {8, 8, 20, 8}, 1,
     false, 0, 0, 0, true, false},
    {"horizontalslider", {kHSlider, N, N, N, N, N, N, N}, ZZ_LIGHT, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, 0,
     false, 1, 0, 12, true, false},
    {"horizontalsliderthumb", {kThumb, kThumbHover, kThumbActive, N, N, N, N, N}, ZZ_LIGHT, {4, 4, 4, 4},
     {0, 0, 0, 0}, {6, 6, 6, 6}, 0, false, 1, 12, 12, false, false},
    {"verticalslider", {kVSlider, N, N, N, N, N, N, N}, ZZ_LIGHT, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, 0,
     false, 1, 12, 0, false, true},
    {"verticalsliderthumb", {kThumb, kThumbHover, kThumbActive, N, N, N, N, N}, ZZ_LIGHT, {4, 4, 4, 4},
     {0, 0, 0, 0}, {6, 6, 6, 6}, 0, false, 1, 12, 12, false, false},
    {"horizontalscrollbar", {kHScroll, N, N, N, N, N, N, N}, ZZ_LIGHT, {4, 4, 4, 4}, {1, 4, 1, 4}, {0, 0, 0, 0}, 0,
     false, 1, 0, 15, true, false},
    {"horizontalscrollbarthumb", {kHScrollThumb, N, N, N, N, N, N, N}, ZZ_LIGHT, {6, 6, 6, 6}, {0, 0, 0, 0},
     {6, 6, 6, 6}, 0, false, 1, 0, 13, true, false},
    {"horizontalscrollbarleftbutton", {N, N, N, N, N, N, N, N}, ZZ_LIGHT, {0, 0, 0, 0}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 0, false, 1, 0, 0, true, false},
    {"horizontalscrollbarrightbutton", {N, N, N, N, N, N, N, N}, ZZ_LIGHT, {0, 0, 0, 0}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 0, false, 1, 0, 0, true, false},
    {"verticalscrollbar", {kVScroll, N, N, N, N, N, N, N}, ZZ_LIGHT, {4, 4, 4, 4}, {4, 1, 1, 4}, {0, 0, 0, 0}, 0,
     false, 1, 15, 0, false, true},
    {"verticalscrollbarthumb", {kVScrollThumb, N, N, N, N, N, N, N}, ZZ_LIGHT, {6, 6, 6, 6}, {0, 0, 0, 0},
     {6, 6, 6, 6}, 0, false, 1, 13, 0, false, true},
    {"verticalscrollbarupbutton", {N, N, N, N, N, N, N, N}, ZZ_LIGHT, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
     0, false, 1, 0, 0, true, false},
    {"verticalscrollbardownbutton", {N, N, N, N, N, N, N, N}, ZZ_LIGHT, {0, 0, 0, 0}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 0, false, 1, 0, 0, true, false},
    {"scrollview", {N, N, N, N, N, N, N, N}, ZZ_LIGHT, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, false, 1, 0,
     0, true, false},
};
#undef ZZ_LIGHT
#undef ZZ_DARK

// The behaviour's header (no game object, enabled, its script, its name),
// then the skin's fields in their stored order.
dynamic_array<uint8_t> SkinData()
{
    // The objects this data refers to are given by local id, so they needn't exist yet when it is
    // built.
    dynamic_array<uint8_t> out(kMemTempAlloc);
    PutReference(out, 0, 0); // m_GameObject
    Put(out, 1);             // m_Enabled and its padding
    PutReference(out, 0, kSampleGameSkinScriptLocalID);
    PutString(out, "GameSkin");
    // The styles store a null font of their own, which leaves this one to serve them.
    PutReference(out, 0, kArialFontLocalID); // m_Font
    // No count is written before the styles: they are twenty separate fields of the skin, not an
    // array. The custom styles after them are an array, and so begin with a count, here zero.
    for (const StyleDesc& s : kStyles)
        PutStyle(out, s);
    Put(out, 0); // m_CustomStyles: none
    // m_Settings: word on double click, line on triple click, a dark cursor
    // (the fields are light), the platform's flash speed, the selection.
    PutBool(out, true);
    // Unlike the flags inside a style, these two each take four bytes.
    PutBool(out, true);
    PutColor(out, kDark[0], kDark[1], kDark[2], 1.0f);
    PutFloat(out, -1.0f);
    PutColor(out, 0.5f, 0.6f, 1.0f, 1.0f);
    return out;
}
} // namespace

// Appends 28 objects when it succeeds: 26 textures, the script and the skin. Entries already in
// the list are left alone.
void AddGameSkinObjects(std::vector<RawBuiltinObject>& out)
{
    // The bound has to equal the length of kTextures; the ids run from 11001 to 11026.
    for (int i = 0; i < 26; ++i)
    {
        Texture2D* t = MakeTexture(kTextures[i]);
        // On failure the textures stored so far stay in the list, the script and the skin are not
        // added, and the caller gets no return value to tell it so.
        if (t == nullptr)
            return;
        out.push_back(Stored(kSampleGameSkinFirstTextureLocalID + i, TypeOf<Texture2D>(), *t));
    }
    MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    // Names the class, its namespace and its assembly, which is how the skin's data gets tied to a
    // managed type.
    script->Init(CoreString(), "GUISkin", "ZazavEngine", "ZazavEngine.dll", false);
    out.push_back(Stored(kSampleGameSkinScriptLocalID, TypeOf<MonoScript>(), *script));
    // No MonoBehaviour is created: the skin's fields belong to the script's class, so their bytes
    // come from SkinData and just the type id is taken from MonoBehaviour. The script reference
    // inside the bytes has to match the id stored just above.
    out.push_back(RawBuiltinObject{kSampleGameSkinLocalID, TypeOf<MonoBehaviour>()->persistentId, SkinData()});
}
