/*
 * Feeds the listener's position, velocity and orientation to the kit and places the filters of its
 * game object in the "FX_IgnoreVol" group. Enabling registers the listener, inserts the filters
 * and sends a first update; after that either Update() or FixedUpdate() does the sending,
 * depending on whether a rigid body moves the object. Each update measures velocity against the
 * position stored by the one before, so the updates have to run at the rate of the time step they
 * divide by. Adding a component to the game object inserts the filters again, and a separate
 * release path drops their units.
 */
#include "Runtime/Audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
const char kListenerFile[] = "./Runtime/Audio/AudioListener.cpp";

#define LISTENER_CHECK(call)                                                                                          \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT checkResult_ = (call);                                                                           \
        if (checkResult_ != FMOD::OK)                                                                                 \
            LogErrorF("%s(%d) : Error executing %s (%s)", kListenerFile, __LINE__, #call, FMOD::ErrorString(checkResult_)); \
    } while (0)

// The added component may be a filter. The whole set is inserted again, which works because
// ApplyFilters() takes each unit out before adding it.
void OnListenerDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void InitializeAudioListenerClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: if the handler already has its class tables, the new callback takes
    // effect only after they are resolved again.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<AudioListener>(), kOnDidAddComponent, &OnListenerDidAddComponent,
                                    TypeOf<Zazav::Component>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void AudioListener::RegisterClass()
{
    RegisterObjectClass<AudioListener, AudioBehaviour>("AudioListener", "", 81, false, false, &InitializeAudioListenerClass);
}

namespace
{
Transform* TransformOf(const Zazav::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// Very short vectors give zero instead of a division by almost nothing, and so does NaN, which
// fails the comparison. (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}
} // namespace

Vector3f AudioListener::GetWorldPosition() const
{
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void AudioListener::AddToManager()
{
    // Seeds the last position before DoUpdate(), so the first velocity is zero and not a jump from
    // wherever the listener was last active.
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManager())
        manager->AddListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    m_ListenerNode.Unlink();
}

// The physics module is not a dependency of audio: the body is found by its
// class name.
void AudioListener::FindVelocityUpdateMode()
{
    // Frames are the default, which also holds when no "Rigidbody" type is registered.
    m_VelocityUpdateMode = kVelocityFrames;
    const TypeRecord* body = TypeRegistry::FindTypeByName("Rigidbody");
    if (body == nullptr)
        return;
    // A body on any ancestor moves the listener too, so the search climbs from the listener's own
    // object to the root.
    for (Transform* t = TransformOf(*this); t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr(); go != nullptr && go->QueryComponentByType(body) != nullptr)
        {
            m_VelocityUpdateMode = kVelocityFixedSteps;
            return;
        }
}

void AudioListener::Update()
{
    if (m_VelocityUpdateMode == kVelocityUndecided)
        FindVelocityUpdateMode();
    // Update() and FixedUpdate() test for different modes, so only one of them sends. If both did,
    // the second would measure almost no movement and report a wrong velocity.
    if (m_VelocityUpdateMode == kVelocityFrames)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUndecided)
        FindVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityFixedSteps)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = TransformOf(*this);
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    if (transform != nullptr)
        transform->GetWorldToLocalMatrix(m_WorldToLocal);
    const TimeManager* time = GetTimeManagerPtr();
    // Velocity is the movement times the inverse time step: 0.5 units in a 0.02 s step gives 0.5 *
    // 50 = 25 units per second. Without a time manager it is zero.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.f;
    m_Velocity = Vector3f((p.x - m_LastPosition.x) * inverseDelta, (p.y - m_LastPosition.y) * inverseDelta,
                          (p.z - m_LastPosition.z) * inverseDelta);
    // Scale in the hierarchy can stretch a transformed direction, while the kit expects unit
    // vectors.
    const Vector3f up = transform != nullptr ? UnitOrZero(transform->TransformDirection(Vector3f(0, 1, 0))) : Vector3f(0, 0, 0);
    const Vector3f forward =
        transform != nullptr ? UnitOrZero(transform->TransformDirection(Vector3f(0, 0, 1))) : Vector3f(0, 0, 0);
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        const FMOD::VECTOR kp{p.x, p.y, p.z}, kv{m_Velocity.x, m_Velocity.y, m_Velocity.z};
        const FMOD::VECTOR kf{forward.x, forward.y, forward.z}, ku{up.x, up.y, up.z};
        manager->GetFMODSystem()->set3DListenerAttributes(0, &kp, &kv, &kf, &ku);
        // Keeps a copy of what the kit was last given, so it changes only when something was
        // really sent.
        m_Sent[0] = p;
        m_Sent[1] = m_Velocity;
        m_Sent[2] = forward;
        m_Sent[3] = up;
    }
    // Stored even when there is no kit system, so the first velocity sent later covers one step
    // and not the whole silent time.
    m_LastPosition = p;
    GameObject* go = GetGameObjectPtr();
    if (AudioLowPassFilter* lowPass = go != nullptr ? go->QueryComponent<AudioLowPassFilter>() : nullptr;
        lowPass != nullptr && lowPass->GetDSP() != nullptr && lowPass->GetCustomCutoffCurve().GetKeyCount() != 0)
    {
        // A listener has no distance to itself, so only the first key counts and the rest of the
        // curve is ignored.
        const float v = lowPass->GetCustomCutoffCurve().GetKey(0).value;
        // Maps level 0 to 1 onto 10 to 22000 Hz: 0 gives 10, 0.5 gives 11005 and 1 gives 22000.
        // Levels above 1 are capped, and negative ones give 10.
        lowPass->SetCutoffFrequency(v < 0.f ? 10.f : std::min(v, 1.f) * 21990.f + 10.f);
    }
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManager();
    GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || go == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Zazav::Component* component = go->GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (component != nullptr && component->Is<AudioFilter>())
            dsp = static_cast<AudioFilter*>(component)->GetOrCreateDSP();
        else if (component != nullptr && component->Is<MonoBehaviour>())
            dsp = static_cast<MonoBehaviour*>(component)->GetOrCreateScriptFilterDSP();
        // Null means the component is no filter, has no script filter or could not get a unit. The
        // others are still inserted.
        if (dsp == nullptr)
            continue;
        if (AudioCustomFilter* custom = AudioCustomFilter::FromDSP(dsp))
        {
            // A source is playing this script filter's unit; taking it would pull it out of that
            // source.
            if (custom->m_PlayingSource != nullptr)
                continue;
            custom->m_OwningListener = this;
        }
        // Taking the unit out of its present place first keeps it from being connected twice when
        // this method runs again.
        LISTENER_CHECK(dsp->remove());
        if (FMOD::RESULT r = manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0); r != FMOD::OK)
            LogErrorF("%s(%d) : Error executing %s (%s)", kListenerFile, __LINE__,
                      "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)", FMOD::ErrorString(r));
    }
}

// Releases the units but keeps the components, so ApplyFilters() can create and insert new ones.
// GetScriptFilter() is used here because the get-or-create call would build a unit just to drop
// it.
void ReleaseFilterDSPsOf(GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* component = go.GetComponentAtIndex(i);
        if (component != nullptr && component->Is<AudioFilter>())
            static_cast<AudioFilter*>(component)->MainThreadCleanup();
        else if (component != nullptr && component->Is<MonoBehaviour>())
            if (AudioCustomFilter* custom = static_cast<MonoBehaviour*>(component)->GetScriptFilter())
                custom->Cleanup();
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    if (GameObject* go = GetGameObjectPtr())
        ReleaseFilterDSPsOf(*go);
}
