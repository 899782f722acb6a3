// Scripts drive the running shell with nothing in between: the sample data
// folder's "Player" carries this suite's own script class, the shell boots
// it on the headless host, and each step runs inside the script's Update
// (through the runtime's invocation, the engine API's slots and the real
// bindings). The test then reads the native side: transforms, game objects,
// renderers and materials, the time manager, the scene manager, the
// preference store, the audio listener and the log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Scenes/GameObjectFind.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/PlayerPrefs.h"
#include "engine-api/Audio.h"
#include "engine-api/Debug.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/Material.h"
#include "engine-api/Camera.h"
#include "engine-api/Physics.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/clock/Clock.h"
#include "platform/ios/HostApplication.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleData.h"

namespace
{
// Test bodies run in child processes: each boots the shell from data the fixture wrote, passes
// lambdas to InScript, checks what they left behind and finishes with End. InScript parks a lambda
// in g_Step and ticks the host until EndToEndScript::Update has taken it, so script calls happen
// inside a real player frame. Results come back through captured locals, or through g_Calls and
// g_Crate when a script's own methods record them. Boot has to come first in a child, because the
// other helpers need the running player. The parent test sees just the child's status and output.
// The two names below are used both for the sample data and for registration, and have to agree.
constexpr const char* kImage = "EngineApiEndToEnd.dll";
constexpr const char* kScriptClass = "EndToEndScript";

// Gives engine calls a managed string; each use makes one through StringNew.
script::String* S(const char* text)
{
    return script::StringNew(text);
}

// ---------------------------------------------------------------------------
// The suite's script classes.

class EndToEndScript;
// The next step, run once by the script's Update.
std::function<void(EndToEndScript&)> g_Step;
// Counts Update calls from 1, since Update increments before it compares; the -1 in
// g_ThrowAtUpdate therefore never matches and means no throw is planned.
int g_Updates = 0;
int g_ThrowAtUpdate = -1;
// Order matters here: tests compare entries by index, so a new push_back in a script method shifts
// what they expect.
std::vector<std::string> g_Calls; // what the script's own methods saw, in order

// The script on the sample's Player. Update is the way into a frame for test lambdas; Ping, Later
// and Wait are reached through SendMessage, Invoke and StartCoroutine and leave a line in g_Calls.
class EndToEndScript : public ZazavEngine::MonoBehaviour
{
public:
    // The planned throw is checked before the step, so a step pending in that frame would stay in
    // g_Step for a later Update instead of being lost.
    void Update()
    {
        ++g_Updates;
        if (g_Updates == g_ThrowAtUpdate)
            script::RaiseInvalidOperation("thrown from Update");
        if (g_Step)
        {
            // The step is moved out and g_Step cleared before the call. A moved-from std::function
            // has an unspecified state, so the explicit nullptr is what lets InScript see that the
            // step was taken. It also means that a step that throws is not run again in the next
            // frame.
            auto step = std::move(g_Step);
            g_Step = nullptr;
            step(*this);
        }
    }
    void Ping() { g_Calls.push_back("Ping"); }
    // Records the frame number so that the test can count how many frames the Invoke delay took.
    void Later() { g_Calls.push_back("Later at frame " + std::to_string(ZazavEngine::Time::get_frameCount())); }
    // Measures its own delay: start and frame are kept in the coroutine across the yield and
    // subtracted after it resumes. The time is rounded to whole milliseconds, so 14 frames of 1/30
    // s, 0.4667 s, are written as "467 ms".
    script::IEnumerator Wait(float seconds)
    {
        const float start = ZazavEngine::Time::get_time();
        const int32_t frame = ZazavEngine::Time::get_frameCount();
        co_yield ZazavEngine::WaitForSeconds::New(seconds);
        const float waited = ZazavEngine::Time::get_time() - start;
        g_Calls.push_back("Waited " + std::to_string(ZazavEngine::Time::get_frameCount() - frame) + " frames, " +
                          std::to_string(int(std::lround(waited * 1000))) + " ms");
    }
};

// A second script class, added at run time as a message receiver.
class EndToEndReceiver : public ZazavEngine::MonoBehaviour
{
public:
    // Has the same name as the script's Ping, so one SendMessage reaches both; the prefix tells
    // the two entries apart in g_Calls.
    void Ping() { g_Calls.push_back("Receiver.Ping"); }
};

// Added to the sample's crate: what reaches it from physics and the mouse.
struct CrateHits
{
    // Counts clicks for the whole run: the crate test expects 0 after a touch elsewhere and
    // exactly 1 after the touch on the crate.
    int mouseDowns = 0;
    // Counts every OnCollisionEnter call, while the fields below describe the first one.
    int collisions = 0;
    std::string otherObject;  // the collision's game object
    std::string otherCollider; // its collider's class
    int contacts = 0;
    // The vertical part of the relative velocity, without its sign.
    float relativeSpeed = 0;
} g_Crate;

// Copies what it needs out of the managed collision into g_Crate while the callback runs, so the
// test can check plain native values afterwards.
class CrateReceiver : public ZazavEngine::MonoBehaviour
{
public:
    void OnMouseDown() { ++g_Crate.mouseDowns; }
    // The count goes up before the null check, so a call with a null record is still counted but
    // leaves the other fields at their defaults. From the second collision on, only the count
    // changes, which keeps small bounces from overwriting the landing.
    void OnCollisionEnter(ZazavEngine::Collision* collision)
    {
        if (++g_Crate.collisions > 1 || collision == nullptr)
            return;
        // The C string belongs to the caller: it is copied into otherObject and then freed. A null
        // result becomes an empty name.
        char* name = script::StringToCString(collision->get_gameObject()->get_name());
        g_Crate.otherObject = name != nullptr ? name : "";
        std::free(name);
        g_Crate.otherCollider = script::ClassGetName(script::ObjectGetClass(collision->get_collider()));
        g_Crate.contacts = collision->get_contacts().Length();
        // The sign depends on which body the velocity is taken relative to; fabs lets the test ask
        // just for a minimum speed.
        g_Crate.relativeSpeed = std::fabs(collision->get_relativeVelocity().y);
    }
};

// Describes the suite's image to the script runtime. Ping and Later are looked up by text in the
// tests, so the methods listed here must keep those names. The engine's assembly is opened before
// the classes name its MonoBehaviour as their parent.
void RegisterImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<EndToEndScript>("", kScriptClass)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(EndToEndScript, Update))
        .Method(ZZ_MEMBER(EndToEndScript, Ping))
        .Method(ZZ_MEMBER(EndToEndScript, Later))
        .Method(ZZ_MEMBER(EndToEndScript, Wait));
    b.Class<CrateReceiver>("", "CrateReceiver")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(CrateReceiver, OnMouseDown))
        .Method(ZZ_MEMBER(CrateReceiver, OnCollisionEnter));
    b.Class<EndToEndReceiver>("", "EndToEndReceiver")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(EndToEndReceiver, Ping));
}

