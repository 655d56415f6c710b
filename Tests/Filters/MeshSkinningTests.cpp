/*
 * Checks that the optimized and the generic skinning paths write the same bytes, and that both
 * agree with a plain reference calculation. A SkinFixture makes random input from a seed, hands
 * out jobs that point into its own buffers, and computes the expected output. Destinations start
 * out filled with a guard byte, so comparing whole buffers also finds writes to padding or past
 * the last record. SkinMeshOptimized returns whether it took a job, and DeformSkinnedMesh has to
 * give the right result either way.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Math/BoneInfluence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// One interleaved record in channel order: position, then normal, colour,
// uv0, uv1, tangent when present.
struct Layout
{
    // Names the layout in failure messages; it has no effect on the record.
    const char* what;
    bool normal, color, uv0, uv1, tangent;
    // Unused bytes at the end of each record.
    int padding = 0;
};

struct Offsets
{
    // Byte offsets within a record. Position is always at 0, so a normal or tangent offset of 0
    // means that the channel is absent. Colour and both uv sets form a single block that is copied
    // without being transformed.
    int stride = 12, normal = 0, copy = 0, copySize = 0, tangent = 0;
};

// Places the present channels one after another. Position, normal, uv0 and tangent give normal 12,
// copy 24 with 8 bytes, tangent 32 and stride 48.
Offsets OffsetsOf(const Layout& layout)
{
    Offsets o;
    int at = 12;
    if (layout.normal)
    {
        o.normal = at;
        at += 12;
    }
    // Set even when nothing is to be copied; copySize is then 0 and the offset is just where the
    // block would have been.
    o.copy = at;
    at += (layout.color ? 4 : 0) + (layout.uv0 ? 8 : 0) + (layout.uv1 ? 8 : 0);
    o.copySize = at - o.copy;
    if (layout.tangent)
    {
        o.tangent = at;
        at += 16;
    }
    o.stride = at + layout.padding;
    return o;
}

// Fills destinations before a job runs, so a byte that still has this value afterwards counts as
// not written.
constexpr UInt8 kGuard = 0xCD;
// Extra room behind the last record, where a write that runs too far lands inside the vector and
// shows up in the comparison.
constexpr int kGuardBytes = 64;
constexpr int kBoneCount = 7;

// Random vertices, influences and matrices for one job, and its buffers.
struct SkinFixture
{
    Layout layout;
    Offsets offsets;
    int bones = 1;
    int vertexCount = 0;
    // These vectors own the memory that a job points to, so the fixture must outlive its jobs and
    // must not be moved while one is in use.
    std::vector<UInt8> source;
    std::vector<int> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    std::vector<Matrix4x4f> poses;

    // Fills the influences for one, two and four bones whatever bonesPerVertex is. The random
    // sequence therefore depends only on layout, count and seed, and the same seed gives the same
    // vertices and matrices for each bone count.
    SkinFixture(const Layout& l, int bonesPerVertex, int count, unsigned seed)
        : layout(l), offsets(OffsetsOf(l)), bones(bonesPerVertex), vertexCount(count)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-4.0F, 4.0F);
        std::uniform_real_distribution<float> weight(0.0F, 1.0F);
        std::uniform_int_distribution<int> bone(0, kBoneCount - 1);
        // The extra byte keeps the buffer from being empty when count is 0.
        source.resize(std::size_t(offsets.stride) * std::size_t(count) + 1);
        for (std::size_t i = 0; i + 4 <= source.size(); i += 4)
        {
            // The whole record is filled with floats, colour and padding included. That is enough
            // for the copied block, whose bytes are moved and not interpreted.
            const float f = value(random);
            std::memcpy(&source[i], &f, 4);
        }
        for (int v = 0; v < count; ++v)
        {
            one.push_back(bone(random));
            BoneInfluence2 b2;
            b2.weight[0] = weight(random);
            // Two weights add up to 1, while the four below are drawn independently and generally
            // do not. A path that normalised the four weights would differ from the reference.
            b2.weight[1] = 1.0F - b2.weight[0];
            b2.boneIndex[0] = bone(random);
            b2.boneIndex[1] = bone(random);
            two.push_back(b2);
            BoneInfluence b4;
            for (int k = 0; k < 4; ++k)
            {
                b4.weight[k] = weight(random);
                b4.boneIndex[k] = bone(random);
            }
            four.push_back(b4);
        }
        for (int b = 0; b < kBoneCount; ++b)
        {
            Matrix4x4f m;
            for (int e = 0; e < 16; ++e)
                m[e] = value(random);
            poses.push_back(m);
        }
    }

    // Describes a run over this fixture's data with equal input and output strides. Tests make a
    // new job for each destination, and the fixture itself stays unchanged.
    SkinMeshInfo Job(void* destination) const
    {
        SkinMeshInfo job;
        job.bonesPerVertex = bones;
        // Any bone count other than 1 or 2 gets the four-bone array, so a job with a count of 3
        // still has a valid pointer.
        job.compactSkin = bones == 1   ? static_cast<const void*>(one.data())
                          : bones == 2 ? static_cast<const void*>(two.data())
                                       : static_cast<const void*>(four.data());
        job.boneCount = kBoneCount;
        job.inVertices = source.data();
        job.outVertices = destination;
        job.inStride = job.outStride = offsets.stride;
        job.copyDataOffset = offsets.copy;
        job.copyDataSize = offsets.copySize;
        job.normalOffset = offsets.normal;
        job.tangentOffset = offsets.tangent;
        job.skinNormals = layout.normal;
        job.skinTangents = layout.tangent;
        job.vertexCount = vertexCount;
        // The job's field is not const, although the fixture's matrices are only meant to be read.
        job.cachedPose = const_cast<Matrix4x4f*>(poses.data());
        return job;
    }

    std::vector<UInt8> Destination() const
    {
        return std::vector<UInt8>(std::size_t(offsets.stride) * std::size_t(vertexCount) + kGuardBytes, kGuard);
    }

    // The per-vertex formula written out on its own: blended matrix, then
    // the upper 3x4 rows by hand.
    std::vector<UInt8> Reference() const
    {
        // Starts from guard bytes and writes only what a job should write, so padding, the tail
        // and skipped tangents keep the guard value in the expected output. bones must be 1, 2 or
        // 4, since nothing else fills the matrix.
        std::vector<UInt8> out = Destination();
        for (int v = 0; v < vertexCount; ++v)
        {
            float m[16];
            if (bones == 1)
                std::memcpy(m, &poses[one[v]], sizeof(m));
            for (int e = 0; e < 16 && bones == 2; ++e)
                m[e] =
                    two[v].weight[0] * poses[two[v].boneIndex[0]][e] + two[v].weight[1] * poses[two[v].boneIndex[1]][e];
            for (int e = 0; e < 16 && bones == 4; ++e)
            {
                // Added one influence after another, in a fixed order. The results are compared
                // byte by byte, and float addition in another order can round differently.
                float s = four[v].weight[0] * poses[four[v].boneIndex[0]][e] +
                          four[v].weight[1] * poses[four[v].boneIndex[1]][e];
                s = s + four[v].weight[2] * poses[four[v].boneIndex[2]][e];
                m[e] = s + four[v].weight[3] * poses[four[v].boneIndex[3]][e];
            }
            const UInt8* in = &source[std::size_t(v) * offsets.stride];
            UInt8* o = &out[std::size_t(v) * offsets.stride];
            auto transform = [&](int at, bool point)
            {
                float p[3], r[3];
                std::memcpy(p, in + at, 12);
                for (int row = 0; row < 3; ++row)
                {
                    // The translation is in elements 12 to 14 and is added for positions only.
                    // Directions use the same matrix without it and are not brought back to unit
                    // length.
                    r[row] = m[row] * p[0] + m[row + 4] * p[1] + m[row + 8] * p[2];
                    if (point)
                        r[row] = r[row] + m[row + 12];
                }
                std::memcpy(o + at, r, 12);
            };
            transform(0, true);
            if (layout.normal)
                transform(offsets.normal, false);
            std::memcpy(o + offsets.copy, in + offsets.copy, std::size_t(offsets.copySize / 4) * 4);
            // Tangents are written only together with normals. The fourth component is copied and
            // not transformed.
            if (layout.tangent && layout.normal)
            {
                transform(offsets.tangent, false);
                std::memcpy(o + offsets.tangent + 12, in + offsets.tangent + 12, 4);
            }
        }
        return out;
    }
};

// The six fixed layouts of the optimized path: 20, 28, 32, 40, 48, 56 bytes.
const Layout kFixedLayouts[] = {
    {"position, uv0", false, false, true, false, false},
    {"position, uv0, uv1", false, false, true, true, false},
    {"position, normal, uv0", true, false, true, false, false},
    {"position, normal, uv0, uv1", true, false, true, true, false},
    {"position, normal, uv0, tangent", true, false, true, false, true},
    {"position, normal, uv0, uv1, tangent", true, false, true, true, true},
};

// Adds up the live allocations of all the manager's allocators, so the total does not depend on
// which of them served a request.
int LiveAllocations()
{
    MemoryManager& manager = GetMemoryManager();
    int live = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        live += manager.GetAllocatorAt(i)->GetAllocationCount();
    return live;
}
} // namespace

TEST(MeshSkinning, FixedLayoutsGiveTheGenericAndReferenceBytes)
{
    const int expectedStrides[] = {20, 28, 32, 40, 48, 56};
    unsigned seed = 1;
    for (std::size_t l = 0; l < std::size(kFixedLayouts); ++l)
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << kFixedLayouts[l].what << ", bones " << bones);
            // 37 vertices is an odd count, so work done in groups of two or four leaves a
            // remainder. The seed changes with each combination.
            const SkinFixture fixture(kFixedLayouts[l], bones, 37, seed++);
            ASSERT_EQ(fixture.offsets.stride, expectedStrides[l]);
            std::vector<UInt8> optimized = fixture.Destination();
            std::vector<UInt8> generic = fixture.Destination();
            SkinMeshInfo job = fixture.Job(optimized.data());
            EXPECT_TRUE(SkinMeshOptimized(job));
            job = fixture.Job(generic.data());
            SkinMeshGeneric(job);
            // Whole buffers are compared, guard tail included. Using EXPECT_TRUE keeps a failure
            // from printing thousands of bytes.
            EXPECT_TRUE(optimized == generic);
            EXPECT_TRUE(optimized == fixture.Reference());
        }
}

TEST(MeshSkinning, LayoutsTheKernelsDeclineGoGenericWithTheSameResult)
{
    // The last two have the channels of fixed layouts and differ only in padding: 32 + 4 = 36 and
    // 56 + 8 = 64 bytes. The padding must still hold the guard value after skinning.
    const Layout declined[] = {
        {"colour and uv0: 12 copied bytes", true, true, true, false, false},
        {"position and normal only", true, false, false, false, false},
        {"every channel", true, true, true, true, true},
        {"position only", false, false, false, false, false},
        {"position, normal, uv0 padded to 36 bytes", true, false, true, false, false, 4},
        {"position, normal, uv0, uv1, tangent padded to 64 bytes", true, false, true, true, true, 8},
    };
    for (const Layout& layout : declined)
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << layout.what << ", bones " << bones);
            const SkinFixture fixture(layout, bones, 9, 77);
            std::vector<UInt8> out = fixture.Destination();
            SkinMeshInfo job = fixture.Job(out.data());
            EXPECT_FALSE(SkinMeshOptimized(job));
            EXPECT_TRUE(out == fixture.Destination()) << "a declined job writes nothing";
            // Reuses the destination that the declined call left untouched, so the result can only
            // come from this call.
            DeformSkinnedMesh(job);
            EXPECT_TRUE(out == fixture.Reference());
        }
}

TEST(MeshSkinning, TangentsWithoutNormalsKeepTheDestinationTangents)
{
    const SkinFixture fixture({"position, uv0, tangent", false, false, true, false, true}, 2, 5, 3);
    // Position takes 12 bytes, uv0 8 and the tangent 16, which puts the tangent at byte 20 of a
    // 36-byte record. The loop below checks those 16 bytes in each vertex.
    ASSERT_EQ(fixture.offsets.stride, 36);
    std::vector<UInt8> out = fixture.Destination();
    SkinMeshInfo job = fixture.Job(out.data());
    EXPECT_FALSE(SkinMeshOptimized(job));
    DeformSkinnedMesh(job);
    // The reference leaves tangents alone without normals.
    EXPECT_TRUE(out == fixture.Reference());
    for (int v = 0; v < 5; ++v)
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(out[std::size_t(v) * 36 + 20 + b], kGuard);
}

TEST(MeshSkinning, TwoBoneBlendIsNotRenormalisedAndTangentWIsKept)
{
    // M0 identity; M1 rotates 90 degrees about z and moves x by 10.
    Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // Together these turn (x, y, z) into (10 - y, x, z).
    poses[1].Get(0, 0) = 0;
    poses[1].Get(0, 1) = -1;
    poses[1].Get(1, 0) = 1;
    poses[1].Get(1, 1) = 0;
    poses[1].Get(0, 3) = 10;
    // Twelve values fill the 48-byte record; the two left over are zero and lie beyond it.
    const float vertex[14] = {1, 2, 3, /*normal*/ 1, 0, 0, /*uv*/ 0.5F, 0.25F, /*tangent*/ 1, 0, 0, -1};
    BoneInfluence2 influence;
    // Quarters are exact in binary floating point, so the results below can be compared with
    // EXPECT_EQ.
    influence.weight[0] = 0.25F;
    influence.weight[1] = 0.75F;
    influence.boneIndex[0] = 0;
    influence.boneIndex[1] = 1;
    for (bool optimized : {true, false})
    {
        float out[12] = {};
        SkinMeshInfo job;
        job.bonesPerVertex = 2;
        job.compactSkin = &influence;
        job.boneCount = 2;
        job.inVertices = vertex;
        job.outVertices = out;
        // Offsets and stride match the fixed layout of position, normal, uv0 and tangent, so the
        // optimized path has to accept the job.
        job.inStride = job.outStride = 48;
        job.normalOffset = 12;
        job.copyDataOffset = 24;
        job.copyDataSize = 8;
        job.tangentOffset = 32;
        job.skinNormals = job.skinTangents = true;
        job.vertexCount = 1;
        job.cachedPose = poses;
        if (optimized)
            EXPECT_TRUE(SkinMeshOptimized(job));
        else
            SkinMeshGeneric(job);
        // The position (1, 2, 3) stays as it is under the first matrix and becomes (8, 1, 3) under
        // the second: 0.25 * 1 + 0.75 * 8 = 6.25 and 0.25 * 2 + 0.75 * 1 = 1.25. The normal blends
        // (1, 0, 0) with (0, 1, 0) to (0.25, 0.75, 0), about 0.79 long, and is left at that
        // length. The tangent's -1 passes through.
        const float expected[12] = {6.25F, 1.25F, 3, 0.25F, 0.75F, 0, 0.5F, 0.25F, 0.25F, 0.75F, 0, -1};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(out[i], expected[i]) << "float " << i << (optimized ? " optimized" : " generic");
    }
}

