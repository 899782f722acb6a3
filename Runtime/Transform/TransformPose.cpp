/*
 * Converts poses between the local values kept in a HierarchyStorage and world space, and writes
 * new ones. World values are built by climbing parentIndex from a node until -1, while the inverse
 * conversions recurse to the root first and undo one level at a time on the way back. The setters
 * bring a world value into the parent's space, then pass through StorePose, which writes it,
 * refreshes the scale type and marks the subtree. They differ in what follows: MarkChanged sends
 * messages at once, the deferred forms leave bits in pendingMessageFlags, and the silent forms
 * drop the result. Transform methods here use m_Storage directly, so the storage has to exist
 * before they are called.
 */
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// Sections: helpers - world values - conversions - setters - world pose.

namespace
{
// Scale components smaller than this in magnitude count as 1 when a scale is undone, so a
// flattened axis gives finite numbers instead of a division by zero.
const float kScaleEpsilon = 1e-9f;

// Carries a rotation through the signs of a scale, as sign × rotation × sign would. A component
// flips when the signs of the other two axes differ: for scale (-1, 1, 1) x stays while y and z
// are negated, and three negative axes change nothing. Applying it twice with the same scale gives
// the input back, which the inverse walk relies on.
Quaternionf Mirror(const Quaternionf& q, const Vector3f& s)
{
    bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
    return Quaternionf(ny != nz ? -q.x : q.x, nx != nz ? -q.y : q.y, nx != ny ? -q.z : q.z, q.w);
}

float SafeInverse(float v)
{
    return std::fabs(v) < kScaleEpsilon ? 1.0f : 1.0f / v;
}

// Works per axis, so one flat axis does not disturb the others: (4, 6, 8) by (2, 0, 4) gives (2,
// 6, 2).
Vector3f SafeDivide(const Vector3f& v, const Vector3f& s)
{
    return Vector3f(std::fabs(s.x) < kScaleEpsilon ? v.x : v.x / s.x, std::fabs(s.y) < kScaleEpsilon ? v.y : v.y / s.y,
                    std::fabs(s.z) < kScaleEpsilon ? v.z : v.z / s.z);
}

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    // The squared length is tested before the root is taken; a quaternion too short to have a
    // direction becomes the identity rather than a division by almost zero.
    float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (d > 1e-30f)
    {
        float inv = 1.0f / std::sqrt(d);
        return Quaternionf(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
    }
    return Quaternionf(0, 0, 0, 1);
}

Vector3f WorldPosition(const HierarchyStorage* s, int32_t node)
{
    // The node's own position is already in its parent's space, so its own rotation and scale play
    // no part. With a parent at x = 1 scaled by 2, a local x of 3 gives 1 + 2 × 3 = 7.
    Vector3f v = s->localTRS[node].position;
    for (int32_t a = s->parentIndex[node]; a != -1; a = s->parentIndex[a])
    {
        const NodeTRS& t = s->localTRS[a];
        v = t.position + RotateVectorByQuat(t.rotation, Scale(t.scale, v));
    }
    return v;
}

// Each ancestor's scale acts only through its signs, by way of Mirror; its size does not affect
// the rotation.
Quaternionf WorldRotation(const HierarchyStorage* s, int32_t node)
{
    Quaternionf r = s->localTRS[node].rotation;
    for (int32_t a = s->parentIndex[node]; a != -1; a = s->parentIndex[a])
        r = s->localTRS[a].rotation * Mirror(r, s->localTRS[a].scale);
    return r;
}

// Root-down walks recurse to the root first.
Vector3f InversePointFromRoot(const HierarchyStorage* s, int32_t node, const Vector3f& v)
{
    // The root was applied last on the way out, so it has to be undone first. The recursion goes
    // as deep as the node lies in the tree.
    Vector3f w = s->parentIndex[node] != -1 ? InversePointFromRoot(s, s->parentIndex[node], v) : v;
    const NodeTRS& t = s->localTRS[node];
    // Undoes translation, rotation and scale in that order, the reverse of WorldPosition: (7 - 1)
    // / 2 = 3 for its example.
    return SafeDivide(RotateVectorByQuat(Conjugate(t.rotation), w - t.position), t.scale);
}

Quaternionf InverseRotationFromRoot(const HierarchyStorage* s, int32_t node, const Quaternionf& r)
{
    Quaternionf w = s->parentIndex[node] != -1 ? InverseRotationFromRoot(s, s->parentIndex[node], r) : r;
    const NodeTRS& t = s->localTRS[node];
    // WorldRotation mirrors first and rotates second, so here the rotation is removed first and
    // the same Mirror then cancels itself.
    return Mirror(Conjugate(t.rotation) * w, t.scale);
}

void RotationScaleMatrix(const NodeTRS& t, Matrix3x3f& out)
{
    QuaternionToMatrix3x3(t.rotation, out);
    out.ScaleColumns(t.scale);
}

// Inverse of one node's rotation × scale (scales below 1e-9 as 1).
void InverseRotationScaleMatrix(const NodeTRS& t, Matrix3x3f& inv)
{
    QuaternionToMatrix3x3(t.rotation, inv);
    // The transpose equals the inverse only for a pure rotation, so it must come before the scale
    // is brought in.
    inv.Transpose();
    Vector3f is(SafeInverse(t.scale.x), SafeInverse(t.scale.y), SafeInverse(t.scale.z));
    // Row r takes the inverse scale of axis r, which gives inverse scale × inverse rotation.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            inv.Get(r, c) *= is[r];
}

// Product from the root down to the node of rotation × scale.
void ChainRotationScale(const HierarchyStorage* s, int32_t node, Matrix3x3f& out)
{
    if (s->parentIndex[node] != -1)
        ChainRotationScale(s, s->parentIndex[node], out);
    else
        out.SetIdentity();
    Matrix3x3f m;
    RotationScaleMatrix(s->localTRS[node], m);
    out.MultiplyInPlace(m);
}

// Inverse of the chain from the root down to the node (scales below 1e-9 as 1).
void InverseChainRotationScale(const HierarchyStorage* s, int32_t node, Matrix3x3f& out)
{
    out.SetIdentity();
    // Climbing while multiplying on the right gives inverse(node) × inverse(parent) × … ×
    // inverse(root), the reversed order that the inverse of ChainRotationScale needs.
    for (int32_t i = node; i != -1; i = s->parentIndex[i])
    {
        Matrix3x3f inv;
        InverseRotationScaleMatrix(s->localTRS[i], inv);
        // out = out × inv: the node's inverse applies first.
        out.MultiplyInPlace(inv);
    }
}

enum Notify
{
    kNotify,
    kDeferred,
    kSilent,
};
} // namespace

