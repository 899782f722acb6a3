/*
 * Runs an application on a simulated main thread: a virtual clock, a queue of blocks, a scripted
 * or posted event stream and display links all move forward one vsync at a time. UIApplicationMain
 * loads the optional scenario, creates the delegate, sends the launch calls and then calls
 * HostRunLoop::Tick for each frame, with an optional frame driver pacing it. Tick passes events to
 * Deliver, which turns them into application callbacks, pad or motion input, or calls to the input
 * sink. The application, run loop and clock are process-wide singletons, so HostRunLoop::Reset is
 * what clears loop state between runs. The assertion and log functions at the end stand apart from
 * the loop.
 */
#include "platform/ios/HostApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "platform/clock/Clock.h"
#include "platform/ios/CoreMotion.h"
#include "platform/ios/GameController.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/SystemClasses.h"

const char* const UIApplicationLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
const char* const UIApplicationLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

namespace
{
// The one time source for the loop: Now and AdvanceClock go through it, and UIApplicationMain
// installs it as the platform clock. It is allocated once and never deleted, so code running
// during static destruction can still read it.
VirtualClock& HostClock()
{
    static auto* clock = new VirtualClock(0.0);
    return *clock;
}

void Post(const char* name)
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, nullptr, nullptr);
}
} // namespace

// ---- application ----

UIApplication& UIApplication::sharedApplication()
{
    static auto* app = new UIApplication();
    return *app;
}

// Records the address instead of opening anything. An empty string is refused and leaves no
// record.
bool UIApplication::openURL(const std::string& url)
{
    if (url.empty())
        return false;
    m_OpenedURLs.push_back(url);
    return true;
}

