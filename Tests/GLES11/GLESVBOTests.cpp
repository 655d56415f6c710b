/*
 * Checks the GL calls that the static meshes and the dynamic chunk issue, against a recording of
 * them as text. The usual pattern is to draw once to bring the state to a known point, clear the
 * recording, act again, then count calls or compare the whole list. That covers redundant state
 * changes, buffer names and bindings, vertex array objects and their cache, and the growth and
 * limits of chunk memory. Meshes are made through the device and handed back to it at the end of
 * each test.
 */
#include "RecordedGLESDeviceFixture.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles11/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles11/GLESVBO.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Positions, normals and colours of n vertices in separate arrays.
struct Vertices
{
    // The contents stay zero, as the tests look at calls and sizes and not at vertex values.
    // Interleaved, one vertex takes 12 + 12 + 4 = 28 bytes, the stride expected in the pointer
    // calls below.
    explicit Vertices(int count) : positions(size_t(count) * 3), normals(size_t(count) * 3), colors(size_t(count) * 4)
    {
    }

    // The result points into this object's arrays, so the object must outlive its use.
    VertexBufferData Data(bool withColor = true)
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(positions.data());
        data.channels[kShaderChannelNormal].data = reinterpret_cast<UInt8*>(normals.data());
        if (withColor)
            data.channels[kShaderChannelColor].data = colors.data();
        data.vertexCount = static_cast<int>(positions.size() / 3);
        return data;
    }

    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<uint8_t> colors;
};

// Without colour, a mesh that holds colours is drawn with that array left out, which lets a test
// switch one array on or off between draws.
ChannelBinding Binding(bool color)
{
    ChannelBinding binding;
    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    binding.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (color)
        binding.Bind(kShaderChannelColor, kVertexCompColor);
    return binding;
}

class RecordedGLESVBOTest : public RecordedGLESDeviceTest
{
protected:
    // The caller owns the mesh but has to give it back with DeleteVBO(vbo.release()) rather than
    // let the unique_ptr destroy it.
    std::unique_ptr<VBO> MakeVBO(Vertices& vertices, int streamMode = 0)
    {
        std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
        vbo->SetStreamMode(streamMode);
        vbo->UpdateVertexData(vertices.Data());
        IndexBufferData indices;
        indices.indices = m_Indices;
        indices.count = 3;
        vbo->UpdateIndexData(indices);
        return vbo;
    }

    uint16_t m_Indices[3] = {0, 1, 2};
};

