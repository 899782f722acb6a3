#pragma once
// SceneCameraManager: owns the one camera that renders the game world.
// Camera views (CameraControl) are pushed on a stack; once per frame the
// manager composes the real camera's position, rotation, field of view and
// the scene fog from the top view, blending out of views shown before
// through a chain of fading transitions (ViewBlendNode, 9 nodes). It also
// runs the camera shake, the zoom toward a named focus object, the skybox
// switches, a backdrop placed in front of a named scene object and the
// sound cue player on the camera's object.
//
// A singleton that survives scene loads: the first manager to awake is the
// instance until it is destroyed; get_Instance never creates one. It owns
// every counted view once pushed and destroys a view's object when its use
// count falls to 0 (DestroyUnusedViews); persistent views stay with their
// creators. Composition allocates nothing: its lists and fog records are
// the manager's and are reused. Main thread only.
//
// Aliases, one thing each: PopTo = RemoveView, ReleaseAttachedObject =
// DestroyBackdrop, PlayCameraEffect = StartShake.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"
#include "game/effects/CameraControl.h"
#include "game/simulation/AreaParams.h"

namespace ZazavEngine
{
class GameObject;
class Component;
} // namespace ZazavEngine

namespace zz::game
{
class GameBinaryWriter;

struct ShakeParams
{
    float amplitude = 0.0f;
    float duration = 0.0f;
    float decay = 0.0f;
};

// A sound cue record of the game's data.
struct SoundCue
{
    float first = 0.0f;
    float second = 0.0f;
    int32_t option = 0;
    float third = 0.0f;
    std::string sound;
};

// The sound cue player on the camera's object; the audio cue player is not
// built yet, so this is the part the manager needs of it.
class SoundCuePlayer
{
public:
    virtual ~SoundCuePlayer() = default;
    virtual void SetDelay(float seconds) = 0;
    virtual void SetFirstParameter(float value) = 0;
    virtual void SetOption(int32_t value) = 0;
    virtual void SetSecondParameter(float value) = 0;
    virtual void SetSoundName(const std::string& name) = 0;
    // Clears the second delay and the two other references.
    virtual void ClearExtras() = 0;
    virtual void Begin() = 0;
    // The player on a game object, or null (installed by the audio side).
    using Finder = SoundCuePlayer* (*)(ZazavEngine::GameObject*);
    static void SetFinder(Finder f) { finder = f; }
    static SoundCuePlayer* FindOn(ZazavEngine::GameObject* go) { return finder != nullptr ? finder(go) : nullptr; }

private:
    static inline Finder finder = nullptr;
};

// One node of the transition chain: the view it blends out of and its
// remaining weight.
class ViewBlendNode
{
public:
    struct Pose
    {
        ZazavEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        ZazavEngine::Vector3 position{0.0f, 0.0f, 0.0f};
        float fieldOfView = 1.0f;
        AreaParams fog;
    };

    explicit ViewBlendNode(int32_t depth);
    void StartTransition(CameraControl* newView, float x);
    void Advance(float accumulatedRate, float dt);
    void Clear();
    void CollectViews(std::vector<CameraControl*>& list) const;
    void Blend(Pose& out) const;
    ViewBlendNode* Next() const { return next.get(); }

    CameraControl* view = nullptr;
    std::unique_ptr<ViewBlendNode> next;
    float weight = 0.0f;
    float rate = 1.0f;
    float time = 0.0f;
};

class SceneCameraManager : public CameraControl
{
public:
    static constexpr int32_t kChainDepth = 8; // 9 nodes
    static constexpr int32_t kStackLimit = 9;
    static constexpr float kRestoreTransitionTime = 0.25f;
    static constexpr int32_t kLinearFog = 1;
    static constexpr const char* kFocusObjectName = "CameraFocus";
    static constexpr const char* kBackdropParentName = "BackdropAnchor";
    static constexpr const char* kSnapshotViewName = "CameraSnapshot";
    static constexpr const char* kCollapseViewName = "CameraCollapseSnapshot";
    static constexpr const char* kFollowViewName = "CameraFollow";
    static constexpr const char* kPopWarning = "SceneCameraManager: popping the last camera view";
    static constexpr const char* kNoCuePlayerWarning = "SceneCameraManager: no sound cue player";
    static constexpr const char* kDebugTitle = "SceneCameraManager";
    static constexpr const char* kDebugFogLabel = "fog ";
    static constexpr const char* kDebugViewLabel = "view ";
    static constexpr const char* kDebugWeightLabel = "transition weight ";

    // Whether the game is in a game state (the focus zoom works only then);
    // the game's image installs it.
    using Probe = bool (*)();
    static void SetGameStateProbe(Probe probe) { gameStateProbe = probe; }
    static bool IsInGameState() { return gameStateProbe != nullptr && gameStateProbe(); }
    // The combat code's view class that pauses the simulation while shown.
    static void SetPauseViewClass(script::Class* klass) { pauseViewClass = klass; }

    static SceneCameraManager* get_Instance() { return instance; }

    // Settings stored with the manager's object.
    float focusZoom = 0.0f;
    float pitchOffset = 0.0f;
    float focusHeight = 2.2f;
    ZazavEngine::GameObject* backdropPrefab = nullptr;

