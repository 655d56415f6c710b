// Bytes as what arrives in state messages: view IDs read from a stream, and
// reading packers driven by a fuzzed call list over a fuzzed stream, with and
// without a stored state of fuzzed bytes. No read may go beyond the buffers,
// and read ok must be false whenever a read came up short.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"

#include <cstdlib>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Runs the calls over the stream; read ok must fall with the first short read.
void RunCalls(const std::vector<UInt8>& calls, NetBitStream& stream, const std::vector<UInt8>* stored, bool delta)
{
    std::vector<UInt8> newState;
    StatePacker packer(stream, delta ? &newState : nullptr, stored != nullptr ? stored->data() : nullptr,
                       stored != nullptr ? stored->size() : 0, true);
    bool shortRead = false;
    for (UInt8 call : calls)
    {
        const size_t before = stream.GetNumberOfUnreadBits();
        switch (call % 8)
        {
        case 0:
        {
            bool v = false;
            packer.Serialize(v);
            shortRead |= before < 1;
            break;
        }
        case 1:
        {
            char v = 0;
            packer.Serialize(v);
            shortRead |= before < (delta ? 1u : 8u);
            break;
        }
        case 2:
        {
            SInt32 v = 0;
            packer.Serialize(v);
            shortRead |= before < (delta ? 1u : 32u);
            break;
        }
        case 3:
        {
            float v = 0;
            packer.Serialize(v, kPositionMaxDelta);
            shortRead |= before < (delta ? 1u : 32u);
            break;
        }
        case 4:
        {
            Vector3f v;
            packer.Serialize(v, kPositionMaxDelta);
            shortRead |= before < (delta ? 3u : 96u);
            break;
        }
        case 5:
        {
            Quaternionf v;
            packer.Serialize(v, kRotationMaxDelta);
            shortRead |= before < (delta ? 4u : 128u);
            break;
        }
        case 6:
        {
            NetworkViewID v;
            packer.Serialize(v);
            shortRead |= before < (delta ? 1u : 16u);
            break;
        }
        default:
        {
            UInt8 bytes[5] = {};
            const size_t n = call / 8 % 6;
            packer.Serialize(bytes, n);
            shortRead |= before < (delta ? 1 : n * 8);
            break;
        }
        }
        if (shortRead)
            Check(!packer.IsReadOk());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, size_t size)
{
    if (size < 2)
        return 0;
    // Layout: call count, stored size, the calls, the stored state, the
    // stream.
    const size_t callCount = data[0] % 32;
    const size_t storedSize = data[1] % 64;
    data += 2;
    size -= 2;
    const size_t takeCalls = callCount < size ? callCount : size;
    const std::vector<UInt8> calls(data, data + takeCalls);
    data += takeCalls;
    size -= takeCalls;
    const size_t takeStored = storedSize < size ? storedSize : size;
    const std::vector<UInt8> stored(data, data + takeStored);
    data += takeStored;
    size -= takeStored;

    {
        NetBitStream stream(data, size);
        NetworkViewID id;
        while (ReadViewID(stream, id))
        {
            // Whatever was read has a compact form again.
            NetBitStream again;
            Check(WriteViewID(again, id));
        }
        Check(id.IsUnassigned());
    }
    for (int mode = 0; mode < 3; ++mode)
    {
        NetBitStream stream(data, size);
        RunCalls(calls, stream, mode == 2 ? &stored : nullptr, mode != 0);
    }
    return 0;
}
