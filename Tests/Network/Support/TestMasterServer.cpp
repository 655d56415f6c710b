/*
 * Keeps tables of rows in memory and serves them through the kit's database plugin. Each readable
 * request is logged, then refused or applied to the table it names, and queries are answered from
 * the same rows through QueryRows, which tests can also call themselves. Relocations and notices
 * go out as plain messages, and only when a test calls for them.
 */
#include "Tests/Network/Support/TestMasterServer.h"

#include "Runtime/Network/Kit/NetBitStream.h"

class TestMasterServer::Plugin : public NetKitPlugin
{
public:
    explicit Plugin(TestMasterServer& owner) : m_Owner(owner) {}
    UInt8 GetPluginId() const override { return kNetKitDatabasePluginId; }
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID, const UInt8* data, size_t length) override
    {
        m_Owner.OnRequest(peer, sender, data, length);
    }

private:
    TestMasterServer& m_Owner;
};

TestMasterServer::TestMasterServer() : m_Peer(8), m_Plugin(std::make_unique<Plugin>(*this))
{
    m_Peer.Peer().AttachPlugin(m_Plugin.get());
}

TestMasterServer::~TestMasterServer()
{
    m_Peer.Peer().DetachPlugin(m_Plugin.get());
}

// Builds the cells afresh from the stored rows, in rising identifier order because the map is
// sorted. An unknown table gives an empty list and is not created.
std::vector<NetKitTableRow> TestMasterServer::QueryRows(const std::string& table) const
{
    std::vector<NetKitTableRow> rows;
    auto found = m_Tables.find(table);
    if (found == m_Tables.end())
        return rows;
    for (const auto& entry : found->second)
    {
        const StoredRow& stored = entry.second;
        NetKitTableRow row;
        row.push_back(NetKitTableCell::Number(stored.id));
        row.push_back(NetKitTableCell::Text(stored.owner.ToString(false)));
        row.push_back(NetKitTableCell::Number(stored.owner.port));
        row.push_back(NetKitTableCell::Number(stored.updates));
        for (const NetKitTableColumn& column : stored.columns)
            row.push_back(column.cell);
        row.push_back(NetKitTableCell::Text("row-" + std::to_string(stored.id)));
        rows.push_back(row);
    }
    return rows;
}

void TestMasterServer::OnRequest(NetKitPeer& peer, const SystemAddress& sender, const UInt8* data, size_t length)
{
    NetKitDatabaseRequest request;
    if (!ReadNetKitDatabaseRequest(data, length, request))
        return;
    // Logged ahead of the refusal, so tests also see the requests that were turned down.
    m_Requests.push_back(request);
    std::vector<UInt8> reply;
    if (refuseWith != 0)
    {
        WriteNetKitDatabaseReply(refuseWith, nullptr, reply);
        peer.SendPluginFrame(sender, kNetKitDatabasePluginId, reply.data(), reply.size());
        return;
    }
    // The table is created on first use, even by a query or a removal, but not by a refused
    // request, which has returned by now.
    std::map<UInt32, StoredRow>& table = m_Tables[request.table];
    switch (request.operation)
    {
    case NetKitDatabaseRequest::kUpdateRow:
    {
        // One counter serves every table: if the first new row gets 1, the next gets 2 even in
        // another table. An update naming an identifier that is not stored creates that row.
        const UInt32 id = request.newRow ? m_NextRowID++ : request.rowID;
        StoredRow& row = table[id];
        row.id = id;
        row.owner = sender;
        // A fresh row starts at zero, so its registration already counts as update 1.
        ++row.updates;
        row.columns = request.columns;
        if (request.newRow)
        {
            NetBitStream message;
            message.Write8(200);
            message.Write32(id);
            peer.Send(message, kNetHighPriority, kNetReliableOrdered, 0, sender, false);
        }
        break;
    }
    case NetKitDatabaseRequest::kRemoveRow:
        table.erase(request.rowID);
        break;
    case NetKitDatabaseRequest::kQueryTable:
        // The scripted bytes follow the reply identifier unchecked, so a test can send a malformed
        // table.
        if (replaceQueryReply)
        {
            reply.push_back(kNetKitQueryReply);
            reply.insert(reply.end(), queryReply.begin(), queryReply.end());
        }
        else
        {
            const std::vector<NetKitTableRow> rows = QueryRows(request.table);
            WriteNetKitDatabaseReply(kNetKitQueryReply, &rows, reply);
        }
        peer.SendPluginFrame(sender, kNetKitDatabasePluginId, reply.data(), reply.size());
        break;
    }
}

bool TestMasterServer::SendRelocation(const SystemAddress& target, const SystemAddress& masterServer,
                                      const SystemAddress& facilitator)
{
    NetBitStream message;
    message.Write8(201);
    message.WriteSystemAddress(masterServer);
    message.WriteSystemAddress(facilitator);
    return m_Peer.Peer().Send(message, kNetHighPriority, kNetReliableOrdered, 0, target, false);
}

bool TestMasterServer::SendNotice(const SystemAddress& target, UInt32 announcedLength, const std::string& text)
{
    NetBitStream message;
    message.Write8(202);
    // Written as given, whatever the size of text: a notice can announce 100 bytes and carry 5.
    message.Write32(announcedLength);
    message.WriteBytes(text.data(), text.size());
    return m_Peer.Peer().Send(message, kNetHighPriority, kNetReliableOrdered, 0, target, false);
}
