/*
 * Runs the start-up logo sequence as a timed state machine and draws it as textured quads in pixel
 * coordinates, with a watermark in debug builds. The sequence lives in one shared state: beginning
 * fills it from the player settings, updating advances it by the clock, and drawing turns elapsed
 * time into fades and zooms. Initialization installs the overlay step as a hook; that step asks
 * whether the splash has finished, which itself advances a started sequence, and draws while it
 * has not. An update on a sequence that has not started begins it, so the first draw is enough to
 * set it going.
 */
#include "Runtime/Textures/SplashScreen.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"
#include "platform/clock/Clock.h"

namespace
{
const char* const kEngineLogoName = "ZazavSplash-cube.png";
const char* const kWatermarkName = "ZazavWaterMark-dev.png";
// Lower bound for a logo's time on screen; a configured duration of 0.5 s is raised to 2 s.
const float kMinimumLogoSeconds = 2.0f;
const float kFadeOutSeconds = 0.5f;
const float kLogoFadeSeconds = 0.8f;
const ColorRGBAf kWhite(1, 1, 1, 1);
const ColorRGBAf kDarkLogoTint(0.13333f, 0.17255f, 0.21176f, 1);

SplashScreenState g_State;
// Phase times are stored as readings of this clock, so they only compare correctly with later
// readings of the same one.
double (*g_Now)() = &GetTimeSinceStartup;
SplashGUITextureDrawer g_GUIDrawer = nullptr;
// Instance ids rather than pointers: they are resolved again on use, so an object that has gone
// reads as null.
int32_t g_MaterialID = 0;
int32_t g_WatermarkID = 0;
// Set after the first lookup, found or not, so a missing watermark is not searched for again each
// frame.
bool g_WatermarkLooked = false;

double Now()
{
    return g_Now();
}

const SplashScreenSettings* Settings()
{
    const PlayerSettings* p = GetPlayerSettingsIfExists();
    return p != nullptr ? &p->GetSplashScreenSettings() : nullptr;
}

// Gives null for id 0, for an id that no longer resolves and for an object of another type, so
// callers need one null check.
template <class T> T* Resolve(int32_t id)
{
    Object* o = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// A built-in resource by name, or null (without a message) when the table
// does not list it.
template <class T> T* FindBuiltinResource(const char* name)
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    if (manager.GetResourceInstanceID(TypeOf<T>(), name) == 0)
        return nullptr;
    Object* o = manager.GetResource(TypeOf<T>(), name);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// A sprite of zero height counts as square, which avoids a division by zero.
float SpriteAspect(const Sprite& sprite)
{
    return sprite.m_Rect.height != 0 ? sprite.m_Rect.width / sprite.m_Rect.height : 1.0f;
}

// The sprite's rectangle in its texture's coordinates.
SplashRect SpriteTextureRect(const Sprite& sprite, Texture* texture)
{
    SplashRect r;
    const float w = texture != nullptr ? float(texture->GetDataWidth()) : 0.0f;
    const float h = texture != nullptr ? float(texture->GetDataHeight()) : 0.0f;
    // Pixels become fractions of the texture: a 64 x 32 sprite at (32, 0) in a 128 x 128 texture
    // gives x 0.25, y 0, width 0.5, height 0.25. Without a texture the rectangle stays empty.
    if (w > 0 && h > 0)
        r = SplashRect{sprite.m_Rect.x / w, sprite.m_Rect.y / h, sprite.m_Rect.width / w, sprite.m_Rect.height / h};
    return r;
}

// Takes the aspect stored by BeginSplashScreen, so that must have been set first. A duration of 0
// gives the two-second minimum.
void SetUpEngineLogo(float duration)
{
    SplashScreenState& s = g_State;
    s.phaseDuration = std::max(duration, kMinimumLogoSeconds);
    Sprite* logo = s.engineLogo;
    Texture* texture = logo != nullptr ? logo->GetRenderData().GetTexture() : nullptr;
    s.logoAspect = s.engineLogoAspect;
    s.logoTexture = texture;
    s.logoRect = logo != nullptr ? SpriteTextureRect(*logo, texture) : SplashRect();
    const SplashScreenSettings* settings = Settings();
    // Logo style 1 draws the logo white; other styles, or missing settings, use the dark tint.
    s.logoColor = settings != nullptr && settings->m_SplashScreenLogoStyle == 1 ? kWhite : kDarkLogoTint;
}

// Loads the list entry into the shared state and returns false once the index is outside the list,
// which is how UpdateSplashScreen learns that the logos are over. On false the phase duration is
// left alone for the caller to set.
bool SetUpLogo(int index)
{
    SplashScreenState& s = g_State;
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || index < 0 || size_t(index) >= settings->m_SplashScreenLogos.size())
    {
        s.logoTexture = nullptr;
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[size_t(index)];
    Sprite* sprite = entry.logo;
    // The engine logo may also appear in the configured list; it then takes the style's tint
    // instead of plain white.
    if (sprite != nullptr && sprite == s.engineLogo)
    {
        SetUpEngineLogo(entry.duration);
        return true;
    }
    if (sprite != nullptr)
    {
        Texture* texture = sprite->GetRenderData().GetTexture();
        s.logoAspect = SpriteAspect(*sprite);
        s.logoTexture = texture;
        s.logoColor = kWhite;
        s.logoRect = SpriteTextureRect(*sprite, texture);
    }
    else
        s.logoTexture = nullptr;
    // An entry without a sprite still takes its time and shows the bare background.
    s.phaseDuration = std::max(entry.duration, kMinimumLogoSeconds);
    return true;
}

// Creates the shared quad material on first use and again if the stored id stops resolving.
// Without the shader it returns null, nothing is drawn, and the next call tries again.
Material* QuadMaterial()
{
    if (Material* m = Resolve<Material>(g_MaterialID))
        return m;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* m = Material::CreateMaterial(shader, 61);
    g_MaterialID = m != nullptr ? m->GetInstanceID() : 0;
    return m;
}

void DrawTexturedQuad(GfxDevice& device, const SplashRect& r, Texture& texture, const SplashRect& uv,
                      const ColorRGBAf& color)
{
    Material* material = QuadMaterial();
    if (material == nullptr)
        return;
    const int mainTex = PropertyNameToID("_MainTex");
    // One material serves the background and the logos, so the texture is replaced before the pass
    // is applied for this quad.
    material->SetTextureInstanceID(mainTex, texture.GetInstanceID());
    material->SetPass(0, GetDefaultPassContext());
    device.ImmediateBegin(kPrimitiveQuads);
    // Colours are sent at half value, so white goes out as 0.5 in all four channels.
    device.ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    // The corners run lower left, upper left, upper right, lower right; each texture coordinate
    // must precede the vertex it belongs to.
    device.ImmediateTexCoordAll(uv.x, uv.y, 0);
    device.ImmediateVertex(r.x, r.y, 0);
    device.ImmediateTexCoordAll(uv.x, uv.y + uv.height, 0);
    device.ImmediateVertex(r.x, r.y + r.height, 0);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y + uv.height, 0);
    device.ImmediateVertex(r.x + r.width, r.y + r.height, 0);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y, 0);
    device.ImmediateVertex(r.x + r.width, r.y, 0);
    device.ImmediateEnd();
}