// ---------------------------------------------------------------------------
// The child's side.

// Runs step inside the script's next Update; false when no frame ran it.
bool InScript(std::function<void(EndToEndScript&)> step)
{
    g_Step = std::move(step);
    // A host tick need not produce a player frame, so up to 8 ticks are allowed. The loop stops at
    // the tick that took the step, which keeps the engine's state close to what the step saw.
    for (int tick = 0; tick < 8 && g_Step; ++tick)
        Ticks(1);
    return !g_Step;
}
// Ticks until `frames` more player frames have run.
void Frames(int frames)
{
    const int target = GetTimeManager().GetFrameCount() + frames;
    for (int tick = 0; tick < 8 * frames && GetTimeManager().GetFrameCount() < target; ++tick)
        Ticks(1);
}

// Unqualified GameObject is the engine's native class here; the managed one is written
// ZazavEngine::GameObject. Tests also use a null result as proof that an object is inactive or
// gone.
GameObject* NativeObject(const char* name)
{
    return FindGameObjectByPath(name);
}
// Follows a managed object to its native one. The cast is unchecked, so T has to be the native
// class that the managed object really stands for. A managed object whose native side was
// destroyed needs Live instead, by its ID.
template <class T> T* NativeOf(ZazavEngine::Object* managed)
{
    return managed != nullptr ? static_cast<T*>(managed->m_NativePtr) : nullptr;
}
// Renderers in a hierarchy, counted on the native side.
int NativeRenderersBelow(const Transform& t)
{
    // An object counts once however many renderers it carries, and the starting transform's own
    // object is included; the recursion then adds each child's subtree.
    int count = t.GetGameObject().QueryComponent<Renderer>() != nullptr ? 1 : 0;
    for (int i = 0; i < t.GetChildCount(); ++i)
        count += NativeRenderersBelow(*t.GetChild(i));
    return count;
}
// Looks an instance ID up among the live objects; null is how the tests recognise a destroyed one
// without touching its old pointer.
Object* Live(int32_t id)
{
    return instance_id_map_detail::FindLive(id);
}
// Copies the runtime's buffer before freeing it, so the result outlives the managed string; a null
// buffer gives an empty string.
std::string Utf8(script::String* s)
{
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}
// An absolute tolerance, suited to the small values compared here, such as quaternion parts near
// 0.7 and frame times near 0.033.
bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}

// Engine time on the host's vsync, as the process entry sets it (the boot
// helper drives the launch itself and leaves the clock alone).
class HostLoopClock final : public Clock
{
public:
    // Time moves with the host's run loop and not with the wall clock, so frame times and delays
    // come out the same on a slow machine.
    double Now() override { return HostRunLoop::main().Now(); }
};

