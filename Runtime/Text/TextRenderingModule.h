#pragma once

// The text module: its interface for other modules (chiefly the immediate
// GUI), its classes, its start-up and clean-up, and the width search the
// GUI uses. The text-mesh generator slots (1-4) and the frame hook do
// nothing until text meshes exist.

#include <cstdint>

class Font;

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    virtual void* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t size,
                                       int32_t style) = 0;
    virtual void GetCursorPosition(void* generator, int32_t index, float out[2]) = 0;
    virtual int32_t GetCursorIndexAtPosition(void* generator, float x, float y) = 0;
    virtual void FlushTextMeshGenerators() = 0;
    virtual int32_t FindCharacterAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size,
                                         int32_t style, float width) = 0;
};

class TextRenderingModule final : public ITextRendering
{
public:
    void* GetTextMeshGenerator(const uint16_t*, int32_t, Font*, int32_t, int32_t) override { return nullptr; }
    void GetCursorPosition(void*, int32_t, float out[2]) override { out[0] = out[1] = 0; }
    int32_t GetCursorIndexAtPosition(void*, float, float) override { return 0; }
    void FlushTextMeshGenerators() override {}
    int32_t FindCharacterAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                 float width) override;
};

// The published module between set-up and clean-up; null otherwise.
ITextRendering* GetITextRendering();

// Requests at the measuring size and style, then sums advances: the index
// where the sum passes `width`, -1 at a character without a glyph, `count`
// when the string fits.
int32_t FindCharacterAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                             float width);

// Once per frame: drops text meshes unused for 5 frames (none exist yet).
void TextModuleFrameHook();
} // namespace TextRendering

void InitializeTextModule();
void CleanupTextModule();
// Registers the two above with the module callback registry.
void RegisterTextModuleCallbacks();
// The Font type (and later the text components) in the type registry.
void RegisterTextModuleClasses();