// One logo fitted into `area` keeping its aspect, fading in and out over
// [start, end].
void DrawLogo(GfxDevice& device, const SplashRect& area, Texture* texture, const SplashRect& uv, bool zoom,
              ColorRGBAf color, float aspect, float scale, double now, double start, double end)
{
    if (texture == nullptr)
        return;
    // The nearer end of the interval decides the alpha. A 2 s logo rises over the first 0.8 s,
    // stays full until 1.2 s, then falls to zero at 2 s.
    const float alpha = std::clamp(float(std::min(now - start, end - now)) / kLogoFadeSeconds, 0.0f, 1.0f);
    if (alpha <= 0)
        return;
    // The divisor shrinks to 1 as the end nears, so the logo grows slowly. With scale 0.8, zoom
    // 0.6 and 2 s left the factor is 0.8 / 1.06, about 0.755, and it reaches 0.8 at the end.
    const float f = zoom ? scale / (float(end - now) * g_State.logoZoom * 0.05f + 1.0f) : scale;
    float w = f * area.width, h = f * area.height;
    if (aspect > 0 && h > 0)
    {
        // Shrinks whichever side is too long. An 80 x 80 box with aspect 2 becomes 80 x 40, then
        // is centred in the area.
        if (w / h > aspect)
            w = h * aspect;
        else
            h = w / aspect;
    }
    const SplashRect r{area.x + (area.width - w) * 0.5f, area.y + (area.height - h) * 0.5f, w, h};
    color.a *= alpha;
    DrawTexturedQuad(device, r, *texture, uv, color);
}