TEST_F(RecordedGLESVBOTest, ArraysChangeOnlyOnADifference)
{
    Vertices vertices(3);
    std::unique_ptr<VBO> vbo = MakeVBO(vertices);
    vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    // Drops the calls of the upload and the first draw, which had to set up every array.
    Calls().clear();
    vbo->DrawVBO(Binding(false), 0, 3, false, 1, 0, 3, 0);
    // Leaving out colour costs one disable; positions and normals stay enabled and must not be
    // enabled again.
    EXPECT_EQ(Count("glDisableClientState(0x8076)"), 1);
    EXPECT_EQ(CountPrefix("glEnableClientState"), 0);
    Calls().clear();
    // The same binding a third time, so there is no difference left to send.
    vbo->DrawVBO(Binding(false), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(CountPrefix("glEnableClientState") + CountPrefix("glDisableClientState"), 0);
    EXPECT_EQ(Count("glDrawElements(0x0004, 3, 0x1403, ptr)"), 1);
    m_Device->DeleteVBO(vbo.release());
}

// Nothing changed between two draws: the buffer binding, the array pointers
// and the enables are already in place, so only the draw reaches GL.
TEST_F(RecordedGLESVBOTest, ASecondIdenticalDrawIssuesOnlyTheDraw)
{
    Vertices vertices(3);
    std::unique_ptr<VBO> inBuffer = MakeVBO(vertices, 0);
    std::unique_ptr<VBO> inClientMemory = MakeVBO(vertices, 1);
    for (VBO* vbo : {inBuffer.get(), inClientMemory.get()})
    {
        vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
        Calls().clear();
        vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
        // Compares the whole list, so one extra call of any kind fails. The name printed on
        // failure tells the two meshes apart: the one in client memory has name 0.
        EXPECT_EQ(Calls(), std::vector<std::string>{"glDrawElements(0x0004, 3, 0x1403, ptr)"})
            << static_cast<GLESVBO*>(vbo)->GetBufferName();
    }
    DynamicVBO& chunk = m_Device->GetDynamicVBO();
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    ASSERT_TRUE(
        chunk.GetChunk(1u << kShaderChannelVertex, 4, 0, DynamicVBO::kDrawQuads, &chunkVertices, &chunkIndices));
    chunk.ReleaseChunk(4, 0);
    ChannelBinding positions;
    positions.Bind(kShaderChannelVertex, kVertexCompVertex);
    // The meshes drew last, so this first chunk draw may send pointers; the second one is checked.
    chunk.DrawChunk(positions, 2);
    Calls().clear();
    chunk.DrawChunk(positions, 2);
    // Four vertices are one quad, drawn as two triangles with 6 indices.
    EXPECT_EQ(Calls(), std::vector<std::string>{"glDrawElements(0x0004, 6, 0x1403, ptr)"});
    m_Device->DeleteVBO(inBuffer.release());
    m_Device->DeleteVBO(inClientMemory.release());
}

// GL resets the bindings of a deleted buffer (the arrays pointed into it then
// read client memory) and may give its name to the next buffer: a mesh made
// under that name must bind it and point its arrays again, though the
// offsets, stride and format are the ones sent before.
TEST_F(RecordedGLESVBOTest, AMeshUnderADeletedBuffersNamePointsItsArraysAgain)
{
    Vertices vertices(3);
    std::unique_ptr<VBO> first = MakeVBO(vertices);
    // Read now, as the mesh is gone by the time the name is needed.
    const uint32_t name = static_cast<GLESVBO*>(first.get())->GetBufferName();
    first->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    m_Device->DeleteVBO(first.release());
    // Makes the recorded GL hand out the deleted buffer's name for the next object, which a real
    // driver may or may not do.
    GetGlesRecording()->nextName = name;
    std::unique_ptr<VBO> second = MakeVBO(vertices);
    // If the names differed, the counts below would pass without testing the reuse.
    ASSERT_EQ(static_cast<GLESVBO*>(second.get())->GetBufferName(), name);
    // Cleared after the second mesh is made, so the bind done for its upload does not count.
    Calls().clear();
    second->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    char bind[48];
    // Four hexadecimal digits, as in the recording: name 5 would read 0x0005.
    std::snprintf(bind, sizeof bind, "glBindBuffer(0x8892, 0x%04X)", name);
    // One bind serves all three pointer calls that follow.
    EXPECT_EQ(Count(bind), 1);
    EXPECT_EQ(CountPrefix("glVertexPointer"), 1);
    EXPECT_EQ(CountPrefix("glNormalPointer"), 1);
    EXPECT_EQ(CountPrefix("glColorPointer"), 1);
    m_Device->DeleteVBO(second.release());
}

// Uploads into another buffer leave 0 bound: the next array that has to be
// pointed binds its own buffer first.
TEST_F(RecordedGLESVBOTest, AfterAnUploadElsewhereAnArrayIsPointedWithItsOwnBufferBound)
{
    Vertices vertices(3);
    std::unique_ptr<VBO> drawn = MakeVBO(vertices);
    std::unique_ptr<VBO> other = MakeVBO(vertices);
    char bind[48];
    std::snprintf(bind, sizeof bind, "glBindBuffer(0x8892, 0x%04X)",
                  static_cast<GLESVBO*>(drawn.get())->GetBufferName());
    // Each upload touches the other mesh's buffer by a different route, while the drawn mesh
    // itself stays unchanged.
    struct Case
    {
        const char* name;
        std::function<void()> upload;
    };
    const Case cases[] = {
        {"vertex data", [&] { other->UpdateVertexData(vertices.Data()); }},
        {"remade after a context loss", [&] { other->Recreate(); }},
        {"mapped and unmapped",
         [&]
         {
             VertexBufferData mapped;
             ASSERT_TRUE(other->MapVertexStream(mapped));
             other->UnmapVertexStream();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without colours: the colour array is pointed by the draw after the
        // upload.
        m_Device->InvalidateState();
        drawn->DrawVBO(Binding(false), 0, 3, false, 1, 0, 3, 0);
        c.upload();
        Calls().clear();
        drawn->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
        // A bind that is missing gives end(), which is not before the pointer call, so the
        // comparison below fails for a missing bind as well as for a late one.
        const auto binding = std::find(Calls().begin(), Calls().end(), bind);
        const auto pointer = std::find_if(Calls().begin(), Calls().end(),
                                          [](const std::string& call) { return call.rfind("glColorPointer", 0) == 0; });
        ASSERT_NE(pointer, Calls().end());
        EXPECT_LT(binding, pointer);
    }
    m_Device->DeleteVBO(drawn.release());
    m_Device->DeleteVBO(other.release());
}

TEST_F(RecordedGLESVBOTest, SphereMapFeedsNormalsAsCoordinatesWithoutAVAO)
{
    // Vertex array objects are on offer here, so their absence below comes from the sphere map and
    // not from the capability.
    GetGraphicsCaps().gles1.hasVertexArrayObject = true;
    Vertices vertices(3);
    std::unique_ptr<VBO> vbo = MakeVBO(vertices);
    m_Device->SetTexture(0, 4, kTexDim2D);
    m_Device->SetTextureTransform(0, kTexDim2D, 1, true, nullptr);
    Calls().clear();
    vbo->DrawVBO(Binding(false), 0, 3, false, 1, 0, 3, 0);
    // Normals at offset 12 of the 28-byte (position, normal, colour) vertex.
    EXPECT_EQ(Count("glTexCoordPointer(3, 0x1406, 28, ptr)"), 1);
    // The normals feed both arrays, with the same type and stride.
    EXPECT_EQ(Count("glNormalPointer(0x1406, 28, ptr)"), 1);
    EXPECT_EQ(CountPrefix("glGenVertexArrays"), 0);
    EXPECT_EQ(CountPrefix("glBindVertexArray(0x0001"), 0);
    m_Device->DeleteVBO(vbo.release());
}

TEST_F(RecordedGLESVBOTest, VAOsAreCachedPerBindingAndANameOfZeroNever)
{
    GetGraphicsCaps().gles1.hasVertexArrayObject = true;
    Vertices vertices(3);
    std::unique_ptr<VBO> vbo = MakeVBO(vertices);
    auto* buffer = static_cast<GLESVBO*>(vbo.get());
    // The next generated name is 0, so the draw has no usable vertex array object: it must point
    // its arrays directly and cache nothing.
    GetGlesRecording()->nextName = 0;
    vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    EXPECT_TRUE(buffer->GetVAOCache().empty());
    EXPECT_EQ(CountPrefix("glVertexPointer"), 1);
    // 40 is 0x28, the name that the last draw is expected to bind.
    GetGlesRecording()->nextName = 40;
    Calls().clear();
    vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(buffer->GetVAOCache().size(), 1u);
    // The pointer is sent again although the previous draw sent the same one, because a new vertex
    // array object starts with array state of its own.
    EXPECT_EQ(CountPrefix("glVertexPointer"), 1);
    Calls().clear();
    vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    // The cached object brings back the pointers and enables in one bind. Binding 0 afterwards
    // keeps later array changes from being written into it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glBindVertexArray(0x0028)", "glDrawElements(0x0004, 3, 0x1403, ptr)",
                                                 "glBindVertexArray(0x0000)"}));
    m_Device->DeleteVBO(vbo.release());
}

