#pragma once

// ZazavEngine.UI.LayoutRebuilder: one queued layout pass over one layout
// root. MarkLayoutForRebuild climbs the chain of enabled layout groups above
// a rect to its topmost one and queues a pooled request for it with the
// update registry; in the Layout stage the request settles every horizontal
// size and position of the root's hierarchy before any vertical one.
//
// Requests for one root are equal, so the registry holds one per root. Two
// roots whose hash codes collide stay two requests: equality compares the
// roots as well.

#include <cstdint>

#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/ObjectPool.h"

namespace script
{
class ImageBuilder;
class String;
} // namespace script

namespace ZazavEngine
{
class Component;
class RectTransform;
class Transform;
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class LayoutRebuilder final : public script::Object, public ICanvasElement
{
public:
    static constexpr const char* kToStringPrefix = "(Layout Rebuilder for) ";

    RectTransform* m_ToRebuild = nullptr;
    int32_t m_CachedHashFromTransform = 0;

    static ObjectPool<LayoutRebuilder*>* s_Rebuilders;

    static LayoutRebuilder* New();

    static void MarkLayoutForRebuild(RectTransform* rect);
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);

    // ICanvasElement
    void Rebuild(CanvasUpdate executing) override;
    Transform* get_transform() override;
    bool IsDestroyed() override;
    void LayoutComplete() override;
    void GraphicUpdateComplete() override {}

    bool Equals(script::Object* other) override;
    int32_t GetHashCode() override { return m_CachedHashFromTransform; }
    script::String* ToString() override;

    void Initialize(RectTransform* controller);
    void Clear();

    // The engine's driven-properties event.
    static void ReapplyDrivenProperties(RectTransform* driven);
    // Made on first use (C++ callers reach the class without its managed
    // initialiser): the pool, and the one subscription to the event.
    static void EnsureInitialized();

private:
    static bool ValidController(RectTransform* layoutRoot);
    static bool ValidLayoutGroup(RectTransform* parent);
    static void MarkLayoutRootForRebuild(RectTransform* controller);
};

void RegisterLayoutRebuilder(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