void InitializeSplashScreen(void*)
{
    GetPlayerFrameServices().drawSplashOverlay = &DrawOverlays;
}

void CleanupSplashScreen(void*)
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    // Clears the hook only while it still points here, so a replacement installed by someone else
    // survives.
    if (services.drawSplashOverlay == &DrawOverlays)
        services.drawSplashOverlay = nullptr;
    ResetSplashScreen();
}

RegisterInitializeCleanup s_SplashScreenRecord(&InitializeSplashScreen, &CleanupSplashScreen, 0);
} // namespace

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowZazavSplashScreen;
}

// Restarts the clock and works out the zooms, the total length and the first logo. Without
// settings or the built-in logo it stops early with a phase duration of 0, so the next unpaused
// update moves on at once.
void BeginSplashScreen()
{
    SplashScreenState& s = g_State;
    const double now = Now();
    s.phase = kSplashShowingLogos;
    // Both starts are equal only here: phaseStart moves with each step, while sequenceStart
    // remains the origin for the background zoom and the small engine logo.
    s.phaseStart = s.sequenceStart = now;
    s.phaseDuration = 0;
    s.logoTexture = nullptr;
    const SplashScreenSettings* settings = Settings();
    const int animation = settings != nullptr ? settings->m_SplashScreenAnimation : 0;
    // Animation 1 uses fixed zoom strengths and 2 takes them from the settings. Any other value
    // gives zero, which turns both zoom formulas into a constant.
    if (animation == 1)
    {
        s.backgroundZoom = 0.2f;
        s.logoZoom = 0.6f;
    }
    else if (animation == 2 && settings != nullptr)
    {
        s.backgroundZoom = settings->m_SplashScreenBackgroundAnimationZoom;
        s.logoZoom = settings->m_SplashScreenLogoAnimationZoom;
    }
    else
        s.backgroundZoom = s.logoZoom = 0;

    s.engineLogo = FindBuiltinResource<Sprite>(kEngineLogoName);
    if (s.engineLogo == nullptr || settings == nullptr)
        return;
    s.engineLogoAspect = SpriteAspect(*s.engineLogo);
    float total = 0;
    bool engineListed = false;
    for (const SplashScreenLogo& logo : settings->m_SplashScreenLogos)
    {
        // Uses the same minimum as SetUpLogo, so the total matches the time the entries really
        // take. Durations 1 and 3 give 2 + 3 = 5 s.
        total += std::max(logo.duration, kMinimumLogoSeconds);
        engineListed |= static_cast<Sprite*>(logo.logo) == s.engineLogo;
    }
    s.totalDuration = std::max(total, kMinimumLogoSeconds);
    // The small engine logo accompanies the others only when it is not an entry of its own, so it
    // is not shown twice.
    s.engineLogoBelow = settings->m_ShowZazavSplashLogo && !engineListed;
    s.logoIndex = 0;
    // With an empty list the engine logo fills the sequence alone, and the small copy is switched
    // off.
    if (!SetUpLogo(0) && settings->m_ShowZazavSplashLogo)
    {
        s.engineLogoBelow = false;
        SetUpEngineLogo(0);
    }
}

