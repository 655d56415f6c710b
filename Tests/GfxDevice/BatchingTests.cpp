/*
 * Checks how draws are merged: static batches that join index ranges, dynamic batches that
 * transform vertices into one chunk, and a collector that groups renderer instances. A null device
 * subclass logs matrix changes, and recording buffers keep what they were asked to hold or draw.
 * The fixture installs that device and saves the global seams, which tests may then replace, and
 * puts both back afterwards. Batches follow a fixed order of begin, one call for each mesh, then
 * end, and the results are read from the buffers and the frame stats.
 */
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Tests/GfxDevice/TestVBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Compares bits rather than values, so 0.0 and -0.0 count as different.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// A dynamic buffer that lends exactly the capacity asked for (so that
// AddressSanitizer sees a write past it), keeps what was written, and can be
// told to refuse the chunk.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode, void** outVertices,
                  void** outIndices) override
    {
        // The request is recorded before any refusal, so it can be checked even when no chunk is
        // lent.
        requestedMask = channelMask;
        requestedVertices = maxVertices;
        requestedIndices = maxIndices;
        requestedMode = renderMode;
        if (refuse || !BeginChunk(channelMask, maxVertices, renderMode))
            return false;
        // Filled with a pattern so that bytes the batch never wrote do not pass for zeros.
        // Assigning anew also wipes the data of the previous chunk.
        vertices.assign(size_t(GetChunkStride()) * maxVertices, 0xCD);
        indices.assign(maxIndices, 0xCDCD);
        *outVertices = vertices.data();
        *outIndices = indices.data();
        return true;
    }
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override
    {
        EndChunk(actualVertices, actualIndices);
        ++releases;
    }
    void DrawChunk(const ChannelBinding&, int triangleCount) override
    {
        drawnTriangles.push_back(triangleCount);
        // The matrix is copied at the moment of the draw, because the device may change it before
        // the test looks.
        drawnWorld = Matrix4x4f();
        std::memcpy(drawnWorld.GetPtr(), GetGfxDevice().GetWorldMatrix(), sizeof(float) * 16);
    }

    bool refuse = false;
    UInt32 requestedMask = 0, requestedVertices = 0, requestedIndices = 0;
    RenderMode requestedMode = kDrawTriangleStrip;
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    int releases = 0;
    std::vector<int> drawnTriangles;
    Matrix4x4f drawnWorld;
};

// A buffer that keeps what DrawCustomIndexed was given.
class CustomIndexedVBO : public TestVBO
{
public:
    void DrawCustomIndexed(const ChannelBinding&, const void* indexData, UInt32 indexCount, bool strip,
                           UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexEnd, UInt32 vertexCount,
                           UInt32 missingChannels) override
    {
        const UInt16* begin = static_cast<const UInt16*>(indexData);
        // Copied, since the index memory belongs to the caller and is used again by the next
        // batch. The address itself is kept only for comparison.
        indices.assign(begin, begin + indexCount);
        buffer = indexData;
        drawn = {0, indexCount, strip, triangleCount, firstVertex, vertexCount, missingChannels};
        end = vertexEnd;
    }
    std::vector<UInt16> indices;
    const void* buffer = nullptr;
    Draw drawn{};
    UInt32 end = 0;
};

// The null device with the recording dynamic buffer; logs every world
// matrix set with its transform type, and answers the texgen queries as
// told.
class BatchingDevice : public GfxDeviceNull
{
public:
    DynamicVBO& GetDynamicVBO() override { return dynamic; }
    void SetWorldMatrixAndType(const float matrix[16], int transformType) override
    {
        // Logs first, then lets the base class store the matrix, so that GetWorldMatrix still
        // returns what was set.
        events.push_back("matrix " + std::to_string(transformType));
        GfxDevice::SetWorldMatrixAndType(matrix, transformType);
    }
    bool IsPositionRequiredForTexGenAny() const override { return texGenPosition; }
    bool IsNormalRequiredForTexGenAny() const override { return texGenNormal; }

    RecordingDynamicVBO dynamic;
    std::vector<std::string> events;
    bool texGenPosition = false;
    bool texGenNormal = false;
};

class BatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = SetGfxDevice(&m_Device);
        // The seams are one global object reached by reference. This copy lets TearDown undo
        // whatever a test replaces, so the change does not leak into the next one.
        m_SavedSeams = GetGfxDeviceSeams();
    }
    void TearDown() override
    {
        GetGfxDeviceSeams() = m_SavedSeams;
        SetGfxDevice(m_Previous);
    }

    // Points into the given vector without copying, so the vector must outlive every use of the
    // result.
    static IndexBufferData Indices(const std::vector<UInt16>& indices)
    {
        IndexBufferData data;
        data.indices = indices.data();
        data.count = int(indices.size());
        return data;
    }

    BatchingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GfxDeviceSeams m_SavedSeams;
    ChannelBinding m_Channels;
};

// Indices take two bytes, so firstByte 8 starts at index 4. In the first case the strip 0 1 2 3 is
// joined to 4 5 6 by repeating 3 and 4. The odd strip then repeats its 6, and 6 and 7 lead into
// the last one. That makes 16 indices and 16 - 2 = 14 triangles; a list has a third of its index
// count.
TEST_F(BatchingTest, StaticBatchesGatherIndexRangesUnchanged)
{
    struct Mesh
    {
        UInt32 firstVertex, vertexCount, firstByte;
        int indexCount;
    };
    struct Case
    {
        const char* name;
        bool strip;
        std::vector<Mesh> meshes;
        std::vector<UInt16> expected;
        int triangles;
    };
    // One shared index buffer; each mesh reads its range from firstByte.
    const std::vector<UInt16> shared = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Case cases[] = {
        // 4 + (2 + 3 + 1) + (2 + 4): the odd middle strip repeats its last.
        {"three strips",
         true,
         {{10, 5, 0, 4}, {2, 4, 8, 3}, {20, 3, 14, 4}},
         {0, 1, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 7, 8, 9, 10},
         14},
        {"one list", false, {{0, 6, 2, 6}}, {1, 2, 3, 4, 5, 6}, 2},
        {"two lists", false, {{3, 4, 0, 3}, {9, 1, 6, 3}}, {0, 1, 2, 3, 4, 5}, 2},
        {"odd strip alone", true, {{0, 3, 0, 3}}, {0, 1, 2, 2}, 2},
    };
    const void* indexBuffer = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.ResetFrameStats();
        m_Device.events.clear();
        CustomIndexedVBO vbo;
        m_Device.BeginStaticBatching(m_Channels, c.strip);
        EXPECT_TRUE(IsStaticBatchIndexBufferAllocated());
        UInt32 lowest = 0xFFFFFFFFU, highest = 0;
        int total = 0;
        for (const Mesh& mesh : c.meshes)
        {
            m_Device.StaticBatchMesh(mesh.firstVertex, mesh.vertexCount, Indices(shared), mesh.firstByte,
                                     mesh.indexCount);
            lowest = std::min(lowest, mesh.firstVertex);
            highest = std::max(highest, mesh.firstVertex + mesh.vertexCount);
            total += int(mesh.vertexCount);
        }
        Matrix4x4f world;
        world.Get(0, 3) = 5.0F;
        // The 99 must reach the draw as given, while the frame stats count triangles from the
        // gathered indices. The vertex range spans all meshes: for the three strips it is 2 to 23,
        // although only 5 + 4 + 3 = 12 vertices are counted.
        m_Device.EndStaticBatching(vbo, world.GetPtr(), 4, 99, 0x10, 0x3);

        EXPECT_EQ(vbo.indices, c.expected);
        EXPECT_EQ(vbo.drawn, (TestVBO::Draw{0, UInt32(c.expected.size()), c.strip, 99, lowest, UInt32(total), 0x10}));
        EXPECT_EQ(vbo.end, highest);
        // The buffer is made once and kept for the process.
        if (indexBuffer != nullptr)
        {
            EXPECT_EQ(vbo.buffer, indexBuffer);
        }
        indexBuffer = vbo.buffer;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(indexBuffer) % 32, 0U);

        EXPECT_EQ(m_Device.events, std::vector<std::string>{"matrix 4"});
        // Element 12 is row 0 of column 3, the x translation set above, as the matrix is stored by
        // columns.
        EXPECT_EQ(m_Device.GetWorldMatrix()[12], 5.0F);
        const GfxDeviceStats& stats = m_Device.GetFrameStats();
        EXPECT_EQ(stats.batches, 1);
        EXPECT_EQ(stats.batchedDrawCalls, int(c.meshes.size()));
        EXPECT_EQ(stats.batchedTriangles, c.triangles);
        EXPECT_EQ(stats.batchedVertices, total);
    }
    EXPECT_EQ(GetMaxStaticBatchIndexCount(), 49152);
}

