#pragma once

// Small records that carry data between scripts and the engine without logic
// of their own: the animation-curve key, the avatar bone description and
// the master-server host entry. The engine looks "Keyframe", "HumanBone"
// and "HostData" up by name, so their names and layouts are fixed.

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
// ZazavEngine.Keyframe: crosses to native code unchanged.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    static Keyframe Make(float time, float value) { return Keyframe{time, value, 0.0f, 0.0f}; }
    static Keyframe Make(float time, float value, float inTangent, float outTangent)
    {
        return Keyframe{time, value, inTangent, outTangent};
    }
    // The managed constructors.
    void Construct(float time, float value) { *this = Make(time, value); }
    void ConstructTangents(float time, float value, float inTangent, float outTangent)
    {
        *this = Make(time, value, inTangent, outTangent);
    }

    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float value) { m_InTangent = value; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float value) { m_OutTangent = value; }
    // No longer stored: reads 0, writes nothing.
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};

// ZazavEngine.HumanLimit: a bone's limit record. Its contents belong to the
// avatar description, which fills this in; here it is copied as it is.
struct HumanLimit
{
    float m_Min[3];
    float m_Max[3];
    float m_Center[3];
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};

// ZazavEngine.HumanBone.
struct HumanBone
{
    script::String* m_BoneName;
    script::String* m_HumanName;
    HumanLimit limit;

    script::String* get_boneName() const { return m_BoneName; }
    void set_boneName(script::String* value) { m_BoneName = value; }
    script::String* get_humanName() const { return m_HumanName; }
    void set_humanName(script::String* value) { m_HumanName = value; }
};
// Its native form: texts as new zero-terminated UTF-8 strings (null stays null).
struct HumanBoneNative
{
    char* boneName;
    char* humanName;
    HumanLimit limit;
};
void HumanBoneToNative(const HumanBone& managed, HumanBoneNative& native);
void HumanBoneFromNative(const HumanBoneNative& native, HumanBone& managed);
// Frees both texts and clears the pointers.
void HumanBoneCleanup(HumanBoneNative& native);

// ZazavEngine.HostData: one host of the master-server list. The flags are
// 32-bit integers, stored as 0 or 1.
class HostData : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    int32_t m_Nat = 0;
    script::String* m_GameType = nullptr;
    script::String* m_GameName = nullptr;
    int32_t m_ConnectedPlayers = 0;
    int32_t m_PlayerLimit = 0;
    script::ArrayOf<script::String*> m_IP; // the host's addresses
    int32_t m_Port = 0;
    int32_t m_PasswordProtected = 0;
    script::String* m_Comment = nullptr;
    script::String* m_GUID = nullptr;

    bool get_useNat() const { return m_Nat != 0; }
    void set_useNat(bool value) { m_Nat = value ? 1 : 0; }
    script::String* get_gameType() const { return m_GameType; }
    void set_gameType(script::String* value) { m_GameType = value; }
    script::String* get_gameName() const { return m_GameName; }
    void set_gameName(script::String* value) { m_GameName = value; }
    int32_t get_connectedPlayers() const { return m_ConnectedPlayers; }
    void set_connectedPlayers(int32_t value) { m_ConnectedPlayers = value; }
    int32_t get_playerLimit() const { return m_PlayerLimit; }
    void set_playerLimit(int32_t value) { m_PlayerLimit = value; }
    script::ArrayOf<script::String*> get_ip() const { return m_IP; }
    void set_ip(script::ArrayOf<script::String*> value) { m_IP = value; }
    int32_t get_port() const { return m_Port; }
    void set_port(int32_t value) { m_Port = value; }
    bool get_passwordProtected() const { return m_PasswordProtected != 0; }
    void set_passwordProtected(bool value) { m_PasswordProtected = value ? 1 : 0; }
    script::String* get_comment() const { return m_Comment; }
    void set_comment(script::String* value) { m_Comment = value; }
    script::String* get_guid() const { return m_GUID; }
    void set_guid(script::String* value) { m_GUID = value; }
};
// It has no native layout: both directions raise MarshalDirectiveException
// "Cannot marshal field 'm_IP' of type 'HostData'." and copy nothing.
struct HostDataNative;
[[noreturn]] void HostDataToNative(const HostData& managed, HostDataNative* native);
[[noreturn]] void HostDataFromNative(const HostDataNative* native, HostData& managed);
inline void HostDataCleanup(HostDataNative*) {}

void RegisterKeyframe(script::ImageBuilder& image);
void RegisterHumanLimit(script::ImageBuilder& image);
void RegisterHumanBone(script::ImageBuilder& image);
void RegisterHostData(script::ImageBuilder& image);
} // namespace ZazavEngine