// The flag changes before anyone is told, so the delegate and the observers already see the new
// state in IsActive. The delegate hears first, then the notification's observers.
void UIApplication::SendDidBecomeActive()
{
    m_Active = true;
    if (m_Delegate)
        m_Delegate->applicationDidBecomeActive(*this);
    Post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::SendWillResignActive()
{
    m_Active = false;
    if (m_Delegate)
        m_Delegate->applicationWillResignActive(*this);
    Post(UIApplicationWillResignActiveNotification);
}

// Leaves the active flag alone. A scenario that wants an inactive application in the background
// has to send "resign" before "background".
void UIApplication::SendDidEnterBackground()
{
    if (m_Delegate)
        m_Delegate->applicationDidEnterBackground(*this);
    Post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::SendWillEnterForeground()
{
    if (m_Delegate)
        m_Delegate->applicationWillEnterForeground(*this);
    Post(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::SendMemoryWarning()
{
    if (m_Delegate)
        m_Delegate->applicationDidReceiveMemoryWarning(*this);
    Post(UIApplicationDidReceiveMemoryWarningNotification);
}

void UIApplication::SendWillTerminate()
{
    if (m_Delegate)
        m_Delegate->applicationWillTerminate(*this);
    Post(UIApplicationWillTerminateNotification);
}

// Unlike the other senders this posts no notification, so without a delegate the address goes
// nowhere.
void UIApplication::SendOpenURL(const id& url, const id& sourceApplication, const id& annotation)
{
    if (m_Delegate)
        m_Delegate->openURL(*this, url, sourceApplication, annotation);
}

// ---- display link ----

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithTarget(std::function<void()> action)
{
    auto link = std::make_shared<CADisplayLink>();
    link->m_Action = std::move(action);
    return link;
}

// Adding a link twice keeps one entry, so it fires at most once per tick. The link must already be
// owned by a shared_ptr, which displayLinkWithTarget ensures, because shared_from_this needs an
// owner.
void CADisplayLink::addToRunLoop()
{
    auto& links = HostRunLoop::main().m_Links;
    auto self = std::static_pointer_cast<CADisplayLink>(shared_from_this());
    if (std::find(links.begin(), links.end(), self) == links.end())
        links.push_back(self);
}

void CADisplayLink::invalidate()
{
    // The flag is needed besides the removal below: Tick walks a copy of the list, so a link
    // invalidated by an earlier link in the same tick is still visited and must be skipped.
    m_Valid = false;
    m_Action = nullptr;
    auto& links = HostRunLoop::main().m_Links;
    std::erase_if(links, [this](const std::shared_ptr<CADisplayLink>& l) { return l.get() == this; });
}

// ---- run loop ----

HostRunLoop& HostRunLoop::main()
{
    static auto* loop = new HostRunLoop();
    return *loop;
}

double HostRunLoop::Now() const
{
    return HostClock().Now();
}

void HostRunLoop::AdvanceClock(double seconds)
{
    HostClock().Advance(seconds);
}

void HostRunLoop::DispatchAsync(std::function<void()> block)
{
    if (block)
        m_Queue.push_back(std::move(block));
}

void HostRunLoop::PerformAfterDelay(double seconds, std::function<void()> block)
{
    if (!block)
        return;
    if (seconds <= 0.0)
        m_Queue.push_back(std::move(block));
    else
        m_Delayed.push_back(Delayed{Now() + seconds, std::move(block)});
}

void HostRunLoop::RunInputPass()
{
    ++m_InputPasses;
}

// One vsync in fixed order: queued and due blocks, scenario events, posted events, layout, clock
// and motion, then display links. Work queued by a block or link during the tick waits for the
// next one, so a block that requeues itself cannot hold the tick forever.
void HostRunLoop::Tick()
{
    // The tick's working lists, kept between ticks so a steady vsync takes no
    // heap. A tick run from inside a block or a link (a nested run loop) uses
    // lists of its own rather than the ones the outer tick is walking.
    struct TickLists
    {
        std::vector<std::function<void()>> ready;
        std::vector<Event> posted;
        std::vector<std::shared_ptr<CADisplayLink>> links;
        int depth = 0;
    };
    thread_local TickLists kept;
    TickLists nested;
    // Depth 0 means no tick is running on this thread, so the kept lists are free. A nested tick
    // sees depth 1 or more and takes its own.
    TickLists& lists = kept.depth == 0 ? kept : nested;
    ++kept.depth;
    struct Leave
    {
        TickLists& kept;
        TickLists& lists;
        // Runs on an exception too, dropping captured objects and link references at the end of
        // the tick. The depth falls only after the clearing, so a destructor that itself runs a
        // tick still gets separate lists.
        ~Leave()
        {
            lists.ready.clear();
            lists.posted.clear();
            lists.links.clear();
            --kept.depth;
        }
    } leave{kept, lists};

    ++m_Tick;
    // Swapping hands the queue the kept (empty) list, so neither regrows.
    lists.ready.swap(m_Queue);
    // Due blocks are moved out before any block runs, because a block may call PerformAfterDelay
    // and change m_Delayed. They run after the queued ones, in the order they were added rather
    // than by due time.
    for (auto it = m_Delayed.begin(); it != m_Delayed.end();)
    {
        if (it->due <= Now())
        {
            lists.ready.push_back(std::move(it->block));
            it = m_Delayed.erase(it);
        }
        else
            ++it;
    }
    for (auto& block : lists.ready)
        block();

    // The index moves on before Deliver runs, so a tick nested in a handler does not deliver the
    // same event again. Comparing with "at or before" delivers late what a skip jumped over: after
    // a skip from tick 100 to 105, an event for 103 arrives in tick 106.
    while (m_NextEvent < m_Events.size() && m_Events[m_NextEvent].tick <= m_Tick)
        Deliver(m_Events[m_NextEvent++]);
    // Posted events may post more (a sink that answers one): those wait.
    lists.posted.swap(m_Posted);
    for (const Event& e : lists.posted)
        Deliver(e);
    HostLayoutPass();

    // Links therefore see the time of the new frame, while the blocks and events above ran at the
    // previous one.
    AdvanceClock(1.0 / 60.0);
    HostMotionTick(Now());

    // A link's action may add or invalidate links: walk a copy.
    lists.links.assign(m_Links.begin(), m_Links.end());
    for (const auto& link : lists.links)
    {
        // The interval test must come before the remainder, which would otherwise divide by zero.
        // The remainder uses the shared tick count, not the time the link was added: every link
        // with interval 2 fires on even ticks.
        if (!link->m_Valid || link->paused || link->frameInterval < 1 || m_Tick % uint64_t(link->frameInterval) != 0)
            continue;
        ++link->fireCount;
        if (link->m_Action)
            link->m_Action();
    }
}

// Events posted by a block are delivered later in the same tick; those posted by an event handler
// or a link wait for the next. The type is copied into the input as well, overriding what the
// caller had there, because sinks receive only the input.
void HostRunLoop::PostEvent(const std::string& type, const HostInputEvent& input)
{
    Event e;
    e.tick = m_Tick;
    e.type = type;
    e.input = input;
    e.input.type = type;
    m_Posted.push_back(std::move(e));
}

// Moves the count and the clock together without running blocks, events or links; 3 skipped vsyncs
// add 0.05 seconds. What fell due in the gap is picked up by the next Tick.
void HostRunLoop::SkipVsyncs(uint64_t count)
{
    m_Tick += count;
    AdvanceClock(double(count) / 60.0);
}

void HostRunLoop::Deliver(const Event& e)
{
    UIApplication& app = UIApplication::sharedApplication();
    if (e.type == "resign")
        app.SendWillResignActive();
    else if (e.type == "activate")
        app.SendDidBecomeActive();
    else if (e.type == "background")
        app.SendDidEnterBackground();
    else if (e.type == "foreground")
        app.SendWillEnterForeground();
    else if (e.type == "memoryWarning")
        app.SendMemoryWarning();
    else if (e.type == "url")
        app.SendOpenURL(std::make_shared<NSURL>(e.url),
                        e.hasSource ? id(std::make_shared<NSString>(e.sourceApplication)) : nullptr,
                        e.hasAnnotation ? id(std::make_shared<NSString>(e.annotation)) : nullptr);
    else if (e.type == "pad")
        DeliverHostPadEvent(e.input);
    else if (e.type == "motion")
        SetHostAcceleration(CMAcceleration{e.input.x, e.input.y, e.input.z});
    else
    {
        // Touch, key and screens events end here, as does any posted type not matched above. The
        // count rises even when no sink is set.
        ++m_InputDelivered;
        if (inputSink)
            inputSink(e.input);
    }
}

// Events are collected in a local list and installed only once all of them have passed, so a
// failed load leaves the current scenario running and explains itself in error.
bool HostRunLoop::LoadScenario(const std::string& json, std::string& error)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("events") || !doc["events"].IsArray())
    {
        error = "a scenario is an object with an \"events\" array";
        return false;
    }
    static const char* const kTypes[] = {"resign", "activate", "background", "foreground", "memoryWarning",
                                         "url",    "touch",    "key",        "screens",
                                         "pad",    "motion"};
    std::vector<Event> events;
    for (const auto& v : doc["events"].GetArray())
    {
        if (!v.IsObject() || !v.HasMember("tick") || !v["tick"].IsUint64() || !v.HasMember("type") ||
            !v["type"].IsString())
        {
            error = "each event needs a \"tick\" (0 or more) and a \"type\"";
            return false;
        }
        Event e;
        e.tick = v["tick"].GetUint64();
        e.type = v["type"].GetString();
        if (std::none_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return e.type == t; }))
        {
            error = "unknown event type \"" + e.type + "\"";
            return false;
        }
        // Both helpers leave the target untouched when the key is missing or of another type, so
        // the field's default stands and optional fields raise no error.
        auto text = [&](const char* key, std::string& out) {
            auto it = v.FindMember(key);
            if (it == v.MemberEnd() || !it->value.IsString())
                return false;
            out = it->value.GetString();
            return true;
        };
        auto number = [&](const char* key, float& out) {
            auto it = v.FindMember(key);
            if (it != v.MemberEnd() && it->value.IsNumber())
                out = float(it->value.GetDouble());
        };
        e.input.type = e.type;
        text("phase", e.input.phase);
        text("text", e.input.text);
        number("x", e.input.x);
        number("y", e.input.y);
        // Whole numbers are read through a float and truncated. n goes back to 0 before each use,
        // since a missing key would otherwise keep the previous field's value.
        float n = 0.0f;
        number("id", n);
        e.input.touchId = int(n);
        n = 0.0f;
        number("count", n);
        e.input.count = int(n);
        if (e.type == "url" && !text("url", e.url))
        {
            error = "a \"url\" event needs its \"url\"";
            return false;
        }
        text("action", e.input.action);
        text("element", e.input.element);
        text("profiles", e.input.profiles);
        text("vendor", e.input.vendor);
        number("value", e.input.value);
        number("z", e.input.z);
        n = 0.0f;
        number("pad", n);
        e.input.pad = int(n);
        if (auto it = v.FindMember("attached"); it != v.MemberEnd() && it->value.IsBool())
            e.input.attached = it->value.GetBool();
        // The flags tell an absent text from an empty one: Deliver passes null for the first and
        // an empty string object for the second.
        e.hasSource = text("sourceApplication", e.sourceApplication);
        e.hasAnnotation = text("annotation", e.annotation);
        events.push_back(std::move(e));
    }
    // Stable, so events of the same tick keep their order in the file, such as "resign" before
    // "background".
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    m_Events = std::move(events);
    m_NextEvent = 0;
    // Events before the current tick are dropped rather than delivered in a burst. At tick 10 an
    // event for 9 is skipped, while those for 10 and 11 both arrive in tick 11.
    while (m_NextEvent < m_Events.size() && m_Events[m_NextEvent].tick < m_Tick)
        ++m_NextEvent;
    return true;
}