TEST_F(RecordedGLESVBOTest, UpdateOfTheSameSizeReusesTheCopyAndEmptiesTheVAOCache)
{
    GetGraphicsCaps().gles1.hasVertexArrayObject = true;
    Vertices vertices(3);
    std::unique_ptr<VBO> vbo = MakeVBO(vertices);
    auto* buffer = static_cast<GLESVBO*>(vbo.get());
    vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    ASSERT_EQ(buffer->GetVAOCache().size(), 1u);
    // Kept to compare addresses: both layouts need 3 * 28 = 84 bytes, so the update should fill
    // the same memory.
    const UInt8* copy = buffer->GetCpuCopy();
    // Positions, colours and normals (28 bytes) become positions and two uv
    // sets (28 bytes).
    std::vector<float> uv(6);
    VertexBufferData data;
    data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(vertices.positions.data());
    data.channels[kShaderChannelTexCoord0].data = reinterpret_cast<UInt8*>(uv.data());
    data.channels[kShaderChannelTexCoord1].data = reinterpret_cast<UInt8*>(uv.data());
    data.vertexCount = 3;
    vbo->UpdateVertexData(data);
    EXPECT_EQ(buffer->GetCpuCopy(), copy);
    // The cached object describes normals and colours at offsets that now hold uv data, so it has
    // to go even though the size is unchanged.
    EXPECT_TRUE(buffer->GetVAOCache().empty());
    m_Device->DeleteVBO(vbo.release());
}

