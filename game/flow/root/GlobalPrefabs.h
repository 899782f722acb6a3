#pragma once
// GlobalPrefabs: the persistent prefab holder, loaded once from the
// resources ("GlobalPrefabs") and kept across scenes. It gives the
// camera-manager prefab a battle scene without one instantiates, and the
// fallback camera views: two for local battles, three for networked ones.
// Without the resource there is no holder and nothing falls back.
#include <array>
#include <cstdint>

#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
class CameraControl;

class GlobalPrefabs : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kResourcePath = "GlobalPrefabs";
    static constexpr int32_t kLocalViews = 2;
    static constexpr int32_t kNetworkedViews = 3;

    // The holder, loaded on first use; null when the resources have none.
    static GlobalPrefabs* Get();
    // Forgets the holder (the next Get loads again).
    static void Reset() { s_Instance = nullptr; s_Loaded = false; }
    // Installs a holder directly (tests, or a scene that carries one).
    static void Set(GlobalPrefabs* holder)
    {
        s_Instance = holder;
        s_Loaded = true;
    }

    ZazavEngine::GameObject* GetCameraManagerPrefab() const { return cameraManager; }
    // A networked-battle view (0..2) or a local one (0..1); null outside.
    CameraControl* GetView(bool networked, int32_t index) const;

    ZazavEngine::GameObject* cameraManager = nullptr;
    CameraControl* localView0 = nullptr;
    CameraControl* localView1 = nullptr;
    CameraControl* networkedView0 = nullptr;
    CameraControl* networkedView1 = nullptr;
    CameraControl* networkedView2 = nullptr;

private:
    static inline GlobalPrefabs* s_Instance = nullptr;
    static inline bool s_Loaded = false;
};

void RegisterGlobalPrefabsClass(script::ImageBuilder& image);

} // namespace zz::game