bool HostRunLoop::LoadScenarioFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read \"" + path + "\"";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadScenario(text.str(), error);
}

void HostRunLoop::Reset()
{
    m_Tick = 0;
    m_Queue.clear();
    m_Delayed.clear();
    // Links may still be held elsewhere or sit in a running tick's copy; marking them invalid
    // keeps them from firing. The virtual clock is not rewound, so only the tick count restarts at
    // 0.
    for (auto& link : m_Links)
        link->m_Valid = false;
    m_Links.clear();
    m_Events.clear();
    m_NextEvent = 0;
    m_Posted.clear();
    m_InputPasses = 0;
    m_InputDelivered = 0;
    inputSink = nullptr;
}

void dispatch_async_main(std::function<void()> block)
{
    HostRunLoop::main().DispatchAsync(std::move(block));
}

namespace
{
// Not owned: the driver has to outlive any UIApplicationMain run that uses it.
HostFrameDriver* g_FrameDriver = nullptr;
}

void SetHostFrameDriver(HostFrameDriver* driver)
{
    g_FrameDriver = driver;
}

HostFrameDriver* GetHostFrameDriver()
{
    return g_FrameDriver;
}

// Returns 1 when the scenario or the delegate cannot be set up, before any launch call is made,
// and 0 after a full run.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName)
{
    HostFrameDriver* driver = g_FrameDriver;
    long frames = driver != nullptr ? driver->DefaultFrames() : 300;
    // argv outlives the run, which may end the process from inside it:
    // nothing here may own a heap block.
    const char* scenario = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
    {
        // Negative counts become 0, and so does text that is not a number; 0 means a run without a
        // frame limit.
        if (std::strcmp(argv[i], "-frames") == 0)
            frames = std::max(0L, std::strtol(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "-scenario") == 0)
            scenario = argv[i + 1];
    }
    RegisterSystemClasses();
    HostRunLoop& loop = HostRunLoop::main();
    if (scenario != nullptr && *scenario != '\0')
    {
        std::string error;
        if (!loop.LoadScenarioFile(scenario, error))
        {
            std::fprintf(stderr, "UIApplicationMain: scenario not loaded: %s\n", error.c_str());
            return 1;
        }
    }
    UIApplication& app = UIApplication::sharedApplication();
    app.setDelegate(As<UIApplicationDelegate>(MakeHostObject(delegateClassName != nullptr ? delegateClassName : "")));
    UIApplicationDelegate* delegate = app.delegate().get();
    if (delegate == nullptr)
    {
        std::fprintf(stderr, "UIApplicationMain: no application delegate class \"%s\"\n",
                     delegateClassName != nullptr ? delegateClassName : "");
        return 1;
    }
    // Engine time runs on the vsync from here on.
    SetPlatformClock(&HostClock());

    {
        // Dropped before the run: nothing of the launch outlives the engine.
        auto options = std::make_shared<NSDictionary>();
        // Launch order matters to the application: both delegate calls, then the launch
        // notification, then activation, all before the first tick.
        delegate->willFinishLaunchingWithOptions(app, options);
        delegate->didFinishLaunchingWithOptions(app, options);
    }
    Post(UIApplicationDidFinishLaunchingNotification);
    app.SendDidBecomeActive();
    // 0 runs until the application is told to quit (which ends the process).
    const uint64_t first = loop.TickCount();
    for (long i = 0; frames == 0 || i < frames; ++i)
    {
        if (driver != nullptr)
        {
            // A driver that returns false ends the run early, but the resign and terminate calls
            // below still happen.
            if (!driver->WaitForVsync(loop))
                break;
            // Vsyncs the driver skipped count: the run lasts `frames` vsyncs.
            if (frames != 0 && loop.TickCount() - first >= uint64_t(frames))
                break;
        }
        loop.Tick();
        if (driver != nullptr)
        {
            driver->AfterVsync(loop);
            // Realigns the counter with the vsyncs that really passed, skipped ones included. If 5
            // have passed since the start, i becomes 4 and the loop's increment makes it 5.
            i = long(loop.TickCount() - first) - 1;
        }
    }
    // A scenario may have left the application inactive already; it is then not told to resign a
    // second time.
    if (app.IsActive())
        app.SendWillResignActive();
    app.SendWillTerminate();
    return 0;
}