TEST_F(RecordedGLESVBOTest, StreamModeOneWithoutANameDrawsFromClientMemory)
{
    Vertices vertices(3);
    std::unique_ptr<VBO> vbo = MakeVBO(vertices, 1);
    EXPECT_EQ(static_cast<GLESVBO*>(vbo.get())->GetBufferName(), 0u);
    // Counts from the start of the recording, so it has to come before the static mesh below is
    // made.
    EXPECT_EQ(CountPrefix("glGenBuffers"), 0);
    EXPECT_FALSE(vbo->IsUsingStaticBuffer());
    Calls().clear();
    vbo->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    // Client pointers are read as addresses just while no buffer is bound.
    EXPECT_EQ(Count("glBindBuffer(0x8892, 0x0000)"), 1);
    EXPECT_EQ(Count("glVertexPointer(3, 0x1406, 28, ptr)"), 1);
    // A static buffer draws from offsets: the position's offset 0 is null.
    std::unique_ptr<VBO> fixed = MakeVBO(vertices, 0);
    Calls().clear();
    fixed->DrawVBO(Binding(true), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(Count("glVertexPointer(3, 0x1406, 28, null)"), 1);
    m_Device->DeleteVBO(vbo.release());
    m_Device->DeleteVBO(fixed.release());
}

TEST_F(RecordedGLESVBOTest, ChunkMemoryGrowsToExactlyTheSizeNeeded)
{
    // Made directly and not taken from the device, so that it starts with the initial capacities.
    DynamicGLESVBO chunk;
    EXPECT_EQ(chunk.GetVertexCapacity(), 32768u);
    EXPECT_EQ(chunk.GetIndexCapacity(), 8096u);
    const UInt32 positions = 1u << kShaderChannelVertex;
    struct Case
    {
        UInt32 vertices;
        size_t capacity;
    };
    // A position takes 12 bytes. 3000 vertices need 36000, more than the initial 32768, and get
    // exactly that; 3001 need 36012, which is rounded up to 36016. The growth follows the request
    // and does not double.
    for (const Case& c : {Case{3000, 36000}, Case{3001, 36016}})
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(chunk.GetChunk(positions, c.vertices, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
        EXPECT_EQ(chunk.GetVertexCapacity(), c.capacity);
        // Gives the chunk back with nothing used, so that the next one can be requested.
        chunk.ReleaseChunk(0, 0);
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(chunk.GetChunk(positions, 3, 5000, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    // Capacity is in bytes: 5000 indices of two bytes need 10000, above the initial 8096. The
    // three vertices fit in what is already there.
    EXPECT_EQ(chunk.GetIndexCapacity(), 10000u);
    chunk.ReleaseChunk(0, 0);
}

TEST_F(RecordedGLESVBOTest, QuadChunksDrawFromTheTableAndRefuseWhatItCannotHold)
{
    DynamicVBO& chunk = m_Device->GetDynamicVBO();
    const UInt32 positions = 1u << kShaderChannelVertex;
    ChannelBinding binding;
    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    struct Case
    {
        UInt32 vertices;
        const char* draw;
    };
    // Each four vertices become six indices: 8 give 12, and 65520 are 16380 quads and give 98280.
    // An empty chunk must not reach GL at all, which the null draw string stands for.
    for (const Case& c : {Case{8, "glDrawElements(0x0004, 12, 0x1403, ptr)"},
                          Case{65520, "glDrawElements(0x0004, 98280, 0x1403, ptr)"}, Case{0, nullptr}})
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        // No indices are requested, as quads are drawn with a shared index table.
        ASSERT_TRUE(chunk.GetChunk(positions, c.vertices, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
        chunk.ReleaseChunk(c.vertices, 0);
        Calls().clear();
        chunk.DrawChunk(binding, 2);
        if (c.draw != nullptr)
            EXPECT_EQ(Count(c.draw), 1) << c.vertices;
        else
            EXPECT_TRUE(Calls().empty());
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    // 65524 vertices are one quad more than the largest case above, and the table does not reach
    // that far.
    EXPECT_FALSE(chunk.GetChunk(positions, 65524, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    // A refused request lends nothing, so the caller has no chunk to release.
    EXPECT_FALSE(chunk.IsChunkLent());
}

} // namespace
