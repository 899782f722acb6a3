/*
 * Moves small script records across the native boundary and describes them to the script runtime.
 * A HumanBone goes out through HumanBoneToNative, which allocates two C strings that
 * HumanBoneCleanup must release afterwards; HumanBoneFromNative only reads its source. HostData is
 * refused in both directions. The Register functions bind the names scripts see to the C++
 * members.
 */
#include "engine-api/ValueRecords.h"

#include <cstdlib>

#include "engine-api/Marshalling.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// The CLI standard requires both special-name flags on a method called .ctor, so public alone is
// not enough.
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
}

void HumanBoneToNative(const HumanBone& managed, HumanBoneNative& native)
{
    // Pointers already held in native are overwritten without being freed, so a filled record must
    // go through HumanBoneCleanup before it is filled again.
    native.boneName = script::StringToCString(managed.m_BoneName);
    native.humanName = script::StringToCString(managed.m_HumanName);
    native.limit = managed.limit;
}

void HumanBoneFromNative(const HumanBoneNative& native, HumanBone& managed)
{
    // Null is tested first so that a missing text comes back as a null reference. The native
    // strings are not freed here and still need their cleanup.
    managed.m_BoneName = native.boneName != nullptr ? script::StringNew(native.boneName) : nullptr;
    managed.m_HumanName = native.humanName != nullptr ? script::StringNew(native.humanName) : nullptr;
    managed.limit = native.limit;
}

void HumanBoneCleanup(HumanBoneNative& native)
{
    // free accepts null, and the pointers are cleared below, so a second cleanup of the same
    // record does nothing. The strings must come from the malloc family.
    std::free(native.boneName);
    std::free(native.humanName);
    native.boneName = nullptr;
    native.humanName = nullptr;
}

void HostDataToNative(const HostData&, HostDataNative*)
{
    // Raised before either argument is touched. The function is declared noreturn, so this call
    // must not come back.
    engine_api::RaiseUnmarshallableField("m_IP", "HostData");
}

void HostDataFromNative(const HostDataNative*, HostData&)
{
    engine_api::RaiseUnmarshallableField("m_IP", "HostData");
}

// The field inSlope and the property inTangent reach the same float, m_InTangent; outSlope and
// outTangent share m_OutTangent likewise. Of the two constructors, the shorter one leaves both
// tangents at 0.
void RegisterKeyframe(script::ImageBuilder& image)
{
    using K = Keyframe;
    // Field names are the serialized names.
    image.ValueType<Keyframe>("ZazavEngine", "Keyframe")
        .Field("time", &K::m_Time, script::kFieldPrivate)
        .Field("value", &K::m_Value, script::kFieldPrivate)
        .Field("inSlope", &K::m_InTangent, script::kFieldPrivate)
        .Field("outSlope", &K::m_OutTangent, script::kFieldPrivate)
        .Method(".ctor", &K::Construct, kCtor)
        .Method(".ctor", &K::ConstructTangents, kCtor)
        .Property("time", &K::get_time, &K::set_time)
        .Property("value", &K::get_value, &K::set_value)
        .Property("inTangent", &K::get_inTangent, &K::set_inTangent)
        .Property("outTangent", &K::get_outTangent, &K::set_outTangent)
        .Property("tangentMode", &K::get_tangentMode, &K::set_tangentMode);
}

void RegisterHumanLimit(script::ImageBuilder& image)
{
    image.ValueType<HumanLimit>("ZazavEngine", "HumanLimit");
}

void RegisterHumanBone(script::ImageBuilder& image)
{
    using H = HumanBone;
    image.ValueType<HumanBone>("ZazavEngine", "HumanBone")
        .Field("m_BoneName", &H::m_BoneName, script::kFieldPrivate)
        .Field("m_HumanName", &H::m_HumanName, script::kFieldPrivate)
        .Field("limit", &H::limit)
        .Property("boneName", &H::get_boneName, &H::set_boneName)
        .Property("humanName", &H::get_humanName, &H::set_humanName);
}

void RegisterHostData(script::ImageBuilder& image)
{
    using H = HostData;
    // Bound with Class, not ValueType, since HostData derives from script::Object. The useNat and
    // passwordProtected properties are bools over 32-bit fields: any non-zero value reads as true.
    image.Class<HostData>("ZazavEngine", "HostData")
        .Sealed()
        .Field("m_Nat", &H::m_Nat, script::kFieldPrivate)
        .Field("m_GameType", &H::m_GameType, script::kFieldPrivate)
        .Field("m_GameName", &H::m_GameName, script::kFieldPrivate)
        .Field("m_ConnectedPlayers", &H::m_ConnectedPlayers, script::kFieldPrivate)
        .Field("m_PlayerLimit", &H::m_PlayerLimit, script::kFieldPrivate)
        .Field("m_IP", &H::m_IP, script::kFieldPrivate)
        .Field("m_Port", &H::m_Port, script::kFieldPrivate)
        .Field("m_PasswordProtected", &H::m_PasswordProtected, script::kFieldPrivate)
        .Field("m_Comment", &H::m_Comment, script::kFieldPrivate)
        .Field("m_GUID", &H::m_GUID, script::kFieldPrivate)
        .Property("useNat", &H::get_useNat, &H::set_useNat)
        .Property("gameType", &H::get_gameType, &H::set_gameType)
        .Property("gameName", &H::get_gameName, &H::set_gameName)
        .Property("connectedPlayers", &H::get_connectedPlayers, &H::set_connectedPlayers)
        .Property("playerLimit", &H::get_playerLimit, &H::set_playerLimit)
        .Property("ip", &H::get_ip, &H::set_ip)
        .Property("port", &H::get_port, &H::set_port)
        .Property("passwordProtected", &H::get_passwordProtected, &H::set_passwordProtected)
        .Property("comment", &H::get_comment, &H::set_comment)
        .Property("guid", &H::get_guid, &H::set_guid);
}
} // namespace ZazavEngine