// Sorts a scale into flag bits: (1, 1, 1) gives 0, (2, 2, 2) uniform, (1, 2, 1) non-uniform, and
// (-1, 1, 1) non-uniform with odd negative.
uint32_t ComputeScaleType(const Vector3f& s)
{
    const float e = 0.0001f;
    // The tolerance is absolute, and all three pairs are compared because two close pairs can
    // still leave the third further apart than e.
    bool agree = std::fabs(s.x - s.y) <= e && std::fabs(s.y - s.z) <= e && std::fabs(s.z - s.x) <= e;
    // True for one or three negative axes, which turn the handedness over; two negative axes
    // amount to a rotation.
    bool oddNegative = (std::signbit(s.x) ^ std::signbit(s.y) ^ std::signbit(s.z)) != 0;
    uint32_t type = 0;
    if (!agree || oddNegative)
        type |= kScaleTypeNonUniform;
    else if (std::fabs(s.x - 1.0f) > e && std::fabs(s.y - 1.0f) > e && std::fabs(s.z - 1.0f) > e)
        type |= kScaleTypeUniform;
    if (oddNegative)
        type |= kScaleTypeOddNegative;
    return type;
}

// The result is in the space of parentNode itself, its own scale undone as well. parentNode must
// be a real index, not -1, so callers deal with the root beforehand.
Vector3f WorldPointToParentSpace(const HierarchyStorage* storage, int32_t parentNode, const Vector3f& point)
{
    return InversePointFromRoot(storage, parentNode, point);
}

