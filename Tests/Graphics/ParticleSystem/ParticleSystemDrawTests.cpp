/*
 * Draws particle systems through a recording device and checks the vertices and chunks that come
 * out. A test sets up the fixture's system, renderer and camera, adds particles, and calls Draw(),
 * which hands back the drawn vertices, while Chunks() keeps the recorded chunks with their counts,
 * indices and matrices. The record carries over from one draw to the next, so tests either look at
 * its last entry or clear it before they count. Quads come first: corners, size limits,
 * stretching, sheet frames, colours, chunking, sorting and sub-emitters. A derived fixture then
 * repeats the drawing with meshes built in the test.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleDrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
TEST_F(ParticleDrawTest, QuadCornersOfEachModeInTheWorld)
{
    const Vector3f p(1.0F, 2.0F, 5.0F);
    const float s = 0.5F;
    // Half the side, 0.25. The billboard's corners lie h from the centre along both screen axes,
    // so its side is s. The horizontal and vertical quads have their corners on the axes
    // themselves, so there s is the diagonal and the side is about 0.354.
    const float h = s / 2.0F;
    struct Case
    {
        const char* name;
        int mode;
        float rotation;
        // The camera's turn about the world y axis, degrees.
        float yaw;
        // In drawing order. The order matters: the billboard turned by 90 degrees covers the same
        // square as the unturned one and differs only in which corner comes first.
        std::vector<Vector3f> corners;
    };
    const Case cases[] = {
        {"billboard", 0, 0.0F, 0.0F, {{1 - h, 2 + h, 5}, {1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}}},
        // Turned clockwise on the screen: the first corner goes to the top
        // right.
        {"billboard at 90",
         0,
         kPI / 2.0F,
         0.0F,
         {{1 + h, 2 + h, 5}, {1 + h, 2 - h, 5}, {1 - h, 2 - h, 5}, {1 - h, 2 + h, 5}}},
        // On the world -x, +z, +x and -z axes through the centre.
        {"horizontal", 2, 0.0F, 0.0F, {{1 - h, 2, 5}, {1, 2, 5 + h}, {1 + h, 2, 5}, {1, 2, 5 - h}}},
        {"vertical", 3, 0.0F, 0.0F, {{1 - h, 2, 5}, {1, 2 + h, 5}, {1 + h, 2, 5}, {1, 2 - h, 5}}},
        // A camera looking along +x: the quad stands in the y-z plane.
        {"vertical, camera turned", 3, 0.0F, 90.0F, {{1, 2, 5 + h}, {1, 2 + h, 5}, {1, 2, 5 - h}, {1, 2 - h, 5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetTransform(m_Camera->GetGameObject())
            .SetRotation(AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), c.yaw * kPI / 180.0F));
        // Marked after the turn and before UseCameraView, so that the view is taken from the new
        // rotation and not from matrices worked out for the case before.
        m_Camera->MarkAllMatricesDirty();
        UseCameraView();
        // Drops the particle of the previous case; with it still there the draw would give eight
        // vertices instead of four.
        m_System->GetParticles().Resize(0);
        AddParticle(*m_System, p, s, c.rotation);
        m_Renderer->SetRenderMode(c.mode);
        const std::vector<DrawnVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 4u);
        ExpectCorners(WorldCorners(vertices, 0), c.corners);
        // The chunks of earlier cases are still in the record, so the newest one is read.
        EXPECT_EQ(Chunks().back().triangleCount, 2);
        EXPECT_EQ(Chunks().back().renderMode, int(DynamicVBO::kDrawQuads));
        // Position and normal take 12 bytes each, the colour 4, the texture coordinates 8 and the
        // tangent 16: 52 in all.
        EXPECT_EQ(Chunks().back().stride, 52u);
        // The same normal is expected for all modes and for the turned camera, so it does not
        // follow the plane of the quad.
        for (const DrawnVertex& v : vertices)
            ExpectVector3Near(v.normal, Vector3f(0.0F, 0.0F, 1.0F));
    }
}

// The drawn side is the smaller of the particle's size and a limit that grows with maxSize. In
// perspective the limit also depends on the depth, in orthographic projection it comes from the
// camera's far plane length alone.
TEST_F(ParticleDrawTest, SizeLimitAtDepthForBothProjections)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        float maxSize;
        float size;
        // The expected drawn side.
        float side;
    };
    const float depth = 5.0F;
    const float perspectiveLimit = PerspectiveLimit(0.01F, depth);
    // The length is read while the camera is orthographic, because it belongs to the current
    // projection. The loop below then sets the projection of each case again.
    m_Camera->SetOrthographic(true);
    const float orthographicLimit = m_Camera->CalculateFarPlaneWorldSpaceLength() * 0.01F;
    m_Camera->SetOrthographic(false);
    // A size of 100 is far beyond either limit, so the drawn side shows the limit itself. With a
    // limit of 0 the quad shrinks to a point but still gives its four vertices.
    const Case cases[] = {
        {"perspective, under the limit", false, 0.5F, 0.5F, 0.5F},
        {"perspective, limited", false, 0.01F, 100.0F, perspectiveLimit},
        {"orthographic, limited", true, 0.01F, 100.0F, orthographicLimit},
        {"no size allowed", false, 0.0F, 0.5F, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Camera->SetOrthographic(c.orthographic);
        UseCameraView();
        m_Renderer->SetMaxParticleSize(c.maxSize);
        m_System->GetParticles().Resize(0);
        AddParticle(*m_System, Vector3f(0.0F, 0.0F, depth), c.size);
        const std::vector<DrawnVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 4u);
        // Corner 0 is the top left, 1 the top right and 3 the bottom left, so these differences
        // are the width and the height.
        EXPECT_NEAR(vertices[1].position.x - vertices[0].position.x, c.side, 1e-4F);
        EXPECT_NEAR(vertices[0].position.y - vertices[3].position.y, c.side, 1e-4F);
    }
}

// The length is the speed times the velocity scale plus the length scale times the size, with the
// length scale left at its default of 2. Below a tiny speed the quad collapses instead.
TEST_F(ParticleDrawTest, StretchedLengthFollowsTheRelativeVelocity)
{
    const float s = 0.5F;
    struct Case
    {
        const char* name;
        float velocityScale;
        Vector3f velocity;
        float length;
    };
    // With a velocity scale of 0 the speed plays no part: 0.5 and 40 units per second both give 2
    // * 0.5 = 1. With a scale of 1 and a speed of 3 the length is 3 + 1 = 4.
    const Case cases[] = {
        {"default scales, slow", 0.0F, Vector3f(0.5F, 0.0F, 0.0F), 2.0F * s},
        {"default scales, fast", 0.0F, Vector3f(40.0F, 0.0F, 0.0F), 2.0F * s},
        // |v|^2 = 0.000009: no stretch, a quad of no area.
        {"at rest", 0.0F, Vector3f(0.003F, 0.0F, 0.0F), 0.0F},
        {"velocity scale 1", 1.0F, Vector3f(0.0F, 3.0F, 0.0F), 3.0F + 2.0F * s},
    };
    m_Renderer->SetRenderMode(ParticleSystemRenderer::kStretched);
    const Vector3f p(0.0F, 0.0F, 5.0F);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Renderer->SetVelocityScale(c.velocityScale);
        m_System->GetParticles().Resize(0);
        AddParticle(*m_System, p, s, 0.0F, c.velocity);
        const std::vector<DrawnVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 4u);
        const std::vector<Vector3f> corners = WorldCorners(vertices, 0);
        // Head + o, tail + o, tail - o, head - o: the tail lies behind the
        // head against the velocity.
        EXPECT_NEAR(Magnitude(corners[0] - corners[1]), c.length, kCornerTolerance);
        EXPECT_NEAR(Magnitude(corners[3] - corners[2]), c.length, kCornerTolerance);
        // The width stays the particle's size however long the quad gets; at rest it is 0 along
        // with the length.
        EXPECT_NEAR(Magnitude(corners[0] - corners[3]), c.length > 0.0F ? s : 0.0F, kCornerTolerance);
        // At rest the corners coincide and the dot product would be 0, which is not less than 0,
        // so the direction is checked only for a quad with a length.
        if (c.length > 0.0F)
        {
            EXPECT_LT(Dot(corners[1] - corners[0], c.velocity), 0.0F);
        }
    }
}

TEST_F(ParticleDrawTest, SheetFramesBlendsAndColoursFromTheModules)
{
    UVModule& uv = m_System->GetUVModule();
    uv.SetEnabled(true);
    uv.tilesX = 2;
    uv.tilesY = 2;
    // The system's state holds tile counts of its own, set here by hand to match the module's.
    m_System->GetState().sheetTilesX = 2;
    m_System->GetState().sheetTilesY = 2;
    AddParticle(*m_System, Vector3f(0.0F, 0.0F, 5.0F));
    m_System->GetParticles().color[0] = ColorRGBA32(10, 20, 30, 40);
    // uvs are the corners of the current frame, next those of the frame after it, and blend is how
    // far the particle has moved from the one to the other.
    struct Row
    {
        int animationType;
        float value;
        float uvs[4][2];
        float next[4][2];
        float blend;
    };
    // u grows to the right and v upwards. On this 2 x 2 sheet frame f lies in column f % 2 and row
    // f / 2, and row r spans v from 1 - r / 2 down by a half: frame 2 is column 0, v from 0.5 to
    // 0.
    const Row rows[] = {
        // Frame 1.2 of four: column 1 of the top row, then column 0 of the
        // bottom row.
        {0,
         0.3F,
         {{0.5F, 1.0F}, {1.0F, 1.0F}, {1.0F, 0.5F}, {0.5F, 0.5F}},
         {{0.0F, 0.5F}, {0.5F, 0.5F}, {0.5F, 0.0F}, {0.0F, 0.0F}},
         0.2F},
        // The last row at the value just below 1: half a row plus half of
        // it rounds to a sheet value of exactly 1, frame 4, the row below the
        // sheet, with frame 5 beside it.
        {1,
         std::nextafter(1.0F, 0.0F),
         {{0.0F, 0.0F}, {0.5F, 0.0F}, {0.5F, -0.5F}, {0.0F, -0.5F}},
         {{0.5F, 0.0F}, {1.0F, 0.0F}, {1.0F, -0.5F}, {0.5F, -0.5F}},
         0.0F},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.animationType);
        uv.animationType = row.animationType;
        // Only animation type 1 stays within this row. For type 0 the value runs over the whole
        // sheet, 0.3 * 4 = 1.2, whatever the row index.
        uv.rowIndex = 1;
        SetConstant(uv.frameOverTime, row.value);
        const std::vector<DrawnVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 4u);
        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(c);
            EXPECT_FLOAT_EQ(vertices[c].uv[0], row.uvs[c][0]);
            EXPECT_FLOAT_EQ(vertices[c].uv[1], row.uvs[c][1]);
            // The tangent carries no direction here: x and y are the next frame's coordinates, z
            // the blend and w stays 0.
            EXPECT_FLOAT_EQ(vertices[c].tangent[0], row.next[c][0]);
            EXPECT_FLOAT_EQ(vertices[c].tangent[1], row.next[c][1]);
            EXPECT_NEAR(vertices[c].tangent[2], row.blend, 1e-5F);
            EXPECT_EQ(vertices[c].tangent[3], 0.0F);
            EXPECT_EQ(vertices[c].color, ColorRGBA32(10, 20, 30, 40));
        }
    }
}

// The colour and size over lifetime reach the drawn quad: its colour is the
// particle's times the module's, its width the start size times the curve at
// the particle's age.
TEST_F(ParticleDrawTest, ColourAndSizeOverLifetimeReachTheVertices)
{
    m_System->GetColorModule().SetEnabled(true);
    m_System->GetSizeModule().SetEnabled(true);
    // The factor runs from 1 at birth to 3 at death. lifetime counts down from startLifetime, so
    // 0.25 left of 1 is an age of 0.75: a factor of 2.5 and a width of 0.5 * 2.5 = 1.25.
    SetLine(m_System->GetSizeModule().curve, 1.0F, 3.0F);
    AddParticle(*m_System, Vector3f(0.0F, 0.0F, 5.0F), 0.5F);
    ParticleSystemParticles& particles = m_System->GetParticles();
    particles.color[0] = ColorRGBA32(200, 100, 50, 255);
    particles.startLifetime[0] = 1.0F;
    struct Row
    {
        float lifetime;
        ColorRGBA32 moduleColor;
        float width;
    };
    const Row rows[] = {
        {1.0F, ColorRGBA32(255, 255, 255, 255), 0.5F},
        {0.5F, ColorRGBA32(128, 255, 64, 255), 1.0F},
        {0.25F, ColorRGBA32(255, 0, 255, 128), 1.25F},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.lifetime);
        particles.lifetime[0] = row.lifetime;
        // The module's colour is constant over the life, so of the two modules only the size
        // follows the age.
        m_System->GetColorModule().gradient.maxColor = row.moduleColor;
        const std::vector<DrawnVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 4u);
        for (const DrawnVertex& vertex : vertices)
            EXPECT_EQ(vertex.color, ColorRGBA32(200, 100, 50, 255) * row.moduleColor);
        EXPECT_NEAR(vertices[1].position.x - vertices[0].position.x, row.width, 1e-5F);
        EXPECT_NEAR(vertices[0].position.y - vertices[3].position.y, row.width, 1e-5F);
    }
}

// 6000 quads split into 5333 and 667. At four vertices and two triangles a quad that is 21332 and
// 2668 vertices, 10666 and 1334 triangles.
TEST_F(ParticleDrawTest, ManyQuadsDrawInChunksOfAtMost5333)
{
    // A grid of 50 columns and 120 rows, 0.1 apart at one depth, with a different rotation for
    // each particle.
    for (int i = 0; i < 6000; ++i)
        AddParticle(*m_System, Vector3f(float(i % 50) * 0.1F, float(i / 50) * 0.1F, 20.0F), 0.1F, float(i) * 0.01F);
    Draw();
    ASSERT_EQ(Chunks().size(), 2u);
    EXPECT_EQ(Chunks()[0].vertexCount, 21332u);
    EXPECT_EQ(Chunks()[1].vertexCount, 2668u);
    EXPECT_EQ(Chunks()[0].triangleCount, 10666);
    EXPECT_EQ(Chunks()[1].triangleCount, 1334);
}

TEST_F(ParticleDrawTest, DistanceSortAndSubEmitters)
{
    // Sorting works in place on the system's particles, so the new order can be read from its
    // arrays after the draw.
    m_Renderer->SetSortMode(1);
    AddParticle(*m_System, Vector3f(0.0F, 0.0F, 5.0F));
    AddParticle(*m_System, Vector3f(0.0F, 0.0F, 30.0F));
    AddParticle(*m_System, Vector3f(0.0F, 0.0F, 10.0F));
    Draw();
    // Farthest first, and the system's own arrays were reordered.
    EXPECT_EQ(m_System->GetParticles().position[0].z, 30.0F);
    EXPECT_EQ(m_System->GetParticles().position[1].z, 10.0F);
    EXPECT_EQ(m_System->GetParticles().position[2].z, 5.0F);

    // A sub-emitter without a renderer, named twice (birth and death), with
    // a sub-emitter of its own naming the root back; and one with its own
    // renderer.
    ParticleSystem& sub = MakeSystem("Sub", false);
    ParticleSystem& drawsItself = MakeSystem("Own renderer");
    // Closes a cycle back to the root; the walk over the sub-emitters has to end, and the root's
    // particles must not be drawn a second time.
    sub.GetSubModule().subEmitters[SubModule::kBirth] = PPtr<ParticleSystem>(m_System);
    m_System->GetSubModule().subEmitters[SubModule::kBirth] = PPtr<ParticleSystem>(&sub);
    m_System->GetSubModule().subEmitters[SubModule::kDeath] = PPtr<ParticleSystem>(&sub);
    m_System->GetSubModule().subEmitters[SubModule::kCollision] = PPtr<ParticleSystem>(&drawsItself);
    AddParticle(sub, Vector3f(0.0F, 0.0F, 20.0F));
    // Depth 40 would sort before all the others, so its absence from the depths below shows that
    // this system was left out of the root's draw.
    AddParticle(drawsItself, Vector3f(0.0F, 0.0F, 40.0F));
    m_Device.Chunks().chunks.clear();
    Draw();
    // One combined set of four, drawn once, farthest first; the root's own
    // order stays.
    ASSERT_EQ(Chunks().size(), 1u);
    const std::vector<DrawnVertex> vertices = Vertices(Chunks()[0]);
    ASSERT_EQ(vertices.size(), 16u);
    // Three depths from the root and 20 from the sub-emitter, present once although two slots name
    // it.
    const float depths[] = {30.0F, 20.0F, 10.0F, 5.0F};
    // The billboards face the camera, so one corner is enough to tell a quad's depth.
    for (int q = 0; q < 4; ++q)
        EXPECT_NEAR(WorldCorners(vertices, std::size_t(q))[0].z, depths[q], 1e-4F) << q;

    // The sub-emitter with a renderer of its own is drawn by that renderer.
    m_Device.Chunks().chunks.clear();
    EXPECT_EQ(Draw(FindRenderer(drawsItself)).size(), 4u);

    // Unsorted: the root's set, then the sub-emitter's, one chunk each.
    m_Renderer->SetSortMode(0);
    m_Device.Chunks().chunks.clear();
    Draw();
    ASSERT_EQ(Chunks().size(), 2u);
    // Three root particles make 12 vertices and the sub-emitter's single one makes 4.
    EXPECT_EQ(Chunks()[0].vertexCount, 12u);
    EXPECT_EQ(Chunks()[1].vertexCount, 4u);

    // Without particles in the root nothing is drawn, the sub-emitters
    // neither.
    m_System->GetParticles().Resize(0);
    m_Device.Chunks().chunks.clear();
    Draw();
    EXPECT_TRUE(Chunks().empty());
}

// Adds meshes to the drawing fixture. MakeMesh builds one and remembers it for TearDown, and
// UseMesh switches the renderer over to it.
class ParticleMeshDrawTest : public ParticleDrawTest
{
protected:
    void TearDown() override
    {
        // The meshes are kept by instance ID, not by pointer: one that is already gone is looked
        // up as null and skipped, not destroyed twice.
        for (InstanceID id : m_Meshes)
            if (Object* mesh = Object::LookupInstanceID(id))
                DestroySingleObject(mesh);
        ParticleDrawTest::TearDown();
    }
    // Vertex i lies at (1, i, 0) with its normal along +x, u = i / 4 and one colour for all, so a
    // drawn vertex can be traced to its index: vertex 2 is at (1, 2, 0) with u = 0.5.
    Mesh* MakeMesh(int vertexCount, const std::vector<std::vector<UInt16>>& subMeshes, bool strip = false)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<Vector2f> uvs;
        std::vector<ColorRGBA32> colors;
        for (int i = 0; i < vertexCount; ++i)
        {
            positions.push_back(Vector3f(1.0F, float(i), 0.0F));
            normals.push_back(Vector3f(1.0F, 0.0F, 0.0F));
            uvs.push_back(Vector2f(float(i) * 0.25F, 0.5F));
            colors.push_back(ColorRGBA32(255, 128, 0, 255));
        }
        // A mesh of no vertices skips the channels but still gets its sub-meshes below.
        if (vertexCount > 0)
        {
            mesh->SetVertices(positions.data(), vertexCount);
            mesh->SetNormals(normals.data(), vertexCount);
            mesh->SetUVChannel(0, uvs.data(), vertexCount);
            mesh->SetColors32(colors.data(), vertexCount);
        }
        // The count comes first, so that the sub-mesh each index list is written to exists.
        mesh->SetSubMeshCount(int(subMeshes.size()));
        for (std::size_t s = 0; s < subMeshes.size(); ++s)
            mesh->SetSubMeshIndices16(subMeshes[s].data(), int(subMeshes[s].size()), int(s), strip);
        return mesh;
    }
    void UseMesh(Mesh* mesh)
    {
        m_Renderer->SetRenderMode(ParticleSystemRenderer::kMesh);
        m_Renderer->SetMesh(PPtr<Mesh>(mesh));
        // Called last, so that it runs with the new mode and mesh already in place.
        m_Renderer->AfterLoad(kAfterLoadDefault);
    }
    // Runs through the vertices again and again, so no index passes the last vertex: 36 indices
    // over 24 vertices are 0 to 23, then 0 to 11. vertexCount must not be 0 unless count is.
    static std::vector<UInt16> Cycled(int count, int vertexCount)
    {
        std::vector<UInt16> indices;
        for (int i = 0; i < count; ++i)
            indices.push_back(UInt16(i % vertexCount));
        return indices;
    }

    std::vector<InstanceID> m_Meshes;
};

TEST_F(ParticleMeshDrawTest, ChunksOfACube)
{
    // 24 vertices and 36 indices, the counts of a cube with separate faces: 12 triangles a
    // particle. The 1000 particles split into 887 and 113.
    UseMesh(MakeMesh(24, {Cycled(36, 24)}));
    for (int i = 0; i < 1000; ++i)
        AddParticle(*m_System, Vector3f(float(i), 0.0F, 10.0F));
    Draw();
    ASSERT_EQ(Chunks().size(), 2u);
    EXPECT_EQ(Chunks()[0].vertexCount, 887u * 24u);
    EXPECT_EQ(Chunks()[0].indexCount, 887u * 36u);
    EXPECT_EQ(Chunks()[0].triangleCount, 887 * 12);
    EXPECT_EQ(Chunks()[1].vertexCount, 113u * 24u);
    EXPECT_EQ(Chunks()[1].triangleCount, 113 * 12);
    EXPECT_EQ(Chunks()[0].renderMode, int(DynamicVBO::kDrawIndexedTriangles));
    // The second particle's indices start at its first vertex.
    EXPECT_EQ(Chunks()[0].indices[36], 24);
    EXPECT_EQ(Chunks()[0].indices[36 + 35], 24 + 11);
    // Drawn in world space with the camera's view.
    EXPECT_TRUE(SameMatrix(Chunks()[0].view, m_Camera->GetWorldToCameraMatrix()));
}

TEST_F(ParticleMeshDrawTest, RotatedTintedParticleAndMeshesThatDrawNothing)
{
    UseMesh(MakeMesh(3, {{0, 1, 2}}));
    AddParticle(*m_System, Vector3f(0.0F, 0.0F, 10.0F), 2.0F, kPI / 2.0F);
    m_System->GetParticles().color[0] = ColorRGBA32(255, 255, 128, 64);
    // A quarter turn about z.
    m_System->GetParticles().EnableAxisOfRotation();
    m_System->GetParticles().axisOfRotation[0] = Vector3f(0.0F, 0.0F, 1.0F);
    const std::vector<DrawnVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 3u);
    // Mesh vertex (1, 2, 0) scaled by 2 and turned: (-4, 2, 0) from the
    // centre.
    ExpectVector3Near(vertices[2].position, Vector3f(-4.0F, 2.0F, 10.0F), 1e-4F);
    ExpectVector3Near(vertices[2].normal, Vector3f(0.0F, 1.0F, 0.0F), 1e-5F);
    // The particle's colour times the mesh's, channel by channel: the blue of 128 meets 0 and
    // vanishes, and the alpha of 64 meets 255 and stays.
    EXPECT_EQ(vertices[2].color, ColorRGBA32(255, 128, 0, 64));
    EXPECT_EQ(vertices[2].uv[0], 0.5F);
    for (float t : vertices[2].tangent)
        EXPECT_EQ(t, 0.0F);

    struct Case
    {
        const char* name;
        Mesh* mesh;
    };
    // 32001 is a multiple of three, so the last mesh is a whole triangle list just past 32000
    // indices and is turned down for its count alone.
    const Case cases[] = {
        {"two sub-meshes", MakeMesh(3, {{0, 1, 2}, {0, 1, 2}})},
        {"no vertices", MakeMesh(0, {{}})},
        {"more than 32000 indices", MakeMesh(3, {Cycled(32001, 3)})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The particle added above is still there, so an empty record is down to the mesh.
        UseMesh(c.mesh);
        m_Device.Chunks().chunks.clear();
        Draw();
        EXPECT_TRUE(Chunks().empty());
    }

    // A strip draws as its list.
    UseMesh(MakeMesh(4, {{0, 1, 2, 3}}, true));
    m_Device.Chunks().chunks.clear();
    Draw();
    // Four strip indices make two triangles, written out as six list indices.
    ASSERT_EQ(Chunks().size(), 1u);
    EXPECT_EQ(Chunks()[0].triangleCount, 2);
    EXPECT_EQ(Chunks()[0].indices.size(), 6u);
}
} // namespace
