#pragma once
// The base of the game's stacked components (camera views among them): a
// use count the scene camera manager raises and lowers as the component is
// pushed and popped, an index that starts unassigned, and a one-way switch
// that freezes the count. ModelPreviewView: a camera view that, shown,
// places its model prefab in front of the camera rig.
#include <cstdint>
#include <memory>

#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{

class IndexedBehaviour
{
public:
    IndexedBehaviour() : index_(-1) {}
    virtual ~IndexedBehaviour() = default;
    int32_t GetUseCount() const { return useCount_; }
    void RaiseUseCount()
    {
        if (!frozen_)
            ++useCount_;
    }
    void LowerUseCount()
    {
        if (!frozen_)
            --useCount_;
    }
    bool CountIsLive() const { return !frozen_; }
    int32_t GetIndex() const { return index_; }
    void FreezeCount() { frozen_ = true; }

private:
    int32_t useCount_ = 0;
    int32_t index_;
    bool frozen_ = false;
};

// A routine stepped once a frame by the game's runner.
class GameRoutine
{
public:
    virtual ~GameRoutine() = default;
    virtual bool MoveNext() = 0;
    virtual const void* Current() const = 0;
    virtual void Dispose() = 0;
    // Not supported by the game's routines.
    virtual void Reset() = 0;
};

// The game flow's and the scene behaviours' services the view uses.
class PreviewServices
{
public:
    virtual ~PreviewServices() = default;
    // GameMain.RunRoutine.
    virtual void RunRoutine(std::shared_ptr<GameRoutine> routine) = 0;
    // AppState.Leave.
    virtual void LeaveAppState() = 0;
    // SceneCameraManager.get_Instance's object, or null when there is none.
    virtual SceneNode* CameraManagerTransform() = 0;
    // SceneCameraManager.PopTo (view, with or without transition).
    virtual void PopTo(IndexedBehaviour* view, bool transition) = 0;
};
PreviewServices* GetPreviewServices();
void SetPreviewServices(PreviewServices* services);

class ShowModelRoutine : public GameRoutine
{
public:
    static constexpr Vec3 kLocalPosition{0, 0, 3.5f};
    static constexpr Vec3 kLocalEuler{270, 0, 0};

    explicit ShowModelRoutine(AssetRef prefab) : prefab_(std::move(prefab)) {}
    bool MoveNext() override;
    const void* Current() const override { return current_; }
    void Dispose() override { finished_ = true; }
    void Reset() override;
    // The instance, once made; it stays under the rig.
    const NodeRef& Model() const { return model_; }

private:
    AssetRef prefab_;
    NodeRef model_;
    const void* current_ = nullptr;
    bool finished_ = false;
    int32_t step_ = 0;
};

class ModelPreviewView : public IndexedBehaviour
{
public:
    // Run when the view becomes active.
    void Show();
    std::shared_ptr<ShowModelRoutine> CreateShowRoutine(const AssetRef& forPrefab) const
    {
        return std::make_shared<ShowModelRoutine>(forPrefab);
    }
    AssetRef prefab;
};

} // namespace zz::game
