#include "game/sample/SampleSwatch.h"

#if ZZ_SAMPLE_UI
#include <cstdio>
#include <mutex>

#include "engine-api/TimeScreen.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/UIImage.h"
#include "game/sample/SampleGame.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace sample_game
{
namespace
{
class SampleSwatch : public ZazavEngine::UI::Graphic
{
public:
    int32_t changes = 0;
    int32_t rebuilds = 0;

    void set_color(ZazavEngine::Color value) override
    {
        const ZazavEngine::Color before = m_Color;
        Graphic::set_color(value);
        if (before.r != m_Color.r || before.g != m_Color.g || before.b != m_Color.b || before.a != m_Color.a)
            ++changes;
    }
    void Update()
    {
        if (ZazavEngine::Time::get_frameCount() - 1 != kSampleSwatchFrame)
            return;
        set_color(ZazavEngine::Color{0.5f, 0.5f, 0.5f, 1});
        set_color(ZazavEngine::Color{0.1f, 0.2f, 0.9f, 1});
        set_color(ZazavEngine::Color{0.2f, 0.8f, 0.3f, 1});
    }
    void UpdateGeometry() override
    {
        Graphic::UpdateGeometry();
        if (changes == 0)
            return;
        ++rebuilds;
        std::printf("SampleUI: frame %d, %d colour changes, %d rebuild%s\n",
                    ZazavEngine::Time::get_frameCount() - 1, changes, rebuilds, rebuilds == 1 ? "" : "s");
        changes = 0;
        rebuilds = 0;
    }
};

void Register(script::ImageBuilder& b)
{
    // The library's classes first: the parent is one of them.
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<SampleSwatch>("", kSampleSwatchClass)
        .Parent<ZazavEngine::UI::Graphic>()
        .Field("changes", &SampleSwatch::changes, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("rebuilds", &SampleSwatch::rebuilds, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Update", &SampleSwatch::Update, script::kMethodPrivate);
}
} // namespace
} // namespace sample_game

void AddSampleSwatchRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ZazavEngine::UI::AddUIImageRegistrar();
        script::AddImageRegistrar(kSampleGameImage, &sample_game::Register);
    });
}
#else
void AddSampleSwatchRegistrar() {}
#endif