// Moves at most one step per call. The pause test comes first, so a paused splash neither starts
// nor advances.
void UpdateSplashScreen()
{
    SplashScreenState& s = g_State;
    if (s.paused)
        return;
    if (s.phase == kSplashNotStarted)
    {
        BeginSplashScreen();
        return;
    }
    if (s.phase == kSplashFinished)
        return;
    const double now = Now();
    if (now - s.phaseStart < s.phaseDuration)
        return;
    if (s.phase == kSplashShowingLogos)
    {
        // The index goes up before the lookup because BeginSplashScreen has already set up entry
        // 0.
        if (!SetUpLogo(++s.logoIndex))
        {
            s.phase = kSplashFadingOut;
            s.phaseDuration = kFadeOutSeconds;
        }
    }
    else if (s.phase == kSplashFadingOut)
        s.phase = kSplashFinished;
    // The next phase starts when the change is noticed, not when it was due. If a 2 s logo is only
    // checked after 2.5 s, the next one still gets its full time.
    s.phaseStart = now;
}

bool IsSplashScreenFinished()
{
    if (g_State.phase == kSplashNotStarted)
        return !IsSplashScreenEnabled();
    UpdateSplashScreen();
    return g_State.phase == kSplashFinished;
}

bool AreSplashLogosDone()
{
    // Relies on the order of the phase values: fading out and finished both lie above showing
    // logos.
    return g_State.phase > kSplashShowingLogos;
}

// Does not look at the current phase, so the logos are cut short wherever they are and a full fade
// begins now.
void FadeOutSplashScreen()
{
    g_State.phase = kSplashFadingOut;
    g_State.phaseDuration = kFadeOutSeconds;
    g_State.phaseStart = Now();
}

void PauseSplashScreen(bool pause)
{
    SplashScreenState& s = g_State;
    // A repeated pause is ignored; otherwise it would overwrite pauseTime and lose the time
    // already spent paused.
    if (pause && !s.paused)
    {
        s.paused = true;
        s.pauseTime = Now();
    }
    else if (!pause && s.paused)
    {
        s.paused = false;
        // Shifts the start by the length of the pause. Started at 10, paused at 11 and resumed at
        // 14, the phase start becomes 13, so 1 s still counts as elapsed.
        s.phaseStart += Now() - s.pauseTime;
    }
}

// An image is drawn untinted. Otherwise the colour is pulled towards mid-grey, scaled by the
// overlay opacity, to keep contrast with the logo tint.
ColorRGBAf GetSplashBackgroundColor(const SplashScreenSettings& settings, bool hasImage)
{
    if (hasImage)
        return kWhite;
    ColorRGBAf c = settings.m_SplashScreenBackgroundColor;
    const float m = settings.GetOverlayOpacity();
    if (m <= 0)
        return c;
    if (settings.m_SplashScreenLogoStyle == 1)
    {
        const float most = std::max(c.r, std::max(c.g, c.b));
        if (most > 0.5f)
        {
            // Blends black over the colour for white logos. At full opacity a brightest channel of
            // 1 gives o = 0.5, which brings that channel down to 0.5.
            const float o = (1.0f - 0.5f / most) * m;
            c = ColorRGBAf(c.r * (1 - o), c.g * (1 - o), c.b * (1 - o), o + c.a * (1 - o));
        }
    }
    else
    {
        const float least = std::min(c.r, std::min(c.g, c.b));
        if (least < 0.5f)
        {
            // The mirror case blends white over the colour for dark logos. At full opacity a
            // darkest channel of 0 gives o = 0.5 and ends at 0.5.
            const float o = (1.0f - 0.5f / (1.0f - least)) * m;
            c = ColorRGBAf(o + c.r * (1 - o), o + c.g * (1 - o), o + c.b * (1 - o), o + c.a * (1 - o));
        }
    }
    return c;
}

