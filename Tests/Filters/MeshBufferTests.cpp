/*
 * Checks which buffer calls a mesh makes on the graphics device, and when. The fixture makes a
 * null device the current one and has it write its calls into MeshEventLog; Calls() returns the
 * device entries and empties the log, so an expectation covers just what happened since the look
 * before it. The tests follow the shared buffer from loading through partial uploads and loss,
 * then the copy into a buffer the test owns and the access through the draw seam.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Tests/Filters/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// A null device recording its buffer calls into MeshEventLog.
class MeshBuffers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMeshTests();
        m_Previous = SetGfxDevice(&m_Device);
        m_Device.SetCallLog(&MeshEventLog());
        m_Mesh = MakeMesh();
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        m_Mesh->SetVertices(positions, 4);
        const Vector2f uvs[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        m_Mesh->SetUVChannel(0, uvs, 4);
        MeshEventLog().clear();
    }
    void TearDown() override
    {
        // The mesh is let go while the null device is still current, because its buffers came from
        // that device. m_Device itself dies with the fixture, so the former device has to be put
        // back.
        m_Mesh.reset();
        m_Device.SetCallLog(nullptr);
        SetGfxDevice(m_Previous);
        MeshEventLog().clear();
    }
    void SetIndices()
    {
        const UInt32 quad[] = {0, 1, 2, 2, 1, 3};
        ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(quad, 6, 0, false));
    }
    // The device calls since the last look.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        // rfind with position 0 can match only at the start, so it tests for the prefix. Entries
        // of other kinds are thrown away by the clear below.
        for (const std::string& entry : MeshEventLog())
            if (entry.rfind("GfxDevice::", 0) == 0)
                calls.push_back(entry);
        MeshEventLog().clear();
        return calls;
    }
    static std::string Vertices(UInt32 mask) { return "GfxDevice::UpdateVertexData " + std::to_string(mask) + " 4"; }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
    ObjectHandle<Mesh> m_Mesh;
};

const std::string kIndices6 = "GfxDevice::UpdateIndexData 6";

TEST_F(MeshBuffers, MeshesWithoutIndicesOrPositionsGetNoBuffer)
{
    UInt32 missing = 99;
    EXPECT_EQ(m_Mesh->GetSharedVBO(kVertex, missing), nullptr);
    EXPECT_EQ(missing, 0u);
    VBO* spare = m_Device.CreateVBO();
    EXPECT_FALSE(m_Mesh->CopyToVBO(kVertex, missing, *spare));

    // Indices but no positions (read from a file that only had normals).
    SetIndices();
    m_Mesh->FormatVertices(kNormal | kUV0);
    ASSERT_FALSE(m_Mesh->GetAvailableChannels() & kVertex);
    // Drops the entries of the buffer creation and the edits above, so that the empty check below
    // speaks only for the two refused requests.
    Calls();
    EXPECT_EQ(m_Mesh->GetSharedVBO(kVertex | kUV0, missing), nullptr);
    EXPECT_FALSE(m_Mesh->CopyToVBO(kVertex | kUV0, missing, *spare));
    EXPECT_TRUE(Calls().empty());
    m_Device.DeleteVBO(spare);
}

TEST_F(MeshBuffers, UploadsOnlyWhatChangedAndSuppliesDefaultChannels)
{
    SetIndices();
    m_Mesh->AfterLoad(kAfterLoadFromDisk);
    // The mask holds the channels the mesh has, positions and uv0, though no request has named any
    // yet.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GfxDevice::CreateVBO", Vertices(kVertex | kUV0), kIndices6}));

    UInt32 missing = 0;
    VBO* vbo = m_Mesh->GetSharedVBO(kVertex, missing);
    ASSERT_NE(vbo, nullptr);
    EXPECT_TRUE(Calls().empty()) << "nothing dirty, nothing new";

    // A missing normal is reported; the rest goes up.
    EXPECT_EQ(m_Mesh->GetSharedVBO(kVertex | kNormal | kUV0, missing), vbo);
    EXPECT_EQ(missing, kNormal);
    // A request for a channel the mesh lacks uploads the vertices once more, although no data
    // changed.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Vertices(kVertex | kUV0)}));
    EXPECT_EQ(m_Mesh->GetSharedVBO(kVertex, missing), vbo);
    EXPECT_EQ(missing, 0u) << "missing is limited to what is asked";
    EXPECT_EQ(m_Mesh->GetSharedVBO(kNormal, missing), vbo);
    EXPECT_EQ(missing, kNormal);

    // Indices only.
    const UInt32 triangle[] = {0, 1, 2};
    ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(triangle, 3, 0, false));
    Calls();
    m_Mesh->GetSharedVBO(kVertex, missing);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GfxDevice::UpdateIndexData 3"}));

    // Colour and uv2 asked for: white and a copy of uv0, then uploaded.
    m_Mesh->GetSharedVBO(kVertex | kColor | kUV1, missing);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Vertices(kVertex | kUV0 | kUV1 | kColor)}));
    ColorRGBA32 colors[4];
    m_Mesh->GetColors32(colors);
    Vector2f second[4];
    m_Mesh->GetUV(1, second);
    // Four bytes add up to 1020 only if each is 255, which is white at full alpha.
    EXPECT_EQ(colors[2].r + colors[2].g + colors[2].b + colors[2].a, 4 * 255);
    EXPECT_EQ(second[3], Vector2f(1, 1));

    // Lost vertex data is filled again.
    GfxDeviceNull::SetVertexBufferLost(*vbo, true);
    m_Mesh->GetSharedVBO(kVertex, missing);
    // The request names positions alone, yet the whole layout goes up again; the second request
    // finds nothing left to do.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Vertices(kVertex | kUV0 | kUV1 | kColor)}));
    m_Mesh->GetSharedVBO(kVertex, missing);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MeshBuffers, CopyToVBOFillsAnotherBufferAndTheDrawSeamUsesTheSharedOne)
{
    SetIndices();
    VBO* spare = m_Device.CreateVBO();
    Calls();
    UInt32 missing = 0;
    EXPECT_TRUE(m_Mesh->CopyToVBO(kVertex | kNormal, missing, *spare));
    EXPECT_EQ(missing, kNormal);
    // A copy carries just the requested channels that the mesh has: uv0 is left out here, unlike
    // in the shared buffer. The missing normal does not make the call fail.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Vertices(kVertex), kIndices6}));
    EXPECT_EQ(m_Mesh->GetVBO(), nullptr) << "the mesh's own buffer is not touched";
    m_Device.DeleteVBO(spare);

    const GfxDeviceSeams& seams = GetGfxDeviceSeams();
    ASSERT_NE(seams.getMeshVBO, nullptr);
    EXPECT_NE(seams.getMeshVBO(*m_Mesh, kVertex, &missing), nullptr);
    ASSERT_EQ(seams.getSubMeshCount(*m_Mesh), 1);
    const SubMeshDrawInfo info = seams.getSubMeshDrawInfo(*m_Mesh, 0);
    // Six indices make 6 / 3 = 2 triangles, and they reach vertices 0 to 3, hence 4.
    EXPECT_EQ(info.indexCount, 6);
    EXPECT_EQ(info.triangleCount, 2);
    EXPECT_EQ(info.vertexCount, 4);
    EXPECT_EQ(info.topology, kTopologyTriangles);
}
} // namespace
