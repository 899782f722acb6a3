#pragma once

// RectTransform: the transform of user-interface objects. Besides the local
// pose it places a rectangle inside the parent's rectangle through anchors,
// a pivot, an anchored position and a size delta, and derives the local
// position and the local rectangle from them.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Transform/Transform.h"

class GameObject;

namespace UI
{
struct Rectf
{
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }
};

enum RectUpdateResult
{
    kRectPositionChanged = 1,
    kRectSizeChanged = 2,
};

class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit RectTransform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RectTransform() override;

    void AfterLoad(int mode) override;
    void Reset() override;
    void Deactivate(int kind) override;
    void ResetToSprite();

    static void RegisterClass();

    // The parent's rectangle placed by the anchors, in the parent's local space.
    Rectf GetParentRectArea();
    Vector3f GetLocalPositionFromAnchors();
    // Recomputes the rectangle; bits of RectUpdateResult.
    int UpdateRect();
    void UpdateRecursive(bool sendMessages);
    // Stores `rect` and, when it differs from the current one, updates the
    // children as UpdateRecursive does.
    void UpdateRecursive(const Rectf& rect, bool sendMessages);

    const Rectf& GetRect();
    void GetSizeAndWorldPosition(Vector2f& size, Vector3f& worldPosition);
    void SetWorldPositionAndSize(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages);
    void SetAnchoredPositionRaw(const Vector2f& v) { m_AnchoredPosition = v; }
    void ReapplyDrivenProperties();
    void OnTransformChanged(int flags);

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty; }
    // Each setter stores the value and lays the subtree out again.
    void SetAnchorMin(const Vector2f& v);
    void SetAnchorMax(const Vector2f& v);
    void SetAnchoredPosition(const Vector2f& v);
    void SetSizeDelta(const Vector2f& v);
    void SetPivot(const Vector2f& v);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Transform::Transfer(transfer);
        transfer.Transfer(m_AnchorMin, "m_AnchorMin", 0x200000);
        transfer.Transfer(m_AnchorMax, "m_AnchorMax", 0x200000);
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", 0x200000);
        transfer.Transfer(m_SizeDelta, "m_SizeDelta", 0x200000);
        transfer.Transfer(m_Pivot, "m_Pivot", 0x200000);
        if (transfer.IsReading())
            m_RectDirty = true;
    }

private:
    void SetLayoutField(Vector2f& field, const Vector2f& v);
    void StoreLocalPositionQuietly(const Vector3f& v);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_AnchoredPositionSyncPending = false;
    bool m_RectDirty = true;
};

// The sprite renderer lives above this module: it answers for ResetToSprite
// whether a game object has one, and the size and pivot its sprite asks for.
struct RectTransformSpriteInfo
{
    bool hasSprite = false;
    Vector2f size;       // sprite rect size over pixels per unit
    Vector2f boundsMin;  // the sprite's bounds, local units
    Vector2f boundsSize;
};
struct RectTransformHooks
{
    bool (*findSpriteRenderer)(GameObject& gameObject, RectTransformSpriteInfo& out) = nullptr;
    // The script side's driven-property handler, when scripts listen.
    void (*reapplyDrivenProperties)(RectTransform& transform) = nullptr;
};
RectTransformHooks& GetRectTransformHooks();

} // namespace UI

// Animation curves reach a rect transform's local z through this binding,
// the one property it serves.
class RectTransformPropertyBinding final : public IAnimationBinding
{
public:
    enum
    {
        kClassID = 224,
        kBindingKind = 28,
        kFloatValueType = 100002,
    };
    static uint32_t LocalPositionZHash();

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;
    const char* SerializedPropertyPathToCurveAttribute(void* target, const char* path) const override;
    const char* CurveAttributeToSerializedPath(void* target, const GenericBinding& binding) const override;
};

// Made at class initialisation when an animation module is present.
const RectTransformPropertyBinding* GetRectTransformPropertyBinding();
void RegisterRectTransformClass();
