// Tweens and callback lists as a bundle could hold them: up to eight
// tweens of seven kinds on one widget's object, with their style, easing,
// delay, duration, time-scale switch and end values from the bytes (NaN,
// infinities and extremes included), and finish lists whose entries name a
// tween's method, a name no tween has, or a raw callback that flips a
// tween; the curve answering the identity or a value from the bytes. A
// hundred frames of updates with steps of any length, the bytes
// replaying, resetting or flipping tweens on the way. Nothing may escape,
// and no NaN or infinity may reach a transform or the widget's colour or
// size. The engine calls are the panel fuzz target's small fakes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine-api/AnimationCurve.h"
#include "engine-api/Debug.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Mesh.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;
using ZazavEngine::Color32;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

#include "fuzz/ui_panel_live/FakePanelEngine.h"

namespace
{
using namespace panel_fakes;

// The scaled clock. The frame loop in the entry point writes both values, and GameTime and
// GameDelta hand them to whatever asks for the engine's time.
float g_Time = 0, g_Delta = 0;
// The tweens' curves: the identity, or a value the bytes give (NaN among them).
bool g_CurveFixed = false;
float g_CurveValue = 0;
void CurveInit(ZazavEngine::AnimationCurve*, script::Array*) {}
float CurveEvaluate(ZazavEngine::AnimationCurve*, float t)
{
    return g_CurveFixed ? g_CurveValue : t;
}
// Rotations as the engine forms them (z, then x, then y), blended by a
// normalised lerp: NaN in, NaN out, as the engine's own.
void FromEuler(Vector3* e, Quaternion* q)
{
    // The angles arrive in radians and are halved here. A half turn about z, (0, 0, pi), gives cz
    // = 0 and sz = 1, so the result is about (0, 0, 1, 0).
    const float cx = std::cos(e->x * 0.5f), sx = std::sin(e->x * 0.5f);
    const float cy = std::cos(e->y * 0.5f), sy = std::sin(e->y * 0.5f);
    const float cz = std::cos(e->z * 0.5f), sz = std::sin(e->z * 0.5f);
    *q = Quaternion{sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                    cx * cy * cz + sx * sy * sz};
}
void Blend(Quaternion* a, Quaternion* b, float t, Quaternion* out)
{
    // A quaternion and its negation are the same rotation, so a negative dot product flips b and
    // the blend takes the shorter way. From (0, 0, 0, 1) to (0, 0, 0, -1) the sign is -1 and
    // nothing moves. t is not clamped.
    const float dot = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    Quaternion q{a->x + (sign * b->x - a->x) * t, a->y + (sign * b->y - a->y) * t, a->z + (sign * b->z - a->z) * t,
                 a->w + (sign * b->w - a->w) * t};
    // The test below is false for a zero length and also for a NaN one, and both yield the
    // identity. An infinite length passes it, and infinite parts then divide to NaN.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    *out = length > 0.0f ? Quaternion{q.x / length, q.y / length, q.z / length, q.w / length} : Quaternion{0, 0, 0, 1};
}
// Warnings (a finish entry naming a method no tween has) go nowhere.
void IgnoreLog(ZazavEngine::LogType, script::String*, ZazavEngine::Object*) {}
void IgnoreException(script::Exception*, ZazavEngine::Object*) {}
void CurveInit0(ZazavEngine::AnimationCurve*) {}
int32_t CurveLength(ZazavEngine::AnimationCurve*)
{
    // The same two keys whatever keys the curve was built with, since CurveInit stores none of
    // them.
    return 2;
}
float GameTime()
{
    return g_Time;
}
float GameDelta()
{
    return g_Delta;
}

void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

// One-time setup, built on the first input. The registrars have to be in place before the image is
// opened by name, and the shader can only be made once the runtime is initialised.
struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiTweenFieldsFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiTweenFieldsFuzz.dll");
        InstallFakes();
        script::AddInternalCall("ZazavEngine.Time::get_time()", &GameTime);
        script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &GameDelta);
        // The instance calls receive the curve as a first parameter that the signature string
        // leaves out, and a by-reference argument arrives as a pointer. The string and the
        // function's parameters must be changed together.
        script::AddInternalCall("ZazavEngine.AnimationCurve::Init(ZazavEngine.Keyframe[])", &CurveInit);
        script::AddInternalCall("ZazavEngine.AnimationCurve::Cleanup()", &CurveInit0);
        script::AddInternalCall("ZazavEngine.AnimationCurve::Evaluate(System.Single)", &CurveEvaluate);
        script::AddInternalCall("ZazavEngine.AnimationCurve::get_length()", &CurveLength);
        script::AddInternalCall(
            "ZazavEngine.DebugLogHandler::Internal_Log(ZazavEngine.LogType,System.String,ZazavEngine.Object)",
            &IgnoreLog);
        script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_LogException(System.Exception,ZazavEngine.Object)",
                                &IgnoreException);
        script::AddInternalCall(
            "ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(ZazavEngine.Vector3&,ZazavEngine.Quaternion&)",
            &FromEuler);
        script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp(ZazavEngine.Quaternion&,"
                                "ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)",
                                &Blend);
        g_Shader = script::New<ZazavEngine::Shader>();
        // Static because g_Roots keeps pointing at it after the constructor returns. Keep and
        // ResetWorld work on this list for every later input.
        static std::vector<script::Rooted<script::Object>> keep;
        g_Roots = &keep;
        Keep(g_Shader);
    }
};

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Gives a whole value or zero, never a partly filled one. With 5 bytes and at = 4, a float
    // reads as 0 and at becomes 8, so the last byte is passed over and More() turns false.
    template <class T> T Next()
    {
        T value{};
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    bool More() const { return at < size; }
};