// ---- assertions, exceptions, system log ----

namespace
{
void DefaultAssertionHandler(const char* text, const char* file, int line)
{
    std::fprintf(stderr, "*** Assertion failure in %s:%d: %s\n", file, line, text);
    std::abort();
}
HostAssertionHandler g_AssertionHandler = &DefaultAssertionHandler;
NSUncaughtExceptionHandler g_UncaughtHandler = nullptr;
} // namespace

void SetAssertionHandler(HostAssertionHandler handler)
{
    // Null restores the default, so the pointer is never null and HostAssertionFailure can call it
    // without a check. The default aborts, but after an installed handler that returns, execution
    // carries on past the failed assertion.
    g_AssertionHandler = handler != nullptr ? handler : &DefaultAssertionHandler;
}

void HostAssertionFailure(const char* text, const char* file, int line)
{
    g_AssertionHandler(text, file, line);
}

NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler()
{
    return g_UncaughtHandler;
}

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler)
{
    g_UncaughtHandler = handler;
}

void NSLogv(const char* format, va_list args)
{
    // "%@" takes an object's description; here objects arrive as C strings.
    std::string pattern;
    for (const char* f = format; *f != 0; ++f)
    {
        if (f[0] == '%' && f[1] == '@')
        {
            pattern += "%s";
            ++f;
        }
        else
            pattern += *f;
    }
    // Longer messages are cut to 4095 characters.
    char line[4096];
    std::vsnprintf(line, sizeof line, pattern.c_str(), args);
    size_t n = std::strlen(line);
    // A newline is added only when the text lacks one. The finished text goes in as an argument,
    // not as the format, so a percent sign in it prints as it is.
    std::fprintf(stderr, n > 0 && line[n - 1] == '\n' ? "%s" : "%s\n", line);
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}