// The clock and both registrars are in place before the shell starts, because booting loads a
// scene whose Player needs this suite's script class. The clock is static since the platform keeps
// using the pointer after Boot returns.
void Boot(const std::string& sandbox)
{
    static HostLoopClock clock;
    SetPlatformClock(&clock);
    engine_api::AddEngineApiImageRegistrar();
    script::AddImageRegistrar(kImage, &RegisterImage);
    BootShellInChild(sandbox, 4);
}
// Sends the app's terminate notice before leaving, then gives the 0 that the parent test expects
// as the child's status.
int End()
{
    UIApplication::sharedApplication().SendWillTerminate();
    return 0;
}

class EndToEnd : public testing::Test
{
protected:
    // Runs in the parent before each test, so each test boots from freshly written data. The
    // quotes around the path keep it one shell word even with spaces in it.
    void SetUp() override
    {
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        SampleDataOptions options;
        // These are the names Boot registers; with others, the Player in the data would not carry
        // the script whose Update runs the steps.
        options.scriptImage = kImage;
        options.scriptClass = kScriptClass;
        // The second scene is there for the LoadScene test, and the resources for the
        // Resources::Load test.
        options.secondScene = true;
        options.resources = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    // One folder for each test, shared by all children that the test starts; the preferences test
    // relies on that to see its data again.
    ScratchFolder m_Sandbox{"zz-endtoend"};
};

TEST_F(EndToEnd, TransformsGameObjectsAndObjects)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            // The native pointers are taken before the step changes anything, so the checks after
            // it show that the script changed these same objects and not copies.
            Transform* ground = NativeObject("Ground")->QueryComponent<Transform>();
            Transform* player = NativeObject("Player")->QueryComponent<Transform>();
            CHILD_CHECK(ground != nullptr && player != nullptr);