// Each index is moved by the vertices already in the chunk minus the mesh's first vertex. In the
// second case that is 4 - 10 = -6, so 10 becomes 4 and 13 becomes 7. In the wrapping case 2 -
// 65535 equals 3 in 16 bits, so 65535, 0 and 1 become 2, 3 and 4.
TEST_F(BatchingTest, DynamicBatchesRebaseIndicesOntoTheChunk)
{
    struct Mesh
    {
        UInt32 firstVertex, vertexCount;
        std::vector<UInt16> indices;
    };
    struct Case
    {
        const char* name;
        bool strip;
        std::vector<Mesh> meshes;
        std::vector<UInt16> expected;
        std::vector<UInt32> returned;
    };
    const Case cases[] = {
        // The first mesh gets no joining indices although its offset (-10)
        // is applied.
        {"first strip", true, {{10, 4, {10, 11, 12, 13}}}, {0, 1, 2, 3}, {4}},
        {"list after four vertices",
         false,
         {{0, 4, {0, 1, 2, 2, 3, 0}}, {10, 4, {10, 11, 12, 12, 13, 10}}},
         {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4},
         {4, 8}},
        {"joined strips, the odd one repeated",
         true,
         {{0, 3, {0, 1, 2}}, {10, 4, {10, 11, 12, 13}}},
         {0, 1, 2, 2, 2, 3, 3, 4, 5, 6},
         {3, 7}},
        // 16-bit arithmetic: indices below the first vertex wrap and come
        // back when the offset is added.
        {"wrapping offset", false, {{0, 2, {0, 1, 1}}, {65535, 3, {65535, 0, 1}}}, {0, 1, 1, 2, 3, 4}, {2, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.ResetFrameStats();
        m_Device.events.clear();
        m_Device.dynamic.drawnTriangles.clear();
        const UInt32 mask = 1U << kShaderChannelVertex;
        m_Device.BeginDynamicBatching(m_Channels, mask, 16, 32, c.strip);
        EXPECT_EQ(m_Device.dynamic.requestedMode,
                  c.strip ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles);
        EXPECT_EQ(m_Device.dynamic.requestedVertices, 16U);
        EXPECT_EQ(m_Device.dynamic.requestedIndices, 32U);
        // Large enough for the wrapping case, which reads vertices 65535 to 65537: indices wrap at
        // 16 bits, but the vertex range does not.
        std::vector<float> positions(3 * 65536 + 3 * 16, 0.0F);
        VertexBufferData vertices;
        vertices.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(positions.data());
        std::vector<UInt32> returned;
        for (const Mesh& mesh : c.meshes)
            returned.push_back(m_Device.DynamicBatchMesh(Matrix4x4f().GetPtr(), vertices, mesh.firstVertex,
                                                         mesh.vertexCount, Indices(mesh.indices), 0,
                                                         int(mesh.indices.size())));
        // Each mesh call returns the running total of vertices in the chunk, not the size of its
        // own mesh.
        EXPECT_EQ(returned, c.returned);
        // As with static batches, 77 is handed through to the draw, while the stats derive their
        // triangles from the index count.
        m_Device.EndDynamicBatching(2, 77);
        EXPECT_EQ(m_Device.dynamic.GetChunkIndexCount(), c.expected.size());
        // Only the used part is compared; the chunk holds 32 indices and the rest keeps the fill
        // pattern.
        EXPECT_EQ(std::vector<UInt16>(m_Device.dynamic.indices.begin(),
                                      m_Device.dynamic.indices.begin() + long(c.expected.size())),
                  c.expected);
        EXPECT_EQ(m_Device.dynamic.drawnTriangles, std::vector<int>{77});
        const GfxDeviceStats& stats = m_Device.GetFrameStats();
        EXPECT_EQ(stats.batches, 1);
        EXPECT_EQ(stats.batchedDrawCalls, int(c.meshes.size()));
        const int n = int(c.expected.size());
        EXPECT_EQ(stats.batchedTriangles, c.strip ? n - 2 : n / 3);
        EXPECT_EQ(stats.batchedVertices, int(c.returned.back()));
    }
}

// Every channel, with distinct values per vertex.
struct FullVertex
{
    float position[3];
    float normal[3];
    UInt8 color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};

// Feeds the same vertices once interleaved and once as separate arrays, with and without the
// strided kernel. The two layouts must give identical bytes, which are then checked against values
// computed here.
TEST_F(BatchingTest, DynamicVerticesTransformedAlikeFromEveryLayout)
{
    std::vector<FullVertex> source(6);
    for (int i = 0; i < 6; ++i)
    {
        const float f = float(i);
        source[size_t(i)] = FullVertex{{f, f + 0.5F, -f},
                                       {0.0F, 1.0F, 0.0F},
                                       {UInt8(i), UInt8(2 * i), UInt8(3 * i), 255},
                                       {f * 0.25F, 1.0F - f * 0.25F},
                                       {f * 0.125F, 0.75F},
                                       {1.0F, 0.0F, 0.0F, i % 2 == 0 ? 1.0F : -1.0F}};
    }
    // Separate arrays of the same values.
    std::vector<UInt8> separate[kShaderChannelCount];
    for (const FullVertex& v : source)
    {
        // Listed in the order of the channel numbers, as are the offsets below, because both
        // arrays are indexed by channel. Bit c of a mask selects entry c.
        const UInt8* parts[kShaderChannelCount] = {reinterpret_cast<const UInt8*>(v.position),
                                                   reinterpret_cast<const UInt8*>(v.normal),
                                                   v.color,
                                                   reinterpret_cast<const UInt8*>(v.uv0),
                                                   reinterpret_cast<const UInt8*>(v.uv1),
                                                   reinterpret_cast<const UInt8*>(v.tangent)};
        for (int c = 0; c < kShaderChannelCount; ++c)
            separate[c].insert(separate[c].end(), parts[c], parts[c] + GetVertexChannelSize(c));
    }
    VertexBufferData interleaved;
    VertexBufferData split;
    const size_t offsets[kShaderChannelCount] = {offsetof(FullVertex, position), offsetof(FullVertex, normal),
                                                 offsetof(FullVertex, color),    offsetof(FullVertex, uv0),
                                                 offsetof(FullVertex, uv1),      offsetof(FullVertex, tangent)};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        interleaved.channels[c].data = reinterpret_cast<UInt8*>(source.data()) + offsets[c];
        interleaved.channels[c].stride = sizeof(FullVertex);
        // The stride keeps its default here and the data is still expected to be read as tightly
        // packed.
        split.channels[c].data = separate[c].data();
    }

    // Scale 2, a quarter turn about z, a translation.
    Matrix4x4f world;
    // Maps x to (0, 2, 0) and y to (-2, 0, 0), then moves by (1, -3, 0). Source vertex 2 at (2,
    // 2.5, -2) thus lands at (-5 + 1, 4 - 3, -4) = (-4, 1, -4). Normals and tangents take the turn
    // and the scale but not the move.
    world.Get(0, 0) = 0.0F;
    world.Get(1, 0) = 2.0F;
    world.Get(0, 1) = -2.0F;
    world.Get(1, 1) = 0.0F;
    world.Get(2, 2) = 2.0F;
    world.Get(0, 3) = 1.0F;
    world.Get(1, 3) = -3.0F;

    // All six channels, positions alone, and three mixes that leave gaps: 0x0B is position, normal
    // and uv0, 0x23 position, normal and tangent, 0x15 position, colour and uv1.
    const UInt32 masks[] = {0x3F, 0x01, 0x0B, 0x23, 0x15};
    for (UInt32 mask : masks)
        for (bool kernel : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mask " << mask << " kernel " << kernel);
            // With a null seam the device has to transform the vertices without the kernel, so
            // both routes are covered.
            GetGfxDeviceSeams().transformVerticesStrided = kernel ? &TransformVerticesStrided : nullptr;
            std::vector<UInt8> written[2];
            for (int layout = 0; layout < 2; ++layout)
            {
                m_Device.BeginDynamicBatching(m_Channels, mask, 4, 6, false);
                const std::vector<UInt16> indices = {0, 1, 2, 2, 3, 0};
                // Vertices 2 to 5 of the source.
                m_Device.DynamicBatchMesh(world.GetPtr(), layout == 0 ? interleaved : split, 2, 4, Indices(indices), 0,
                                          6);
                m_Device.EndDynamicBatching(0, 2);
                // Copied out because the next batch refills the same vector.
                written[layout] = m_Device.dynamic.vertices;
            }
            EXPECT_EQ(written[0], written[1]);

            // The packed records of the mask's channels.
            const UInt32 stride = DynamicVBO::GetChannelMaskStride(mask);
            ASSERT_EQ(written[0].size(), size_t(stride) * 4);
            // Walks each record channel by channel, moving on only for those in the mask. For 0x0B
            // a record takes 12 + 12 + 8 = 32 bytes.
            for (int v = 0; v < 4; ++v)
            {
                const FullVertex& in = source[size_t(v + 2)];
                const UInt8* out = written[0].data() + size_t(v) * stride;
                Vector3f value;
                std::memcpy(&value, out, 12);
                EXPECT_EQ(value, world.MultiplyPoint3(Vector3f(in.position[0], in.position[1], in.position[2])));
                out += 12;
                if (mask & 2)
                {
                    std::memcpy(&value, out, 12);
                    // Not renormalised: length 2 under scale 2.
                    EXPECT_EQ(value, Vector3f(-2.0F, 0.0F, 0.0F));
                    out += 12;
                }
                if (mask & 4)
                {
                    EXPECT_EQ(std::memcmp(out, in.color, 4), 0);
                    out += 4;
                }
                if (mask & 8)
                {
                    EXPECT_EQ(std::memcmp(out, in.uv0, 8), 0);
                    out += 8;
                }
                if (mask & 16)
                {
                    EXPECT_EQ(std::memcmp(out, in.uv1, 8), 0);
                    out += 8;
                }
                if (mask & 32)
                {
                    float tangent[4];
                    std::memcpy(tangent, out, 16);
                    EXPECT_EQ(Vector3f(tangent[0], tangent[1], tangent[2]), Vector3f(0.0F, 2.0F, 0.0F));
                    // The fourth component is a sign and must come through the transform
                    // unchanged.
                    EXPECT_EQ(tangent[3], in.tangent[3]);
                }
            }
        }
}

// Dynamic vertices are already in world space, so the draw needs the identity; any other matrix
// would transform them twice. A moved matrix is set beforehand so that a leftover one would show
// up in drawnWorld.
TEST_F(BatchingTest, DynamicBatchEndsWithTheIdentityAndRefusedChunksDoNothing)
{
    std::vector<float> positions(12, 1.0F);
    VertexBufferData vertices;
    vertices.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(positions.data());
    const std::vector<UInt16> indices = {0, 1, 2, 2, 3, 0};
    Matrix4x4f moved;
    moved.Get(0, 3) = 7.0F;
    m_Device.SetWorldMatrix(moved.GetPtr());

    m_Device.BeginDynamicBatching(m_Channels, 1, 4, 6, false);
    m_Device.DynamicBatchMesh(moved.GetPtr(), vertices, 0, 4, Indices(indices), 0, 6);
    m_Device.EndDynamicBatching(3, 2);
    EXPECT_EQ(m_Device.events, std::vector<std::string>{"matrix 3"});
    EXPECT_TRUE(SameMatrix(m_Device.dynamic.drawnWorld, Matrix4x4f()));
    EXPECT_EQ(m_Device.dynamic.releases, 1);
    EXPECT_EQ(m_Device.dynamic.GetChunkVertexCount(), 4U);

    // Refused: the mesh writes nothing and the end neither releases nor
    // draws nor counts.
    m_Device.ResetFrameStats();
    m_Device.events.clear();
    m_Device.dynamic.drawnTriangles.clear();
    m_Device.dynamic.refuse = true;
    // A marker that a write would change. The refused request does not touch this vector, because
    // GetChunk returns before it assigns anything.
    m_Device.dynamic.vertices.assign(4, 0xAB);
    m_Device.BeginDynamicBatching(m_Channels, 1, 4, 6, false);
    EXPECT_EQ(m_Device.DynamicBatchMesh(moved.GetPtr(), vertices, 0, 4, Indices(indices), 0, 6), 0U);
    m_Device.EndDynamicBatching(3, 2);
    EXPECT_EQ(m_Device.dynamic.vertices, std::vector<UInt8>(4, 0xAB));
    EXPECT_TRUE(m_Device.events.empty());
    EXPECT_TRUE(m_Device.dynamic.drawnTriangles.empty());
    // Still the one release of the first batch.
    EXPECT_EQ(m_Device.dynamic.releases, 1);
    EXPECT_EQ(m_Device.GetFrameStats().batches, 0);
    EXPECT_FALSE(m_Device.dynamic.IsChunkLent());
}

// Stand-ins for renderers: the collector only passes their addresses on.
struct FakeRenderer
{
    const char* name;
    int type;
};
// The result is an address in disguise and must not be used as a Renderer; the seams turn it back
// with FromRenderer before reading.
Renderer& AsRenderer(FakeRenderer& fake)
{
    return *reinterpret_cast<Renderer*>(&fake);
}
const FakeRenderer& FromRenderer(const Renderer& renderer)
{
    return *reinterpret_cast<const FakeRenderer*>(&renderer);
}

class BatchRendererTest : public BatchingTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it saves the original seams, and after the assignments below there
        // would be nothing left to restore.
        BatchingTest::SetUp();
        gEvents = &m_Device.events;
        GfxDeviceSeams& seams = GetGfxDeviceSeams();
        seams.getRendererType = [](Renderer& renderer) { return FromRenderer(renderer).type; };
        seams.renderRenderer = [](Renderer& renderer, int subMesh, const ChannelBinding&)
        { gEvents->push_back(std::string("render ") + FromRenderer(renderer).name + " " + std::to_string(subMesh)); };
        seams.drawBatchInstances = [](const BatchInstanceData* instances, int count, const ChannelBinding&)
        {
            std::string line = "batch";
            for (int i = 0; i < count; ++i)
                line += std::string(" ") + FromRenderer(*instances[i].renderer).name;
            gEvents->push_back(line);
        };
        m_Positions.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Other.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Other.Bind(kShaderChannelNormal, kVertexCompNormal);
        m_NoPositions.Bind(kShaderChannelColor, kVertexCompColor);
    }

    // The seams take lambdas without captures, which cannot see the fixture. SetUp points this at
    // the current test's device.
    static inline std::vector<std::string>* gEvents = nullptr;
    ChannelBinding m_Positions, m_Other, m_NoPositions;
    // Type 1 is collected for batching in these tests, and type 2 is drawn on its own.
    FakeRenderer m_A{"A", 1}, m_B{"B", 1}, m_C{"C", 1}, m_Skinned{"S", 2};
};

