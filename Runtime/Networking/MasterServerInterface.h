#pragma once

// MasterServerInterface (global manager, type id 155, manager-context slot
// 14): the client of a master server that lists hosts by game type. A host
// is one row of the table named by its game type; registering is a row
// update sent on the network manager's peer, a host-list query goes on a
// peer of this manager's own and its reply is a serialized table. The
// master server's address is a setting: none by default (address 0, port
// 23466), so nothing is sent until one is set. Its update runs on
// player-loop hook 58, after the network manager's.
//
// Our kit's lightweight-table messages (multi-byte values big-endian):
//   row update   [100][3 header bytes][u8 has row id][u32 row id][table name, compressed]
//                [u8 cell count] cells
//   row removal  [102][table name, compressed][u32 row id]
//   table query  [101][3 header bytes][table name, compressed]
//   query reply  [78][u16 rows] rows; a row is [u8 cell count] cells
//   a cell       [u8 index][u8 kind: 0 empty, 1 number (f64), 2 text, 3 binary]
//                [text and binary: u16 length, the bytes][column name, compressed: in row updates only]

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/udp/UdpPeer.h"

struct HostData
{
    int32_t nat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDefaultMasterServerPort = 23466,
        kRowUpdate = 100,
        kTableQuery = 101,
        kRowRemoval = 102,
        kQueryReply = 78,
    };
    explicit MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MasterServerInterface() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
    }

    void CleanupOnDestroy() override;
    void QuitHook() override;
    void FrameHook() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    void SendHostUpdate();
    void UnregisterHost();
    bool IsMasterServerAddress(const UdpAddress& address) const;
    void HandleMasterServerPacket(const UdpPacket& packet);

    UdpPeer& GetPeer() { return *m_Peer; }
    const UdpAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const UdpAddress& address) { m_MasterServerAddress = address; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int32_t GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    void SetDedicatedServer(bool dedicated) { m_Dedicated = dedicated; }
    // Wall-clock seconds; tests drive it.
    void SetClock(double (*now)()) { m_Now = now; }

    // This machine's IPv4 addresses, loopback skipped, in 16-byte slots (at
    // most 10).
    static std::vector<std::string> LocalIPv4Addresses();

private:
    struct Cell
    {
        const char* column;
        int kind; // 1 number, 2 text, 3 binary
        double number;
        std::string bytes;
        bool operator==(const Cell& o) const
        {
            return kind == o.kind && number == o.number && bytes == o.bytes;
        }
    };
    bool EnsureRegistrationConnection();
    bool FillRow();
    void SendRowUpdate(bool withRowID);
    void ReadHostList(const uint8_t* data, size_t length);
    // 201: the master server (and the facilitator) moved.
    void Redirect(const UdpPacket& packet);
    double Now() const;

    std::unique_ptr<UdpPeer> m_Peer;
    UdpAddress m_MasterServerAddress;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    bool m_UpdatePending = false;
    std::string m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_HostIdentifier = -1;
    bool m_Registered = false;
    double m_LastHostUpdate = -1e9;
    uint8_t m_Header[3] = {2, 0, 0};
    int32_t m_UpdateRate = 10;
    std::vector<Cell> m_Row;
    bool m_Dedicated = false;
    double m_LastActivity = 0;
    double (*m_Now)() = nullptr;
};

MasterServerInterface* GetMasterServerInterfacePtr();
