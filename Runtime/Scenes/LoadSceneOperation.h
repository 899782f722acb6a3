#pragma once

// LoadSceneOperation: loads a scene file with its shared assets on the
// loading thread and integrates it: shared assets and textures while the
// rest still loads, then the scene's objects wake together in one
// main-thread step. The scene stays at progress 0.9 until activation is
// allowed (or the manager completes everything).
//
// A scene file that cannot be opened fails the operation: it still
// completes, but HasFailed answers true, the error text is kept, and the
// scene leaves the scene manager without being activated or replacing the
// loaded scenes.

#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Strings/CoreString.h"

class AwakeQueue;
class ZazavScene;

class LoadSceneOperation : public LoadOperation
{
public:
    // Takes a reference on the scene.
    LoadSceneOperation(ZazavScene* scene, const char* sceneFile, int loadMode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_release); }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    void ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs) override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    int GetLoadMode() const { return m_LoadMode; }
    const CoreString& GetSceneFile() const { return m_SceneFile; }
    // Null once the main-thread step has run.
    ZazavScene* GetScene() const { return m_Scene; }
    // Valid once the loading thread is done with the operation.
    bool HasFailed() const { return m_Failed; }
    const CoreString& GetErrorMessage() const { return m_ErrorMessage; }

private:
    void AwakeStep();
    void SingleLoadStep();

    ZazavScene* m_Scene;
    CoreString m_SceneFile;
    AwakeQueue* m_AwakeQueue;
    int32_t m_LoadMode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_IntegrationFinished = false;
    bool m_MustCompleteNextFrame;
    // Written by Perform; read after status 1 (barrier) on the main thread.
    bool m_Failed = false;
    CoreString m_ErrorMessage;
};
