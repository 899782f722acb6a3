/*
 * Counts how colour changes on a UI graphic lead to geometry rebuilds, and casts a ray through the
 * screen's centre. Update acts on two set frames: one runs CastTheCentre, the other sets three
 * colours in a row. set_color counts the changes that took effect, and UpdateGeometry prints and
 * clears that count. The other two swatch classes add nothing to their parents. All of this is
 * built only when ZZ_SAMPLE_UI is on; otherwise the registrar is empty.
 */
#include "game/sample/SampleSwatch.h"

#if ZZ_SAMPLE_UI
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/BaseRaycaster.h"
#include "engine-api/UI/EventSystem.h"
#include "engine-api/UI/PointerEventData.h"
#include "engine-api/UI/RaycastResult.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/MaskableGraphic.h"
#include "engine-api/UI/UIImage.h"
#include "game/sample/SampleGame.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace sample_game
{
namespace
{
class SampleSwatch : public ZazavEngine::UI::MaskableGraphic
{
public:
    int32_t changes = 0;
    int32_t rebuilds = 0;

    void set_color(ZazavEngine::Color value) override
    {
        // The colour is compared before and after the base call, so setting the colour already
        // held counts nothing.
        const ZazavEngine::Color before = m_Color;
        Graphic::set_color(value);
        if (before.r != m_Color.r || before.g != m_Color.g || before.b != m_Color.b || before.a != m_Color.a)
            ++changes;
    }
    void Update()
    {
        if (ZazavEngine::Time::get_frameCount() - 1 == kSampleCentreRayFrame)
            CastTheCentre();
        if (ZazavEngine::Time::get_frameCount() - 1 != kSampleSwatchFrame)
            return;
        // Three different colours within one Update. If the geometry is rebuilt once after them,
        // the line reads 3 colour changes, 1 rebuild, provided the swatch did not already hold the
        // first grey.
        set_color(ZazavEngine::Color{0.5f, 0.5f, 0.5f, 1});
        set_color(ZazavEngine::Color{0.1f, 0.2f, 0.9f, 1});
        set_color(ZazavEngine::Color{0.2f, 0.8f, 0.3f, 1});
    }
    // The screen's centre through the current event system's raycasters:
    // the nearest object and its distance, then the camera's ray and the
    // cube's turn, which a check needs to cast the same ray itself.
    void CastTheCentre()
    {
        using namespace ZazavEngine::EventSystems;
        EventSystem* system = EventSystem::get_current();
        if (!ZazavEngine::Object::op_Implicit(system))
            return (void)std::printf("SampleUI: frame %d, no event system\n", kSampleCentreRayFrame);
        PointerEventData* pointer = PointerEventData::New(system);
        // Half the width and height in pixels: a 750 x 1334 screen gives (375, 667).
        pointer->position = ZazavEngine::Vector2{0.5f * float(ZazavEngine::Screen::get_width()),
                                                 0.5f * float(ZazavEngine::Screen::get_height())};
        auto* hits = script::List<RaycastResult>::New();
        system->RaycastAll(pointer, hits);
        if (hits->get_Count() == 0 || !ZazavEngine::Object::op_Implicit(hits->get_Item(0).m_GameObject))
            return (void)std::printf("SampleUI: frame %d, nothing under the centre\n", kSampleCentreRayFrame);
        // Only this entry is read, so the order RaycastAll leaves in the list decides which object
        // is reported.
        const RaycastResult& first = hits->get_Item(0);
        char* name = script::StringToCString(first.m_GameObject->get_name());
        std::printf("SampleUI: frame %d, centre over %s at %.6f\n", kSampleCentreRayFrame, name != nullptr ? name : "?",
                    double(first.distance));
        std::free(name);
        BaseRaycaster* raycaster = first.module;
        ZazavEngine::Camera* camera = raycaster->get_eventCamera();
        ZazavEngine::GameObject* cube = ZazavEngine::GameObject::Find(script::StringNew("Ground"));
        // The first line is already out by now; without a camera from the raycaster, or without
        // the cube, the second is not printed.
        if (!ZazavEngine::Object::op_Implicit(camera) || !ZazavEngine::Object::op_Implicit(cube))
            return;
        const ZazavEngine::Ray ray = camera->ScreenPointToRay(
            ZazavEngine::Vector3{pointer->position.x, pointer->position.y, 0});
        const ZazavEngine::Quaternion turn = cube->get_transform()->get_rotation();
        // Nine significant digits bring a float back exactly, so a reader of this line can rebuild
        // the same ray and rotation.
        std::printf("SampleUI: the centre's ray from (%.9g, %.9g, %.9g) along (%.9g, %.9g, %.9g), Ground turned "
                    "(%.9g, %.9g, %.9g, %.9g), camera far %.9g near %.9g\n",
                    double(ray.m_Origin.x), double(ray.m_Origin.y), double(ray.m_Origin.z), double(ray.m_Direction.x),
                    double(ray.m_Direction.y), double(ray.m_Direction.z), double(turn.x), double(turn.y),
                    double(turn.z), double(turn.w), double(camera->get_farClipPlane()),
                    double(camera->get_nearClipPlane()));
    }
    void UpdateGeometry() override
    {
        // The base does its work first; a rebuild with no counted colour change before it then
        // ends without a line.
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

// A swatch of the layout check's row: its colour only, sized and placed by
// the row's layout group.
class SampleRowSwatch : public ZazavEngine::UI::Graphic
{
};

// A swatch of the masking check: its colour only, drawn inside a mask's
// shape or a rect mask's rectangle.
class SampleMaskedSwatch : public ZazavEngine::UI::MaskableGraphic
{
};

void Register(script::ImageBuilder& b)
{
    // The library's classes first: the parent is one of them.
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    // Only Update is registered by name; set_color and UpdateGeometry are reached as C++ virtual
    // overrides.
    b.Class<SampleSwatch>("", kSampleSwatchClass)
        .Parent<ZazavEngine::UI::MaskableGraphic>()
        .Field("changes", &SampleSwatch::changes, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("rebuilds", &SampleSwatch::rebuilds, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Update", &SampleSwatch::Update, script::kMethodPrivate);
    b.Class<SampleMaskedSwatch>("", kSampleMaskedSwatchClass).Parent<ZazavEngine::UI::MaskableGraphic>();
    b.Class<SampleRowSwatch>("", kSampleRowSwatchClass).Parent<ZazavEngine::UI::Graphic>();
}
} // namespace
} // namespace sample_game

void AddSampleSwatchRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Register opens the UI library by its file name, so the library's own registrar is added
        // along with the sample's.
        ZazavEngine::UI::AddUIImageRegistrar();
        script::AddImageRegistrar(kSampleGameImage, &sample_game::Register);
    });
}
#else
// Kept as an empty function so that AddSampleGameImageRegistrar can call it in either build.
void AddSampleSwatchRegistrar() {}
#endif
