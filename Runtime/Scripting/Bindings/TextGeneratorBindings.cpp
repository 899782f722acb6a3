// Native side of ZazavEngine.TextGenerator: one TextGeneratorCache per
// managed generator, in its native pointer field, filled by populate and
// copied out into the scripts' UIVertex, UICharInfo and UILineInfo lists.

#include <algorithm>
#include <cstring>

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
using TextRendering::TextGeneratorCache;

// Gives each managed text generator a native cache and moves layout results between the two. Init
// must come first, since it stores the cache in the managed object's pointer field; the other
// calls except Dispose_cpp fetch it through Cache, which raises when it is missing. Populate turns
// the script's text and settings into one request and fills the cache, and the getters then read
// counts and extents from it or copy its arrays out through CopyToList. Dispose_cpp ends the cycle
// by freeing the cache.
constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

// The managed UIVertex as it crosses: Color32 is 4 bytes, the rest floats.
static_assert(sizeof(TextRendering::UIVertex) == 60);

// Raises both for a null managed object and for one whose pointer field is empty, which is its
// state after Dispose_cpp. Callers use the result without testing it, so they rely on the raise
// not returning.
TextGeneratorCache* Cache(ScriptingObjectPtr self)
{
    TextGeneratorCache* cache =
        self != nullptr ? static_cast<TextGeneratorCache*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    if (cache == nullptr)
        RaiseNullReferenceException("GetRef");
    return cache;
}

void TextGenerator_Init(ScriptingObjectPtr self)
{
    // A null object is ignored here and in Dispose_cpp, whereas the working calls raise for it
    // through Cache.
    if (self == nullptr)
        return;
    // A second Init must not leak the first cache.
    delete static_cast<TextGeneratorCache*>(ScriptingObjectGetCachedPtr(self));
    // The managed object's pointer field is the sole owner of this cache; Dispose_cpp or another
    // Init deletes it.
    ScriptingObjectSetCachedPtr(self, new TextGeneratorCache());
}

// Clears the pointer too, so a second call (or the finaliser) frees nothing.
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    delete static_cast<TextGeneratorCache*>(ScriptingObjectGetCachedPtr(self));
    ScriptingObjectSetCachedPtr(self, nullptr);
}

// Turns a float colour channel into a byte, rounding to the nearest: 0.5 gives 127.5 + 0.5 = 128,
// and 1.0 gives 255.5, which the cast cuts to 255. Values above 1 are held at 1, so 2.0 also gives
// 255.
uint8_t ToByte(float c)
{
    // Written as a negated comparison so that NaN lands here too, along with zero and negatives;
    // converting NaN to an integer is undefined.
    if (!(c > 0))
        return 0;
    return uint8_t(std::min(c, 1.0f) * 255.0f + 0.5f);
}

int32_t TextGenerator_Populate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr fontObject,
                               const float* color, int32_t fontSize, float scaleFactor, float lineSpacing,
                               int32_t style, int32_t richText, int32_t bestFit, int32_t minSize, int32_t maxSize,
                               int32_t verticalOverflow, int32_t horizontalOverflow, int32_t updateBounds,
                               int32_t anchor, float extentsWidth, float extentsHeight, float pivotX, float pivotY,
                               int32_t generateOutOfBounds, int32_t alignByGeometry, uint32_t* errors)
{
    // The cache and the font are looked up before any text is converted, so a bad receiver is
    // refused before that work is done.
    TextGeneratorCache* cache = Cache(self);
    Font* font = ManagedObjectToNative<Font>(fontObject);
    const CoreString utf8 = ScriptingStringToUTF8(text);
    dynamic_array<uint16_t> units(kMemUTF16String);
    uint32_t count = 0;
    if (!utf8.empty())
    {
        // The UTF-8 byte count is enough room: sequences of one to three bytes become one UTF-16
        // unit and four bytes become two. A text of 1 + 2 + 3 bytes reserves 6 units and uses 3,
        // which is why the returned count, not the buffer size, becomes the length.
        units.resize_uninitialized(utf8.size());
        count = ConvertUTF8ToUTF16(utf8.c_str(), uint32_t(utf8.size()), units.data(), uint32_t(units.size()));
    }
    TextRendering::TextGenerationRequest q;
    // Points into the local buffer, so the request is good only until this function returns.
    q.text = units.data();
    q.length = int32_t(count);
    // Capped at INT32_MAX / 8 = 268435455 before narrowing, so a huge size_t cannot turn into a
    // negative length.
    q.utf8Length = int32_t(std::min<size_t>(utf8.size(), INT32_MAX / 8));
    q.font = font;
    // With no colour given, the request keeps the colour it was constructed with.
    if (color != nullptr)
        for (int k = 0; k < 4; ++k)
            q.color[k] = ToByte(color[k]);
    q.fontSize = fontSize;
    q.scaleFactor = scaleFactor;
    q.lineSpacing = lineSpacing;
    q.style = style;
    q.richText = richText != 0;
    q.bestFit = bestFit != 0;
    q.minSize = minSize;
    q.maxSize = maxSize;
    q.verticalOverflow = verticalOverflow;
    q.horizontalOverflow = horizontalOverflow;
    q.updateBounds = updateBounds != 0;
    q.anchor = anchor;
    q.extentsWidth = extentsWidth;
    q.extentsHeight = extentsHeight;
    q.pivotX = pivotX;
    q.pivotY = pivotY;
    q.generateOutOfBounds = generateOutOfBounds != 0;
    q.alignByGeometry = alignByGeometry != 0;
    // Success is reported as 1 and failure as 0; details of a failure go through the caller's
    // errors pointer, which is passed on as it came.
    return TextRendering::PopulateTextGenerator(*cache, q, errors) ? 1 : 0;
}

