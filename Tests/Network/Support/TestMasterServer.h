#pragma once

// A master server for tests, on 127.0.0.1 with a port the system chooses: it
// keeps rows per table through the kit's database protocol, answers a new row
// with 200 and its identifier, and answers queries with rows whose columns
// 0-3 are its own (identifier, the registering system's address, its port,
// the update count), 4-11 the stored cells and 12 a row tag. Tests script it
// to refuse, to relocate, to send notices and to answer with bytes of their
// choosing. Nothing runs unless Pump is called.

#include "Runtime/Network/Kit/NetKitDatabase.h"
#include "Tests/Network/Support/NetKitTestPeer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TestMasterServer
{
public:
    struct StoredRow
    {
        UInt32 id = 0;
        SystemAddress owner;
        int updates = 0;
        std::vector<NetKitTableColumn> columns;
    };

    TestMasterServer();
    ~TestMasterServer();

    SystemAddress Address() const { return m_Peer.Address(); }
    NetKitTestPeer& TestPeer() { return m_Peer; }
    void Pump() { m_Peer.Pump(); }

    std::map<std::string, std::map<UInt32, StoredRow>>& Tables() { return m_Tables; }
    std::vector<NetKitDatabaseRequest>& Requests() { return m_Requests; }

    // Every request refused with this reply (79 or 80) while non-zero.
    int refuseWith = 0;
    // Queries answered with these bytes after 78 in place of the rows.
    bool replaceQueryReply = false;
    std::vector<UInt8> queryReply;

    // The rows a query of table gets.
    std::vector<NetKitTableRow> QueryRows(const std::string& table) const;

    bool SendRelocation(const SystemAddress& target, const SystemAddress& masterServer,
                        const SystemAddress& facilitator);
    // A notice announcing announcedLength bytes followed by text.
    bool SendNotice(const SystemAddress& target, UInt32 announcedLength, const std::string& text);

private:
    class Plugin;
    void OnRequest(NetKitPeer& peer, const SystemAddress& sender, const UInt8* data, size_t length);

    NetKitTestPeer m_Peer;
    std::unique_ptr<Plugin> m_Plugin;
    std::map<std::string, std::map<UInt32, StoredRow>> m_Tables;
    std::vector<NetKitDatabaseRequest> m_Requests;
    UInt32 m_NextRowID = 1;
};
