#pragma once
// The toolkit's static helpers: interface sounds (their volume kept in the
// preferences; the game's effects volume gates them through a hook it
// installs), cameras of a layer, children, activation, layers,
// destruction, depth renumbering, small files under the persistent data
// folder and camera edges. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/KiteText.h"

namespace ZazavEngine
{
class AudioClip;
class AudioListener;
class AudioSource;
class Behaviour;
class BoxCollider;
class Camera;
class GameObject;
class Object;
class Transform;
class WebForm;
class WWW;
} // namespace ZazavEngine

namespace zz::ui
{
class UIAtlas;
class UISprite;

struct KiteTools
{
    static constexpr const char* kSoundVolumeKey = "Sound";
    static constexpr const char* kNullText = "Null";
    static constexpr const char* kHierarchySeparator = "\\";

    // The game's sound-effects volume; none plays everything.
    static inline float (*effectsVolume)() = nullptr;
    // The event cameras' cameras in list order, once the event camera exists.
    static inline std::vector<ZazavEngine::Camera*> (*eventCameras)() = nullptr;

    static float get_soundVolume();
    static void set_soundVolume(float value);
    static ZazavEngine::AudioSource* PlaySound(ZazavEngine::AudioClip* clip) { return PlaySound(clip, 1.0f, 1.0f); }
    static ZazavEngine::AudioSource* PlaySound(ZazavEngine::AudioClip* clip, float volume)
    {
        return PlaySound(clip, volume, 1.0f);
    }
    static ZazavEngine::AudioSource* PlaySound(ZazavEngine::AudioClip* clip, float volume, float pitch);
    // The two gates of PlaySound before a listener is looked for.
    static bool WouldPlay(float volume);

    static ZazavEngine::GameObject* AddChild(ZazavEngine::GameObject* parent);
    static ZazavEngine::GameObject* AddChild(ZazavEngine::GameObject* parent, bool undo)
    {
        (void)undo;
        return AddChild(parent);
    }
    // A copy of the prefab under the parent, reset like a new child; null
    // when the instantiation gave none.
    static ZazavEngine::GameObject* AddChild(ZazavEngine::GameObject* parent, ZazavEngine::GameObject* prefab);
    // The names from the root down to the object.
    static std::string GetHierarchy(ZazavEngine::GameObject* go);
    static ZazavEngine::GameObject* GetRoot(ZazavEngine::GameObject* go);
    static bool IsChild(ZazavEngine::Transform* parent, ZazavEngine::Transform* child);
    static void SetLayer(ZazavEngine::GameObject* go, int32_t layer);
    static void SetChildLayer(ZazavEngine::Transform* t, int32_t layer);
    static void Destroy(ZazavEngine::Object* obj);
    static void DestroyImmediate(ZazavEngine::Object* obj);
    static void SafeDestroy(ZazavEngine::Object* obj) { Destroy(obj); }

    static bool GetActive(ZazavEngine::Behaviour* behaviour);
    static bool GetActive(ZazavEngine::GameObject* go);
    static void SetActive(ZazavEngine::GameObject* go, bool state);
    static void Activate(ZazavEngine::Transform* t);
    static void Deactivate(ZazavEngine::Transform* t);
    static void SetActiveChildren(ZazavEngine::GameObject* go, bool state);
    static void SetActiveSelf(ZazavEngine::GameObject* go, bool state);

    // A box collider fitted to the object's widget (or to the widgets under
    // it) for the event camera's rays; a collider of another kind is
    // replaced, an existing box only resized. Null for no object.
    static ZazavEngine::BoxCollider* AddWidgetCollider(ZazavEngine::GameObject* go, bool considerInactive = false);
    static void UpdateWidgetCollider(ZazavEngine::BoxCollider* box, bool considerInactive = false);
    static void UpdateWidgetCollider(ZazavEngine::GameObject* go, bool considerInactive = false);

    static ZazavEngine::Camera* FindCameraForLayer(int32_t layer);
    // Middles of the left, top, right and bottom edges at the given depth.
    static script::ArrayOf<ZazavEngine::Vector3> GetSides(ZazavEngine::Camera* camera, ZazavEngine::Transform* relativeTo);
    static script::ArrayOf<ZazavEngine::Vector3> GetWorldCorners(ZazavEngine::Camera* camera,
                                                                  ZazavEngine::Transform* relativeTo);
    // Without a depth: midway between the camera's clip planes.
    static script::ArrayOf<ZazavEngine::Vector3> GetSides(ZazavEngine::Camera* camera)
    {
        return GetSides(camera, static_cast<ZazavEngine::Transform*>(nullptr));
    }
    static script::ArrayOf<ZazavEngine::Vector3> GetSides(ZazavEngine::Camera* camera, float depth)
    {
        return GetSides(camera, depth, nullptr);
    }
    static script::ArrayOf<ZazavEngine::Vector3> GetSides(ZazavEngine::Camera* camera, float depth,
                                                          ZazavEngine::Transform* relativeTo);
    static script::ArrayOf<ZazavEngine::Vector3> GetWorldCorners(ZazavEngine::Camera* camera)
    {
        return GetWorldCorners(camera, static_cast<ZazavEngine::Transform*>(nullptr));
    }
    static script::ArrayOf<ZazavEngine::Vector3> GetWorldCorners(ZazavEngine::Camera* camera, float depth)
    {
        return GetWorldCorners(camera, depth, nullptr);
    }
    static script::ArrayOf<ZazavEngine::Vector3> GetWorldCorners(ZazavEngine::Camera* camera, float depth,
                                                                  ZazavEngine::Transform* relativeTo);
    static ZazavEngine::Vector3 Round(ZazavEngine::Vector3 v);