            // Transform: position, rotation, scale, parent and Find.
            ZazavEngine::Transform* found = nullptr;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    ZazavEngine::Transform* t = ZazavEngine::GameObject::Find(S("Ground"))->get_transform();
                    t->set_position({1, 2, 3});
                    // A quarter turn about y: for 90 degrees, y is sin 45° and w is cos 45°, both
                    // about 0.7071. It is read back with Near, while the whole numbers used for
                    // position and scale are compared exactly.
                    t->set_rotation(ZazavEngine::Quaternion{0, 0.70710678f, 0, 0.70710678f});
                    t->set_localScale({2, 2, 2});
                    ZazavEngine::Transform* weapon = ZazavEngine::GameObject::Find(S("Weapon"))->get_transform();
                    weapon->SetParent(t, false);
                    // The path is relative to World: first its child Player, then Camera below it.
                    // The managed result is kept and compared with the native camera after the
                    // step.
                    found = ZazavEngine::GameObject::Find(S("World"))->get_transform()->Find(S("Player/Camera"));
                }));
            CHILD_CHECK(ground->GetPosition().x == 1 && ground->GetPosition().y == 2 && ground->GetPosition().z == 3);
            CHILD_CHECK(Near(ground->GetRotation().y, 0.70710678f) && Near(ground->GetRotation().w, 0.70710678f));
            CHILD_CHECK(ground->GetLocalScale().x == 2 && ground->GetLocalScale().z == 2);
            CHILD_CHECK(NativeObject("Weapon")->QueryComponent<Transform>()->GetParent() == ground);
            CHILD_CHECK(NativeOf<Transform>(found) == NativeObject("Camera")->QueryComponent<Transform>());

            // GameObject: SetActive, AddComponent, GetComponent and
            // GetComponentsInChildren, tag and layer.
            std::string tag;
            int32_t componentCount = -1, renderersBelowWorld = -1;
            bool sameRenderer = false;
            CHILD_CHECK(InScript(
                [&](EndToEndScript& self)
                {
                    // The camera is looked up before it is switched off, since an inactive object
                    // would no longer be found by name.
                    ZazavEngine::GameObject* camera = ZazavEngine::GameObject::Find(S("Camera"));
                    camera->SetActive(false);
                    ZazavEngine::GameObject* go = self.get_gameObject();
                    go->AddComponent<EndToEndReceiver>();
                    go->set_tag(S("Enemy"));
                    go->set_layer(5);
                    tag = Utf8(go->get_tag());
                    ZazavEngine::GameObject* cube = ZazavEngine::GameObject::Find(S("Ground"));
                    sameRenderer = cube->GetComponent<ZazavEngine::Renderer>() != nullptr &&
                                   NativeOf<Renderer>(cube->GetComponent<ZazavEngine::Renderer>()) ==
                                       NativeObject("Ground")->QueryComponent<Renderer>();
                    // Read after AddComponent, so the new receiver is included in the count, which
                    // has to match the native one.
                    componentCount = go->GetComponents<ZazavEngine::Component>().Length();
                    renderersBelowWorld = ZazavEngine::GameObject::Find(S("World"))
                                              ->GetComponentsInChildren<ZazavEngine::Renderer>()
                                              .Length();
                }));
            CHILD_CHECK(NativeObject("Camera") == nullptr); // inactive objects are not found
            GameObject* playerObject = NativeObject("Player");
            // Transform, script, audio source, network view, receiver.
            CHILD_CHECK(playerObject->GetComponentCount() == 5);
            CHILD_CHECK(componentCount == 5);
            CHILD_CHECK(playerObject->GetLayer() == 5u);
            CHILD_CHECK(playerObject->GetTag() == 20000); // the sample's "Enemy" tag
            CHILD_CHECK(tag == "Enemy");
            CHILD_CHECK(sameRenderer);
            CHILD_CHECK(renderersBelowWorld ==
                        NativeRenderersBelow(*NativeObject("World")->QueryComponent<Transform>()));
            // Without this, two counts of zero would also agree and the comparison above would
            // prove nothing.
            CHILD_CHECK(renderersBelowWorld >= 1);

            // GetComponent<T>, from the game object and from a component:
            // the first call resolves T's engine type, the next ones go by
            // the kept type; a script class goes by its System.Type; a
            // destroyed game object raises the null-reference error.
            auto typedLookups = [&](const char* stage)
            {
                std::string failed;
                bool ran = InScript(
                    [&](EndToEndScript& self)
                    {
                        ZazavEngine::GameObject* go = self.get_gameObject();
                        ZazavEngine::GameObject* cube = ZazavEngine::GameObject::Find(S("Ground"));
                        // The same transform is asked for from the game object and from the
                        // component, and both must be the object that get_transform returns.
                        if (go->GetComponent<ZazavEngine::Transform>() != go->get_transform() ||
                            self.GetComponent<ZazavEngine::Transform>() != go->get_transform())
                            failed += " transform";
                        // Covers a hit and a miss: Ground has a renderer, the Player has none, and
                        // the miss has to come back as null.
                        if (NativeOf<Renderer>(cube->GetComponent<ZazavEngine::Renderer>()) !=
                                NativeObject("Ground")->QueryComponent<Renderer>() ||
                            go->GetComponent<ZazavEngine::Renderer>() != nullptr)
                            failed += " renderer";
                        // Index 4 is the last of the Player's five components, counted from 0,
                        // because the receiver was added to it in an earlier step.
                        if (NativeOf<Behaviour>(self.GetComponent<EndToEndReceiver>()) !=
                            NativeObject("Player")->GetComponentAtIndex(4)) // after the network view
                            failed += " script class";
                        // A clone is destroyed at once while its managed object is still held,
                        // which leaves a reference with nothing native behind it.
                        auto* gone = static_cast<ZazavEngine::GameObject*>(ZazavEngine::Object::Instantiate(cube));
                        ZazavEngine::Object::DestroyImmediate(gone);
                        std::string raised;
                        // The exception is caught inside the step so that it does not leave
                        // Update. If nothing is raised, raised stays empty and the comparison
                        // below reports it as a failure.
                        try
                        {
                            gone->GetComponent<ZazavEngine::Transform>();
                        }
                        catch (const script::ManagedException& e)
                        {
                            raised = script::ClassGetName(script::ObjectGetClass(e.object));
                        }
                        if (raised != "NullReferenceException")
                            failed += " destroyed (" + raised + ")";
                    });
                // When no frame took the step, the lookups added nothing to failed, so this line
                // is what keeps the stage from counting as passed.
                if (!ran)
                    failed = " no frame ran the step";
                if (!failed.empty())
                    std::fprintf(stderr, "typed lookups %s:%s\n", stage, failed.c_str());
                return failed.empty();
            };
            CHILD_CHECK(typedLookups("first"));
            CHILD_CHECK(typedLookups("with the engine types kept"));

            // Object: Instantiate, name, Destroy at the end of the frame,
            // DestroyImmediate.
            int32_t cloneID = 0, immediateID = 0;
            bool aliveWithinFrame = false;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    ZazavEngine::GameObject* cube = ZazavEngine::GameObject::Find(S("Ground"));
                    auto* clone = static_cast<ZazavEngine::GameObject*>(ZazavEngine::Object::Instantiate(cube));
                    clone->set_name(S("Ground copy"));
                    cloneID = clone->GetInstanceID();
                    ZazavEngine::Object::Destroy(clone);
                    // Asked after Destroy but in the same Update: the clone must still count as
                    // alive here and be gone once the frame is over.
                    aliveWithinFrame = ZazavEngine::Object::op_Implicit(clone);
                    auto* other = static_cast<ZazavEngine::GameObject*>(ZazavEngine::Object::Instantiate(cube));
                    immediateID = other->GetInstanceID();
                    ZazavEngine::Object::DestroyImmediate(other);
                }));
            CHILD_CHECK(aliveWithinFrame);
            CHILD_CHECK(cloneID != 0 && Live(cloneID) == nullptr);
            CHILD_CHECK(immediateID != 0 && Live(immediateID) == nullptr);
            // A clone that lives keeps its name on the native side.
            int32_t keptID = 0;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    auto* clone = ZazavEngine::Object::Instantiate(ZazavEngine::GameObject::Find(S("Ground")));
                    clone->set_name(S("Ground kept"));
                    keptID = clone->GetInstanceID();
                }));
            // dynamic_cast gives null both for a missing object and for one that is not a game
            // object, so a single check covers the two.
            auto* kept = dynamic_cast<GameObject*>(Live(keptID));
            CHILD_CHECK(kept != nullptr && std::string(kept->GetName()) == "Ground kept");
            CHILD_CHECK(NativeObject("Ground kept") == kept);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(EndToEnd, RenderersMaterialsAndResources)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            Renderer* renderer = NativeObject("Ground")->QueryComponent<Renderer>();
            CHILD_CHECK(renderer != nullptr);
            // The renderer holds its materials as instance IDs, so the ID is compared directly and
            // turned into an object through Live when a colour is needed.
            const int32_t sharedID = renderer->GetMaterial(0);
            const int colorID = FastPropertyName("_Color").index;
            int32_t loadedID = 0, sharedSeenID = 0;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    auto* r = ZazavEngine::GameObject::Find(S("Ground"))->GetComponent<ZazavEngine::Renderer>();
                    // The shared material is read before get_material, because that call puts a
                    // new instance into the renderer's slot.
                    sharedSeenID = r->get_sharedMaterial()->GetInstanceID();
                    r->get_material()->set_color(ZazavEngine::Color{1, 0, 0, 1});
                    ZazavEngine::Object* loaded = ZazavEngine::Resources::Load(S(kSampleResourcePath));
                    // A failed load is recorded as -1, which keeps it apart from the starting 0
                    // that would mean the step never got this far.
                    loadedID = loaded != nullptr ? loaded->GetInstanceID() : -1;
                }));
            // Renderer.material made an instance; the shared material keeps its colour.
            CHILD_CHECK(sharedSeenID == sharedID);
            // The slot is read again after the step: it must now hold another ID than sharedID.
            const int32_t instanceID = renderer->GetMaterial(0);
            CHILD_CHECK(instanceID != sharedID);
            float color[4] = {};
            static_cast<Material*>(Live(instanceID))->GetColor(colorID, color);
            CHILD_CHECK(color[0] == 1 && color[1] == 0 && color[2] == 0 && color[3] == 1);
            // The same buffer is filled again, now from the shared material, whose red, green and
            // blue must still be the sample's own.
            static_cast<Material*>(Live(sharedID))->GetColor(colorID, color);
            CHILD_CHECK(color[0] == kSampleCubeColor[0] && color[1] == kSampleCubeColor[1] &&
                        color[2] == kSampleCubeColor[2]);
            // The resource path names the cube's shared material.
            CHILD_CHECK(loadedID == sharedID);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

