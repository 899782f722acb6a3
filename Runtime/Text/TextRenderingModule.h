#pragma once

// The text module: its interface for other modules (chiefly the immediate
// GUI), its classes, its start-up and clean-up, and the width search the
// GUI uses. Slots 1-4 and the frame hook reach the text mesh cache
// (TextMeshGenerator.h).

#include <cstdint>

class Font;

namespace TextRendering
{
struct TextMeshRequest;

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // A TextMeshGenerator* (null when no font can serve the request).
    virtual void* GetTextMeshGenerator(const TextMeshRequest& request) = 0;
    // `rect` is x, y, width, height of the text's rectangle.
    virtual void GetCursorPosition(void* generator, const float rect[4], int32_t index, float out[2]) = 0;
    virtual int32_t GetCursorIndexAtPosition(void* generator, const float rect[4], float x, float y) = 0;
    virtual void FlushTextMeshGenerators() = 0;
    virtual int32_t FindCharacterAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size,
                                         int32_t style, float width) = 0;
};

class TextRenderingModule final : public ITextRendering
{
public:
    void* GetTextMeshGenerator(const TextMeshRequest& request) override;
    void GetCursorPosition(void* generator, const float rect[4], int32_t index, float out[2]) override;
    int32_t GetCursorIndexAtPosition(void* generator, const float rect[4], float x, float y) override;
    void FlushTextMeshGenerators() override;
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

// Once per frame: drops text meshes unused for more than 5 frames.
void TextModuleFrameHook();
} // namespace TextRendering

void InitializeTextModule();
void CleanupTextModule();
// Registers the two above with the module callback registry.
void RegisterTextModuleCallbacks();
// Font and TextMesh in the type registry.
void RegisterTextModuleClasses();
// GUIText, whose base the camera module's classes register first.
void RegisterGUITextClass();