// The current input's tweens in the order they were added. FlipOne, the finish lists and the frame
// loop all pick from this list, and ResetWorld empties it.
std::vector<UITweener*> g_Tweens;
uint32_t g_Flip = 0;

// A raw callback of a finish list: flips the next tween's direction.
void FlipOne()
{
    // The guard keeps the modulo from dividing by zero. The counter goes round the list, so
    // neighbouring calls flip neighbouring tweens.
    if (!g_Tweens.empty())
        g_Tweens[g_Flip++ % g_Tweens.size()]->Toggle();
}

Vector3 Vec(Reader& in)
{
    // Braces fix the evaluation order from left to right, so x, y and z take the bytes in that
    // order.
    return {in.Next<float>(), in.Next<float>(), in.Next<float>()};
}

UITweener* AddTween(Reader& in, Node* n)
{
    UITweener* t = nullptr;
    // The kind decides how many bytes the end values take: 32 for a colour, 24 for a vector pair,
    // 16 for the saturation and value pair, 8 for an alpha or a width. Changing this byte
    // therefore shifts the meaning of everything after it.
    switch (in.Next<uint8_t>() % 7)
    {
    case 0:
    {
        auto* c = static_cast<TweenColor*>(Add(n, script::ClassOf<TweenColor>()));
        c->from = {in.Next<float>(), in.Next<float>(), in.Next<float>(), in.Next<float>()};
        c->to = {in.Next<float>(), in.Next<float>(), in.Next<float>(), in.Next<float>()};
        t = c;
        break;
    }
    case 1:
    {
        auto* a = static_cast<TweenAlpha*>(Add(n, script::ClassOf<TweenAlpha>()));
        a->from = in.Next<float>();
        a->to = in.Next<float>();
        t = a;
        break;
    }
    case 2:
    {
        auto* p = static_cast<TweenPosition*>(Add(n, script::ClassOf<TweenPosition>()));
        p->from = Vec(in);
        p->to = Vec(in);
        t = p;
        break;
    }
    case 3:
    {
        auto* s = static_cast<TweenScale*>(Add(n, script::ClassOf<TweenScale>()));
        s->from = Vec(in);
        s->to = Vec(in);
        t = s;
        break;
    }
    case 4:
    {
        auto* r = static_cast<TweenRotation*>(Add(n, script::ClassOf<TweenRotation>()));
        r->from = Vec(in);
        r->to = Vec(in);
        t = r;
        break;
    }
    case 5:
    {
        auto* w = static_cast<TweenWidth*>(Add(n, script::ClassOf<TweenWidth>()));
        w->from = in.Next<int32_t>();
        w->to = in.Next<int32_t>();
        t = w;
        break;
    }
    default:
    {
        auto* h = static_cast<TweenSatValMod*>(Add(n, script::ClassOf<TweenSatValMod>()));
        h->from = {in.Next<float>(), in.Next<float>()};
        h->to = {in.Next<float>(), in.Next<float>()};
        t = h;
        break;
    }
    }
    // The shared settings below follow Construct, so no default it sets can replace the values
    // from the bytes.
    t->Construct();
    // Easing and style are cast from a signed byte without a range check, so numbers from -128 to
    // 127 reach the tween, not just the named ones.
    t->method = static_cast<TweenMethod>(in.Next<int8_t>());
    t->style = static_cast<TweenStyle>(in.Next<int8_t>());
    t->ignoreTimeScale = in.Next<uint8_t>() & 1;
    t->steeperCurves = in.Next<uint8_t>() & 1;
    t->delay = in.Next<float>();
    t->duration = in.Next<float>();
    return t;
}

// Needs g_Tweens filled, as each target is picked modulo its size. A tween may name itself, a
// later tween or the same target twice.
void FillFinishList(Reader& in, UITweener* t)
{
    static const char* const kNames[] = {"PlayForward", "PlayReverse", "ResetToBeginning", "Toggle", "Missing", ""};
    const int entries = in.Next<uint8_t>() % 5;
    for (int i = 0; i < entries; ++i)
    {
        const uint8_t pick = in.Next<uint8_t>();
        // One byte makes several choices. 0x47 has its low three bits set, so it adds the raw
        // callback with false as the last argument. 0x46 is 70, and 70 % 6 = 4 picks "Missing",
        // with bit 0x40 passing true.
        if (pick % 8 == 7)
        {
            EventDelegate::Add(t->onFinished, EventDelegate::NewCallback(&FlipOne), (pick & 0x80) != 0);
            continue;
        }
        UITweener* target = g_Tweens[in.Next<uint8_t>() % g_Tweens.size()];
        EventDelegate* entry = EventDelegate::New(target, script::StringNew(kNames[pick % 6]));
        EventDelegate::Add(t->onFinished, entry, (pick & 0x40) != 0);
    }
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Reads the values back from the fake engine's node and from the widget itself, so it sees what
// the tweens really wrote and not what they meant to write.
void Check(Node* n, UITexture* w)
{
    if (!Finite(n->position) || !Finite(n->scale))
        Fail("a NaN or infinity reached the transform");
    const Quaternion q = n->rotation;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        Fail("a NaN or infinity reached the rotation");
    const ZazavEngine::Color c = w->color;
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a))
        Fail("a NaN or infinity reached the colour");
}

