#include "Classes/RunReport.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/ZazavAppController.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/process/ProcessArguments.h"

namespace
{
void PrintManagers()
{
    int count = 0;
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (GameManager* manager = GetManagerIfExists(slot))
        {
            PrintConsole("player: manager slot %d: %s\n", slot, Object::GetClassName(manager));
            ++count;
        }
    PrintConsole("player: %d global manager(s) loaded\n", count);
}

void PrintHierarchy(Transform& t, int depth)
{
    PrintConsole("player:   %*s%s\n", 2 * depth, "", t.GetGameObject().GetName());
    for (int i = 0; i < t.GetChildCount(); ++i)
        PrintHierarchy(*t.GetChild(i), depth + 1);
}

// The scene's game objects, each root followed by its children.
void PrintScene()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    PrintConsole("player: scene \"level0\" has %zu game object(s)\n", ids.size());
    for (int32_t id : ids)
    {
        GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
        Transform* t = go != nullptr ? go->GetTransform() : nullptr;
        if (t != nullptr && t->GetParent() == nullptr)
            PrintHierarchy(*t, 0);
    }
}

class ZazavRunReportController final : public ZazavAppController
{
public:
    const char* ClassName() const override { return "ZazavRunReportController"; }

    void startZazav(UIApplication& application) override
    {
        ZazavAppController::startZazav(application);
        PrintManagers();
        PrintScene();
        const char* frames = GetProcessSwitchValue("frames");
        m_Vsyncs = frames != nullptr ? std::max(0, std::atoi(frames)) : 300;
        // Progress follows the vsyncs, whatever interval the engine runs at.
        m_Progress = CADisplayLink::displayLinkWithTarget([this] { Progress(); });
        m_Progress->addToRunLoop();
    }

    void repaint() override
    {
        if (!PlayerIsPaused() && !PlayerIsShutDown())
            ++m_Frames;
        ZazavAppController::repaint();
    }

    void applicationWillTerminate(UIApplication& application) override
    {
        if (m_Progress)
            m_Progress->invalidate();
        ZazavAppController::applicationWillTerminate(application);
        PrintConsole("player: shut down cleanly\n");
    }

private:
    void Progress()
    {
        long done = long(HostRunLoop::main().TickCount());
        long every = m_Vsyncs >= 10 ? m_Vsyncs / 10 : 1;
        if (done > 0 && (done % every == 0 || done == m_Vsyncs))
            PrintConsole("player: vsync %ld of %d, %d frame(s)\n", done, m_Vsyncs, m_Frames);
    }

    std::shared_ptr<CADisplayLink> m_Progress;
    int m_Vsyncs = 0;
    int m_Frames = 0;
};
} // namespace

void RegisterRunReportController()
{
    RegisterAppControllerClass<ZazavRunReportController>("ZazavRunReportController");
    OverrideAppDelegate("ZazavRunReportController");
}