// A script adds the engine's mesh renderer by its managed class (the UI
// toolkit's draw calls do): the native renderer is made, reads back as a
// Renderer, and its extra vertex-stream mesh follows what scripts set.
TEST_F(EndToEnd, AMeshRendererAddedByItsManagedClassIsTheEnginesRenderer)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            // All three start false, so an early return from the step fails the checks below.
            bool sameAsRenderer = false, streamsSet = false, streamsCleared = false;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    auto* go = ZazavEngine::GameObject::New(S("Drawn"));
                    auto* added = go->AddComponent<ZazavEngine::MeshRenderer>();
                    // Leaves before the calls that need a live renderer; the test then fails on
                    // its checks and not on a bad pointer.
                    if (!ZazavEngine::Object::op_Implicit(added))
                        return;
                    // Asked for by the base class, and compared by pointer: the lookup must hand
                    // back the same managed object that AddComponent returned.
                    sameAsRenderer = go->GetComponent<ZazavEngine::Renderer>() == added;
                    // Any mesh would serve; Ground's is at hand in the scene. It is set, read
                    // back, then cleared with null, to show that the getter follows both changes.
                    auto* cube = ZazavEngine::GameObject::Find(S("Ground"))
                                     ->GetComponent<ZazavEngine::MeshFilter>()
                                     ->get_sharedMesh();
                    added->set_additionalVertexStreams(cube);
                    streamsSet = added->get_additionalVertexStreams() == cube;
                    added->set_additionalVertexStreams(nullptr);
                    streamsCleared = added->get_additionalVertexStreams() == nullptr;
                }));
            GameObject* drawn = NativeObject("Drawn");
            CHILD_CHECK(drawn != nullptr && drawn->QueryComponent<MeshRenderer>() != nullptr);
            CHILD_CHECK(sameAsRenderer);
            CHILD_CHECK(streamsSet);
            CHILD_CHECK(streamsCleared);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(EndToEnd, BehavioursTimeAndMessages)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            // Starts from an empty list, because the checks below count entries and address them
            // by index.
            g_Calls.clear();
            float deltaTime = -1;
            int32_t frameCount = -1;
            CHILD_CHECK(InScript(
                [&](EndToEndScript& self)
                {
                    deltaTime = ZazavEngine::Time::get_deltaTime();
                    frameCount = ZazavEngine::Time::get_frameCount();
                    // The receiver is added before the message goes out, so it hears the Ping in
                    // this same frame; being the later component, it answers after the script.
                    self.get_gameObject()->AddComponent<EndToEndReceiver>();
                    self.SendMessage(S("Ping")); // the script and the receiver
                    self.SendMessage(S("NoSuchMethod"), nullptr, ZazavEngine::SendMessageOptions::DontRequireReceiver);
                    // Both delays end midway between two frames, so small rounding errors cannot
                    // move them: at 30 frames a second, 0.25 s is 7.5 frames and ends at the 8th,
                    // and 0.45 s is 13.5 frames and ends at the 14th.
                    self.Invoke(S("Later"), 0.25f);
                    self.StartCoroutine(self.Wait(0.45f));
                }));
            // Comparing with the time manager now works because InScript stops right at the tick
            // that ran the step; another frame in between would change the frame count.
            CHILD_CHECK(Near(deltaTime, GetTimeManager().GetDeltaTime()) && deltaTime > 0.0f);
            CHILD_CHECK(frameCount == GetTimeManager().GetFrameCount());
            CHILD_CHECK(g_Calls.size() == 2 && g_Calls[0] == "Ping" && g_Calls[1] == "Receiver.Ping");
            // Nothing more until the delays pass on the virtual clock (30 frames a
            // second): 0.25 s is past after 8 frames, 0.45 s after 14.
            Frames(3);
            // Three frames are 0.1 s, short of both delays, so an early call would show up here.
            // The 22 that follow bring it to 25 frames, well past the 14 needed.
            CHILD_CHECK(g_Calls.size() == 2);
            Frames(22);
            CHILD_CHECK(g_Calls.size() == 4);
            CHILD_CHECK(deltaTime == 1.0f / 30.0f || Near(deltaTime, 1.0f / 30.0f));
            CHILD_CHECK(g_Calls[2] == "Later at frame " + std::to_string(frameCount + 8));
            CHILD_CHECK(g_Calls[3] == "Waited 14 frames, 467 ms");

            // The options are not used: a missing required receiver logs
            // nothing. enabled goes to the native behaviour.
            LogCapture log;
            // Starts true, the opposite of the expected answer, so a step that did not run fails
            // the check.
            bool enabledAfter = true;
            CHILD_CHECK(InScript(
                [&](EndToEndScript& self)
                {
                    self.SendMessage(S("NoSuchMethod"), nullptr, ZazavEngine::SendMessageOptions::RequireReceiver);
                    auto* receiver = self.GetComponent<EndToEndReceiver>();
                    receiver->set_enabled(false);
                    enabledAfter = receiver->get_enabled();
                }));
            CHILD_CHECK(!log.Contains("NoSuchMethod"));
            CHILD_CHECK(!enabledAfter);
            // Walks the native components and counts the disabled ones. Those that are not a
            // Behaviour, such as the Transform, fail the cast and are passed over. Exactly one
            // shows that set_enabled reached the receiver and nothing else on the Player.
            int disabled = 0;
            for (int i = 0; i < NativeObject("Player")->GetComponentCount(); ++i)
                if (auto* b = dynamic_cast<Behaviour*>(NativeObject("Player")->GetComponentAtIndex(i)))
                    disabled += b->GetEnabled() ? 0 : 1;
            CHILD_CHECK(disabled == 1);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(EndToEnd, TheScenesAudioListenerIsFoundByItsHandle)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            ZazavEngine::AudioListener* found = nullptr;
            CHILD_CHECK(InScript([&](EndToEndScript&)
                                 { found = ZazavEngine::Object::FindObjectOfType<ZazavEngine::AudioListener>(); }));
            CHILD_CHECK(found != nullptr);
            // The leading colons pick the engine's native AudioListener over the managed class of
            // the same name; both sides must lead to the listener on the scene's Camera.
            CHILD_CHECK(NativeOf<::AudioListener>(found) == NativeObject("Camera")->QueryComponent<::AudioListener>());
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(EndToEnd, TouchesOfTheHostsScenarioAndASecondScene)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            // Scenario events use the host's absolute tick count, so the touch is placed two ticks
            // ahead of the current one and is still to come when it is loaded.
            const uint64_t now = HostRunLoop::main().TickCount();
            std::string scenario = R"({"events": [{"tick": )" + std::to_string(now + 2) +
                                   R"(, "type": "touch", "phase": "began", "id": 1, "x": 100, "y": 600}]})";
            std::string error;
            CHILD_CHECK(HostRunLoop::main().LoadScenario(scenario, error));
            int32_t count = -1;
            ZazavEngine::Touch touch{};
            // Looks at one frame at a time and stops at the first that has a touch, since a later
            // frame would no longer report the Began phase.
            for (int i = 0; i < 4 && count <= 0; ++i)
                CHILD_CHECK(InScript(
                    [&](EndToEndScript&)
                    {
                        script::ArrayOf<ZazavEngine::Touch> touches = ZazavEngine::Input::get_touches();
                        count = touches.Length();
                        if (count > 0)
                            touch = touches[0];
                    }));
            CHILD_CHECK(count == 1);
            CHILD_CHECK(touch.phase == ZazavEngine::TouchPhase::Began);
            CHILD_CHECK(touch.position.x == 200.0f); // points times the screen's scale

            // The scene is asked for as "level1", while the scene that becomes active reports its
            // name as "Level1".
            CHILD_CHECK(
                InScript([&](EndToEndScript&) { ZazavEngine::SceneManagement::SceneManager::LoadScene(S("level1")); }));
            // The load is requested from inside Update; these frames give the change of scene time
            // to finish before the native side is read.
            Frames(3);
            ZazavScene* active = GetRuntimeSceneManager()->GetActiveScene();
            CHILD_CHECK(active != nullptr && active->GetName() == "Level1");
            CHILD_CHECK(NativeObject(kSampleSecondSceneObjectName) != nullptr);
            // The first scene's object must be gone, which shows that the new scene replaced the
            // old one and was not added to it.
            CHILD_CHECK(NativeObject("Ground") == nullptr);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

