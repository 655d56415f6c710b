/*
 * Converts database tables, requests and replies to and from a fixed little-endian byte layout,
 * and sends requests through the attached peer. Each client call fills a NetKitDatabaseRequest,
 * which SendRequest serializes and hands to the peer as a plug-in frame. Answers arrive later
 * through OnFrame, which injects the recognised ones into the peer as packets. Writers append to
 * the caller's vector, while readers check counts and lengths against the bytes left and demand
 * that the input is used up exactly. Writer and reader of each structure must keep the same field
 * order, since the bytes carry no field tags.
 */
#include "Runtime/Network/Kit/NetKitDatabase.h"

#include "Runtime/Network/Kit/NetKitPeer.h"

#include <cstring>

// Little-endian fields: 8-bit type, 16-bit counts of columns, 32-bit counts
// of rows and lengths, numbers as the 8 bytes of a double.

namespace
{
// Appends fields to a vector it only refers to, so that vector must outlive the writer. Wider
// integers are built from narrower ones, low half first, which makes the layout independent of the
// host's byte order: U32(0x01020304) appends 04 03 02 01.
class ByteWriter
{
public:
    explicit ByteWriter(std::vector<UInt8>& out) : m_Out(out) {}
    void U8(UInt8 value) { m_Out.push_back(value); }
    void U16(UInt16 value)
    {
        U8(UInt8(value));
        U8(UInt8(value >> 8));
    }
    void U32(UInt32 value)
    {
        U16(UInt16(value));
        U16(UInt16(value >> 16));
    }
    void F64(double value)
    {
        UInt64 bits;
        // Copies the bit pattern rather than converting the value, so the double comes back bit
        // for bit.
        std::memcpy(&bits, &value, sizeof bits);
        U32(UInt32(bits));
        U32(UInt32(bits >> 32));
    }
    void Bytes(const void* data, size_t length)
    {
        const UInt8* bytes = static_cast<const UInt8*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + length);
    }
    void Text16(const std::string& text)
    {
        // Longer text is cut to 65535 bytes, so that the 16-bit length and the bytes that follow
        // agree.
        const size_t length = text.size() > 0xFFFF ? 0xFFFF : text.size();
        U16(UInt16(length));
        Bytes(text.data(), length);
    }

private:
    std::vector<UInt8>& m_Out;
};

// Walks over a buffer it does not own. Each read answers false when too few bytes are left, but a
// failed wide read may already have consumed its first bytes, so callers must give up at the first
// false.
class ByteReader
{
public:
    ByteReader(const UInt8* data, size_t length) : m_Data(data), m_Left(length) {}
    size_t Left() const { return m_Left; }
    bool U8(UInt8& value)
    {
        if (m_Left < 1)
            return false;
        value = *m_Data++;
        --m_Left;
        return true;
    }
    bool U16(UInt16& value)
    {
        UInt8 low, high;
        if (!U8(low) || !U8(high))
            return false;
        value = UInt16(low | (high << 8));
        return true;
    }
    bool U32(UInt32& value)
    {
        UInt16 low, high;
        if (!U16(low) || !U16(high))
            return false;
        value = UInt32(low) | (UInt32(high) << 16);
        return true;
    }
    bool F64(double& value)
    {
        UInt32 low, high;
        if (!U32(low) || !U32(high))
            return false;
        const UInt64 bits = UInt64(low) | (UInt64(high) << 32);
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool Bytes(size_t length, const UInt8*& data)
    {
        if (length > m_Left)
            return false;
        // Hands out a pointer into the input without copying; it is valid only as long as the
        // caller's buffer.
        data = m_Data;
        m_Data += length;
        m_Left -= length;
        return true;
    }
    bool Text16(std::string& text)
    {
        UInt16 length;
        const UInt8* data;
        if (!U16(length) || !Bytes(length, data))
            return false;
        text.assign(reinterpret_cast<const char*>(data), length);
        return true;
    }

private:
    const UInt8* m_Data;
    size_t m_Left;
};

// A cell: its type (0xFF empty), then a number, or a 32-bit length and bytes.
const UInt8 kEmptyCell = 0xFF;

// Writes the cell in the form ReadCell expects. The text "ab" becomes 01, then 02 00 00 00, then
// 61 62; an empty cell is the single byte FF, whatever its type field says.
void WriteCell(ByteWriter& writer, const NetKitTableCell& cell)
{
    if (cell.isEmpty)
    {
        writer.U8(kEmptyCell);
        return;
    }
    writer.U8(UInt8(cell.type));
    if (cell.type == kNetKitCellNumber)
    {
        writer.F64(cell.number);
        return;
    }
    const std::string& text = cell.text;
    const size_t length = cell.type == kNetKitCellText ? text.size() : cell.bytes.size();
    writer.U32(UInt32(length));
    writer.Bytes(cell.type == kNetKitCellText ? static_cast<const void*>(text.data()) : cell.bytes.data(), length);
}

bool ReadCell(ByteReader& reader, NetKitTableCell& cell)
{
    UInt8 type;
    if (!reader.U8(type))
        return false;
    // Resets the cell first, so no text or bytes of an earlier value remain beside the new one.
    cell = NetKitTableCell();
    // Must come before the range check below, because 0xFF lies above the highest cell type and
    // would be refused there.
    if (type == kEmptyCell)
        return true;
    if (type > kNetKitCellBytes)
        return false;
    cell.isEmpty = false;
    cell.type = NetKitCellType(type);
    if (cell.type == kNetKitCellNumber)
        return reader.F64(cell.number);
    UInt32 length;
    const UInt8* data;
    if (!reader.U32(length) || !reader.Bytes(length, data))
        return false;
    if (cell.type == kNetKitCellText)
        cell.text.assign(reinterpret_cast<const char*>(data), length);
    else
        cell.bytes.assign(data, data + length);
    return true;
}
} // namespace