// Fills a managed rectangle as x, y, width, height. The origin is fixed at zero, and the size
// comes from the cache, not from the arguments of a new request.
void TextGenerator_get_rectExtents(ScriptingObjectPtr self, float* rect)
{
    TextGeneratorCache* cache = Cache(self);
    if (rect == nullptr)
        return;
    rect[0] = rect[1] = 0;
    rect[2] = cache->extentsWidth;
    rect[3] = cache->extentsHeight;
}

// Copies count elements into a managed List<T>: a new item array when the
// list's is too short, else the existing one reused.
void CopyToList(ScriptingObjectPtr list, const void* elements, int32_t count, uint32_t elementSize,
                const char* className)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    // The list is written through its private fields, found by name. The item array and the size
    // are essential, while the version counter is optional and is skipped below if absent.
    ScriptingFieldPtr itemsField = ScriptingClassGetField(listClass, "_items");
    ScriptingFieldPtr sizeField = ScriptingClassGetField(listClass, "_size");
    ScriptingFieldPtr versionField = ScriptingClassGetField(listClass, "_version");
    if (itemsField == nullptr || sizeField == nullptr)
        RaiseArgumentException("The results list cannot be null");
    char* base = reinterpret_cast<char*>(list);
    ScriptingArrayPtr items = nullptr;
    // Field offsets count from the start of the managed object, so the array reference is copied
    // from object address plus offset.
    std::memcpy(&items, base + ScriptingFieldGetOffset(itemsField), sizeof items);
    // With 10 elements, a list of capacity 4 gets a new array of exactly 10, while one of capacity
    // 16 keeps its array and slots 10 to 15 keep their old contents. The array is never shrunk.
    if (ScriptingArrayLength(items) < count)
    {
        items = ScriptingArrayNew(GetScriptingClassByName(kAssembly, kNamespace, className), elementSize, count);
        std::memcpy(base + ScriptingFieldGetOffset(itemsField), &items, sizeof items);
    }
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementAddress(items, i, int32_t(elementSize)),
                    static_cast<const char*>(elements) + size_t(i) * elementSize, elementSize);
    // The size is set to count, not increased by it, so the call replaces the list's former
    // contents. With a count of 0 the list simply becomes empty.
    std::memcpy(base + ScriptingFieldGetOffset(sizeField), &count, sizeof count);
    // List enumerators compare this counter with the value they started from, so raising it lets a
    // loop already running over the list notice the change.
    if (versionField != nullptr)
    {
        int32_t version = 0;
        std::memcpy(&version, base + ScriptingFieldGetOffset(versionField), sizeof version);
        ++version;
        std::memcpy(base + ScriptingFieldGetOffset(versionField), &version, sizeof version);
    }
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    TextGeneratorCache* cache = Cache(self);
    // The element size and the class name must describe the same struct, because elements are
    // copied byte for byte into an array of that managed class.
    CopyToList(list, cache->vertices.data(), int32_t(cache->vertices.size()), sizeof(TextRendering::UIVertex),
               "UIVertex");
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    TextGeneratorCache* cache = Cache(self);
    CopyToList(list, cache->characters.data(), int32_t(cache->characters.size()), sizeof(TextRendering::UICharInfo),
               "UICharInfo");
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    TextGeneratorCache* cache = Cache(self);
    CopyToList(list, cache->lines.data(), int32_t(cache->lines.size()), sizeof(TextRendering::UILineInfo),
               "UILineInfo");
}

// Reports 0 until the cache is marked populated, whatever its character array holds; the line
// count follows the same rule.
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    TextGeneratorCache* cache = Cache(self);
    return cache->populated ? int32_t(cache->characters.size()) : 0;
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    TextGeneratorCache* cache = Cache(self);
    return cache->populated ? int32_t(cache->lines.size()) : 0;
}
} // namespace

// clang-format off
#define ZZ_TEXTGENERATOR_BINDINGS(ROW)                                                                                 \
    ROW("ZazavEngine.TextGenerator::Init", TextGenerator_Init)                                                         \
    ROW("ZazavEngine.TextGenerator::Dispose_cpp", TextGenerator_Dispose_cpp)                                           \
    ROW("ZazavEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", TextGenerator_Populate)                      \
    ROW("ZazavEngine.TextGenerator::INTERNAL_get_rectExtents", TextGenerator_get_rectExtents)                          \
    ROW("ZazavEngine.TextGenerator::GetVerticesInternal", TextGenerator_GetVerticesInternal)                           \
    ROW("ZazavEngine.TextGenerator::get_characterCount", TextGenerator_get_characterCount)                             \
    ROW("ZazavEngine.TextGenerator::GetCharactersInternal", TextGenerator_GetCharactersInternal)                       \
    ROW("ZazavEngine.TextGenerator::get_lineCount", TextGenerator_get_lineCount)                                       \
    ROW("ZazavEngine.TextGenerator::GetLinesInternal", TextGenerator_GetLinesInternal)
// clang-format on

namespace
{
// Builds the table from the row list above, in which each row ties a managed method's full name to
// its native function. The two names may differ, as they do for Populate, so the string is what
// has to match the managed side.
ZZ_DEFINE_BINDING_TABLE(GetTextGeneratorBindingRows, ZZ_TEXTGENERATOR_BINDINGS)
}

// The table's own accessor sits in the unnamed namespace, so this wrapper is what code outside can
// link to.
const BindingTable& GetTextGeneratorBindings()
{
    return GetTextGeneratorBindingRows();
}
