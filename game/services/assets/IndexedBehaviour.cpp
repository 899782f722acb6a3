/*
 * Shows a model prefab under the camera rig when a preview view opens. The view hands a one-step
 * routine to the services' runner, and that routine instantiates and places the model. Both reach
 * the game through one service pointer, which this code does not own and which may be null.
 */
#include "game/services/assets/IndexedBehaviour.h"

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
PreviewServices* g_Preview = nullptr;
}

PreviewServices* GetPreviewServices()
{
    return g_Preview;
}
void SetPreviewServices(PreviewServices* services)
{
    g_Preview = services;
}

bool ShowModelRoutine::MoveNext()
{
    if (finished_ || step_ != 0)
        return false;
    step_ = 1;
    // Marked finished before the work, so a failed cast below cannot make a later step instantiate
    // the prefab again.
    finished_ = true;
    PreviewServices* services = GetPreviewServices();
    if (services != nullptr)
        services->LeaveAppState();
    model_ = std::dynamic_pointer_cast<SceneNode>(Assets().Instantiate(prefab_));
    if (!model_)
        throw InvalidCastError("the preview prefab is not a game object");
    if (services != nullptr)
        model_->SetParent(services->CameraManagerTransform());
    model_->SetLocalPosition(kLocalPosition);
    model_->SetLocalEulerAngles(kLocalEuler);
    model_->SetLocalScale({1, 1, 1});
    return false;
}

void ShowModelRoutine::Reset()
{
    throw NotSupportedError("Specified method is not supported.");
}

void ModelPreviewView::Show()
{
    PreviewServices* services = GetPreviewServices();
    if (services == nullptr)
        return;
    if (IsAlive(prefab))
        services->RunRoutine(CreateShowRoutine(prefab));
    if (services->CameraManagerTransform() != nullptr)
        services->PopTo(this, false);
}

} // namespace zz::game