NetKitTableCell NetKitTableCell::Number(double value)
{
    NetKitTableCell cell;
    cell.isEmpty = false;
    cell.type = kNetKitCellNumber;
    cell.number = value;
    return cell;
}

NetKitTableCell NetKitTableCell::Text(const std::string& value)
{
    NetKitTableCell cell;
    cell.isEmpty = false;
    cell.type = kNetKitCellText;
    cell.text = value;
    return cell;
}

NetKitTableCell NetKitTableCell::Bytes(const UInt8* data, size_t length)
{
    NetKitTableCell cell;
    cell.isEmpty = false;
    cell.type = kNetKitCellBytes;
    cell.bytes.assign(data, data + length);
    return cell;
}

// Two empty cells are equal whatever their type fields hold, and an empty cell differs from a
// filled one. Otherwise only the member that belongs to the type is compared; numbers use plain
// floating-point equality, so a NaN cell does not equal itself.
bool NetKitTableCell::operator==(const NetKitTableCell& other) const
{
    if (isEmpty || other.isEmpty)
        return isEmpty == other.isEmpty;
    if (type != other.type)
        return false;
    switch (type)
    {
    case kNetKitCellNumber:
        return number == other.number;
    case kNetKitCellText:
        return text == other.text;
    default:
        return bytes == other.bytes;
    }
}

// Appends the table after whatever out already holds; WriteNetKitDatabaseReply relies on this to
// put its identifier in front. A table without rows is four zero bytes.
void WriteNetKitTable(const std::vector<NetKitTableRow>& rows, std::vector<UInt8>& out)
{
    ByteWriter writer(out);
    writer.U32(UInt32(rows.size()));
    for (const NetKitTableRow& row : rows)
    {
        writer.U16(UInt16(row.size()));
        for (const NetKitTableCell& cell : row)
            WriteCell(writer, cell);
    }
}

bool ReadNetKitTable(const UInt8* data, size_t length, std::vector<NetKitTableRow>& rows)
{
    rows.clear();
    ByteReader reader(data, length);
    UInt32 rowCount;
    // Every row takes at least its 2-byte column count.
    if (!reader.U32(rowCount) || rowCount > reader.Left() / 2)
        return false;
    // The check above bounds this reservation by the real input: with 10 bytes left, a claim of
    // more than 5 rows has already been refused.
    rows.reserve(rowCount);
    for (UInt32 r = 0; r < rowCount; ++r)
    {
        UInt16 columnCount;
        // Every cell takes at least its type byte.
        if (!reader.U16(columnCount) || columnCount > reader.Left())
        {
            rows.clear();
            return false;
        }
        // Starts with columnCount empty cells that ReadCell then fills in place. Rows need not
        // have equal column counts.
        NetKitTableRow row(columnCount);
        for (NetKitTableCell& cell : row)
        {
            if (!ReadCell(reader, cell))
            {
                rows.clear();
                return false;
            }
        }
        rows.push_back(std::move(row));
    }
    // Bytes left after the last row mean the input is not exactly one table, so the rows already
    // read are dropped too.
    if (reader.Left() != 0)
    {
        rows.clear();
        return false;
    }
    return true;
}

// The common fields are written for each operation, even where they carry nothing. A query of
// table "ab" without a password takes 12 bytes: 03, 02 00 61 62, 00 00, 00, 00 00 00 00.
void WriteNetKitDatabaseRequest(const NetKitDatabaseRequest& request, std::vector<UInt8>& out)
{
    ByteWriter writer(out);
    writer.U8(UInt8(request.operation));
    writer.Text16(request.table);
    writer.Text16(request.password);
    writer.U8(request.newRow ? 1 : 0);
    writer.U32(request.rowID);
    // Removals and queries end here; the reader branches on the same operation and would refuse a
    // column count as surplus bytes.
    if (request.operation != NetKitDatabaseRequest::kUpdateRow)
        return;
    writer.U16(UInt16(request.columns.size()));
    for (const NetKitTableColumn& column : request.columns)
    {
        // Cuts the name to 63 bytes, because the reader refuses the whole request if a name is
        // longer.
        writer.Text16(column.name.substr(0, kNetKitMaximumColumnName));
        // The column's type travels beside the cell because an empty cell is written without one.
        writer.U8(UInt8(column.type));
        WriteCell(writer, column.cell);
    }
}