void ResetWorld()
{
    g_Tweens.clear();
    // Components are cut off from their native side while the nodes still list them. Deleting the
    // nodes first would lose those lists.
    for (Node* n : g_Nodes)
        for (script::Object* c : n->components)
            static_cast<ZazavEngine::Object*>(c)->m_NativePtr = nullptr;
    for (Node* n : g_Nodes)
        delete n;
    g_Nodes.clear();
    g_NodeOf.clear();
    g_Disabled.clear();
    g_Queue.clear();
    g_MeshVertices.clear();
    g_SharedMesh.clear();
    g_RendererMaterial.clear();
    // This drops the shader's root too. Runtime makes the shader just once, so it must be kept
    // again at once to survive into the next input.
    g_Roots->clear();
    Keep(g_Shader);
    // A static pointer that could otherwise still name a tween of the finished input.
    UITweener::current = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    (void)runtime;
    Reader in{data, size};
    try
    {
        auto* go = script::New<ZazavEngine::GameObject>();
        Attach(go, "Tweened");
        Node* n = NodeOf(go);
        auto* widget = static_cast<UITexture*>(Add(n, script::ClassOf<UITexture>()));
        widget->Construct();
        const uint8_t curve = in.Next<uint8_t>();
        // An odd byte fixes the curve and takes four more bytes for its value; an even one takes
        // none.
        g_CurveFixed = (curve & 1) != 0;
        g_CurveValue = g_CurveFixed ? in.Next<float>() : 0.0f;
        // Between one and eight tweens: a byte of 8 gives 1. Being at least one keeps the later
        // modulos by the list's size valid.
        const int count = 1 + in.Next<uint8_t>() % 8;
        for (int i = 0; i < count; ++i)
            g_Tweens.push_back(AddTween(in, n));
        // A second pass, so that an entry can target a tween added after its owner.
        for (UITweener* t : g_Tweens)
            FillFinishList(in, t);
        for (UITweener* t : g_Tweens)
            t->Start();
        for (int frame = 0; frame < 100; ++frame, ++g_Frame)
        {
            // Any step the bytes give, the real clock and the scaled one apart.
            const float step = in.More() ? in.Next<float>() : 1.0f / 60.0f;
            // A step of -0.5 counts as 0.5, and NaN or infinity as 0, so the scaled clock does not
            // run backwards within an input.
            g_Delta = std::isfinite(step) ? std::fabs(step) : 0.0f;
            g_Time += g_Delta;
            g_RealTime += 1.0f / 60.0f;
            // Enabled is asked just before each update, so a change made by an earlier tween's
            // finish list counts in the same frame.
            for (size_t i = 0; i < g_Tweens.size(); ++i)
                if (g_Tweens[i]->get_enabled())
                    g_Tweens[i]->Update();
            Check(n, widget);
            // Once the bytes run out, the remaining frames go on at a sixtieth of a second with no
            // more actions.
            if (!in.More())
                continue;
            const uint8_t action = in.Next<uint8_t>();
            UITweener* t = g_Tweens[action % g_Tweens.size()];
            // The top three bits choose the action and the whole byte chooses the tween. With four
            // tweens, 0x23 is 35: 35 >> 5 = 1 plays, 35 % 4 = 3 takes the last one, and the odd
            // bit passes true. Bytes from 128 up do nothing.
            switch (action >> 5)
            {
            case 0:
                t->ResetToBeginning();
                break;
            case 1:
                t->Play(action & 1);
                break;
            case 2:
                // The factor goes in unfiltered, so NaN, infinities and values outside 0 to 1 get
                // through, as they do for Sample below.
                t->set_tweenFactor(in.Next<float>());
                break;
            case 3:
                t->Sample(in.Next<float>(), action & 1);
                break;
            default:
                break;
            }
            // Checked again because an action can write to the widget outside any update. The
            // earlier check has already covered the updates alone.
            Check(n, widget);
        }
    }
    catch (const script::ManagedException& e)
    {
        // The message is read before ResetWorld lets go of the roots, and the world is cleared
        // before the failure is reported.
        std::fprintf(stderr, "raised: %s\n", Text(script::ExceptionGetMessage(e.object)).c_str());
        ResetWorld();
        Fail("a tween or its finish list raised");
    }
    ResetWorld();
    return 0;
}
