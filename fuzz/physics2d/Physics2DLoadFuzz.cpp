// Feeds arbitrary bytes to the readers of the 2D settings, materials, rigid
// bodies and the five collider kinds. The first byte picks the class (low
// bits) and the byte order (bit 7); the rest is the stored object. A lone
// selector byte round-trips the class's defaults. Whatever loads must come
// out of its consistency check clamped (checked here) and write again.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Transform/Transform.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

static void Require(bool condition)
{
    if (!condition)
        std::abort();
}

static bool InRange(float v, float low, float high)
{
    return v >= low && v <= high;
}

static void CheckClamped(Object& object)
{
    if (object.Is<Physics2DSettings>())
    {
        const auto& s = static_cast<Physics2DSettings&>(object);
        Require(s.m_VelocityIterations >= 1 && s.m_PositionIterations >= 1);
        Require(InRange(s.m_MinPenetrationForPenalty, 0.0001f, 1.0f));
        Require(InRange(s.m_VelocityThreshold, 0.0001f, 1000000.0f));
        Require(std::isfinite(s.m_Gravity.x) && std::isfinite(s.m_Gravity.y));
    }
    else if (object.Is<PhysicsMaterial2D>())
    {
        const auto& m = static_cast<PhysicsMaterial2D&>(object);
        Require(InRange(m.friction, 0, 100000) && m.bounciness >= 0);
    }
    else if (object.Is<Rigidbody2D>())
    {
        const auto& rb = static_cast<Rigidbody2D&>(object);
        Require(InRange(rb.m_Mass, 0.0001f, 1000000.0f) && InRange(rb.m_LinearDrag, 0, 1000000.0f));
        Require(uint32_t(rb.m_BodyType) <= 3 && uint32_t(rb.m_Interpolate) <= 2);
    }
    else if (object.Is<Collider2D>())
    {
        const auto& c = static_cast<Collider2D&>(object);
        Require(InRange(c.m_Density, 0, 1000000.0f));
        Require(std::isfinite(c.m_Offset.x) && std::isfinite(c.m_Offset.y));
        if (object.Is<CircleCollider2D>())
            Require(InRange(static_cast<CircleCollider2D&>(object).m_Radius, 0.0001f, 1000000.0f));
        if (object.Is<BoxCollider2D>())
            Require(static_cast<BoxCollider2D&>(object).m_Size.x >= 0.0001f);
        if (object.Is<EdgeCollider2D>())
            for (const Vector2f& p : static_cast<EdgeCollider2D&>(object).m_Points)
                Require(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterPhysics2DModuleClasses();
        TypeRegistry::Initialize();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const TypeRecord* types[] = {TypeOf<Physics2DSettings>(), TypeOf<PhysicsMaterial2D>(), TypeOf<Rigidbody2D>(),
                                 TypeOf<BoxCollider2D>(),     TypeOf<CircleCollider2D>(),  TypeOf<CapsuleCollider2D>(),
                                 TypeOf<EdgeCollider2D>(),    TypeOf<PolygonCollider2D>()};
    const TypeRecord* type = types[(data[0] & 0x7F) % (sizeof(types) / sizeof(types[0]))];
    Object* object = Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (size == 1)
    {
        object->Reset();
        WriteObjectToBuffer(*object, bytes, 0);
    }
    else
        bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    if (data[0] & 0x80)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadTransfer transfer(0, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    object->CheckConsistency();
    CheckClamped(*object);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*object, again, 0);
    DestroySingleObject(object);
    return 0;
}