// Resets the request before parsing. On false it may hold the fields read before the failure, so
// its contents count only when the answer is true.
bool ReadNetKitDatabaseRequest(const UInt8* data, size_t length, NetKitDatabaseRequest& request)
{
    request = NetKitDatabaseRequest();
    ByteReader reader(data, length);
    UInt8 operation, newRow;
    if (!reader.U8(operation) || operation < NetKitDatabaseRequest::kUpdateRow ||
        operation > NetKitDatabaseRequest::kQueryTable)
        return false;
    request.operation = NetKitDatabaseRequest::Operation(operation);
    if (!reader.Text16(request.table) || !reader.Text16(request.password) || !reader.U8(newRow) ||
        !reader.U32(request.rowID))
        return false;
    request.newRow = newRow != 0;
    if (request.operation == NetKitDatabaseRequest::kUpdateRow)
    {
        UInt16 count;
        // Bounds the resize below by the input size. A column really needs at least 4 bytes (name
        // length, type, cell type); a count that passes here but is still too high fails in the
        // loop.
        if (!reader.U16(count) || count > reader.Left())
            return false;
        request.columns.resize(count);
        for (NetKitTableColumn& column : request.columns)
        {
            UInt8 type;
            if (!reader.Text16(column.name) || column.name.size() > kNetKitMaximumColumnName || !reader.U8(type) ||
                type > kNetKitCellBytes || !ReadCell(reader, column.cell))
                return false;
            column.type = NetKitCellType(type);
        }
    }
    return reader.Left() == 0;
}

// Rows go out only with a query reply; with any other identifier, or with null rows, the frame is
// the identifier byte alone.
void WriteNetKitDatabaseReply(int reply, const std::vector<NetKitTableRow>* rows, std::vector<UInt8>& out)
{
    out.push_back(UInt8(reply));
    if (reply == kNetKitQueryReply && rows != nullptr)
        WriteNetKitTable(*rows, out);
}

// Forgets the peer only if it is the one currently attached, so a detach from another peer does
// not cut the present link.
void NetKitDatabaseClient::OnDetach(NetKitPeer& peer)
{
    if (m_Peer == &peer)
        m_Peer = nullptr;
}

void NetKitDatabaseClient::OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                                   size_t length)
{
    // The reply reaches the engine as a packet of its identifier from the
    // service; anything else is not a reply of the database.
    if (length == 0)
        return;
    if (data[0] != kNetKitQueryReply && data[0] != kNetKitTableNotFound && data[0] != kNetKitWrongPassword)
        return;
    // The whole frame is passed on, identifier byte included, since that byte is what marks the
    // packet's kind.
    peer.InjectPacket(data, length, sender, guid);
}

// True tells only that the peer accepted the frame for sending; the service's verdict comes later
// through OnFrame.
bool NetKitDatabaseClient::SendRequest(const NetKitDatabaseRequest& request, const SystemAddress& service)
{
    if (m_Peer == nullptr)
        return false;
    std::vector<UInt8> frame;
    WriteNetKitDatabaseRequest(request, frame);
    return m_Peer->SendPluginFrame(service, kNetKitDatabasePluginId, frame.data(), frame.size());
}

bool NetKitDatabaseClient::UpdateRow(const std::string& table, const char* password, const UInt32* rowID,
                                     const std::vector<NetKitTableColumn>& columns, const SystemAddress& service)
{
    NetKitDatabaseRequest request;
    request.operation = NetKitDatabaseRequest::kUpdateRow;
    request.table = table;
    request.password = password != nullptr ? password : "";
    // A null rowID sets the flag and leaves 0 in the ID field. The flag is what tells a new row
    // from an update of row 0.
    request.newRow = rowID == nullptr;
    request.rowID = rowID != nullptr ? *rowID : 0;
    request.columns = columns;
    return SendRequest(request, service);
}

bool NetKitDatabaseClient::RemoveRow(const std::string& table, const char* password, UInt32 rowID,
                                     const SystemAddress& service)
{
    NetKitDatabaseRequest request;
    request.operation = NetKitDatabaseRequest::kRemoveRow;
    request.table = table;
    request.password = password != nullptr ? password : "";
    request.rowID = rowID;
    return SendRequest(request, service);
}

bool NetKitDatabaseClient::QueryTable(const std::string& table, const char* password, const SystemAddress& service)
{
    NetKitDatabaseRequest request;
    request.operation = NetKitDatabaseRequest::kQueryTable;
    request.table = table;
    request.password = password != nullptr ? password : "";
    return SendRequest(request, service);
}
