#pragma once

// Publishes a running server on the master server and fetches the list of
// published servers. A published server is one row of eight host cells in a
// table named after the game type, kept through the kit's database client.
// Registration and updates go over the network manager's peer; host-list
// queries use a peer of this manager's own that it shuts down when idle.
// Outcomes reach scripts as OnFailedToConnectToMasterServer,
// OnDisconnectedFromMasterServer and OnMasterServerEvent.

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Network/Kit/NetKitDatabase.h"
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <memory>
#include <string>
#include <vector>

class MessageIdentifier;
class NetKitPeer;
class NetworkManager;

enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

// Master-server messages beyond the database's replies.
enum MasterServerMessageID
{
    kMsgMasterRowID = 200,
    kMsgMasterRelocate = 201,
    kMsgMasterNotice = 202,
};

enum
{
    kDefaultMasterServerPort = 23466,
    kHostCellCount = 8,
    // Notices from the master server are logged at most this long.
    kMaximumMasterServerNotice = 1024,
};

// One published server as a query lists it.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid; // the row tag the master server adds
};

// The clock the interface reads: seconds since the epoch. Null: the system's.
struct MasterServerInterfaceSeams
{
    double (*now)() = nullptr;
};
MasterServerInterfaceSeams& GetMasterServerInterfaceSeams();

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, kClassIDMasterServerInterface, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    MasterServerInterface(MemLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    bool SkipReferencesInAssetGC() const override { return true; }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void Disconnect();
    // A packet of the master server (from the manager's peer or the query
    // peer).
    void HandlePacket(const NetKitPacket& packet);

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Refills the eight host cells from the running server; false when every
    // cell already held its value.
    bool UpdateHostCells();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegister; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const SystemAddress& GetAddress() const { return m_MasterServerID; }
    void SetAddress(const SystemAddress& address) { m_MasterServerID = address; }
    NetKitPeer& GetQueryPeer() { return *m_Peer; }
    const NetKitTableColumn& GetHostCell(int index) const { return m_HostCells[index]; }

    // Settings no script reaches: the update interval in seconds (0 or less:
    // none) and whether the server itself does not count as a player.
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_IsDedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }

    // The host name the address is resolved from while it is unset; empty
    // (the default) contacts no master server.
    static void SetDefaultHostName(const std::string& hostName);
    static const std::string& GetDefaultHostName();

    static void RegisterClass();
    // The network manager's hooks into this manager.
    static bool RouteFromNetworkManager(const NetKitPacket& packet);
    static void DisconnectFromNetworkManager(GameManager& manager);

private:
    bool ConnectForRegistration();
    void ConnectForQuery();
    bool ResolveAddress();
    void HandleQueryReply(const NetKitPacket& packet);
    void HandleRelocation(const NetKitPacket& packet);
    void HandleNotice(const NetKitPacket& packet);
    void SendMasterServerMessage(const MessageIdentifier& message, int argument);

    NetKitPeer* m_Peer = nullptr;
    NetKitDatabaseClient m_DatabaseClient;
    std::unique_ptr<NetKitDatabaseClient> m_RegistrationClient;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = 0.0;
    SystemAddress m_MasterServerID;
    int m_UpdateRate = 10;
    NetKitTableColumn m_HostCells[kHostCellCount];
    bool m_IsDedicatedServer = false;
    double m_LastQueryTime = 0.0;
};

MasterServerInterface* GetMasterServerInterfaceIfExists();

template <class TransferFunction> void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