    static ZazavEngine::Color ApplyPMA(ZazavEngine::Color c);
    static int32_t RandomRange(int32_t min, int32_t max);
    // One more than the highest widget depth in the object's active hierarchy; 0 without widgets.
    static int32_t CalculateNextDepth(ZazavEngine::GameObject* go);
    // With the flag, widgets on other objects that carry a collider are skipped.
    static int32_t CalculateNextDepth(ZazavEngine::GameObject* go, bool ignoreChildrenWithColliders);
    // Widgets snap to pixels; transforms without a self-placing component
    // (root, anchor) get whole positions and scales; then every child.
    static void MakePixelPerfect(ZazavEngine::Transform* t);
    // The own widget's hit depth, else the smallest of the enabled ones below; 0 without widgets.
    static int32_t CalculateRaycastDepth(ZazavEngine::GameObject* go);
    // 1 after moving panels, 2 after moving widgets, 0 for none.
    static int32_t AdjustDepth(ZazavEngine::GameObject* go, int32_t amount);
    static void BringForward(ZazavEngine::GameObject* go);
    static void PushBack(ZazavEngine::GameObject* go);
    static void NormalizeDepths();
    static void NormalizeWidgetDepths();
    static void NormalizePanelDepths();
    static void MarkParentAsChanged(ZazavEngine::GameObject* go);
    static void CallCreatePanel(ZazavEngine::Transform* t);
    // Never builds a panel while playing (the player always plays).
    static class UIPanel* CreateUI(bool advanced3D) { return CreateUI(nullptr, advanced3D, -1); }
    static class UIPanel* CreateUI(ZazavEngine::Transform* t, bool advanced3D, int32_t layer);
    static void Broadcast(script::String* message, script::Object* argument = nullptr);
    // Depths renumbered 0, 1, 2 ... in their sorted order, equal ones equal.
    static std::vector<int32_t> RenumberDepths(const std::vector<int32_t>& sortedDepths);

    // A bare file name only: a path separator or ".." is refused (logged
    // once to the debug overlay), so nothing lands outside the folder.
    static bool IsSafeFileName(const std::string& fileName);
    static bool Save(const std::string& fileName, const std::vector<uint8_t>* bytes);
    static bool Load(const std::string& fileName, std::vector<uint8_t>& bytes);
    static std::string PersistentPath(const std::string& fileName);

    // Only absolute http and https addresses without control characters or
    // spaces are requested (through the engine's web request, never a
    // shell); anything else, or a failed construction, gives null.
    static ZazavEngine::WWW* OpenURL(const std::string& url) { return OpenURL(url, nullptr); }
    static ZazavEngine::WWW* OpenURL(const std::string& url, ZazavEngine::WebForm* form);
    static bool IsOpenableUrl(const std::string& url);

    // A sprite widget child: sliced when the atlas's sprite of that name has
    // a border, else simple.
    static UISprite* AddSprite(ZazavEngine::GameObject* go, UIAtlas* atlas, script::String* spriteName);
    // The system copy buffer (empty text copies nothing).
    static script::String* get_clipboard();
    static void set_clipboard(script::String* text);

    static std::string GetTypeName(ZazavEngine::Object* obj);
    // A type name without the toolkit's prefixes.
    static std::string TypeLabel(const std::string& typeName);

    static void ResetForTests();

    // Older forwarders to the text engine.
    static std::string EncodeColor(ZazavEngine::Color c) { return KiteText::EncodeColor(c); }
    static ZazavEngine::Color ParseColor(std::u16string_view text, int32_t offset)
    {
        return KiteText::ParseColor(text, offset);
    }
    static std::u16string StripSymbols(std::u16string_view text) { return KiteText::StripSymbols(text); }
    static constexpr const char* kEncodeColorObsolete = "Use KiteText.EncodeColor instead";
    static constexpr const char* kParseColorObsolete = "Use KiteText.ParseColor instead";
    static constexpr const char* kStripSymbolsObsolete = "Use KiteText.StripSymbols instead";
    static constexpr const char* kIsActiveObsolete = "Use KiteTools.GetActive instead";
    // The managed forms of the older forwarders.
    static script::String* EncodeColorObsolete(ZazavEngine::Color c);
    static ZazavEngine::Color ParseColorObsolete(script::String* text, int32_t offset);
    static script::String* StripSymbolsObsolete(script::String* text);
    static bool IsActive(ZazavEngine::Behaviour* behaviour) { return GetActive(behaviour); }

    // Registered statics (the collector sees them).
    static inline ZazavEngine::AudioListener* cachedListener = nullptr;
    static inline script::ArrayOf<ZazavEngine::Vector3> edgePoints;

private:
    static inline bool volumeLoaded = false;
    static inline float soundVolume = 1.0f;
};
} // namespace zz::ui