// The crate falls onto Ground: its script gets "OnCollisionEnter" with the
// managed record; at rest, a touch on it reaches "OnMouseDown" through the
// mouse emulation, the camera's dispatcher and the physics ray cast.
TEST_F(EndToEnd, TheFallingCrateCollidesAndATouchOnItClicksIt)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            // Clears the record before the receiver exists, so the counts belong to this test.
            g_Crate = CrateHits{};
            CHILD_CHECK(InScript([&](EndToEndScript&)
                                 { ZazavEngine::GameObject::Find(S("Crate"))->AddComponent<CrateReceiver>(); }));
            // Goes frame by frame and stops at the first collision; 120 frames are 4 seconds at 30
            // frames a second, the most the fall may take.
            for (int i = 0; i < 120 && g_Crate.collisions == 0; ++i)
                Frames(1);
            CHILD_CHECK(g_Crate.collisions >= 1);
            CHILD_CHECK(g_Crate.otherObject == "Ground");
            CHILD_CHECK(g_Crate.otherCollider == "BoxCollider");
            CHILD_CHECK(g_Crate.contacts >= 1);
            CHILD_CHECK(g_Crate.relativeSpeed > 0.5f); // the speed it fell at, from before the solve
            // Two seconds to settle, so the crate does not move away between working out its
            // screen point and touching it.
            Frames(60); // at rest

            // The screen's scale from a probe touch, then the crate's point.
            const auto touchAt = [](uint64_t tick, const char* phase, float x, float y)
            {
                return R"({"tick": )" + std::to_string(tick) + R"(, "type": "touch", "phase": ")" + phase +
                       R"(", "id": 1, "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}";
            };
            std::string error;
            uint64_t now = HostRunLoop::main().TickCount();
            CHILD_CHECK(HostRunLoop::main().LoadScenario(R"({"events": [)" + touchAt(now + 2, "began", 100, 100) +
                                                             "," + touchAt(now + 4, "ended", 100, 100) + "]}",
                                                         error));
            float scale = 0;
            // The probe goes down at x = 100 points, so the position a script reads, divided by
            // 100, is the scale: 200 pixels give 2. The loop ends as soon as a touch has been
            // seen.
            for (int i = 0; i < 6 && scale == 0; ++i)
                CHILD_CHECK(InScript(
                    [&](EndToEndScript&)
                    {
                        script::ArrayOf<ZazavEngine::Touch> touches = ZazavEngine::Input::get_touches();
                        if (touches.Length() > 0)
                            scale = touches[0].position.x / 100.0f;
                    }));
            // Lets the probe's ended event play out, so that the next touch starts as a new press.
            Frames(4);
            CHILD_CHECK(scale > 0);
            CHILD_CHECK(g_Crate.mouseDowns == 0); // the probe missed the crate
            ZazavEngine::Vector3 screen{};
            int32_t height = 0;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    auto* camera = ZazavEngine::GameObject::Find(S("Camera"))->GetComponent<ZazavEngine::Camera>();
                    auto* crate = ZazavEngine::GameObject::Find(S("Crate"))->get_transform();
                    screen = camera->WorldToScreenPoint(crate->get_position());
                    height = ZazavEngine::Screen::get_height();
                }));
            // Turns a screen point into a touch point: divide by the scale, and flip y, because
            // screen points count up from the bottom and touches count down from the top. With
            // scale 2 and height 1000, the point (300, 400) becomes x = 150 and y = (1000 - 400) /
            // 2 = 300.
            const float x = screen.x / scale, y = (float(height) - screen.y) / scale;
            now = HostRunLoop::main().TickCount();
            // The finger stays down for six ticks, so the press lasts longer than a single tick,
            // yet it must count as one click.
            CHILD_CHECK(HostRunLoop::main().LoadScenario(
                R"({"events": [)" + touchAt(now + 2, "began", x, y) + "," + touchAt(now + 8, "ended", x, y) + "]}",
                error));
            Frames(8);
            CHILD_CHECK(g_Crate.mouseDowns == 1);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(EndToEnd, DebugLogCarriesTheManagedStackAndAnExceptionFromUpdateIsLoggedOnce)
{
    ChildResult r = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            // Captured from after the boot, so start-up messages are not among the entries.
            LogCapture log;
            CHILD_CHECK(InScript([&](EndToEndScript&) { ZazavEngine::Debug::Log(S("hello from the script")); }));
            // Points at the matching entry, and is used before log.Clear() below empties the
            // capture.
            const LogCapture::Entry* hello = nullptr;
            for (const LogCapture::Entry& e : log.Entries())
                if (e.message == "hello from the script")
                    hello = &e;
            CHILD_CHECK(hello != nullptr);
            // Steps run inside the script's Update, so that method has to appear in the managed
            // stack of a message logged from one.
            CHILD_CHECK(hello->stackTrace.find("EndToEndScript:Update()") != std::string::npos);

            log.Clear();
            // Picks the very next Update. The counter moves past this value afterwards, so the
            // script throws once and needs no reset.
            g_ThrowAtUpdate = g_Updates + 1;
            Frames(1);
            // Taken after the frame that threw; one more frame must raise it by exactly one.
            const int after = g_Updates;
            Frames(1);
            CHILD_CHECK(g_Updates == after + 1); // the next frame runs the script again
            // Entries are counted over both frames, so a second report of the same exception, in
            // its own frame or the next, would fail the test.
            size_t thrown = 0;
            for (const LogCapture::Entry& e : log.Entries())
                if (e.message.find("thrown from Update") != std::string::npos)
                {
                    ++thrown;
                    CHILD_CHECK(e.message.find("InvalidOperationException") != std::string::npos);
                    CHILD_CHECK(e.stackTrace.find("EndToEndScript:Update()") != std::string::npos);
                }
            CHILD_CHECK(thrown == 1);
            return End();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(EndToEnd, PlayerPrefsOutliveTheProgram)
{
    // The two children are separate processes that share just the sandbox folder, so the second
    // can learn the score only from what the first one saved.
    ChildResult first = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    ZazavEngine::PlayerPrefs::SetInt(S("best score"), 4711);
                    ZazavEngine::PlayerPrefs::Save();
                }));
            // Read through the native store in the same run, which shows that the script's key and
            // value arrive there unchanged, space included.
            CHILD_CHECK(PlayerPrefs::GetInt(CoreString("best score")) == 4711);
            return End();
        });
    // An assert, because without a saved score the second run would have nothing to show.
    ASSERT_EQ(first.status, 0) << first.output;
    ChildResult second = RunInChild(
        [&]
        {
            Boot(m_Sandbox.Path());
            int32_t read = 0;
            bool has = false;
            CHILD_CHECK(InScript(
                [&](EndToEndScript&)
                {
                    has = ZazavEngine::PlayerPrefs::HasKey(S("best score"));
                    // The fallback of 0 differs from 4711, so a missing key cannot pass for the
                    // saved score.
                    read = ZazavEngine::PlayerPrefs::GetInt(S("best score"), 0);
                }));
            CHILD_CHECK(has && read == 4711);
            return End();
        });
    EXPECT_EQ(second.status, 0) << second.output;
}
} // namespace
