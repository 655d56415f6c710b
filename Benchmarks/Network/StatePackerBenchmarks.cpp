// The Transform state (position, rotation, scale) and the Rigidbody state
// (position, rotation, velocity, angular velocity) packed and read back by
// the state packer, with and without delta compression, beside the same
// floats copied into a bit stream with memcpy.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/StatePacker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
struct TransformState
{
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0.1F, 0.2F, 0.3F, 0.9F};
    Vector3f scale{1, 1, 1};
    static constexpr int kFloats = 10;
    void Pack(StatePacker& packer)
    {
        packer.Serialize(position, kPositionMaxDelta);
        packer.Serialize(rotation, kRotationMaxDelta);
        packer.Serialize(scale, kPositionMaxDelta);
    }
};

struct RigidbodyState
{
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0.1F, 0.2F, 0.3F, 0.9F};
    Vector3f velocity{0, -9.8F, 0};
    Vector3f angularVelocity{0.5F, 0, 0};
    static constexpr int kFloats = 13;
    void Pack(StatePacker& packer)
    {
        packer.Serialize(position, kPositionMaxDelta);
        packer.Serialize(rotation, kRotationMaxDelta);
        packer.Serialize(velocity, kPositionMaxDelta);
        packer.Serialize(angularVelocity, kPositionMaxDelta);
    }
};

// Each message the state moves a little, so that half the values change.
template <class State> void BM_Pack(benchmark::State& state)
{
    const bool delta = state.range(0) != 0;
    State sent;
    std::vector<UInt8> senderStored, receiverStored, next, received;
    NetBitStream stream;
    int message = 0;
    for (auto _ : state)
    {
        sent.position.x += (++message & 1) ? 1.0F : 0.0F;
        stream.Reset();
        next.clear();
        StatePacker writer(stream, delta ? &next : nullptr, senderStored.data(), senderStored.size(), false);
        sent.Pack(writer);
        received.clear();
        StatePacker reader(stream, delta ? &received : nullptr, receiverStored.data(), receiverStored.size(), true);
        State got;
        got.Pack(reader);
        benchmark::DoNotOptimize(got);
        senderStored.swap(next);
        receiverStored.swap(received);
    }
}
BENCHMARK_TEMPLATE(BM_Pack, TransformState)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Pack, RigidbodyState)->Arg(0)->Arg(1);

// Baseline: the same floats memcpy'd into the stream's bytes and back.
template <class State> void BM_MemcpyBaseline(benchmark::State& state)
{
    State sent, got;
    float in[State::kFloats];
    float out[State::kFloats];
    NetBitStream stream;
    for (auto _ : state)
    {
        sent.position.x += 1.0F;
        std::memcpy(in, &sent, sizeof(in));
        stream.Reset();
        stream.WriteBytes(in, sizeof(in));
        std::memcpy(out, stream.GetData(), sizeof(out));
        std::memcpy(&got, out, sizeof(out));
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK_TEMPLATE(BM_MemcpyBaseline, TransformState);
BENCHMARK_TEMPLATE(BM_MemcpyBaseline, RigidbodyState);
} // namespace

BENCHMARK_MAIN();
