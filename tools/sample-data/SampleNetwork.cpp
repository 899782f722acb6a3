#include "tools/sample-data/SampleNetwork.h"

#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// In "level0", clear of the scene's other objects.
const int64_t kPlayerNetworkViewLocalID = 42001;
} // namespace

const uint32_t kSampleNetworkViewSceneID = 1;

void AddSampleNetworkObjects(SerializedFileWriter& w, GameObject& player)
{
    NetworkView* view =
        static_cast<NetworkView*>(Object::CreateByType(TypeOf<NetworkView>(), 0, kMemBaseObject, kCreateObjectDefault));
    view->Reset();
    // Calls only: the player's pose is the scene's own.
    view->SetStateSynchronization(0);
    view->SetViewIDRaw(NetworkViewID::Scene(0, kSampleNetworkViewSceneID));
    player.AddComponentNoNotify(view);
    view->SetObserved(player.GetTransform());
    w.AddObject(kPlayerNetworkViewLocalID, *view);
}