// A and B share one channel assignment and are collected without a draw. C brings another, so Add
// flushes the first two before it takes C, which keeps the drawing order.
TEST_F(BatchRendererTest, NewAssignmentFlushesTheEarlierInstancesFirst)
{
    BatchRenderer batch;
    batch.Add(AsRenderer(m_A), 0, m_Positions, Matrix4x4f(), 1);
    batch.Add(AsRenderer(m_B), 1, m_Positions, Matrix4x4f(), 1);
    EXPECT_TRUE(m_Device.events.empty());
    batch.Add(AsRenderer(m_C), 2, m_Other, Matrix4x4f(), 5);
    EXPECT_EQ(m_Device.events, std::vector<std::string>{"batch A B"});
    // The collector keeps the address of the assignment, so the binding must stay alive until the
    // flush, which sets it back to null.
    EXPECT_EQ(batch.GetChannels(), &m_Other);
    ASSERT_EQ(batch.GetInstances().size(), 1U);

    // A lone instance is drawn directly with its matrix and type.
    batch.Flush();
    EXPECT_EQ(m_Device.events, (std::vector<std::string>{"batch A B", "matrix 5", "render C 2"}));
    EXPECT_TRUE(batch.GetInstances().empty());
    EXPECT_EQ(batch.GetChannels(), nullptr);
    // Flushing an empty collector must add no event.
    batch.Flush();
    EXPECT_EQ(m_Device.events.size(), 3U);
}