Quaternionf WorldRotationToParentSpace(const HierarchyStorage* storage, int32_t parentNode, const Quaternionf& r)
{
    return InverseRotationFromRoot(storage, parentNode, r);
}

void WorldPoseToParentSpace(const HierarchyStorage* storage, int32_t parentNode, Vector3f& position,
                            Quaternionf& rotation)
{
    position = InversePointFromRoot(storage, parentNode, position);
    rotation = InverseRotationFromRoot(storage, parentNode, rotation);
}

// ---------------------------------------------------------------------------
// Getters

Vector3f Transform::GetLocalPosition() const
{
    return m_Storage->localTRS[m_NodeIndex].position;
}
Quaternionf Transform::GetLocalRotation() const
{
    return m_Storage->localTRS[m_NodeIndex].rotation;
}
Vector3f Transform::GetLocalScale() const
{
    return m_Storage->localTRS[m_NodeIndex].scale;
}
Vector3f Transform::GetPosition() const
{
    return WorldPosition(m_Storage, int32_t(m_NodeIndex));
}
Quaternionf Transform::GetRotation() const
{
    return WorldRotation(m_Storage, int32_t(m_NodeIndex));
}

// Does the steps of WorldPosition and WorldRotation in a single climb; a change to either formula
// has to be made here too.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    const HierarchyStorage* s = m_Storage;
    int32_t node = int32_t(m_NodeIndex);
    Vector3f v = s->localTRS[node].position;
    Quaternionf r = s->localTRS[node].rotation;
    for (int32_t a = s->parentIndex[node]; a != -1; a = s->parentIndex[a])
    {
        const NodeTRS& t = s->localTRS[a];
        v = t.position + RotateVectorByQuat(t.rotation, Scale(t.scale, v));
        r = t.rotation * Mirror(r, t.scale);
    }
    position = v;
    rotation = r;
}

// Takes the world rotation off the full rotation-and-scale product. What remains is the scale
// along the node's own axes, with shear in the off-diagonal entries when a rotated node sits under
// a non-uniform scale.
void Transform::GetWorldScaleMatrix(Matrix3x3f& out) const
{
    Matrix3x3f chain;
    ChainRotationScale(m_Storage, int32_t(m_NodeIndex), chain);
    QuaternionToMatrix3x3(Conjugate(GetRotation()), out);
    out.MultiplyInPlace(chain);
}

// Keeps only the diagonal, so shear is lost. A node turned 90 degrees about z under a parent
// scaled (2, 1, 1) reports (1, 2, 1).
Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f m;
    GetWorldScaleMatrix(m);
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    out.SetIdentity();
    // Collected node first, then multiplied from the root down.
    int32_t chain[256];
    // Takes the indices beyond the first 256, so ordinary depths stay on the stack. In a chain of
    // 300 the root is k = 299 and is read from deep[43].
    dynamic_array<int32_t> deep(kMemTempAlloc);
    int count = 0;
    for (int32_t i = int32_t(m_NodeIndex); i != -1; i = m_Storage->parentIndex[i])
    {
        if (count < 256)
            chain[count] = i;
        else
            deep.push_back(i);
        ++count;
    }
    for (int k = count - 1; k >= 0; --k)
    {
        int32_t i = k < 256 ? chain[k] : deep[size_t(k - 256)];
        const NodeTRS& t = m_Storage->localTRS[i];
        Matrix4x4f m;
        m.SetTRS(t.position, t.rotation, t.scale);
        MultiplyMatrix4x4InPlace(out, m);
    }
}

