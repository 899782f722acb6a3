#pragma once

// Avatar (persistent type id 90): a character's skeleton, poses, optional
// human description and root-motion node in one runtime block that lives in
// the avatar's own arena; the text of every path and name hash the block
// uses; and the users (Animators) told "OnDidModifyAvatar" when it changes.
// Also the numbering of human bones (54) and muscles (92).

#include <cstdint>
#include <map>
#include <new>

#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Utilities/UserList.h"

enum
{
    kHumanBoneNameCount = 54,
    kHumanMuscleNameCount = 92,
};

// Built when the animation module starts, released when it stops; a read
// before that builds them.
void BuildHumanNameLists();
void ReleaseHumanNameLists();
const char* GetHumanBoneName(int index);   // null out of range
const char* GetHumanMuscleName(int index); // null out of range

class Avatar : public NamedObject
{
    DECLARE_OBJECT_CLASS(Avatar)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Avatar(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Avatar() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override { RepairHumanSkeletonIndices(); }

    zuzuvoz::AvatarConstant* GetAsset() const { return m_Avatar; }
    // A constant built elsewhere (writers, tools); its owner keeps it alive.
    void SetAsset(zuzuvoz::AvatarConstant* constant) { m_Avatar = constant; }
    bool IsHuman() const;
    // A human index array of another length than the human skeleton is
    // rebuilt from the node ids.
    void RepairHumanSkeletonIndices();

    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    void SetAvatarSize(uint32_t size) { m_AvatarSize = size; }
    std::map<uint32_t, CoreString>& GetTOS() { return m_TOS; }
    zuzuvoz::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    UserList& GetUsers() { return m_Users; }

private:
    zuzuvoz::AvatarConstant* EnsureConstant(uint64_t remainingBytes);
    void DropConstant();

    zuzuvoz::memory::ChainedAllocator m_Allocator{zuzuvoz::memory::ChainedAllocator::kDefaultBlockSize};
    zuzuvoz::AvatarConstant* m_Avatar = nullptr;
    std::map<uint32_t, CoreString> m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_Users;
};

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    void* previous = transfer.GetUserData();
    zuzuvoz::SetTransferAllocator(transfer, &m_Allocator);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if constexpr (!zuzuvoz::kIsRemapTransfer<TransferFunction>) // no references in the block
    {
        if constexpr (zuzuvoz::kIsTypeTreeTransfer<TransferFunction>)
        {
            zuzuvoz::AvatarConstant local;
            zuzuvoz::TransferBlockField(transfer, local, "m_Avatar");
        }
        else
        {
            uint64_t remaining = uint64_t(m_AvatarSize);
            if constexpr (zuzuvoz::kIsStreamReadTransfer<TransferFunction>)
                remaining = transfer.GetCachedReader().RemainingBytes();
            else if constexpr (zuzuvoz::kIsConvertingTransfer<TransferFunction>)
            {
                const uint64_t at = transfer.GetCurrentPosition(), limit = transfer.GetCachedReader().GetMaxPosition();
                remaining = at < limit ? limit - at : 0;
            }
            if (zuzuvoz::AvatarConstant* constant = EnsureConstant(remaining))
                zuzuvoz::TransferBlockField(transfer, *constant, "m_Avatar");
            else
                zuzuvoz::RefuseStoredData(transfer);
            // Refused data (a count the bytes left cannot hold) leave no block.
            if (zuzuvoz::StoredDataRefused(transfer))
                DropConstant();
        }
    }
    // The map goes through a multimap: the first of two equal hashes stays.
    typedef std::multimap<uint32_t, CoreString> StoredTOS;
    StoredTOS stored;
    if (!transfer.IsReading())
        for (const auto& entry : m_TOS)
            stored.emplace(entry.first, entry.second);
    transfer.Transfer(stored, "m_TOS");
    if (transfer.IsReading())
    {
        m_TOS.clear();
        for (auto& entry : stored)
            m_TOS.emplace(entry.first, std::move(entry.second));
    }
    transfer.SetUserData(previous);
}