TEST(MeshSkinning, BonesPerVertexThreeWritesNothing)
{
    for (const Layout& layout : {kFixedLayouts[2], Layout{"colour", true, true, false, false, false}})
    {
        SkinFixture fixture(layout, 4, 6, 5);
        // Changed after construction, so the fixture has complete four-bone data and only the
        // job's count is unsupported.
        fixture.bones = 3;
        std::vector<UInt8> out = fixture.Destination();
        SkinMeshInfo job = fixture.Job(out.data());
        // Both calls share one destination, so the check below fails if either of them writes a
        // byte. One layout is a fixed one and the other is not.
        DeformSkinnedMesh(job);
        SkinMeshGeneric(job);
        EXPECT_TRUE(out == fixture.Destination()) << layout.what;
    }
}

TEST(MeshSkinning, OneVertexAndEmptyMeshWriteExactlyTheirRecords)
{
    // The smallest and the largest fixed layout, and one with a colour that is not among the fixed
    // ones.
    const Layout layouts[] = {kFixedLayouts[0], kFixedLayouts[5], {"colour", true, true, true, false, true}};
    for (const Layout& layout : layouts)
        for (int count : {0, 1})
            for (int bones : {1, 2, 4})
            {
                SCOPED_TRACE(testing::Message() << layout.what << ", " << count << " vertices, bones " << bones);
                const SkinFixture fixture(layout, bones, count, 11);
                std::vector<UInt8> viaDeform = fixture.Destination();
                std::vector<UInt8> viaGeneric = fixture.Destination();
                SkinMeshInfo job = fixture.Job(viaDeform.data());
                DeformSkinnedMesh(job);
                job = fixture.Job(viaGeneric.data());
                SkinMeshGeneric(job);
                const std::vector<UInt8> expected = fixture.Reference();
                EXPECT_TRUE(viaDeform == expected);
                EXPECT_TRUE(viaGeneric == expected);
                // The comparisons above cover these bytes too; this loop names the first byte
                // written past the last record. With no vertices it checks the whole buffer.
                for (std::size_t i = std::size_t(fixture.offsets.stride) * count; i < expected.size(); ++i)
                    ASSERT_EQ(viaDeform[i], kGuard) << "byte " << i;
            }
}

TEST(MeshSkinning, PathsAllocateNothing)
{
    std::vector<SkinFixture> fixtures;
    for (const Layout& layout : kFixedLayouts)
        for (int bones : {1, 2, 4})
            fixtures.emplace_back(layout, bones, 16, 21);
    // Adds a layout outside the fixed ones, so that DeformSkinnedMesh is also measured on its way
    // to the generic path.
    fixtures.emplace_back(Layout{"colour", true, true, true, true, true}, 4, 16, 22);
    std::vector<std::vector<UInt8>> outputs;
    for (const SkinFixture& fixture : fixtures)
        outputs.push_back(fixture.Destination());

    // Taken after the fixtures and destinations are built, so their own memory is not part of the
    // difference.
    const int before = LiveAllocations();
    for (std::size_t i = 0; i < fixtures.size(); ++i)
    {
        SkinMeshInfo job = fixtures[i].Job(outputs[i].data());
        DeformSkinnedMesh(job);
        SkinMeshGeneric(job);
    }
    EXPECT_EQ(LiveAllocations(), before);
}