void Transform::GetWorldToLocalMatrix(Matrix4x4f& out) const
{
    out.SetIdentity();
    // The inverse product starts with the node and ends with the root, which is the climbing
    // order, so no list of indices is needed here.
    for (int32_t i = int32_t(m_NodeIndex); i != -1; i = m_Storage->parentIndex[i])
    {
        const NodeTRS& t = m_Storage->localTRS[i];
        Matrix3x3f r;
        InverseRotationScaleMatrix(t, r);
        Matrix4x4f inv;
        inv.FromMatrix3x3(r);
        // Undoing the pose is inverse × (point - position), so the translation is the negated
        // position after the inverse rotation and scale. With position 3 and scale 2 it is -1.5,
        // and a point at 7 goes to 3.5 - 1.5 = 2.
        Vector3f tr = inv.MultiplyVector3(t.position);
        inv.SetPosition(-tr);
        MultiplyMatrix4x4InPlace(out, inv);
    }
}

// Only the axes are free of scale; the position still includes the effect of the ancestors'
// scales.
void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    out.SetTR(p, q);
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    out.SetTRInverse(p, q);
}

Vector3f Transform::TransformPoint(const Vector3f& v) const
{
    Vector3f w = v;
    // Starts at the node itself, not at its parent as WorldPosition does, so the zero vector gives
    // the node's world position.
    for (int32_t a = int32_t(m_NodeIndex); a != -1; a = m_Storage->parentIndex[a])
    {
        const NodeTRS& t = m_Storage->localTRS[a];
        w = t.position + RotateVectorByQuat(t.rotation, Scale(t.scale, w));
    }
    return w;
}

// Leaves out the translations but keeps the scales, so the length of the vector can change.
Vector3f Transform::TransformVector(const Vector3f& v) const
{
    Vector3f w = v;
    for (int32_t a = int32_t(m_NodeIndex); a != -1; a = m_Storage->parentIndex[a])
    {
        const NodeTRS& t = m_Storage->localTRS[a];
        w = RotateVectorByQuat(t.rotation, Scale(t.scale, w));
    }
    return w;
}

// Keeps the length of the vector: ancestors contribute their rotation and the signs of their
// scale, and the node's own scale is left out altogether. Under an unrotated parent scaled (-3, 1,
// 1), an unrotated node turns (1, 0, 0) into (-1, 0, 0).
Vector3f Transform::TransformDirection(const Vector3f& v) const
{
    Vector3f w = RotateVectorByQuat(m_Storage->localTRS[m_NodeIndex].rotation, v);
    for (int32_t a = m_Storage->parentIndex[m_NodeIndex]; a != -1; a = m_Storage->parentIndex[a])
    {
        const NodeTRS& t = m_Storage->localTRS[a];
        for (int c = 0; c < 3; ++c)
            if (t.scale[c] < 0.0f)
                w[c] = -w[c];
        w = RotateVectorByQuat(t.rotation, w);
    }
    return w;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& v) const
{
    return InversePointFromRoot(m_Storage, int32_t(m_NodeIndex), v);
}

namespace
{
// Undoes TransformDirection from the root down. The starting node travels along as own, so that
// its scale signs are skipped just as they are on the way out.
Vector3f InverseDirectionFromRoot(const HierarchyStorage* s, int32_t node, int32_t own, const Vector3f& v)
{
    Vector3f w = s->parentIndex[node] != -1 ? InverseDirectionFromRoot(s, s->parentIndex[node], own, v) : v;
    const NodeTRS& t = s->localTRS[node];
    w = RotateVectorByQuat(Conjugate(t.rotation), w);
    if (node != own)
        for (int c = 0; c < 3; ++c)
            if (t.scale[c] < 0.0f)
                w[c] = -w[c];
    return w;
}
} // namespace

