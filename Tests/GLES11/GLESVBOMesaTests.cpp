/*
 * Renders to a real Mesa context and judges by pixels, so stale array state shows up as a wrong
 * colour. Each case draws a red mesh to put its arrays in place, lets some other user of the
 * arrays or buffers run, clears to black, draws red again and reads the target back. The cases
 * share one device and one set of meshes and run in order, so each starts from the state the
 * previous one left.
 */
#include "MesaGLESDeviceFixture.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles11/GLESVBO.h"

#include <GLES/gl.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Full-screen quads of one vertex colour, drawn through the device's client
// arrays, checking that whatever else used the arrays or the buffer binding in
// between never leaves a draw reading another mesh's vertices.
class MesaGLESVBOTest : public MesaGLESDeviceTest
{
protected:
    // Twelve bytes of position and four of colour make 16 with no padding; the dynamic chunk case
    // copies whole vertices and depends on that layout.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };

    void SetUp() override
    {
        MesaGLESDeviceTest::SetUp();
        // The test body makes the same check, and with no meshes made TearDown never touches the
        // null device.
        if (m_Device == nullptr)
            return;
        UseUntransformedOpaqueDrawing();
        m_Binding.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Binding.Bind(kShaderChannelColor, kVertexCompColor);
    }

    void TearDown() override
    {
        // Meshes go back through the device, so this has to run before the base class tears it
        // down. A null entry is a mesh that a case has already deleted.
        for (std::unique_ptr<VBO>& vbo : m_Meshes)
            if (vbo != nullptr)
                m_Device->DeleteVBO(vbo.release());
        MesaGLESDeviceTest::TearDown();
    }

    static std::vector<Vertex> Quad(const uint8_t color[4])
    {
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::vector<Vertex> vertices;
        for (const auto& corner : corners)
            vertices.push_back({{corner[0], corner[1], 0.0F}, {color[0], color[1], color[2], color[3]}});
        return vertices;
    }

    // The result points into the vector, which must outlive every use of it.
    static VertexBufferData Data(std::vector<Vertex>& vertices)
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(&vertices[0].position);
        data.channels[kShaderChannelVertex].stride = sizeof(Vertex);
        data.channels[kShaderChannelColor].data = vertices[0].color;
        data.channels[kShaderChannelColor].stride = sizeof(Vertex);
        data.vertexSize = sizeof(Vertex);
        data.vertexCount = 4;
        return data;
    }

    // A quad mesh of the colour, in a GL buffer (stream mode 0) or in client
    // memory (stream mode 1); kept until the test ends.
    VBO& MakeMesh(const uint8_t color[4], int streamMode = 0)
    {
        // The fixture owns the mesh; the reference stays good when the vector grows, because the
        // mesh itself is on the heap.
        m_Meshes.emplace_back(m_Device->CreateVBO());
        VBO& vbo = *m_Meshes.back();
        vbo.SetStreamMode(streamMode);
        std::vector<Vertex> vertices = Quad(color);
        vbo.UpdateVertexData(Data(vertices));
        IndexBufferData indices;
        indices.indices = kIndices;
        indices.count = 6;
        vbo.UpdateIndexData(indices);
        return vbo;
    }

    // Six indices over four vertices: the two triangles of one quad.
    void Draw(VBO& vbo) { vbo.DrawVBO(m_Binding, 0, 6, false, 2, 0, 4, 0); }

    void ExpectEverywhere(const uint8_t color[4]) { EXPECT_EQ(Read(), Golden(color, color, 0, 0, 64, 64)); }

    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    static constexpr uint8_t kRed[4] = {255, 0, 0, 255};
    static constexpr uint8_t kGreen[4] = {0, 255, 0, 255};
    static constexpr uint8_t kBlue[4] = {0, 0, 255, 255};
    static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    ChannelBinding m_Binding;
    std::vector<std::unique_ptr<VBO>> m_Meshes;
};

// The host's present as a window does it: its own quad from client memory,
// then its arrays off again.
void PresentWithClientArrays()
{
    const GlesApi& gl = GetGlesApi();
    static const float kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With a buffer still bound, GL would take kCorners as an offset into it instead of an
    // address.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(2, GL_FLOAT, 0, kCorners);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // These calls bypass the device, which next has to draw with a vertex array that is now off.
    gl.DisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(MesaGLESVBOTest, ADrawAfterOtherUsersOfTheArraysReadsItsOwnMesh)
{
    if (m_Device == nullptr)
        return;
    // A pointer, as the deleting case puts a new mesh in its place and the loop must then draw
    // that one.
    VBO* red = &MakeMesh(kRed);
    VBO& green = MakeMesh(kGreen);
    VBO& blue = MakeMesh(kBlue, 1);
    struct Case
    {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"a mesh in another buffer", [&] { Draw(green); }},
        {"a mesh in client memory", [&] { Draw(blue); }},
        {"immediate quads",
         [&]
         {
             m_Device->ImmediateBegin(kPrimitiveQuads);
             m_Device->ImmediateColor(1, 1, 1, 1);
             for (const Vertex& vertex : Quad(kWhite))
                 m_Device->ImmediateVertex(vertex.position[0], vertex.position[1], vertex.position[2]);
             m_Device->ImmediateEnd();
         }},
        {"a dynamic chunk",
         [&]
         {
             DynamicVBO& chunk = m_Device->GetDynamicVBO();
             void* vertices = nullptr;
             void* indices = nullptr;
             const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
             // Position and colour take 12 + 4 = 16 bytes, the size of Vertex, so the quad can be
             // copied in whole. A failed assertion leaves just this lambda.
             ASSERT_TRUE(chunk.GetChunk(mask, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
             const std::vector<Vertex> quad = Quad(kWhite);
             std::memcpy(vertices, quad.data(), sizeof(Vertex) * 4);
             chunk.ReleaseChunk(4, 0);
             chunk.DrawChunk(m_Binding, 2);
         }},
        {"an upload into another buffer",
         [&]
         {
             std::vector<Vertex> vertices = Quad(kGreen);
             green.UpdateVertexData(Data(vertices));
         }},
        // (Mesa does not give the deleted name out again at once; the
        // recorded-GL tests cover a mesh made under a deleted buffer's name.)
        {"the mesh deleted while its arrays point into its buffer, and made again",
         [&]
         {
             // The released slot stays in the vector as null. The new mesh is made after the loop,
             // since adding to the vector inside it could invalidate the iteration.
             for (std::unique_ptr<VBO>& vbo : m_Meshes)
                 if (vbo.get() == red)
                     m_Device->DeleteVBO(vbo.release());
             red = &MakeMesh(kRed);
         }},
        {"a present that draws with client arrays",
         [&]
         {
             m_Device->SetPresentHook(&PresentWithClientArrays);
             m_Device->PresentFrame();
             m_Device->SetPresentHook(nullptr);
         }},
        {"GL used directly, then the state invalidated",
         [&]
         {
             const GlesApi& gl = GetGlesApi();
             // With green's buffer bound, the null pointer below means offset 0 in that buffer.
             // The device sees none of these calls, so it has to be told to forget what it
             // believes is set.
             gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLESVBO&>(green).GetBufferName());
             gl.VertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
             gl.DisableClientState(GL_COLOR_ARRAY);
             m_Device->InvalidateState();
             UseUntransformedOpaqueDrawing();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Draw(*red);
        c.between();
        // Wipes whatever the case drew, so red pixels can come from the second draw alone.
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0F, 0);
        Draw(*red);
        ExpectEverywhere(kRed);
        EXPECT_EQ(GetGlesApi().GetError(), 0u);
    }
}
} // namespace