// The third instance is drawn inside Add, ahead of A and B, which stay collected. Without
// positions in the assignment, A and B are drawn directly too, each after setting its own matrix.
TEST_F(BatchRendererTest, InstancesThatCannotBeBatchedAreDrawnAtOnceAheadOfTheCollected)
{
    struct Case
    {
        const char* name;
        bool texGenPosition, texGenNormal, positions;
        int type;
    };
    const Case cases[] = {
        {"not a mesh renderer", false, false, true, 2},
        {"texgen needs positions", true, false, true, 1},
        {"texgen needs normals", false, true, true, 1},
        {"no vertex positions", false, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.events.clear();
        const ChannelBinding& channels = c.positions ? m_Positions : m_NoPositions;
        BatchRenderer batch;
        batch.Add(AsRenderer(m_A), 0, channels, Matrix4x4f(), 1);
        batch.Add(AsRenderer(m_B), 0, channels, Matrix4x4f(), 1);
        // Switched on only around the third Add, so that A and B are judged without texgen and get
        // collected.
        m_Device.texGenPosition = c.texGenPosition;
        m_Device.texGenNormal = c.texGenNormal;
        m_Skinned.type = c.type;
        batch.Add(AsRenderer(m_Skinned), 3, channels, Matrix4x4f(), 6);
        m_Device.texGenPosition = m_Device.texGenNormal = false;
        if (c.positions)
        {
            // The two collected stay and follow.
            EXPECT_EQ(m_Device.events, (std::vector<std::string>{"matrix 6", "render S 3"}));
            EXPECT_EQ(batch.GetInstances().size(), 2U);
            batch.Flush();
            EXPECT_EQ(m_Device.events, (std::vector<std::string>{"matrix 6", "render S 3", "batch A B"}));
        }
        else
        {
            // Without positions nothing is ever collected.
            EXPECT_EQ(m_Device.events, (std::vector<std::string>{"matrix 1", "render A 0", "matrix 1", "render B 0",
                                                                 "matrix 6", "render S 3"}));
            EXPECT_TRUE(batch.GetInstances().empty());
        }
        m_Skinned.type = 2;
    }
}

// B has its own sub-mesh, matrix and transform type and still shares the batch, so these travel
// with each record and do not split it. The middle record is checked because its values differ
// from its neighbours'.
TEST_F(BatchRendererTest, FlushHandsSeveralInstancesToTheBatchDrawingWithTheirRecords)
{
    static std::vector<BatchInstanceData> gSeen;
    // Static so that the lambda can reach it without a capture, and therefore emptied by hand.
    gSeen.clear();
    GetGfxDeviceSeams().drawBatchInstances = [](const BatchInstanceData* instances, int count, const ChannelBinding&)
    { gSeen.assign(instances, instances + count); };
    BatchRenderer batch;
    Matrix4x4f moved;
    moved.Get(1, 3) = 2.0F;
    batch.Add(AsRenderer(m_A), 0, m_Positions, Matrix4x4f(), 1);
    batch.Add(AsRenderer(m_B), 4, m_Positions, moved, 9);
    batch.Add(AsRenderer(m_C), 1, m_Positions, Matrix4x4f(), 1);
    batch.Flush();
    ASSERT_EQ(gSeen.size(), 3U);
    EXPECT_EQ(gSeen[1].renderer, &AsRenderer(m_B));
    EXPECT_EQ(gSeen[1].subMeshIndex, 4);
    EXPECT_EQ(gSeen[1].transformType, 9);
    EXPECT_TRUE(SameMatrix(gSeen[1].matrix, moved));
    EXPECT_TRUE(batch.GetInstances().empty());
    EXPECT_EQ(batch.GetChannels(), nullptr);
}
} // namespace
