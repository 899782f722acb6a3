/*
 * Keeps the root transforms of a scene on a circular list whose head is a sentinel inside the
 * scene. Each prevLink holds the address of the next field that points at its link, so a root can
 * be unlinked without knowing its scene. Linking, moving and detaching also update the scene
 * pointer of each transform, and the two must stay in step.
 */
#include "Runtime/Scenes/ZazavScene.h"

#include <new>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Objects/Object.h"

ZazavScene* ZazavScene::Create(const char* path, const char* sharedAssetsPath, int buildIndex)
{
    // The label must match the one Release passes when it frees the scene.
    void* p = AllocateAligned(sizeof(ZazavScene), alignof(ZazavScene), kMemSceneManager, kAllocateOptionNone, "",
                              __LINE__);
    return new (p) ZazavScene(Object::TakeNextInstanceID(), path, sharedAssetsPath, buildIndex);
}

ZazavScene::ZazavScene(int32_t handle, const char* path, const char* sharedAssetsPath, int buildIndex)
    : m_Handle(handle), m_Path(path), m_SharedAssetsPath(sharedAssetsPath), m_BuildIndex(buildIndex)
{
    std::string name = DeletePathNameExtension(GetLastPathNameComponent(path));
    m_Name = CoreString(name.c_str(), name.size());
    // An empty list points at itself, so inserting and unlinking need no null tests.
    m_Roots.next = &m_Roots;
    m_Roots.prevLink = &m_Roots.next;
}

ZazavScene::~ZazavScene()
{
    // Roots left behind must not point at this list any more.
    DetachRoots();
}

void ZazavScene::AddRoot(Transform* root)
{
    SceneRootLink& link = root->GetSceneRootLink();
    // A root linked under another scene also stays where it is; call RemoveRoot first to move it.
    if (link.IsLinked())
        return;
    link.next = m_Roots.next;
    link.prevLink = &m_Roots.next;
    // Uses the old first link, so it must run before m_Roots.next is overwritten. In an empty list
    // that link is the sentinel itself.
    m_Roots.next->prevLink = &link.next;
    m_Roots.next = &link;
    root->SetScene(this);
}

void ZazavScene::RemoveRoot(Transform* root)
{
    SceneRootLink& link = root->GetSceneRootLink();
    if (link.IsLinked())
    {
        *link.prevLink = link.next;
        link.next->prevLink = link.prevLink;
        link.next = nullptr;
        link.prevLink = nullptr;
    }
    // Runs for an unlinked transform too.
    root->SetScene(nullptr);
}

size_t ZazavScene::GetRootCount() const
{
    size_t n = 0;
    for (const SceneRootLink* l = m_Roots.next; l != &m_Roots; l = l->next)
        ++n;
    return n;
}

void ZazavScene::GetRoots(dynamic_array<Transform*>& out) const
{
    for (const SceneRootLink* l = m_Roots.next; l != &m_Roots; l = l->next)
        out.push_back(l->owner);
}

void ZazavScene::MoveRootsTo(ZazavScene& destination)
{
    if (&destination == this || !HasRoots())
        return;
    for (SceneRootLink* l = m_Roots.next; l != &m_Roots; l = l->next)
        l->owner->SetScene(&destination);
    SceneRootLink* first = m_Roots.next;
    SceneRootLink* last = first;
    while (last->next != &m_Roots)
        last = last->next;
    // Splice [first, last] in front of the destination's roots.
    last->next = destination.m_Roots.next;
    destination.m_Roots.next->prevLink = &last->next;
    // Moving A, B in front of C gives A, B, C.
    first->prevLink = &destination.m_Roots.next;
    destination.m_Roots.next = first;
    m_Roots.next = &m_Roots;
    m_Roots.prevLink = &m_Roots.next;
}

void ZazavScene::DetachRoots()
{
    SceneRootLink* l = m_Roots.next;
    while (l != &m_Roots)
    {
        // Read before the link is cleared, or the walk would lose its place.
        SceneRootLink* next = l->next;
        l->next = nullptr;
        l->prevLink = nullptr;
        l->owner->SetScene(nullptr);
        l = next;
    }
    m_Roots.next = &m_Roots;
    m_Roots.prevLink = &m_Roots.next;
}