Vector3f Transform::InverseTransformDirection(const Vector3f& v) const
{
    return InverseDirectionFromRoot(m_Storage, int32_t(m_NodeIndex), int32_t(m_NodeIndex), v);
}

uint32_t Transform::GetCombinedScaleType() const
{
    uint32_t type = m_Storage->scaleType[m_NodeIndex];
    for (int32_t a = m_Storage->parentIndex[m_NodeIndex]; a != -1; a = m_Storage->parentIndex[a])
    {
        uint32_t t = m_Storage->scaleType[a];
        // The low two bits gather over the chain, while bit 4 toggles, so two mirrored levels
        // cancel each other.
        type = (type | (t & 3u)) ^ (t & 4u);
    }
    // One non-uniform level decides for the whole chain, so the uniform bit picked up from other
    // levels is dropped.
    if (type & kScaleTypeNonUniform)
        type &= ~uint32_t(kScaleTypeUniform);
    return type;
}

// Answers where the node must be for localPoint to land on target, with rotation and scale
// unchanged. If the node is at x = 5 and the point at 7, a target of 10 gives 10 - 7 + 5 = 8.
Vector3f Transform::PositionForLocalPoint(const Vector3f& target, const Vector3f& localPoint) const
{
    return target - TransformPoint(localPoint) + GetPosition();
}

// ---------------------------------------------------------------------------
// Setters

namespace
{
// Holds the target node and a copy of the storage's three interest masks, taken on construction,
// from which StorePose builds the mask for MarkSubtree.
struct SetterContext
{
    HierarchyStorage* s;
    int32_t node;
    uint32_t m0, m1, m2;
    explicit SetterContext(HierarchyStorage* storage, int32_t n) : s(storage), node(n)
    {
        m0 = s->cachedInterest[0];
        m1 = s->cachedInterest[1];
        m2 = s->cachedInterest[2];
    }
};

// Stores and marks; answers the message flags of what changed (0 for nothing).
int StorePose(SetterContext& c, const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    // A null pointer leaves that part of the pose as it is.
    NodeTRS& t = c.s->localTRS[c.node];
    bool p = false, r = false, sc = false;
    if (position != nullptr)
    {
        Vector3f old = t.position;
        t.position = *position;
        p = old != t.position;
    }
    if (rotation != nullptr)
    {
        Quaternionf old = t.rotation;
        // Normalized before the comparison, so a scaled copy such as (0, 0, 0, 2) over a stored
        // identity counts as no change.
        t.rotation = NormalizeSafe(*rotation);
        r = old != t.rotation;
    }
    if (scale != nullptr)
    {
        Vector3f old = t.scale;
        t.scale = *scale;
        sc = old != t.scale;
        // GetCombinedScaleType reads the stored type and not the scale, so both must be updated
        // together.
        if (sc)
            c.s->scaleType[c.node] = ComputeScaleType(t.scale);
    }
    uint32_t mask = 0;
    int flags = 0;
    // A move alone concerns only the first mask; a rotation adds the second, and a scale change
    // below takes all three.
    if (p || r)
        mask |= c.m0 | (r ? c.m1 : 0u);
    if (sc)
        mask |= c.m0 | c.m1 | c.m2;
    if (p)
        flags |= kPositionChanged;
    if (r)
        flags |= kRotationChanged;
    // A scale change also moves the descendants and may mirror their rotations, so it reports all
    // three flags.
    if (sc)
        flags |= kPositionChanged | kRotationChanged | kScaleChanged;
    // Writing equal values marks nothing, and the 0 returned keeps the setters from sending
    // messages.
    if (flags != 0)
        c.s->MarkSubtree(c.node, mask);
    return flags;
}
} // namespace

// Declares a local named c, the name the setter bodies below use.
#define ZZ_SETTER_CONTEXT SetterContext c(m_Storage, int32_t(m_NodeIndex))

