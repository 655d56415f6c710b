#pragma once

// The kit's lightweight database: tables of rows of cells kept by a remote
// service (the master server), and the client plug-in that asks it to update,
// remove or list rows. Requests are frames of the plug-in on the kit's
// channel; replies come back to the engine as packets 78 (a query's rows,
// the table's bytes after the identifier), 79 (no such table) and 80 (wrong
// password), with the service as sender.

#include "Runtime/Network/Kit/NetKitPlugin.h"
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <string>
#include <vector>

enum NetKitDatabaseReply
{
    kNetKitQueryReply = 78,
    kNetKitTableNotFound = 79,
    kNetKitWrongPassword = 80,
};

enum NetKitCellType
{
    kNetKitCellNumber = 0,
    kNetKitCellText = 1,
    kNetKitCellBytes = 2,
};

// One cell: a number, a text or bytes with their size; an empty cell has
// none of them.
struct NetKitTableCell
{
    bool isEmpty = true;
    NetKitCellType type = kNetKitCellNumber;
    double number = 0.0;
    std::string text;
    std::vector<UInt8> bytes;

    static NetKitTableCell Number(double value);
    static NetKitTableCell Text(const std::string& value);
    static NetKitTableCell Bytes(const UInt8* data, size_t length);
    bool operator==(const NetKitTableCell& other) const;
};

typedef std::vector<NetKitTableCell> NetKitTableRow;

// A column of an update: its name (at most 63 characters are kept), its type
// and the cell.
struct NetKitTableColumn
{
    std::string name;
    NetKitCellType type = kNetKitCellNumber;
    NetKitTableCell cell;
};

// Rows to bytes and back. The reader checks every count and length against
// the bytes left and answers false (rows emptied) instead of reading past
// them.
void WriteNetKitTable(const std::vector<NetKitTableRow>& rows, std::vector<UInt8>& out);
bool ReadNetKitTable(const UInt8* data, size_t length, std::vector<NetKitTableRow>& rows);

// A request as the service receives it.
struct NetKitDatabaseRequest
{
    enum Operation
    {
        kUpdateRow = 1,
        kRemoveRow = 2,
        kQueryTable = 3,
    };
    Operation operation = kQueryTable;
    std::string table;
    std::string password; // empty: none
    bool newRow = false;
    UInt32 rowID = 0;
    std::vector<NetKitTableColumn> columns;
};
void WriteNetKitDatabaseRequest(const NetKitDatabaseRequest& request, std::vector<UInt8>& out);
bool ReadNetKitDatabaseRequest(const UInt8* data, size_t length, NetKitDatabaseRequest& request);

// The service's reply frame: a reply identifier, then for 78 the table.
void WriteNetKitDatabaseReply(int reply, const std::vector<NetKitTableRow>* rows, std::vector<UInt8>& out);

enum
{
    kNetKitDatabasePluginId = 2,
    kNetKitMaximumColumnName = 63,
};

class NetKitDatabaseClient : public NetKitPlugin
{
public:
    UInt8 GetPluginId() const override { return kNetKitDatabasePluginId; }
    void OnAttach(NetKitPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetKitPeer& peer) override;
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                 size_t length) override;
    bool IsAttached() const { return m_Peer != nullptr; }

    // Each false when the client is not attached or the frame cannot be sent.
    // rowID null asks for a new row.
    bool UpdateRow(const std::string& table, const char* password, const UInt32* rowID,
                   const std::vector<NetKitTableColumn>& columns, const SystemAddress& service);
    bool RemoveRow(const std::string& table, const char* password, UInt32 rowID, const SystemAddress& service);
    bool QueryTable(const std::string& table, const char* password, const SystemAddress& service);

private:
    bool SendRequest(const NetKitDatabaseRequest& request, const SystemAddress& service);
    NetKitPeer* m_Peer = nullptr;
};
