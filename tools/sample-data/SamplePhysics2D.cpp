#include "tools/sample-data/SamplePhysics2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
const int64_t kFirstLocalID = 40001;
// Far below the scene the cameras frame.
const Vector3f kGroundPosition(0.0f, -500.0f, 0.0f);

template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct Written
{
    GameObject* go;
    Transform* transform;
};

Written MakeRoot(const char* name, const Vector3f& position)
{
    GameObject* go = static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject,
                                                                   kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    go->AddComponentInternal(t);
    t->SetLocalPosition(position);
    return {go, t};
}
} // namespace

void AddSamplePhysics2DObjects(SerializedFileWriter& w)
{
    int64_t id = kFirstLocalID;
    const Written ground = MakeRoot("Ground2D", kGroundPosition);
    EdgeCollider2D* edge = Make<EdgeCollider2D>();
    const Vector2f points[] = {{-5.0f, 0.0f}, {5.0f, 0.0f}};
    edge->m_Points.assign(points, points + 2);
    ground.go->AddComponentNoNotify(edge);

    const Written box = MakeRoot("Box2D", Vector3f(kGroundPosition.x, kGroundPosition.y + 3.0f, 0.0f));
    box.transform->SetLocalScale(Vector3f(0.5f, 0.5f, 0.05f)); // a thin cube
    Rigidbody2D* boxBody = Make<Rigidbody2D>();
    box.go->AddComponentNoNotify(boxBody);
    BoxCollider2D* boxCollider = Make<BoxCollider2D>();
    box.go->AddComponentNoNotify(boxCollider);

    const Written capsule = MakeRoot("Capsule2D", Vector3f(kGroundPosition.x + 2.0f, kGroundPosition.y + 4.0f, 0.0f));
    Rigidbody2D* capsuleBody = Make<Rigidbody2D>();
    capsule.go->AddComponentNoNotify(capsuleBody);
    CapsuleCollider2D* capsuleCollider = Make<CapsuleCollider2D>();
    capsule.go->AddComponentNoNotify(capsuleCollider);

    for (const Written& o : {ground, box, capsule})
    {
        w.AddObject(id++, *o.go);
        w.AddObject(id++, *o.transform);
    }
    w.AddObject(id++, *edge);
    w.AddObject(id++, *boxBody);
    w.AddObject(id++, *boxCollider);
    w.AddObject(id++, *capsuleBody);
    w.AddObject(id++, *capsuleCollider);
}
