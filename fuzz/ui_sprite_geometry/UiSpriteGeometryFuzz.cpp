// One sprite record as a bundle could hold it (rectangle, borders and
// padding, negative and huge values included), the widget's size, pivot,
// type, fill direction, amount and inversion, the advanced parts, the
// atlas's pixel size and the texture's size from the bytes, through the
// sprite's geometry build. No fill may pass its quad budget, no vertex may
// be NaN or infinite, and nothing may trap or raise. The record then serves
// as a frame sprite's pieces under frame settings from the bytes: at most 17
// quads, all finite. The only engine call reached is the debug log (the
// fill's warning), which goes nowhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine-api/Debug.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UISpriteArray.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;

namespace
{
int g_Alive = 0;

void IgnoreLog(ZazavEngine::LogType, script::String*, ZazavEngine::Object*) {}
void IgnoreException(script::Exception*, ZazavEngine::Object*) {}
script::ArrayOf<UISprite*> NoSprites()
{
    return script::ArrayOf<UISprite*>::New(0);
}

void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiSpriteGeometryFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiSpriteGeometryFuzz.dll");
        script::AddInternalCall(
            "ZazavEngine.DebugLogHandler::Internal_Log(ZazavEngine.LogType,System.String,ZazavEngine.Object)",
            &IgnoreLog);
        script::AddInternalCall(
            "ZazavEngine.DebugLogHandler::Internal_LogException(System.Exception,ZazavEngine.Object)",
            &IgnoreException);
        UIAtlas::findSprites = &NoSprites;
    }
};

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T> T Next()
    {
        T value{};
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "ui_sprite_geometry: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    (void)runtime;
    Reader in{data, size};
    try
    {
        std::vector<script::Rooted<script::Object>> keep;
        UISpriteRecord* r = UISpriteRecord::New();
        keep.emplace_back(r);
        r->SetRect(in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>());
        r->SetBorder(in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>());
        r->SetPadding(in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>());
        UIAtlas* atlas = script::New<UIAtlas>();
        keep.emplace_back(atlas);
        atlas->m_NativePtr = &g_Alive;
        atlas->get_spriteList()->Add(r);
        atlas->pixelSizeValue = in.Next<float>();
        UISprite* s = script::New<UISprite>();
        keep.emplace_back(s);
        s->m_NativePtr = &g_Alive;
        s->Construct();
        s->set_atlas(atlas);
        s->widthValue = in.Next<int32_t>();
        s->heightValue = in.Next<int32_t>();
        s->pivotValue = static_cast<PivotPoint>(in.Next<uint8_t>() % 9);
        s->typeValue = static_cast<SpriteType>(in.Next<int8_t>());
        s->fillDirectionValue = static_cast<FillDirection>(in.Next<int8_t>());
        s->fillAmountValue = in.Next<float>();
        const uint8_t flags = in.Next<uint8_t>();
        s->invertValue = flags & 1;
        auto part = [](uint8_t v) { return static_cast<SegmentFill>(v % 3); };
        s->centerType = part(flags >> 1);
        s->leftType = s->rightType = part(flags >> 3);
        s->topType = s->bottomType = part(flags >> 5);
        s->fillRegionValue =
            ZazavEngine::Vector4{in.Next<float>(), in.Next<float>(), in.Next<float>(), in.Next<float>()};
        // Widget sizes pass the widget's setters in the running program.
        s->set_width(s->widthValue);
        s->set_height(s->heightValue);
        const int32_t texW = in.Next<int16_t>(), texH = in.Next<int16_t>();

        auto* v = GrowableList<ZazavEngine::Vector3>::New();
        auto* uv = GrowableList<ZazavEngine::Vector2>::New();
        auto* c = GrowableList<ZazavEngine::Color32>::New();
        keep.emplace_back(v), keep.emplace_back(uv), keep.emplace_back(c);
        s->BuildGeometryFor(texW, texH, v, uv, c);
        if (v->size > UISprite::kMaxQuads * 4 || v->size != uv->size || v->size != c->size || v->size % 4 != 0)
            Fail("the fill's lists are out of bounds or out of step");
        for (int32_t i = 0; i < v->size; ++i)
            if (!std::isfinite(v->buffer[i].x) || !std::isfinite(v->buffer[i].y) || !std::isfinite(uv->buffer[i].x) ||
                !std::isfinite(uv->buffer[i].y))
                Fail("a vertex is not finite");

        // The same record as a frame's corner and middle pieces, the
        // frame's sizes, flags, insets, trims and fill offset from the bytes.
        r->name = script::StringNew("fTL");
        for (const char* piece : {"fTM", "fLM", "fT2", "fL2", "fill"})
        {
            UISpriteRecord* copy = UISpriteRecord::New();
            keep.emplace_back(copy);
            copy->CopyFrom(r);
            copy->name = script::StringNew(piece);
            atlas->get_spriteList()->Add(copy);
        }
        UIFrameSprite* f = script::New<UIFrameSprite>();
        keep.emplace_back(f);
        f->m_NativePtr = &g_Alive;
        f->Construct();
        f->atlasValue = atlas;
        f->set_spriteName("fTL");
        f->set_fillSpriteName("fill");
        f->set_width(in.Next<int32_t>());
        f->set_height(in.Next<int32_t>());
        f->pieceCountValue = in.Next<int8_t>();
        const uint8_t frameFlags = in.Next<uint8_t>();
        f->mirrorXValue = frameFlags & 1;
        f->mirrorYValue = frameFlags & 2;
        f->centerTopValue = frameFlags & 4;
        f->centerBottomValue = frameFlags & 8;
        f->centerLeftValue = frameFlags & 16;
        f->centerRightValue = frameFlags & 32;
        f->insetXValue = in.Next<float>();
        f->insetYValue = in.Next<float>();
        f->edgeTrimXValue = in.Next<float>();
        f->edgeTrimYValue = in.Next<float>();
        f->fillOffsetValue = ZazavEngine::Vector2{in.Next<float>(), in.Next<float>()};
        f->RebuildFor(texW, texH);
        GrowableList<ZazavEngine::Vector3>* fv = f->arrayPositions;
        GrowableList<ZazavEngine::Vector2>* fuv = f->arrayTexCoords;
        if (fv->size > 17 * 4 || fv->size != fuv->size || fv->size != f->arrayColors->size || fv->size % 4 != 0)
            Fail("the frame's lists are out of bounds or out of step");
        for (int32_t i = 0; i < fv->size; ++i)
            if (!std::isfinite(fv->buffer[i].x) || !std::isfinite(fv->buffer[i].y) || !std::isfinite(fuv->buffer[i].x) ||
                !std::isfinite(fuv->buffer[i].y))
                Fail("a frame vertex is not finite");
    }
    catch (const script::ManagedException&)
    {
        Fail("the geometry build raised");
    }
    // Between inputs no managed reference is held: without a collection now
    // and then a long run's managed heap grows past the fuzzer's memory limit.
    static int runs = 0;
    if (++runs % 256 == 0)
        script::Collect();
    return 0;
}
