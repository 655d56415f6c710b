/*
 * Packs a struct holding one value of each supported kind into a bit stream, reads it back, and
 * checks the values, the exact number of bits used and the stored state that both ends keep for
 * delta compression. One Pack routine serves writing and reading, so the order of its calls is the
 * message format. Link plays a sender and a receiver over several messages, feeding each message's
 * new stored state into the next. The later tests work on StatePacker directly with hand-made
 * stored bytes, cut streams, a view ID that cannot be written, and byte strings.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/StatePacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// One state of every kind of value, packed with one sequence of calls.
struct State
{
    bool flag = false;
    char letter = 0;
    SInt32 count = 0;
    float weight = 0;
    Vector3f position;
    Quaternionf rotation;
    NetworkViewID view;

    // Each value goes by reference: a writer reads it and a reader overwrites it. The stream has
    // no names or type tags, so both ends must make these calls in this order.
    void Pack(StatePacker& packer)
    {
        packer.Serialize(flag);
        packer.Serialize(letter);
        packer.Serialize(count);
        packer.Serialize(weight, kAnimationMaxDelta);
        packer.Serialize(position, kPositionMaxDelta);
        packer.Serialize(rotation, kRotationMaxDelta);
        packer.Serialize(view);
    }
};

// The four scalar fields differ from a default State, so one that fails to travel shows up in
// Same. The rotation is not of unit length (its squares add up to 0.95), so normalising it on the
// way would show too.
State Sample()
{
    State s;
    s.flag = true;
    s.letter = 'q';
    s.count = -123456;
    s.weight = 0.5F;
    s.position = Vector3f(1, 2, 3);
    s.rotation = Quaternionf(0.1F, 0.2F, 0.3F, 0.9F);
    s.view = NetworkViewID::Allocated(20000);
    return s;
}

// A NaN in a compared float makes this false even for two copies of one state, so the NaN checks
// use std::isnan instead.
bool Same(const State& a, const State& b)
{
    return a.flag == b.flag && a.letter == b.letter && a.count == b.count && a.weight == b.weight &&
           a.position == b.position && a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y &&
           a.rotation.z == b.rotation.z && a.rotation.w == b.rotation.w && a.view == b.view;
}

// A sender and a receiver each keeping their stored state.
struct Link
{
    std::vector<UInt8> senderStored, receiverStored;
    bool changed = false;
    size_t bits = 0;

    // Taken by value because Pack needs a state it may write to. The first call runs with both
    // stored states empty.
    State Send(State sent)
    {
        NetBitStream stream;
        std::vector<UInt8> next;
        StatePacker writer(stream, &next, senderStored.data(), senderStored.size(), false);
        sent.Pack(writer);
        changed = writer.HasChanged();
        bits = stream.GetNumberOfBitsUsed();
        // Replaced only after packing: the writer holds a pointer into the old bytes and compares
        // against them while it fills next.
        senderStored = next;
        std::vector<UInt8> received;
        StatePacker reader(stream, &received, receiverStored.data(), receiverStored.size(), true);
        State got;
        got.Pack(reader);
        EXPECT_TRUE(reader.IsReadOk());
        receiverStored = received;
        // Both ends must hold the same bytes, since a 0 flag tells the receiver to use its own
        // stored value. A difference here would give wrong values in later messages.
        EXPECT_EQ(senderStored, receiverStored);
        return got;
    }
};

// bool, char, int, float, 3 + 4 floats, 1 view ID.
constexpr size_t kFlagOnlyBits = 1 + 1 + 1 + 1 + 3 + 4 + 1;

TEST(StatePacker, WithoutDeltaCompressionEverythingTravels)
{
    State sent = Sample();
    NetBitStream stream;
    StatePacker writer(stream, nullptr, nullptr, 0, false);
    sent.Pack(writer);
    EXPECT_TRUE(writer.HasChanged());
    // With no stored state there are no flags, just the values: 329 bits in all, of which this
    // view ID takes 32.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 8 + 32 + 32 + 96 + 128 + 32);
    StatePacker reader(stream, nullptr, nullptr, 0, true);
    State got;
    got.Pack(reader);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_TRUE(Same(got, sent));
}

TEST(StatePacker, UnchangedValuesCostOneBitEach)
{
    Link link;
    const State first = Sample();
    EXPECT_TRUE(Same(link.Send(first), first));
    EXPECT_TRUE(link.changed);
    EXPECT_EQ(link.Send(first).count, first.count);
    EXPECT_FALSE(link.changed);
    // The second message is flags alone, 12 bits: one for each scalar, 3 for the position, 4 for
    // the rotation and one for the view ID.
    EXPECT_EQ(link.bits, kFlagOnlyBits);

    // Each kind of value, and each float component on its own.
    struct Change
    {
        const char* what;
        void (*apply)(State&);
        // Bits expected on top of the 12 flags. It is 0 for the bool, whose single bit is the
        // value itself, and 16 for the scene view ID, which has a shorter form than the 32-bit one
        // in Sample.
        size_t extraBits;
    };
    const Change changes[] = {
        {"flag", [](State& s) { s.flag = !s.flag; }, 0},
        {"letter", [](State& s) { s.letter = 'z'; }, 8},
        {"count", [](State& s) { s.count = 1; }, 32},
        {"weight", [](State& s) { s.weight = 0.75F; }, 32},
        {"position.x", [](State& s) { s.position.x += 1; }, 32},
        {"position.y", [](State& s) { s.position.y += 1; }, 32},
        {"position.z", [](State& s) { s.position.z += 1; }, 32},
        {"rotation.x", [](State& s) { s.rotation.x += 0.5F; }, 32},
        {"rotation.y", [](State& s) { s.rotation.y += 0.5F; }, 32},
        {"rotation.z", [](State& s) { s.rotation.z += 0.5F; }, 32},
        {"rotation.w", [](State& s) { s.rotation.w -= 0.5F; }, 32},
        {"view", [](State& s) { s.view = NetworkViewID::Scene(3, 1); }, 16},
    };
    // Changes pile up in one state. Each still differs from the stored state in one component
    // only, because the previous round has already sent the others.
    State current = first;
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        c.apply(current);
        EXPECT_TRUE(Same(link.Send(current), current));
        EXPECT_TRUE(link.changed);
        EXPECT_EQ(link.bits, kFlagOnlyBits + c.extraBits);
        // Sending the same state again shows that the changed value reached the stored state;
        // otherwise it would count as changed once more.
        link.Send(current);
        EXPECT_FALSE(link.changed);
    }
}

TEST(StatePacker, SmallDriftsAddUpAgainstTheLastValueSent)
{
    Link link;
    State s = Sample();
    s.position.x = 1.0F;
    link.Send(s);
    const float sent = s.position.x;
    bool sentAgain = false;
    int message = 0;
    // The drift from the last sent 1.0 is about 0.000004, then 0.000008, then 0.000012, and only
    // the third is expected to exceed kPositionMaxDelta. Compared with the previous message
    // instead, each step would stay at 0.000004 and never be sent; the limit of 10 ends the loop
    // in that case.
    while (!sentAgain && message < 10)
    {
        ++message;
        s.position.x += 0.000004F;
        const State got = link.Send(s);
        sentAgain = link.changed;
        // Until the value is sent again the receiver keeps getting the old one, not the drifted
        // one.
        EXPECT_EQ(got.position.x, sentAgain ? s.position.x : sent);
    }
    EXPECT_EQ(message, 3);

    // NaN against a number and against NaN: always changed.
    s.position.y = std::numeric_limits<float>::quiet_NaN();
    link.Send(s);
    EXPECT_TRUE(link.changed);
    EXPECT_TRUE(std::isnan(link.Send(s).position.y));
    EXPECT_TRUE(link.changed);
}

TEST(StatePacker, BoolIsItsBitAlone)
{
    for (bool stored : {false, true})
        for (bool value : {false, true})
        {
            const UInt8 storedByte = stored;
            NetBitStream stream;
            std::vector<UInt8> next;
            StatePacker writer(stream, &next, &storedByte, 1, false);
            bool v = value;
            writer.Serialize(v);
            EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
            // The bit is written whether or not the value changed, so the size cannot tell the two
            // cases apart; only HasChanged does.
            EXPECT_EQ(writer.HasChanged(), stored != value);
            EXPECT_EQ(next, std::vector<UInt8>{static_cast<UInt8>(value)});
        }
}

TEST(StatePacker, ShortStoredStatesAndShortStreams)
{
    // A stored state shorter than the calls reads as zeros.
    const UInt8 stored[2] = {1, 'a'};
    NetBitStream stream;
    std::vector<UInt8> next;
    StatePacker writer(stream, &next, stored, sizeof(stored), false);
    bool flag = true;
    char letter = 'a';
    SInt32 count = 0;
    float weight = 0;
    writer.Serialize(flag);
    writer.Serialize(letter);
    writer.Serialize(count);
    writer.Serialize(weight, 0.1F);
    // The two stored bytes cover the flag and the letter. The count and the weight are compared
    // with zeros and are zero themselves, so nothing has changed.
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 4u);
    // The new stored state is written in full although the old one was short: 1 + 1 + 4 + 4 bytes.
    EXPECT_EQ(next.size(), 10u);

    // A stream cut short: read ok false, values at their stored values or 0.
    const State full = Sample();
    NetBitStream whole;
    StatePacker fullWriter(whole, nullptr, nullptr, 0, false);
    State copy = full;
    copy.Pack(fullWriter);
    // The whole message has 329 bits and the view ID starts at bit 297, so even the longest cut,
    // 300, leaves it incomplete. The others end before the first value, after the flag, after the
    // letter, inside the count and inside the rotation.
    for (size_t cut : {0u, 1u, 9u, 40u, 200u, 300u})
    {
        SCOPED_TRACE(cut);
        NetBitStream shortStream(whole.GetData(), (cut + 7) / 8);
        // The buffer is in whole bytes, so the write offset trims it to the exact bit: a cut at 9
        // takes 2 bytes, of which 7 bits must not be readable.
        shortStream.SetWriteOffset(cut);
        StatePacker reader(shortStream, nullptr, nullptr, 0, true);
        State got;
        got.Pack(reader);
        EXPECT_FALSE(reader.IsReadOk());
        EXPECT_TRUE(got.view.IsUnassigned());
    }
    // With delta compression a short stream leaves the stored values.
    Link link;
    link.Send(full);
    NetBitStream empty;
    std::vector<UInt8> received;
    StatePacker reader(empty, &received, link.receiverStored.data(), link.receiverStored.size(), true);
    State got;
    got.Pack(reader);
    EXPECT_FALSE(reader.IsReadOk());
    EXPECT_TRUE(Same(got, full));
    // The stored state also comes through a failed read unchanged, so it does not lose what
    // earlier messages built up.
    EXPECT_EQ(received, link.receiverStored);
}

TEST(StatePacker, ViewIDWithoutAFormFailsTheWrite)
{
    for (bool delta : {false, true})
    {
        NetBitStream stream;
        std::vector<UInt8> next;
        StatePacker writer(stream, delta ? &next : nullptr, nullptr, 0, false);
        NetworkViewID id = NetworkViewID::Allocated(1u << 29);
        writer.Serialize(id);
        EXPECT_FALSE(writer.IsWriteOk());
        // Nothing may be written on failure, not even the flag bit that delta compression would
        // put first.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
}

TEST(StatePacker, ByteStrings)
{
    UInt8 text[3] = {'a', 'b', 'c'};
    for (bool delta : {false, true})
    {
        SCOPED_TRACE(delta);
        NetBitStream stream;
        std::vector<UInt8> next;
        StatePacker writer(stream, delta ? &next : nullptr, nullptr, 0, false);
        writer.Serialize(text, 3);
        EXPECT_TRUE(writer.HasChanged());
        // The length is not in the stream: 3 bytes make 24 bits, plus one flag with delta
        // compression. The reader has to ask for the same length.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), delta ? 25u : 24u);
        std::vector<UInt8> received;
        StatePacker reader(stream, delta ? &received : nullptr, nullptr, 0, true);
        UInt8 got[3] = {};
        reader.Serialize(got, 3);
        EXPECT_TRUE(reader.IsReadOk());
        EXPECT_EQ(std::memcmp(got, text, 3), 0);
        // Without delta compression neither vector was handed over, so this compares two empty
        // ones.
        EXPECT_EQ(received, next);
    }
    // A 0 flag hands back the stored bytes.
    const std::vector<UInt8> stored = {3, 0, 0, 0, 'x', 'y', 'z'};
    NetBitStream zero;
    zero.WriteBit(false);
    std::vector<UInt8> received;
    StatePacker reader(zero, &received, stored.data(), stored.size(), true);
    UInt8 got[3] = {};
    reader.Serialize(got, 3);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(std::memcmp(got, "xyz", 3), 0);
    // In the stored state a byte string has its length in front, here 3 as four bytes with the
    // lowest first, and then its bytes.
    EXPECT_EQ(received, stored);
}
} // namespace
