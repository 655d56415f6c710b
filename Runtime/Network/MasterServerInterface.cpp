/*
 * Registers a running game with the master server and fetches the list of hosts from it, over two
 * separate connections. Registration uses the NetworkManager's peer with m_RegistrationClient,
 * while queries use m_Peer with m_DatabaseClient. A request made without a connection starts one
 * and sets m_PendingRegister or m_PendingQuery, and the accepted notice then repeats the request.
 * Packets of both connections end in HandlePacket, through RouteFromNetworkManager for the first
 * and NetworkUpdate for the second. m_RowID links later updates and the removal to the registered
 * row.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cstring>

namespace
{
const char kResolveError[] = "Cannot resolve master server address, you must be connected to the internet before using "
                             "it or set the address to something accessible to you.";

std::string& DefaultHostName()
{
    // A local static is built at first use, so the name can be set or read while other static
    // objects are still being constructed.
    static std::string name;
    return name;
}

// Time in seconds, as the intervals compared with it are. A clock set in the seams replaces the
// system clock.
double Now()
{
    if (GetMasterServerInterfaceSeams().now != nullptr)
        return GetMasterServerInterfaceSeams().now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct HostCellLayout
{
    const char* name;
    NetKitCellType type;
};
// The order is shared: UpdateHostCells fills its values by the same index, and the log line in
// RegisterHost reads cells 0, 2, 3 and 4. Moving an entry means changing those places and the
// reply columns below.
const HostCellLayout kHostCellLayout[kHostCellCount] = {
    {"NAT", kNetKitCellNumber},
    {"Game name", kNetKitCellText},
    {"Connected players", kNetKitCellNumber},
    {"Player limit", kNetKitCellNumber},
    {"Password protected", kNetKitCellNumber},
    {"IP address", kNetKitCellBytes},
    {"Port", kNetKitCellNumber},
    {"Comment", kNetKitCellText},
};

// Columns of a query reply's rows.
enum
{
    // The host cells start at column 4 in the order of kHostCellLayout, so a cell's column is its
    // index plus 4: the port, cell 6, is column 10. The row tag follows them as column 12.
    kColumnNat = 4,
    kColumnGameName,
    kColumnConnectedPlayers,
    kColumnPlayerLimit,
    kColumnPasswordProtected,
    kColumnAddresses,
    kColumnPort,
    kColumnComment,
    kColumnRowTag,
};

bool CellIs(const NetKitTableRow& row, int column, NetKitCellType type)
{
    // The size test comes first, so a row with too few columns is treated like one with an empty
    // cell instead of being read past its end.
    return int(row.size()) > column && !row[column].isEmpty && row[column].type == type;
}

int CellInt(const NetKitTableRow& row, int column)
{
    // A missing, empty or non-numeric cell counts as 0, which lets the caller treat such columns
    // as optional.
    if (!CellIs(row, column, kNetKitCellNumber))
        return 0;
    // Converting a double outside the int range is undefined, so the limits are tested before the
    // cast. The tests are negated because NaN fails every comparison: it enters the first branch,
    // where value != value holds, and becomes 0. A value of 3e9 gives INT32_MAX and -2.7 gives -2.
    const double value = row[column].number;
    // Truncated toward zero; values past an int's range are clamped.
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (!(value < 2147483648.0))
        return INT32_MAX;
    return int(value);
}

// A notice's bytes as printable text: control characters become '?', and
// the text stops at the cap.
std::string PrintableNotice(const UInt8* bytes, size_t length)
{
    std::string text;
    const size_t kept = length < size_t(kMaximumMasterServerNotice) ? length : size_t(kMaximumMasterServerNotice);
    text.reserve(kept);
    // Line breaks and tabs lie below 0x20, so a notice cannot spread over several log lines. Bytes
    // from 0x80 up are kept as they are.
    for (size_t i = 0; i < kept; ++i)
        text.push_back(bytes[i] < 0x20 || bytes[i] == 0x7F ? '?' : char(bytes[i]));
    return text;
}
} // namespace

MasterServerInterfaceSeams& GetMasterServerInterfaceSeams()
{
    static MasterServerInterfaceSeams seams;
    return seams;
}

void MasterServerInterface::SetDefaultHostName(const std::string& hostName)
{
    DefaultHostName() = hostName;
}

const std::string& MasterServerInterface::GetDefaultHostName()
{
    return DefaultHostName();
}

// Construction and destruction ---------------------------------------------------------------

MasterServerInterface::MasterServerInterface(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Peer = NetKitPeer::Create();
    m_RegistrationClient = std::make_unique<NetKitDatabaseClient>();
    // Address 0 marks the master server as not resolved yet. RouteFromNetworkManager takes no
    // packets while it stands.
    m_MasterServerID = SystemAddress(0, kDefaultMasterServerPort);
    for (int i = 0; i < kHostCellCount; ++i)
    {
        m_HostCells[i].name = kHostCellLayout[i].name;
        m_HostCells[i].type = kHostCellLayout[i].type;
    }
    // The idle time starts at creation. Left at zero, it would look to NetworkUpdate like a query
    // made long ago.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    // This plug-in is attached to the NetworkManager's peer, which can outlive this object. It has
    // to be detached before the unique_ptr frees it, or that peer would be left with a dangling
    // pointer.
    if (m_RegistrationClient->IsAttached())
    {
        if (NetworkManager* manager = GetNetworkManagerIfExists())
            manager->GetPeer().DetachPlugin(m_RegistrationClient.get());
    }
    m_Peer->Shutdown(0);
    // m_DatabaseClient is a member, so it is taken off the peer while both still exist, and the
    // peer is destroyed last.
    if (m_DatabaseClient.IsAttached())
        m_Peer->DetachPlugin(&m_DatabaseClient);
    NetKitPeer::Destroy(m_Peer);
}

// Messages and logs ------------------------------------------------------------------------------

void MasterServerInterface::SendMasterServerMessage(const MessageIdentifier& message, int argument)
{
    // Without a NetworkManager the message is dropped, as there is nothing to deliver it through.
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->SendNetworkMessage(message, argument);
}

// The do-while form makes the macro a single statement, so it can stand in an unbraced if. Its
// arguments are not evaluated when there is no NetworkManager, so they must have no needed side
// effects.
#define MS_INFO(...)                                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (NetworkManager* infoManager = GetNetworkManagerIfExists())                                                 \
            infoManager->NetworkInfo(__VA_ARGS__);                                                                     \
    } while (false)

bool MasterServerInterface::ResolveAddress()
{
    return ResolveDefaultAddress(m_MasterServerID, DefaultHostName(), kResolveError);
}

// The host cells --------------------------------------------------------------------------------------

bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager& manager = GetNetworkManager();
    char addresses[kLocalAddressBufferSize];
    const int addressCount = GetLocalIPv4Addresses(addresses);
    if (addressCount == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");

    // On a server that is not dedicated the host plays too, so it is added to both figures: 3
    // connections out of 7 are reported as 4 players out of 8.
    const int extra = m_IsDedicatedServer ? 0 : 1;
    // The values stand in the order of kHostCellLayout, which gave each cell its name and type.
    NetKitTableCell values[kHostCellCount] = {
        NetKitTableCell::Number(manager.GetUseNat() ? 1.0 : 0.0),
        NetKitTableCell::Text(m_GameName),
        NetKitTableCell::Number(double(manager.GetConnectionCount() + extra)),
        NetKitTableCell::Number(double(manager.GetMaximumConnections() + extra)),
        NetKitTableCell::Number(manager.HasIncomingPassword() ? 1.0 : 0.0),
        NetKitTableCell::Bytes(reinterpret_cast<const UInt8*>(addresses),
                               size_t(addressCount) * kLocalAddressSlotSize),
        NetKitTableCell::Number(double(manager.GetPort())),
        NetKitTableCell::Text(m_Comment),
    };
    // One differing cell is enough to replace the whole set and return true. When nothing differs
    // the stored cells stay, and false tells SendHostUpdate that it has nothing to send.
    bool same = true;
    for (int i = 0; i < kHostCellCount && same; ++i)
        same = m_HostCells[i].cell == values[i];
    if (same)
        return false;
    for (int i = 0; i < kHostCellCount; ++i)
        m_HostCells[i].cell = values[i];
    return true;
}

// Registration ------------------------------------------------------------------------------------

bool MasterServerInterface::ConnectForRegistration()
{
    ResolveAddress();
    NetworkManager& manager = GetNetworkManager();
    NetKitPeer& peer = manager.GetPeer();
    // True is returned only for a connection that already stands. In the other cases the caller
    // must stop, as the request cannot be sent yet.
    if (peer.IsActive() && peer.IsConnected(m_MasterServerID))
        return true;
    if (!peer.Connect(m_MasterServerID.ToString(false), m_MasterServerID.port, nullptr, 0, 12, 500))
    {
        // Nothing is on its way: no connection notice will clear a pending
        // registration, so a later RegisterHost may try again.
        ErrorString("Internal error while attempting to connect to master server\n");
        SendMasterServerMessage(kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    MS_INFO("Attempting to connect to master server at %s:%d", m_MasterServerID.ToString(false).c_str(),
            int(m_MasterServerID.port));
    // Set once the attempt is under way. It holds back further RegisterHost calls and the periodic
    // update until a connection notice clears it.
    m_PendingRegister = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Calls during a pending registration, or within 2 seconds of the last one sent, are dropped
    // without an event, and their arguments are not stored.
    if (m_PendingRegister || Now() - m_LastHostUpdateTime < 2.0)
        return;
    NetworkManager& manager = GetNetworkManager();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendMasterServerMessage(kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendMasterServerMessage(kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    // Port 0 is taken to mean that no server is running, so there would be no endpoint to list.
    if (manager.GetPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendMasterServerMessage(kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before connecting, because HandlePacket repeats the registration from these members
    // once the connection is accepted.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!m_RegistrationClient->IsAttached())
        manager.GetPeer().AttachPlugin(m_RegistrationClient.get());
    if (!ConnectForRegistration())
        return;

    // The result is ignored on purpose of the call: a registration is sent even when no cell has
    // changed.
    UpdateHostCells();
    m_LastHostUpdateTime = Now();
    // No row ID is passed here. The master server's answer brings one as kMsgMasterRowID, and
    // m_RowID keeps it for later updates.
    m_RegistrationClient->UpdateRow(m_GameType, nullptr, nullptr,
                                    std::vector<NetKitTableColumn>(m_HostCells, m_HostCells + kHostCellCount),
                                    m_MasterServerID);
    manager.NetworkLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, "
                       "%d, %s, \"%s\"",
                       m_HostCells[0].cell.number != 0.0 ? "" : "non-", m_GameName.c_str(),
                       int(m_HostCells[2].cell.number), int(m_HostCells[3].cell.number),
                       m_HostCells[4].cell.number != 0.0 ? "password protected" : "not password protected",
                       m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    // The order matters: the cells are refreshed only when connected, so a change is not recorded
    // as known before it can be sent. Without a connection this call merely starts one, and
    // RegisterHost sends the full data after it is accepted.
    if (!ConnectForRegistration() || !UpdateHostCells())
        return;
    m_LastHostUpdateTime = Now();
    const std::vector<NetKitTableColumn> columns(m_HostCells, m_HostCells + kHostCellCount);
    // As long as no ID has arrived the row is sent without one. After that the ID directs the
    // update to the existing row.
    if (m_RowID == -1)
    {
        m_RegistrationClient->UpdateRow(m_GameType, nullptr, nullptr, columns, m_MasterServerID);
        MS_INFO("Sent new host update to master server");
    }
    else
    {
        const UInt32 rowID = UInt32(m_RowID);
        m_RegistrationClient->UpdateRow(m_GameType, nullptr, &rowID, columns, m_MasterServerID);
        MS_INFO("Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerIfExists())
    {
        // The removal needs the plug-in, the game type and the row ID, so it comes before the
        // detach and before the fields below are cleared.
        NetKitPeer& peer = manager->GetPeer();
        // Without a row the master server holds nothing of ours to remove.
        if (m_RowID != -1 && peer.IsConnected(m_MasterServerID))
            m_RegistrationClient->RemoveRow(m_GameType, nullptr, UInt32(m_RowID), m_MasterServerID);
        if (manager->IsServer() && m_RegistrationClient->IsAttached())
            peer.DetachPlugin(m_RegistrationClient.get());
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    // This stops the periodic updates and lets NetworkUpdate close an idle query connection again.
    m_Registered = false;
}

// Queries ----------------------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // The time is taken before the early returns, so a call that is dropped still postpones the
    // idle shutdown in NetworkUpdate.
    m_LastQueryTime = Now();
    // A query is already waiting for its connection, and its game type is kept.
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // HandleQueryReply copies this type into the hosts it lists, and the accepted notice uses it
    // to repeat a pending query.
    m_GameType = gameType;
    ResolveAddress();
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerID))
    {
        m_DatabaseClient.QueryTable(m_GameType, nullptr, m_MasterServerID);
        return;
    }
    ConnectForQuery();
    // The query itself is not sent yet. HandlePacket makes it when the accepted notice arrives.
    m_PendingQuery = true;
}

void MasterServerInterface::ConnectForQuery()
{
    ResolveAddress();
    // Startup and attaching are each done only if needed, so the function works on a fresh peer,
    // after Disconnect, and on a peer that is running without a connection.
    if (!m_Peer->IsActive())
    {
        NetKitSocketDescriptor socket;
        if (!m_Peer->Startup(1, 30, socket))
        {
            SendMasterServerMessage(kOnFailedToConnectToMasterServer, -2);
            return;
        }
    }
    if (!m_DatabaseClient.IsAttached())
        m_Peer->AttachPlugin(&m_DatabaseClient);
    if (m_Peer->Connect(m_MasterServerID.ToString(false), m_MasterServerID.port, nullptr, 0, 12, 500))
        return;
    // The free slots tell the two causes apart: with room left the attempt itself failed and the
    // game is told with -3, while a full peer is only logged.
    if (m_Peer->GetNumberOfConnections() < m_Peer->GetMaximumConnections())
    {
        ErrorString("Internal error while attempting to connect to master server.");
        SendMasterServerMessage(kOnFailedToConnectToMasterServer, -3);
    }
    else
    {
        ErrorString("Internal error while connecting to master server. Too many connected peers.");
    }
}

void MasterServerInterface::Disconnect()
{
    // After this the peer is inactive and without its plug-in, and ConnectForQuery sets up both
    // again for the next query.
    m_Peer->Shutdown(200);
    if (m_DatabaseClient.IsAttached())
        m_Peer->DetachPlugin(&m_DatabaseClient);
}

// Per frame ----------------------------------------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    // Host updates go through the NetworkManager's peer, so they are handled before the test of
    // m_Peer below, which may be inactive on a server that never queries. An update rate of 0 or
    // less turns them off.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastHostUpdateTime > double(m_UpdateRate) &&
        m_GameName.size() > 1 && !m_PendingRegister)
        SendHostUpdate();

    if (!m_Peer->IsActive())
        return;
    // The query connection is closed 20 seconds after the last QueryHostList call, unless a host
    // is registered or about to be.
    if (!m_Registered && !m_PendingRegister && Now() - m_LastQueryTime > 20.0)
        m_Peer->Shutdown(50);
    while (NetKitPacket* packet = m_Peer->Receive())
    {
        HandlePacket(*packet);
        // The packet is released only after HandlePacket returns, since the handlers read its
        // bytes in place.
        m_Peer->ReleasePacket(packet);
    }
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    // Closes the query connection and puts the fields back to their starting values. No row
    // removal is sent from here; that is UnregisterHost's part.
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerID = SystemAddress(0, kDefaultMasterServerPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowID = -1;
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_UpdateRate = 10;
    m_IsDedicatedServer = false;
}

// Packets of the master server -----------------------------------------------------------------------

void MasterServerInterface::HandlePacket(const NetKitPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const std::string sender = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case kNetIdConnectionRequestAccepted:
        MS_INFO("Connected to master server at %s", sender.c_str());
        if (m_PendingRegister)
        {
            // The flag has to fall first, because RegisterHost returns at once while it is set.
            m_PendingRegister = false;
            // RegisterHost takes references and writes these same members, so it is given copies
            // that do not change under it.
            const std::string gameType = m_GameType, gameName = m_GameName, comment = m_Comment;
            RegisterHost(gameType, gameName, comment);
        }
        if (m_PendingQuery)
        {
            // Cleared first for the same reason: QueryHostList would take the repeated call for a
            // duplicate and drop it.
            m_PendingQuery = false;
            const std::string gameType = m_GameType;
            QueryHostList(gameType);
        }
        break;
    case kNetIdConnectionAttemptFailed:
        ErrorString(Format("Failed to connect to master server at %s", sender.c_str()));
        SendMasterServerMessage(kOnFailedToConnectToMasterServer, kNetIdConnectionAttemptFailed);
        // The attempt is over, so a new RegisterHost call is let through and the periodic updates
        // stop.
        m_PendingRegister = false;
        m_Registered = false;
        break;
    case kNetIdAlreadyConnected:
        if (NetworkManager* manager = GetNetworkManagerIfExists())
            manager->NetworkError("Already connected to the master server, the server probably hasn't cleaned up "
                                  "because of an abrupt disconnection.");
        SendMasterServerMessage(kOnFailedToConnectToMasterServer, kNetIdAlreadyConnected);
        // With the flag cleared, the next QueryHostList call is carried out instead of being
        // ignored as already pending.
        m_PendingQuery = false;
        break;
    case kNetIdDisconnectionNotification:
        MS_INFO("Disconnected from master server");
        SendMasterServerMessage(kOnDisconnectedFromMasterServer, kNetIdDisconnectionNotification);
        m_PendingQuery = false;
        break;
    case kNetIdConnectionLost:
    {
        NetworkManager* manager = GetNetworkManagerIfExists();
        if (manager != nullptr && manager->IsServer())
        {
            MS_INFO("Lost connection to master server, reconnecting and resending host info");
            // A server recovers by itself: SendHostUpdate finds the connection gone, starts a new
            // one and sets m_PendingRegister again, and the accepted notice then leads to a full
            // registration. Others are told about the loss instead.
            m_PendingRegister = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            SendMasterServerMessage(kOnDisconnectedFromMasterServer, kNetIdConnectionLost);
            m_PendingQuery = false;
        }
        break;
    }
    case kNetIdConnectionBanned:
        ErrorString("Temporarily banned from the master server");
        SendMasterServerMessage(kOnFailedToConnectToMasterServer, kNetIdConnectionBanned);
        break;
    case kNetKitQueryReply:
        HandleQueryReply(packet);
        break;
    case kNetKitTableNotFound:
        ErrorString("Unkown game type");
        break;
    case kNetKitWrongPassword:
        ErrorString("Incorrect master server password");
        break;
    case kMsgMasterRowID:
    {
        // The identifier byte is skipped, so the stream starts at the row ID.
        NetBitStream stream(packet.data + 1, packet.length - 1);
        UInt32 rowID;
        if (!stream.Read32(rowID))
        {
            ErrorString("Received a truncated identifier message from the master server");
            break;
        }
        MS_INFO("Received identifier %u from master server", rowID);
        SendMasterServerMessage(kOnMasterServerEvent, kRegistrationSucceeded);
        // From here on SendHostUpdate refers to this row and UnregisterHost can remove it.
        m_RowID = int(rowID);
        break;
    }
    case kMsgMasterRelocate:
        HandleRelocation(packet);
        break;
    case kMsgMasterNotice:
        HandleNotice(packet);
        break;
    default:
        if (NetworkManager* manager = GetNetworkManagerIfExists())
            manager->NetworkError("Unknown message from master server (%s) %d", sender.c_str(), int(packet.data[0]));
        break;
    }
}

void MasterServerInterface::HandleQueryReply(const NetKitPacket& packet)
{
    MS_INFO("Incoming host list query response from master server.");
    std::vector<NetKitTableRow> rows;
    // The old list is dropped before the reply is parsed, so hosts of an earlier query do not stay
    // behind when the new reply is unreadable.
    m_HostList.clear();
    if (!ReadNetKitTable(packet.data + 1, packet.length - 1, rows))
    {
        // Listeners are told even then, and find an empty list instead of waiting for a reply.
        SendMasterServerMessage(kOnMasterServerEvent, kHostListReceived);
        return;
    }
    for (const NetKitTableRow& row : rows)
    {
        // A row needs a name, addresses, a non-zero port and a tag; one bad row is skipped and the
        // rest are still read. Each CellIs call comes before the access to its cell, as it also
        // checks that the column exists.
        if (!CellIs(row, kColumnGameName, kNetKitCellText) || !CellIs(row, kColumnAddresses, kNetKitCellBytes) ||
            row[kColumnAddresses].bytes.empty() || !CellIs(row, kColumnPort, kNetKitCellNumber) ||
            row[kColumnPort].number == 0.0 || !CellIs(row, kColumnRowTag, kNetKitCellText))
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        // The NAT flag, the player figures, the password flag and the comment are optional: a
        // missing one becomes 0, false or the default text.
        host.useNat = CellInt(row, kColumnNat);
        host.gameType = m_GameType;
        host.gameName = row[kColumnGameName].text;
        host.connectedPlayers = CellInt(row, kColumnConnectedPlayers);
        host.playerLimit = CellInt(row, kColumnPlayerLimit);
        host.port = CellInt(row, kColumnPort);
        host.passwordProtected = CellIs(row, kColumnPasswordProtected, kNetKitCellNumber) &&
                                 row[kColumnPasswordProtected].number != 0.0;
        if (CellIs(row, kColumnComment, kNetKitCellText))
            host.comment = row[kColumnComment].text;
        host.guid = row[kColumnRowTag].text;

        const std::vector<UInt8>& addresses = row[kColumnAddresses].bytes;
        // Addresses come in slots of fixed size. If the bytes do not divide evenly the slot
        // borders cannot be relied on, so the host is listed without addresses.
        if (addresses.size() % kLocalAddressSlotSize != 0)
        {
            ErrorString(Format("Malformed data inside IP information packet. Size was %f", double(addresses.size())));
        }
        else
        {
            // A slot that starts with a zero byte ends the list early, so unused slots at the end
            // add no empty addresses.
            for (size_t offset = 0; offset < addresses.size() && addresses[offset] != 0;
                 offset += kLocalAddressSlotSize)
            {
                const char* slot = reinterpret_cast<const char*>(addresses.data() + offset);
                // An address that fills its slot has no terminator, so strnlen keeps the read
                // inside the slot.
                host.IP.emplace_back(slot, strnlen(slot, kLocalAddressSlotSize));
            }
        }
        m_HostList.push_back(std::move(host));
        SendMasterServerMessage(kOnMasterServerEvent, kHostListReceived);
    }
}

void MasterServerInterface::HandleRelocation(const NetKitPacket& packet)
{
    NetBitStream stream(packet.data + 1, packet.length - 1);
    SystemAddress masterServer, facilitator;
    // Both addresses are read into locals before anything is changed, so a truncated message
    // leaves the current endpoints in place.
    if (!stream.ReadSystemAddress(masterServer) || !stream.ReadSystemAddress(facilitator))
    {
        ErrorString("Received a truncated relocation message from the master server");
        return;
    }
    NetworkManager& manager = GetNetworkManager();
    manager.ChangeFacilitator(facilitator);
    // The old address is saved before it is overwritten, because it is still needed for the old
    // endpoints and to close the old connection.
    const SystemAddress oldMasterServer = m_MasterServerID;
    manager.SetOldEndpoints(oldMasterServer, manager.GetOldFacilitatorAddress());
    m_MasterServerID = masterServer;
    // These flags belong to the former master server. Left set, m_PendingRegister would block the
    // registration with the new one.
    m_PendingRegister = false;
    m_Registered = false;
    if (manager.IsServer())
    {
        // The connection sits on the shared peer, so just the one to the old master server is
        // closed and the players stay connected. SendHostUpdate then connects to the new address.
        manager.GetPeer().CloseConnection(oldMasterServer, true);
        MS_INFO("Redirecting master server host updates to %s", masterServer.ToString().c_str());
        MS_INFO("Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        MS_INFO("Redirecting master server host list queries to %s", masterServer.ToString().c_str());
        MS_INFO("Changing facilitator location to %s", facilitator.ToString().c_str());
        // The query peer has no other use, so it is shut down whole, and the repeated query starts
        // it again towards the new address.
        Disconnect();
        const std::string gameType = m_GameType;
        QueryHostList(gameType);
    }
}

void MasterServerInterface::HandleNotice(const NetKitPacket& packet)
{
    NetBitStream stream(packet.data + 1, packet.length - 1);
    UInt32 length;
    if (!stream.Read32(length) || length == 0)
        return;
    // The position of the text in the packet: 1 identifier byte and 4 length bytes make it 5. A
    // packet of 25 bytes can therefore hold at most 20 bytes of text.
    const size_t offset = 1 + stream.GetReadOffset() / 8;
    // The length comes from the sender, so it is compared with the bytes left by subtraction;
    // adding it to the offset could wrap around. The offset cannot exceed the packet length, as
    // the length field was read from it.
    if (stream.GetReadOffset() % 8 != 0 || length > packet.length - offset)
    {
        ErrorString("Received a truncated notice from the master server");
        return;
    }
    LogString("Message from master server: " + PrintableNotice(packet.data + offset, length));
}

// Registration with the engine -----------------------------------------------------------------------

void MasterServerInterface::RegisterClass()
{
    RegisterDerivedClass<MasterServerInterface>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<MasterServerInterface>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

MasterServerInterface* GetMasterServerInterfaceIfExists()
{
    return static_cast<MasterServerInterface*>(GetGameManagerIfExists(ManagerContext::kMasterServerInterface));
}

bool MasterServerInterface::RouteFromNetworkManager(const NetKitPacket& packet)
{
    // False leaves the packet to the caller. The test for address 0 keeps an unresolved master
    // server from matching a sender, and otherwise both address and port must agree.
    MasterServerInterface* masterServer = GetMasterServerInterfaceIfExists();
    if (masterServer == nullptr || masterServer->m_MasterServerID.binaryAddress == 0 ||
        packet.systemAddress != masterServer->m_MasterServerID)
        return false;
    masterServer->HandlePacket(packet);
    return true;
}

void MasterServerInterface::DisconnectFromNetworkManager(GameManager& manager)
{
    // The cast is not checked, so this must be called with the MasterServerInterface manager.
    // UnregisterHost deals with the row on the NetworkManager's peer, and Disconnect closes the
    // separate query peer.
    MasterServerInterface& masterServer = static_cast<MasterServerInterface&>(manager);
    masterServer.UnregisterHost();
    masterServer.Disconnect();
}
