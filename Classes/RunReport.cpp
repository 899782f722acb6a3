#include "Classes/RunReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/ZazavAppController.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/VerboseLog.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRModule.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/process/ProcessArguments.h"

namespace
{
int (*g_QuitStatusCheck)() = nullptr;

// What the engine modules' start-up did.
void PrintModules()
{
    ModuleCallbackRegistry& modules = ModuleCallbackRegistry::Get();
    PrintConsole("player: module start-up %s: %u module(s) initialised\n", modules.done ? "ran" : "did not run",
                 modules.initializeModule.GetCount());
    PrintConsole("player: VR device: %s\n", GetCurrentVRDeviceName().c_str());
}

// The built-in resource table graphics start-up filled.
void PrintBuiltinResources()
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    PrintConsole("player: built-in resources %s: %zu entries in \"%s\"\n",
                 builtin.AreResourcesReady() ? "ready" : "not ready", builtin.GetEntries().size(),
                 builtin.GetFilePath().c_str());
}

void PrintManagers()
{
    int count = 0;
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (GameManager* manager = GetManagerIfExists(slot))
        {
            if (IsVerboseLogging())
                PrintConsole("player: manager slot %d: %s\n", slot, Object::GetClassName(manager));
            ++count;
        }
    PrintConsole("player: %d global manager(s) loaded\n", count);
}

// A name from a file as it may be printed: control bytes (a terminal's
// escape sequences among them) shown as \xNN, and no longer than a line.
std::string PrintableName(const char* name)
{
    const size_t kLongest = 120;
    std::string out;
    for (const char* c = name; *c != 0; ++c)
    {
        if (out.size() >= kLongest)
        {
            out += "...";
            break;
        }
        unsigned char b = static_cast<unsigned char>(*c);
        if (b < 0x20 || b == 0x7f)
        {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", b);
            out += hex;
        }
        else
            out += char(b);
    }
    return out;
}

// Loaded data may leave a transform without its game object.
std::string NameOf(const Transform& t)
{
    GameObject* go = t.GetGameObjectPtr();
    return go != nullptr ? PrintableName(go->GetName()) : "(no game object)";
}

// Depth first without recursion: a hierarchy from a file may be very deep.
void PrintHierarchy(Transform& root)
{
    struct Pending
    {
        Transform* t;
        int depth;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    stack.push_back(Pending{&root, 0});
    while (!stack.empty())
    {
        Pending p = stack.back();
        stack.pop_back();
        PrintConsole("player:   %*s%s\n", 2 * p.depth, "", NameOf(*p.t).c_str());
        for (int i = p.t->GetChildCount() - 1; i >= 0; --i)
            if (Transform* child = p.t->GetChild(i))
                stack.push_back(Pending{child, p.depth + 1});
    }
}

// The scene's game objects, each root followed by its children.
void PrintScene()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    PrintConsole("player: scene \"level0\" has %zu game object(s)\n", ids.size());
    if (!IsVerboseLogging())
        return;
    for (int32_t id : ids)
    {
        GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
        Transform* t = go != nullptr ? go->GetTransform() : nullptr;
        if (t != nullptr && t->GetParent() == nullptr)
            PrintHierarchy(*t);
    }
}

class ZazavRunReportController final : public ZazavAppController
{
public:
    const char* ClassName() const override { return "ZazavRunReportController"; }

    bool didFinishLaunchingWithOptions(UIApplication& application, const std::shared_ptr<NSDictionary>& options) override
    {
        // The game's own quit ends the process without the termination
        // notice: the run's last line says so all the same.
        quitHandler = []
        {
            PrintConsole("player: the game quit; shut down cleanly\n");
            PlayerExitProcess(g_QuitStatusCheck != nullptr ? g_QuitStatusCheck() : 0);
        };
        bool answer = ZazavAppController::didFinishLaunchingWithOptions(application, options);
        PrintModules();
        return answer;
    }

    void startZazav(UIApplication& application) override
    {
        ZazavAppController::startZazav(application);
        PrintBuiltinResources();
        PrintManagers();
        PrintScene();
        const char* frames = GetProcessSwitchValue("frames");
        // A window runs until it closes unless -frames is given.
        const HostFrameDriver* driver = GetHostFrameDriver();
        m_Vsyncs = frames != nullptr ? std::max(0, std::atoi(frames))
                   : driver != nullptr ? int(driver->DefaultFrames())
                                       : 300;
        m_Paced = driver != nullptr;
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
        if (m_Paced)
        {
            // Real-time ticks may skip vsyncs: a report for each step passed,
            // every 600 vsyncs when the run has no end.
            every = m_Vsyncs == 0 ? 600 : every;
            if (done / every > m_Reported)
            {
                m_Reported = done / every;
                if (m_Vsyncs == 0)
                    PrintConsole("player: vsync %ld, %d frame(s)\n", done, m_Frames);
                else
                    PrintConsole("player: vsync %ld of %d, %d frame(s)\n", done, m_Vsyncs, m_Frames);
            }
            return;
        }
        if (done > 0 && (done % every == 0 || done == m_Vsyncs))
            PrintConsole("player: vsync %ld of %d, %d frame(s)\n", done, m_Vsyncs, m_Frames);
    }

    std::shared_ptr<CADisplayLink> m_Progress;
    int m_Vsyncs = 0;
    int m_Frames = 0;
    bool m_Paced = false;
    long m_Reported = 0;
};
} // namespace

void RegisterRunReportController()
{
    RegisterAppControllerClass<ZazavRunReportController>("ZazavRunReportController");
    OverrideAppDelegate("ZazavRunReportController");
}

void SetRunQuitStatusCheck(int (*check)())
{
    g_QuitStatusCheck = check;
}