Texture* GetSplashBackgroundImage(const SplashScreenSettings& settings, int width, int height, SplashRect& uvs)
{
    Texture2D* landscape = Resolve<Texture2D>(settings.GetLandscapeBackgroundID());
    // The landscape image is required: without it the portrait one is not considered either.
    if (landscape == nullptr)
        return nullptr;
    Texture2D* portrait = Resolve<Texture2D>(settings.GetPortraitBackgroundID());
    // A square screen counts as landscape.
    const bool usePortrait = portrait != nullptr && height > width;
    const SettingsRect& r = usePortrait ? settings.GetPortraitUvs() : settings.GetLandscapeUvs();
    const float aspect = usePortrait ? settings.GetPortraitAspect() : settings.GetLandscapeAspect();
    uvs = SplashRect{r.x, r.y, r.width, r.height};
    const float w = float(width), h = float(height);
    if (w > aspect * h)
    {
        // The screen is wider than the image, so rows are cropped equally at top and bottom. At
        // 1920 x 1080 with aspect 4:3, keep is 1440 / 1920 = 0.75 and an eighth goes at each edge.
        const float keep = w > 0 ? aspect * h / w : 1.0f;
        uvs.y += uvs.height * (1 - keep) * 0.5f;
        uvs.height *= keep;
    }
    else if (aspect * h > 0)
    {
        const float keep = w / (aspect * h);
        uvs.x += uvs.width * (1 - keep) * 0.5f;
        uvs.width *= keep;
    }
    return usePortrait ? portrait : landscape;
}