void Transform::SetLocalPosition(const Vector3f& v)
{
    ZZ_SETTER_CONTEXT;
    // The pose is stored and marked before the messages go out, so receivers that read it back see
    // the new value.
    if (StorePose(c, &v, nullptr, nullptr))
        MarkChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& q)
{
    ZZ_SETTER_CONTEXT;
    if (StorePose(c, nullptr, &q, nullptr))
        MarkChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& v)
{
    ZZ_SETTER_CONTEXT;
    if (StorePose(c, nullptr, nullptr, &v))
        MarkChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetPosition(const Vector3f& v)
{
    ZZ_SETTER_CONTEXT;
    // Node 0 is the root and has no parent to convert into, so its world and local values are the
    // same.
    Vector3f local = c.node == 0 ? v : WorldPointToParentSpace(m_Storage, m_Storage->parentIndex[c.node], v);
    if (StorePose(c, &local, nullptr, nullptr))
        MarkChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& q)
{
    ZZ_SETTER_CONTEXT;
    Quaternionf local = c.node == 0 ? q : WorldRotationToParentSpace(m_Storage, m_Storage->parentIndex[c.node], q);
    if (StorePose(c, nullptr, &local, nullptr))
        MarkChanged(kRotationChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& v, const Quaternionf& q)
{
    ZZ_SETTER_CONTEXT;
    Vector3f p = v;
    Quaternionf r = q;
    if (c.node != 0)
        WorldPoseToParentSpace(m_Storage, m_Storage->parentIndex[c.node], p, r);
    // Both flags are sent even if only one of the two values changed.
    if (StorePose(c, &p, &r, nullptr))
        MarkChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& v, const Quaternionf& q, const Vector3f& s)
{
    ZZ_SETTER_CONTEXT;
    int flags = StorePose(c, &v, &q, &s);
    // Any scale change sends the full set; otherwise position and rotation are reported together,
    // whichever of them changed.
    if (flags & kScaleChanged)
        MarkChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    else if (flags)
        MarkChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, int order)
{
    const float toRadians = 0.017453292f;
    SetLocalRotation(EulerToQuaternion(degrees * toRadians, order));
}

void Transform::RotateAroundInternal(const Vector3f& worldAxis, float radians)
{
    float len2 = worldAxis.x * worldAxis.x + worldAxis.y * worldAxis.y + worldAxis.z * worldAxis.z;
    // The axis need not be unit length: it is rescaled so that its length becomes the angle. An
    // axis too short to have a direction gives no rotation.
    Vector3f g = len2 > 1e-30f ? worldAxis * (radians / std::sqrt(len2)) : Vector3f(0, 0, 0);
    float u = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    Quaternionf rot(0, 0, 0, 1);
    if (u != 0.0f)
    {
        // Multiplying g by sin(u/2)/u leaves unit axis × sin(u/2), with the sign of radians kept
        // in g. For axis (0, 2, 0) and 1 radian, g is (0, 1, 0) and rot is about (0, 0.479, 0,
        // 0.878). The test for u = 0 avoids dividing by zero.
        float s = std::sin(u * 0.5f) / u;
        rot = Quaternionf(g.x * s, g.y * s, g.z * s, std::cos(u * 0.5f));
    }
    // Multiplying on the left turns about the world axis; on the right it would turn about the
    // node's own.
    Quaternionf world = rot * GetRotation();
    ZZ_SETTER_CONTEXT;
    Quaternionf local =
        c.node == 0 ? world : WorldRotationToParentSpace(m_Storage, m_Storage->parentIndex[c.node], world);
    if (StorePose(c, nullptr, &local, nullptr))
        MarkChanged(kRotationChanged);
}

void Transform::MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint)
{
    SetPosition(PositionForLocalPoint(target, localPoint));
}

// The subtree is marked right away by StorePose; only the messages wait, until FlushPendingChanges
// or another send over this node picks up the byte.
void Transform::SetLocalPositionDeferred(const Vector3f& v)
{
    ZZ_SETTER_CONTEXT;
    if (StorePose(c, &v, nullptr, nullptr))
    {
        m_Storage->pendingMessageFlags[c.node] |= kPositionChanged;
        // Has to go with the pending byte: while it is false, a send from an ancestor skips
        // looking for pending bytes below it.
        m_Storage->mayHavePending = true;
    }
}

void Transform::SetLocalRotationDeferred(const Quaternionf& q)
{
    ZZ_SETTER_CONTEXT;
    if (StorePose(c, nullptr, &q, nullptr))
    {
        m_Storage->pendingMessageFlags[c.node] |= kRotationChanged;
        m_Storage->mayHavePending = true;
    }
}

void Transform::SetLocalScaleDeferred(const Vector3f& v)
{
    ZZ_SETTER_CONTEXT;
    if (StorePose(c, nullptr, nullptr, &v))
    {
        m_Storage->pendingMessageFlags[c.node] |= kScaleChanged;
        m_Storage->mayHavePending = true;
    }
}

// The change is still stored and marked, but the result of StorePose is ignored, so no message is
// sent or left pending.
void Transform::SetPositionSilently(const Vector3f& v)
{
    ZZ_SETTER_CONTEXT;
    Vector3f local = c.node == 0 ? v : WorldPointToParentSpace(m_Storage, m_Storage->parentIndex[c.node], v);
    StorePose(c, &local, nullptr, nullptr);
}

void Transform::SetRotationSilently(const Quaternionf& q)
{
    ZZ_SETTER_CONTEXT;
    Quaternionf local = c.node == 0 ? q : WorldRotationToParentSpace(m_Storage, m_Storage->parentIndex[c.node], q);
    StorePose(c, nullptr, &local, nullptr);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& v, const Quaternionf& q)
{
    ZZ_SETTER_CONTEXT;
    Vector3f p = v;
    Quaternionf r = q;
    if (c.node != 0)
        WorldPoseToParentSpace(m_Storage, m_Storage->parentIndex[c.node], p, r);
    StorePose(c, &p, &r, nullptr);
}

#undef ZZ_SETTER_CONTEXT

// ---------------------------------------------------------------------------
// World pose

bool SetWorldPose(HierarchyStorage* storage, int32_t node, const Vector3f& position, const Quaternionf& rotation,
                  const Matrix3x3f& worldScale)
{
    // One context serves both StorePose calls below. This function sends no messages; it only
    // tells the caller whether anything changed.
    SetterContext c(storage, node);
    Vector3f p = position;
    Quaternionf r = rotation;
    int32_t parent = storage->parentIndex[node];
    if (node != 0 && parent != -1)
        WorldPoseToParentSpace(storage, parent, p, r);
    // Must come before the scale is worked out, because the code below removes the local rotation
    // as stored here.
    int flags = StorePose(c, &p, &r, nullptr);

    // World rotation-and-scale, into the parent's space, minus the local rotation.
    Matrix3x3f rs;
    QuaternionToMatrix3x3(rotation, rs);
    rs.MultiplyInPlace(worldScale);
    Matrix3x3f local;
    if (node != 0 && parent != -1)
    {
        // Undoes the parent chain's rotation and scale: under an unrotated parent scaled by 2, a
        // world scale of 6 leaves 3.
        InverseChainRotationScale(storage, parent, local);
        local.MultiplyInPlace(rs);
    }
    else
        local = rs;
    Matrix3x3f unrotate;
    QuaternionToMatrix3x3(storage->localTRS[node].rotation, unrotate);
    unrotate.Transpose();
    unrotate.MultiplyInPlace(local);
    // A local scale holds three numbers only, so shear left in the off-diagonal entries is
    // dropped.
    Vector3f scale(unrotate.Get(0, 0), unrotate.Get(1, 1), unrotate.Get(2, 2));
    flags |= StorePose(c, nullptr, nullptr, &scale);
    return flags != 0;
}