    // Stack.
    void PushView(CameraControl* view, bool transition);
    void PushViewNoTransition(CameraControl* view) { PushView(view, false); }
    void PopView(bool transition);
    bool RemoveView(CameraControl* view, bool transition);
    bool PopTo(CameraControl* view, bool transition) { return RemoveView(view, transition); }
    void RemoveViewAt(int32_t index, CameraControl* view, bool transition);
    bool RemoveViewOfType(script::Class* klass, bool transition);
    bool RemoveViewNamed(const std::string& text, bool transition);
    bool RemoveViewNameContaining(const std::string& text, bool transition);
    bool RemoveAllOccurrences(CameraControl* view);
    void ResetViews();
    void DetachParentedViews();
    void ReplaceTopView(CameraControl* view, bool transition);
    void ReplaceNamedView(const std::string& text);
    void CollapseToSnapshot();
    void LimitStackDepth();
    void BlendFromCurrentPose();
    CameraControl* GetTopView() const { return stack.empty() ? nullptr : stack.back(); }
    CameraControl* GetViewAt(int32_t index) const;
    int32_t GetViewCount() const { return static_cast<int32_t>(stack.size()); }
    CameraControl* FindView(script::Class* klass) const;
    CameraControl* FindViewByName(const std::string& text) const;
    int32_t IndexOfViewByName(const std::string& text) const;
    bool TopIsViewClass() const;
    float GetTopViewValue() const;
    void RegisterView(CameraControl* view);
    void DestroyUnusedViews();
    CameraControl* CreateSnapshotView(const char* name);

    // Transitions.
    void SetTransitionTime(float seconds);
    float SetTransitionSpeed(float speed);
    float GetTransitionTime() const;
    bool IsTransitioning() const;
    ViewBlendNode* GetChain() const { return chain.get(); }

    // Effects and environment.
    void StartShake(const ShakeParams& params);
    void StartShake(float amplitude, float duration, float decay);
    void PlayCameraEffect(const ShakeParams& params) { StartShake(params); }
    bool IsShaking() const { return shaking; }
    float GetShakeAmplitude() const { return shakeAmplitude; }
    static void DisableSkybox();
    static void EnableSkybox();
    // The scene's shader library puts its skybox on the manager's object;
    // nothing while the scene has none.
    void ApplySceneSkybox()
    {
        if (ViewShaderLibrary::applySkybox != nullptr)
            ViewShaderLibrary::applySkybox(get_gameObject());
    }
    ZazavEngine::Transform* SpawnBackdrop();
    void DestroyBackdrop();
    void ReleaseAttachedObject() { DestroyBackdrop(); }
    void PlayCue(const SoundCue& cue);
    void SetCuePlayer(SoundCuePlayer* player) { cuePlayer = player; }
    // The camera on the instance's object takes the state; true only when
    // that changed it (false without an instance or a camera).
    static bool SetCameraEnabled(bool on);

    // Snapshot hooks.
    void SaveState(GameBinaryWriter&) {}
    void OnStateRestored();

    void ForwardNotifyA();
    void ForwardNotifyB();
    void AppendDebugText(std::string& text, int32_t depth);
    const std::vector<CameraControl*>& GetActiveViews() const { return activeViews; }
    const AreaParams& GetFinalFog() const { return finalFog; }

    // 0 below 0, 1 above 1, a half cosine between (NaN stays NaN).
    static float CosineEase(float t);
    static float EaseInOut(float t) { return CosineEase(t); }
    // 0 below 0; from 0 to 1 a full cosine bump, 0 at both ends and 1 at 0.5.
    static float CosinePulse(float t);

    // Per frame.
    void UpdateView() override { ComposeFrame(); }
    void ComposeFrame();
    void RebuildActiveViews();
    ZazavEngine::Vector3 ApplyFocusZoom(ZazavEngine::Vector3 position);

    // The engine's messages.
    void Awake();
    void FrameUpdate() { UpdateView(); }
    void OnDestroy();

private:
    void PopTop(bool transition, bool warn);
    void UpdateShake(float dt);
    void CheckReplacedViews();
    void TakeListener(ZazavEngine::Transform* ear);
    static bool IsLive(const CameraControl* view);
    static bool NameOf(const CameraControl* view, std::string& out);

    std::vector<CameraControl*> stack;
    std::vector<CameraControl*> registry;
    std::unique_ptr<ViewBlendNode> chain;
    std::vector<CameraControl*> scratch;
    std::vector<CameraControl*> activeViews;
    std::vector<CameraControl*> replaced; // old tops waiting for the transition to end
    ZazavEngine::Transform* focusTransform = nullptr;
    AreaParams chainFog;
    AreaParams finalFog;
    ViewBlendNode::Pose chainPose;
    bool shaking = false;
    float shakeAmplitude = 0.0f;
    float shakeDuration = 0.0f;
    float shakeDecay = 0.0f;
    float shakeRemaining = 0.0f;
    SoundCuePlayer* cuePlayer = nullptr;
    ZazavEngine::Transform* backdrop = nullptr;

    static inline SceneCameraManager* instance = nullptr;
    static inline Probe gameStateProbe = nullptr;
    static inline script::Class* pauseViewClass = nullptr;
};

void RegisterSceneCameraClasses(script::ImageBuilder& image);
} // namespace zz::game
