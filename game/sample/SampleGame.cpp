#include "game/sample/SampleGame.h"
#include "game/sample/SampleJoints2D.h"
#include "game/sample/SampleSwatch.h"
#include "game/sample/SampleHeroGui.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine-api/Camera.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/Color.h"
#include "engine-api/Font.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/Material.h"
#include "engine-api/Networking.h"
#include "engine-api/Physics.h"
#include "engine-api/Quaternion.h"
#include "engine-api/RectTransformUtility.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Texture.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace sample_game
{
struct Stats
{
    int32_t level;
    float armor;
};

// The fields in the order level0 stores them (SampleData.cpp writes their
// bytes): an int, a float, a string, a bool, a Vector3, a Color32, an int
// array, a list of strings, a nested struct, and references to objects of
// the scene: its camera (stored after this component) and the player's two
// children (stored before it).
class SampleHero : public ZazavEngine::MonoBehaviour
{
public:
    int32_t health = 0;
    float speed = 0;
    script::String* title = nullptr;
    bool alive = false;
    ZazavEngine::Vector3 spawn{};
    ZazavEngine::Color32 tint{};
    script::ArrayOf<int32_t> scores;
    script::List<script::String*>* tags = nullptr;
    Stats stats{};
    ZazavEngine::Camera* view = nullptr;
    script::ArrayOf<ZazavEngine::Transform*> children;
    int32_t updates = 0; // not serialized: private
    // The scene it drives (private, not serialized): the cube, its copy.
    ZazavEngine::GameObject* cube = nullptr;
    ZazavEngine::GameObject* copy = nullptr;
    bool turnedRed = false;
    // The crate dropped on the sample terrain's square (private, not serialized).
    ZazavEngine::GameObject* terrainCrate = nullptr;

    void Awake()
    {
        Say("SampleHero.Awake (health %d)", health);
        FindScene();
        ReadCamera();
        ReadFont();
        ReadCanvas();
    }
    void OnEnable() { Say("SampleHero.OnEnable"); }
    script::IEnumerator Start()
    {
        for (int32_t step = 0; step < 3; ++step)
        {
            Say("SampleHero.Start coroutine step %d", step);
            co_yield nullptr;
        }
        Say("SampleHero.Start coroutine done");
    }
    void Update()
    {
        if (updates < 3)
            Say("SampleHero.Update %d", updates);
        ++updates;
        DriveScene();
        // The crash reporter's check: the same exception on three frames,
        // reported once at once and its two repeats at the session's end.
        const int32_t frame = ZazavEngine::Time::get_frameCount() - 1;
        if (frame >= kExceptionFrame && frame < kExceptionFrame + 3)
            script::RaiseInvalidOperation(kExceptionMessage);
    }
    void OnDisable() { Say("SampleHero.OnDisable"); }
    // The run's networking peer (`scripts/run -net`): the connection, the
    // call the peer makes on the player's network view, its departure.
    void OnConnectedToServer() { Say("SampleHero: OnConnectedToServer"); }
    void OnDisconnectedFromServer(int32_t reason) { Say("SampleHero: OnDisconnectedFromServer (%d)", reason); }
    void Greet(int32_t value, ZazavEngine::NetworkMessageInfo info)
    {
        Say("SampleHero: RPC Greet %d from player %d", value, info.get_sender().index);
    }
    void OnDestroy()
    {
        Say("SampleHero.OnDestroy after %d updates", updates);
        SampleHeroReleaseGUI();
    }
    // The button, the text field and the laid-out area (SampleHeroGui.h).
    void OnGUI() { SampleHeroOnGUI(); }

    // The scene's script, frame by frame: the cube turns kDegreesPerFrame
    // about the vertical for kTurnFrames frames, the first touch turns its own material red, and a
    // copy of it stands above it after frame kCopyFrame until the end of
    // frame kRemoveFrame.
    void FindScene()
    {
        cube = ZazavEngine::GameObject::Find(script::StringNew("Ground"));
        terrainCrate = ZazavEngine::GameObject::Find(script::StringNew("TerrainCrate"));
    }
    // The camera through the scene's reference in `view`.
    void ReadCamera()
    {
        if (!ZazavEngine::Object::op_Implicit(view))
            return Say("SampleHero: no camera");
        const ZazavEngine::Vector3 at = view->get_transform()->get_position();
        Say("SampleHero: the camera looks on from (%g, %g, %g)", double(at.x), double(at.y), double(at.z));
    }
    // The built-in font (Liberation Sans behind "Arial.ttf"): its first face
    // name and the advance FreeType gives 'Z' at 32 pixels.
    void ReadFont()
    {
        auto* font = engine_api::CastTo<ZazavEngine::Font>(ZazavEngine::Resources::GetBuiltinResource(
            engine_api::TypeOfArgument<ZazavEngine::Font>(), script::StringNew("Arial.ttf")));
        if (font == nullptr)
            return Say("SampleHero: no built-in font");
        font->RequestCharactersInTexture(script::StringNew("Zazav 0123"), 32);
        ZazavEngine::CharacterInfo z{};
        script::ArrayOf<script::String*> names = font->get_fontNames();
        char* family = names.Length() > 0 ? script::StringToCString(names[0]) : nullptr;
        if (font->GetCharacterInfo('Z', z, 32))
            Say("SampleHero: font %s, 'Z' at 32 advances %d", family != nullptr ? family : "?", z.get_advance());
        else
            Say("SampleHero: font %s has no 'Z' at 32", family != nullptr ? family : "?");
        std::free(family);
    }
    // The run's canvases: Badge gets a blue quad of its size with the
    // default UI material and the white texture, BadgeText the glyph quads
    // of "HUD 42" in the built-in font, and Board's face a quad of the
    // board's colour; the screen-point test and the pixel snapping run on
    // the badge's centre.
    void ReadCanvas()
    {
        ZazavEngine::GameObject* hud = ZazavEngine::GameObject::Find(script::StringNew("Hud"));
        badge = ZazavEngine::GameObject::Find(script::StringNew("Badge"));
        auto* canvas = ZazavEngine::Object::op_Implicit(hud) ? hud->GetComponent<ZazavEngine::Canvas>() : nullptr;
        auto* renderer =
            ZazavEngine::Object::op_Implicit(badge) ? badge->GetComponent<ZazavEngine::CanvasRenderer>() : nullptr;
        if (canvas == nullptr || renderer == nullptr)
            return Say("SampleHero: no canvas");
        renderer->SetMesh(Quad(0, 0, kBadgeWidth, kBadgeHeight));
        renderer->SetMaterial(ZazavEngine::Canvas::GetDefaultCanvasMaterial(),
                              ZazavEngine::Texture2D::get_whiteTexture());
        renderer->SetColor(ZazavEngine::Color{0, 0, 1, 1});
        Say("SampleHero: canvas Hud %s mode %d sorting %d, badge %d material",
            canvas->get_isRootCanvas() ? "root" : "nested", canvas->get_renderMode(), canvas->get_sortingOrder(),
            renderer->get_materialCount());
        const ZazavEngine::Vector3 corner = badge->get_transform()->get_position();
        const ZazavEngine::Vector2 centre{corner.x + 0.5f * kBadgeWidth, corner.y + 0.5f * kBadgeHeight};
        const bool inside =
            ZazavEngine::RectTransformUtility::RectangleContainsScreenPoint(badge->get_transform(), centre, nullptr);
        const ZazavEngine::Vector2 snapped =
            ZazavEngine::RectTransformUtility::PixelAdjustPoint(centre, badge->get_transform(), canvas);
        Say("SampleHero: the badge holds its centre (%g, %g): %s, pixel-adjusted (%g, %g)", double(centre.x),
            double(centre.y), inside ? "yes" : "no", double(snapped.x), double(snapped.y));
        WriteBadgeText();
        ZazavEngine::GameObject* face = ZazavEngine::GameObject::Find(script::StringNew("BoardFace"));
        auto* faceRenderer =
            ZazavEngine::Object::op_Implicit(face) ? face->GetComponent<ZazavEngine::CanvasRenderer>() : nullptr;
        if (faceRenderer == nullptr)
            return Say("SampleHero: no board");
        faceRenderer->SetMesh(Quad(-0.5f * kBoardWidth, -0.5f * kBoardHeight, 0.5f * kBoardWidth, 0.5f * kBoardHeight));
        faceRenderer->SetMaterial(ZazavEngine::Canvas::GetDefaultCanvasMaterial(),
                                  ZazavEngine::Texture2D::get_whiteTexture());
        faceRenderer->SetColor(kBoardColour);
    }
    // "HUD 42" in white, centred on the badge (BadgeText stretches over it,
    // its pivot in the middle), laid out by the text generator; the font's
    // texture holds alpha only.
    void WriteBadgeText()
    {
        ZazavEngine::GameObject* text = ZazavEngine::GameObject::Find(script::StringNew("BadgeText"));
        auto* renderer =
            ZazavEngine::Object::op_Implicit(text) ? text->GetComponent<ZazavEngine::CanvasRenderer>() : nullptr;
        auto* font = engine_api::CastTo<ZazavEngine::Font>(ZazavEngine::Resources::GetBuiltinResource(
            engine_api::TypeOfArgument<ZazavEngine::Font>(), script::StringNew("Arial.ttf")));
        if (renderer == nullptr || font == nullptr)
            return Say("SampleHero: no badge text");
        ZazavEngine::TextGenerationSettings settings{};
        settings.font = font;
        settings.color = ZazavEngine::Color{1, 1, 1, 1};
        settings.fontSize = kBadgeFontSize;
        settings.lineSpacing = 1.0f;
        settings.scaleFactor = 1.0f;
        settings.textAnchor = kMiddleCenter;
        settings.generationExtents = ZazavEngine::Vector2{kBadgeWidth, kBadgeHeight};
        settings.pivot = ZazavEngine::Vector2{0.5f, 0.5f};
        auto* generator = ZazavEngine::TextGenerator::New();
        if (!generator->Populate(script::StringNew("HUD 42"), settings))
            return Say("SampleHero: the badge text did not lay out");
        script::List<ZazavEngine::UIVertex>* verts = generator->get_verts();
        // Four vertices a glyph.
        const int32_t quads = verts->get_Count() / 4;
        auto positions = script::ArrayOf<ZazavEngine::Vector3>::New(quads * 4);
        auto colours = script::ArrayOf<ZazavEngine::Color32>::New(quads * 4);
        auto uv = script::ArrayOf<ZazavEngine::Vector2>::New(quads * 4);
        auto triangles = script::ArrayOf<int32_t>::New(quads * 6);
        for (int32_t i = 0; i < quads * 4; ++i)
        {
            const ZazavEngine::UIVertex v = verts->get_Item(i);
            positions[i] = v.position, colours[i] = v.color, uv[i] = v.uv0;
        }
        const int32_t order[6] = {0, 1, 2, 2, 3, 0};
        for (int32_t q = 0; q < quads; ++q)
            for (int32_t k = 0; k < 6; ++k)
                triangles[q * 6 + k] = q * 4 + order[k];
        auto* mesh = script::New<ZazavEngine::Mesh>();
        mesh->Construct();
        mesh->set_vertices(positions);
        mesh->set_colors32(colours);
        mesh->set_uv(uv);
        mesh->set_triangles(triangles);
        renderer->SetMesh(mesh);
        renderer->SetMaterial(ZazavEngine::Canvas::GetDefaultCanvasMaterial(),
                              font->get_material()->GetTexture(script::StringNew("_MainTex")));
        badgeFont = font;
        font->GetCharacterInfo('H', badgeGlyph, kBadgeFontSize);
        if (!badgeTextSaid)
            Say("SampleHero: the badge reads HUD 42 in %d glyph quads", quads);
        badgeTextSaid = true;
    }
    // Other text of the scene can repack the font's texture: the glyphs then
    // move and the badge's quads are laid out again.
    void KeepBadgeText()
    {
        ZazavEngine::CharacterInfo now{};
        if (badgeFont != nullptr && badgeFont->GetCharacterInfo('H', now, kBadgeFontSize) &&
            (now.uv.m_XMin != badgeGlyph.uv.m_XMin || now.uv.m_YMin != badgeGlyph.uv.m_YMin ||
             now.uv.m_Width != badgeGlyph.uv.m_Width || now.uv.m_Height != badgeGlyph.uv.m_Height))
            WriteBadgeText();
    }
    // A quad over (x0, y0) .. (x1, y1) of the renderer's rect, the texture's
    // whole area over it.
    static ZazavEngine::Mesh* Quad(float x0, float y0, float x1, float y1)
    {
        auto* quad = script::New<ZazavEngine::Mesh>();
        quad->Construct();
        auto vertices = script::ArrayOf<ZazavEngine::Vector3>::New(4);
        vertices[0] = {x0, y0, 0}, vertices[1] = {x0, y1, 0};
        vertices[2] = {x1, y1, 0}, vertices[3] = {x1, y0, 0};
        quad->set_vertices(vertices);
        auto uv = script::ArrayOf<ZazavEngine::Vector2>::New(4);
        uv[0] = {0, 0}, uv[1] = {0, 1}, uv[2] = {1, 1}, uv[3] = {1, 0};
        quad->set_uv(uv);
        auto triangles = script::ArrayOf<int32_t>::New(6);
        const int32_t order[6] = {0, 1, 2, 2, 3, 0};
        for (int32_t i = 0; i < 6; ++i)
            triangles[i] = order[i];
        quad->set_triangles(triangles);
        return quad;
    }
    // A touch beginning on the badge, tested against its rectangle on the
    // screen (the overlay needs no camera).
    void WatchBadge(int32_t frame)
    {
        if (!ZazavEngine::Object::op_Implicit(badge))
            return;
        for (int32_t i = 0, n = ZazavEngine::Input::get_touchCount(); i < n; ++i)
        {
            const ZazavEngine::Touch touch = ZazavEngine::Input::GetTouch(i);
            if (touch.phase == ZazavEngine::TouchPhase::Began &&
                ZazavEngine::RectTransformUtility::RectangleContainsScreenPoint(badge->get_transform(),
                                                                                touch.position, nullptr))
                Say("SampleHero: a touch on the badge at frame %d", frame);
        }
    }
    static constexpr int32_t kBadgeFontSize = 32;
    // TextAnchor.MiddleCenter.
    static constexpr int32_t kMiddleCenter = 4;
    // Board's rect in canvas units and its colour.
    static constexpr float kBoardWidth = 100.0f, kBoardHeight = 60.0f;
    static constexpr ZazavEngine::Color kBoardColour{1.0f, 0.0f, 0.5f, 1.0f};
    // The badge the touches are tested on, and the font and glyph place of
    // its text (private, not serialized).
    ZazavEngine::GameObject* badge = nullptr;
    ZazavEngine::Font* badgeFont = nullptr;
    ZazavEngine::CharacterInfo badgeGlyph{};
    bool badgeTextSaid = false;
    static constexpr float kBadgeWidth = 150.0f, kBadgeHeight = 90.0f;
    void DriveScene()
    {
        if (!ZazavEngine::Object::op_Implicit(cube))
            return;
        // Numbered as the shell presents them: its first present shows the
        // engine's second frame.
        const int32_t frame = ZazavEngine::Time::get_frameCount() - 1;
        WatchBadge(frame);
        KeepBadgeText();
        cube->get_transform()->set_rotation(
            ZazavEngine::Quaternion::AngleAxis(kDegreesPerFrame * float(frame < kTurnFrames ? frame : kTurnFrames),
                                               ZazavEngine::Vector3{0, 1, 0}));
        if (!turnedRed && ZazavEngine::Input::get_touchCount() > 0 &&
            ZazavEngine::Input::GetTouch(0).phase == ZazavEngine::TouchPhase::Began)
        {
            turnedRed = true;
            cube->GetComponent<ZazavEngine::Renderer>()->get_material()->set_color(ZazavEngine::Color{1, 0, 0, 1});
            Say("SampleHero: a touch at frame %d turns the cube red", frame);
        }
        if (frame == kCopyFrame || frame == kRemoveFrame || frame == kTerrainCrateFrame)
            StartCoroutine(AtEndOfFrame(frame));
    }
    // After the frame has rendered: the copy shows from the next frame on,
    // and is gone from the frame after its last.
    script::IEnumerator AtEndOfFrame(int32_t frame)
    {
        co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
        if (frame == kTerrainCrateFrame)
        {
            if (ZazavEngine::Object::op_Implicit(terrainCrate))
                Say("SampleHero: the terrain crate rests at y %.1f",
                    double(terrainCrate->get_transform()->get_position().y));
        }
        else if (frame == kCopyFrame)
        {
            copy = ZazavEngine::Object::Instantiate(cube, kCopyPosition, ZazavEngine::Quaternion::get_identity());
            Say("SampleHero: end of frame %d, a second cube", frame);
        }
        else if (copy != nullptr)
        {
            ZazavEngine::Object::Destroy(copy);
            copy = nullptr;
            Say("SampleHero: end of frame %d, the second cube is destroyed", frame);
        }
        if (frame == kRemoveFrame)
            SayWalkers();
    }
    // The two navigation agents placed 0.2 apart are pushed to touching.
    void SayWalkers()
    {
        ZazavEngine::GameObject* a = ZazavEngine::GameObject::Find(script::StringNew("WalkerA"));
        ZazavEngine::GameObject* b = ZazavEngine::GameObject::Find(script::StringNew("WalkerB"));
        if (!ZazavEngine::Object::op_Implicit(a) || !ZazavEngine::Object::op_Implicit(b))
            return;
        const ZazavEngine::Vector3 pa = a->get_transform()->get_position();
        const ZazavEngine::Vector3 pb = b->get_transform()->get_position();
        const float dx = pa.x - pb.x, dz = pa.z - pb.z;
        Say("SampleHero: the walkers stand %.1f apart", double(std::sqrt(dx * dx + dz * dz)));
        SayPillar();
    }
    // "Pillar" carves the mesh where "Walker" stood: the walker ends at the
    // hole's edge, the box's half size plus the agents' radius away.
    void SayPillar()
    {
        ZazavEngine::GameObject* walker = ZazavEngine::GameObject::Find(script::StringNew("Walker"));
        ZazavEngine::GameObject* pillar = ZazavEngine::GameObject::Find(script::StringNew("Pillar"));
        if (!ZazavEngine::Object::op_Implicit(walker) || !ZazavEngine::Object::op_Implicit(pillar))
            return;
        const ZazavEngine::Vector3 pw = walker->get_transform()->get_position();
        const ZazavEngine::Vector3 pp = pillar->get_transform()->get_position();
        const float dx = pw.x - pp.x, dz = pw.z - pp.z;
        Say("SampleHero: the pillar moved the walker to %.1f from its centre", double(std::sqrt(dx * dx + dz * dz)));
    }
    static constexpr float kDegreesPerFrame = 2.0f;
    // One whole turn, then the cube stands: the crate the physics sample
    // drops on it comes to rest.
    static constexpr int32_t kTurnFrames = 180;
    static constexpr int32_t kCopyFrame = 60;
    static constexpr int32_t kExceptionFrame = 30;
    static constexpr const char* kExceptionMessage = "SampleHero: the crash reporting check at frames 30 to 32";
    static constexpr int32_t kRemoveFrame = 120;
    // Long after the terrain crate's fall of 20 (about two seconds).
    static constexpr int32_t kTerrainCrateFrame = 300;
    static constexpr ZazavEngine::Vector3 kCopyPosition{0.0f, 1.8f, 0.0f};

    // The run's output is the console: one line per callback.
    static void Say(const char* format, ...) __attribute__((format(printf, 1, 2)))
    {
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
        std::printf("\n");
        std::fflush(stdout);
    }
};

// The hero's 2D box: the landing on the ground's edge and a touch on the box
// (a mouse press through the 2D ray of the camera that shows it), one line
// each in the hero's name.
class SampleBox2D : public ZazavEngine::MonoBehaviour
{
public:
    void OnCollisionEnter2D(ZazavEngine::Collision2D* collision)
    {
        if (collision == nullptr)
            return;
        char* other = script::StringToCString(collision->get_gameObject()->get_name());
        SampleHero::Say("SampleHero: OnCollisionEnter2D %s", other != nullptr ? other : "?");
        std::free(other);
    }
    void OnMouseDown()
    {
        char* name = script::StringToCString(get_gameObject()->get_name());
        SampleHero::Say("SampleHero: OnMouseDown %s", name != nullptr ? name : "?");
        std::free(name);
    }
};

namespace
{
void Register(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.ValueType<Stats>("", "Stats").Serializable().Field(ZZ_MEMBER(Stats, level)).Field(ZZ_MEMBER(Stats, armor));
    b.Class<SampleHero>("", kSampleScriptClass)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(SampleHero, health))
        .Field(ZZ_MEMBER(SampleHero, speed))
        .Field(ZZ_MEMBER(SampleHero, title))
        .Field(ZZ_MEMBER(SampleHero, alive))
        .Field(ZZ_MEMBER(SampleHero, spawn))
        .Field(ZZ_MEMBER(SampleHero, tint))
        .Field(ZZ_MEMBER(SampleHero, scores))
        .Field(ZZ_MEMBER(SampleHero, tags))
        .Field(ZZ_MEMBER(SampleHero, stats))
        .Field(ZZ_MEMBER(SampleHero, view))
        .Field(ZZ_MEMBER(SampleHero, children))
        .Field("updates", &SampleHero::updates, script::kFieldPrivate)
        .Field("cube", &SampleHero::cube, script::kFieldPrivate)
        .Field("copy", &SampleHero::copy, script::kFieldPrivate)
        .Field("turnedRed", &SampleHero::turnedRed, script::kFieldPrivate)
        .Field("terrainCrate", &SampleHero::terrainCrate, script::kFieldPrivate)
        .Field("badge", &SampleHero::badge, script::kFieldPrivate)
        .Field("badgeFont", &SampleHero::badgeFont, script::kFieldPrivate)
        .Method(ZZ_MEMBER(SampleHero, Awake))
        .Method(ZZ_MEMBER(SampleHero, OnEnable))
        .Method(ZZ_MEMBER(SampleHero, Start))
        .Method(ZZ_MEMBER(SampleHero, Update))
        .Method(ZZ_MEMBER(SampleHero, OnDisable))
        .Method(ZZ_MEMBER(SampleHero, OnDestroy))
        .Method(ZZ_MEMBER(SampleHero, OnGUI))
        .Method(ZZ_MEMBER(SampleHero, OnConnectedToServer))
        .Method(ZZ_MEMBER(SampleHero, OnDisconnectedFromServer))
        .Method(ZZ_MEMBER(SampleHero, Greet))
        .Attribute<ZazavEngine::RPC>()
        .Method("AtEndOfFrame", &SampleHero::AtEndOfFrame, script::kMethodPrivate);
    b.Class<SampleBox2D>("", kSampleBox2DClass)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(SampleBox2D, OnCollisionEnter2D))
        .Method(ZZ_MEMBER(SampleBox2D, OnMouseDown));
}
} // namespace
} // namespace sample_game

void AddSampleGameImageRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kSampleGameImage, &sample_game::Register); });
    AddSampleJoints2DRegistrar();
    AddSampleSwatchRegistrar();
}