void DrawSplashScreen(bool clear)
{
    // When the VR device shows its own splash, this returns before the update, so the call neither
    // advances nor draws the sequence.
    if (VRDevice* vr = GetVRDevice())
        if (vr->ShouldShowSplash())
            return;
    // Runs before the device checks, so the sequence keeps time even when nothing can be drawn.
    UpdateSplashScreen();
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return;
    // Ends the frame below only if it was opened here; a frame the caller opened stays open.
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    if (clear)
    {
        const ColorRGBAf& c = settings->m_SplashScreenBackgroundColor;
        const float color[4] = {c.r, c.g, c.b, c.a};
        device.Clear(kGfxClearAll, color, 1.0f, 0);
    }
    ScreenManager* screen = GetScreenManagerPtr();
    const int width = screen != nullptr ? screen->GetWidth() : 0, height = screen != nullptr ? screen->GetHeight() : 0;
    // The matrices are replaced by a pixel projection with y pointing up and must be put back
    // before returning, since the device is shared.
    const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                     savedProjection = device.GetProjectionMatrix();
    Matrix4x4f pixels;
    pixels.SetOrtho(0.0f, float(width), 0.0f, float(height), -1.0f, 100.0f);
    device.SetProjectionMatrix(pixels);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    const SplashScreenState& s = g_State;
    // The update at the top may just have finished the splash, in which case there is nothing left
    // to draw.
    if (s.phase != kSplashFinished)
    {
        const double now = Now();
        SplashRect uvs;
        Texture* image = GetSplashBackgroundImage(*settings, width, height, uvs);
        ColorRGBAf background = GetSplashBackgroundColor(*settings, image != nullptr);
        if (s.phase == kSplashFadingOut && !s.paused)
        {
            // A smooth step over half a second: at 0.25 s t is 0.5 and the alpha is 0.5. While
            // paused the background keeps its own alpha.
            const float t = std::clamp(2.0f * float(std::min(now - s.phaseStart, double(kFadeOutSeconds))), 0.0f, 1.0f);
            background.a = 1.0f - t * t * (3.0f - 2.0f * t);
        }
        const SplashRect screenRect{0, 0, float(width), float(height)};
        if (image != nullptr)
        {
            const float T = s.totalDuration, t = float(now - s.sequenceStart);
            const float zb = s.backgroundZoom;
            // Narrows the texture rectangle around its centre, so the image appears to grow. With
            // zoom 0.2 and T = 2 it goes from 1 to 1 / 1.02, about 0.98.
            const float v = (zb * 0.05f * (T - t) + 1.0f) / (zb * 0.05f * T + 1.0f);
            const float cx = uvs.x + uvs.width * 0.5f, cy = uvs.y + uvs.height * 0.5f;
            const SplashRect zoomed{cx - uvs.width * v * 0.5f, cy - uvs.height * v * 0.5f, uvs.width * v,
                                    uvs.height * v};
            DrawTexturedQuad(device, screenRect, *image, zoomed, background);
        }
        else if (Texture2D* white = GetBuiltinWhiteTexture())
            DrawTexturedQuad(device, screenRect, *white, SplashRect{0, 0, 1, 1}, background);

        if (s.phase == kSplashShowingLogos)
        {
            const float m = float(std::min(width, height));
            // A centred area between the screen and its inner square: at 1920 x 1080 it starts at
            // x 210 and measures 1500 x 1080.
            const SplashRect area{(float(width) - m) / 4, (float(height) - m) / 4, (float(width) + m) / 2,
                                  (float(height) + m) / 2};
            SplashRect logoArea = area;
            if (s.engineLogoBelow && s.engineLogo != nullptr)
            {
                // The main logo takes the upper three quarters and the engine logo a band just
                // below. With a height of 1080 the split lies at 270 and the band covers 162 to
                // 270.
                logoArea = SplashRect{area.x, area.y + 0.25f * area.height, area.width, 0.75f * area.height};
                const SplashRect band{area.x, area.y + 0.15f * area.height, area.width, 0.1f * area.height};
                Texture* texture = s.engineLogo->GetRenderData().GetTexture();
                const ColorRGBAf tint = settings->m_SplashScreenLogoStyle == 1 ? kWhite : kDarkLogoTint;
                DrawLogo(device, band, texture, SpriteTextureRect(*s.engineLogo, texture), false, tint,
                         s.engineLogoAspect, 1.0f, now, s.sequenceStart, s.sequenceStart + s.totalDuration);
            }
            DrawLogo(device, logoArea, s.logoTexture, s.logoRect, true, s.logoColor, s.logoAspect, 0.8f, now,
                     s.phaseStart, s.phaseStart + s.phaseDuration);
        }
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    if (began)
        device.EndFrame();
}

void DrawOverlays()
{
    const BuildSettings* build = GetBuildSettingsIfExists();
    if (build != nullptr && build->IsDebugBuild() && g_GUIDrawer != nullptr)
    {
        if (!g_WatermarkLooked)
        {
            g_WatermarkLooked = true;
            Texture2D* watermark = FindBuiltinResource<Texture2D>(kWatermarkName);
            g_WatermarkID = watermark != nullptr ? watermark->GetInstanceID() : 0;
        }
        ScreenManager* screen = GetScreenManagerPtr();
        if (Texture2D* watermark = Resolve<Texture2D>(g_WatermarkID); watermark != nullptr && screen != nullptr)
        {
            const float w = float(watermark->GetDataWidth()), h = float(watermark->GetDataHeight());
            // The negative height makes the rectangle run down from 3 + h to 3, with one pixel
            // free on the right. A 200 x 40 mark on a 1920 wide screen starts at x 1719, y 43.
            g_GUIDrawer(SplashRect{float(screen->GetWidth()) - w - 1, 3 + h, w, -h}, *watermark,
                        ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        }
    }
    if (!IsSplashScreenFinished())
        DrawSplashScreen(g_State.phase < kSplashFadingOut);
}

const SplashScreenState& GetSplashScreenState()
{
    return g_State;
}

// The clock and the watermark drawer are left installed.
void ResetSplashScreen()
{
    // The material goes with the object world; only the reference is dropped.
    g_State = SplashScreenState();
    g_MaterialID = 0;
    g_WatermarkID = 0;
    g_WatermarkLooked = false;
}

// Start times already stored are not converted, so switch clocks before the sequence begins or
// after a reset.
void SetSplashScreenClock(double (*now)())
{
    g_Now = now != nullptr ? now : &GetTimeSinceStartup;
}

void SetSplashGUITextureDrawer(SplashGUITextureDrawer draw)
{
    g_GUIDrawer = draw;
}
