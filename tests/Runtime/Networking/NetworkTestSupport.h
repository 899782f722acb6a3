#pragma once

// An object world with the networking classes, a manager in slot 13, the
// script messages the managers sent, and pumps for loopback pairs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// Writes `stored` with the stream writer and reads it into `target` through
// its own tree, as a file is read.
template <class Stored> void ReadAsStored(Stored& stored, const char* rootType, Object& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(stored, rootType);
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(stored, rootType, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    target.VirtualRedirectTransfer(transfer);
}

struct SentMessage
{
    std::string name;
    bool hasValue;
    int value;
};

class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    NetworkManager* NewManager();
    // A message as the kit hands it over.
    static UdpPacket Packet(const std::string& sender, uint16_t port, std::vector<uint8_t> data);
    // Runs both managers' updates until `done` holds (bounded).
    static bool PumpUntil(std::vector<NetworkManager*> managers, const std::function<bool()>& done);
    static size_t CountMessages(const std::string& name);

    NetworkManager* m_Manager = nullptr;

public:
    static std::vector<SentMessage> s_Messages;
};
