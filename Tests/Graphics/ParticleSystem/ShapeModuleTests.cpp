/*
 * Checks how new particles get their start values and how the emitter shape then places and
 * directs them, along with gravity and the mesh triangle table. Most tests seed a second generator
 * like the module's and repeat its draws by hand, so the number and order of random draws is part
 * of what is fixed here. The fixture's Start runs the initial module and then the shape, which
 * builds on the values the first one wrote. The mesh tests share one small mesh whose areas,
 * normals and colours are simple enough to work out the expected values.
 */
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RandomSampling.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A known seed, so that a test can build its own generator and predict every draw of the shape.
constexpr UInt32 kShapeSeed = 1234;

class ShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeParticleSystemTests();
        m_System = ProduceForTest<ParticleSystem>();
        // The seed is set after the reset, so nothing the reset does to the module can undo it.
        m_System->Reset();
        Shape().GetRandom().SetSeed(kShapeSeed);
    }

    ShapeModule& Shape() { return m_System->GetShapeModule(); }
    InitialModule& Initial() { return m_System->GetInitialModule(); }
    ParticleSystemParticles& Particles() { return m_System->GetParticles(); }

    // count particles started by the initial module and then the shape.
    void Start(std::size_t count, const Matrix4x4f& matrix = Matrix4x4f())
    {
        Particles().Resize(count);
        // The initial module must run first: it writes position, velocity and colour, which the
        // shape then changes, or leaves alone when it has nothing to sample. Both begin at index
        // 0, so a repeated call restarts all particles.
        Initial().Start(Particles(), matrix, 0, 0.0F, 5.0F);
        Shape().Start(Particles(), matrix, 0);
    }

    ObjectHandle<ParticleSystem> m_System;
};

// Two triangles listed small first: (0, 0, 1) (1, 0, 1) (0, 1, 1) of area 0.5
// and (0, 0, 0) (2, 0, 0) (0, 2, 0) of area 2, with normals and colours, plus
// a degenerate one.
ObjectHandle<Mesh> MakeTwoTriangleMesh(bool normals, bool colors)
{
    ObjectHandle<Mesh> mesh = ProduceForTest<Mesh>();
    const Vector3f positions[6] = {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(0, 1, 1),
                                   Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    mesh->SetVertices(positions, 6);
    if (normals)
    {
        // The small triangle has one normal for all corners, so any mix of weights gives the same
        // direction; the corners of the big one differ.
        const Vector3f n[6] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1),
                               Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1)};
        mesh->SetNormals(n, 6);
    }
    if (colors)
    {
        // Red throughout for the small triangle. The big one has green, blue and a fully
        // transparent white, so its colour and alpha both depend on the weights.
        const ColorRGBA32 c[6] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                  ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                  ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 0)};
        mesh->SetColors32(c, 6);
    }
    // The last triangle names vertex 3 twice and so has no area.
    const UInt16 indices[9] = {0, 1, 2, 3, 4, 5, 3, 3, 4};
    mesh->SetSubMeshIndices16(indices, 9, 0, false);
    return mesh;
}

// Repeats the positions given to the mesh, so that expected points are worked out without reading
// the mesh; the two lists have to stay equal.
Vector3f MeshPosition(int index)
{
    const Vector3f positions[6] = {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(0, 1, 1),
                                   Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    return positions[index];
}

} // namespace

TEST_F(ShapeTest, InitialValuesFollowTheMatrixAndClampTheSize)
{
    Initial().startSize.SetMinMaxState(kMinMaxRandomBetweenTwoConstants);
    Keyframe negative(0.0F, -2.0F);
    Initial().startSize.GetMaxCurve().Assign(&negative, &negative + 1);
    // The key was changed directly in the curve, so the built form that evaluation uses has to be
    // made again.
    Initial().startSize.BuildCurves();
    Initial().GetRandom().SetSeed(5);
    Rand expected(5);
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(1.0F, 2.0F, 3.0F), AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), kPI * 0.5F));
    Particles().Resize(2);
    Initial().Start(Particles(), matrix, 0, 1.0F, 5.0F);
    for (std::size_t i = 0; i < 2; ++i)
    {
        // One draw per particle and no more: size, lifetime and colour take their randomness from
        // this stored value. A further draw would shift the seed of the second particle.
        EXPECT_EQ(Particles().randomSeed[i], expected.GetFloat());
        // The curve reaches down to -2, and a size below zero is raised to exactly 0.
        EXPECT_EQ(Particles().size[i], 0.0F);
        EXPECT_EQ(Particles().lifetime[i], 1.0F);
        EXPECT_EQ(Particles().startLifetime[i], 1.0F);
        EXPECT_EQ(Particles().position[i], Vector3f(1.0F, 2.0F, 3.0F));
        // The quarter turn about y takes the forward axis (0, 0, 1) to (1, 0, 0); the translation
        // moves the position but not the velocity.
        ExpectVector3Near(Particles().velocity[i], Vector3f(1.0F, 0.0F, 0.0F));
        EXPECT_EQ(Particles().color[i], ColorRGBA32(255, 255, 255, 255));
    }
}

TEST_F(ShapeTest, GravityTurnsIntoLocalSpaceAndClearsTheAnimatedTerms)
{
    Initial().gravityModifier = 2.0F;
    ParticleSystemParticles& particles = Particles();
    particles = MakeParticles(1);
    // Values other than zero, so that the checks for zero below prove a clearing and not just an
    // untouched start value.
    particles.animatedVelocity[0] = Vector3f(5.0F, 5.0F, 5.0F);
    particles.angularVelocity[0] = 3.0F;
    ParticleSystemSpace space;
    // The offset of 9 must have no effect, since gravity is a direction and only the rotation
    // applies to it.
    space.emitterMatrix.SetTR(Vector3f(9.0F, 9.0F, 9.0F),
                              AxisAngleToQuaternion(Vector3f(0.0F, 0.0F, 1.0F), kPI * 0.5F));
    Initial().ApplyGravity(space, particles, 0, 1, 0.5F, Vector3f(0.0F, -10.0F, 0.0F));
    // World (0, -20, 0) x 0.5 seen from an emitter turned 90 degrees about z.
    ExpectVector3Near(particles.velocity[0], Vector3f(-10.0F, 0.0F, 0.0F));
    EXPECT_EQ(particles.animatedVelocity[0], Vector3f(0.0F, 0.0F, 0.0F));
    EXPECT_EQ(particles.angularVelocity[0], 0.0F);
    space.particlesInWorldSpace = true;
    // Gravity adds to the velocity, so the result of the first call has to be removed before the
    // second.
    particles.velocity[0] = Vector3f(0.0F, 0.0F, 0.0F);
    Initial().ApplyGravity(space, particles, 0, 1, 0.5F, Vector3f(0.0F, -10.0F, 0.0F));
    // -10 x 2 x 0.5 = -10 straight down: particles in world space take gravity without the turn
    // into the emitter's frame.
    ExpectVector3Near(particles.velocity[0], Vector3f(0.0F, -10.0F, 0.0F));
}

TEST_F(ShapeTest, AConeOfAngleZeroSendsParticlesForward)
{
    Shape().type = ShapeModule::kCone;
    // The sine of zero removes the random sideways part of the direction, so the particles differ
    // in position and not in direction.
    Shape().angle = 0.0F;
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(0.0F, 0.0F, 0.0F), AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), kPI * 0.5F));
    Start(8, matrix);
    // The quarter turn about x takes forward to (0, -1, 0), so a velocity that ignored the matrix
    // would fail.
    const Vector3f forward = matrix.MultiplyVector3(Vector3f(0.0F, 0.0F, 1.0F));
    for (std::size_t i = 0; i < 8; ++i)
        ExpectVector3Near(Particles().velocity[i], forward);
}

TEST_F(ShapeTest, ABoxWithRandomDirectionsStillPlacesInTheBox)
{
    Shape().type = ShapeModule::kBox;
    // The sides are full lengths, so the positions may reach half of them: 1, 2 and 3.
    Shape().boxX = 2.0F;
    Shape().boxY = 4.0F;
    Shape().boxZ = 6.0F;
    Shape().randomDirection = true;
    Start(64);
    int forward = 0;
    for (std::size_t i = 0; i < 64; ++i)
    {
        const Vector3f& p = Particles().position[i];
        EXPECT_LE(std::fabs(p.x), 1.0F);
        EXPECT_LE(std::fabs(p.y), 2.0F);
        EXPECT_LE(std::fabs(p.z), 3.0F);
        EXPECT_NEAR(Magnitude(Particles().velocity[i]), 1.0F, 1e-5F);
        // Counts directions left at the box's usual forward. A random direction could hit it by
        // chance, so a single one is let pass.
        forward += Particles().velocity[i] == Vector3f(0.0F, 0.0F, 1.0F) ? 1 : 0;
    }
    EXPECT_LT(forward, 2);
}

TEST_F(ShapeTest, EachShapeDrawsInTheHelpersOrder)
{
    struct Case
    {
        int type;
        // Position and direction from a generator seeded like the shape's.
        void (*expect)(Rand& rand, Vector3f& p, Vector3f& direction);
    };
    const Case cases[] = {
        {ShapeModule::kSphere,
         [](Rand& rand, Vector3f& p, Vector3f& d)
         {
             p = RandomPointInsideUnitSphere(rand) * 2.0F;
             // The direction is the offset from the centre, not yet of unit length; it is
             // normalised where it is compared.
             d = p;
         }},
        {ShapeModule::kSphereShell,
         [](Rand& rand, Vector3f& p, Vector3f& d)
         {
             p = RandomUnitVector(rand) * 2.0F;
             d = p;
         }},
        {ShapeModule::kHemisphere,
         [](Rand& rand, Vector3f& p, Vector3f& d)
         {
             p = RandomPointInsideUnitSphere(rand) * 2.0F;
             // The lower half is mirrored up instead of drawn again, so a hemisphere uses as many
             // random numbers as a sphere.
             p.z = std::fabs(p.z);
             d = p;
         }},
        {ShapeModule::kHemisphereShell,
         [](Rand& rand, Vector3f& p, Vector3f& d)
         {
             p = RandomUnitVector(rand) * 2.0F;
             p.z = std::fabs(p.z);
             d = p;
         }},
        {ShapeModule::kCone,
         [](Rand& rand, Vector3f& p, Vector3f& d)
         {
             // Degrees to radians: 30 / 360 x 2 pi = 0.524, with sine 0.5 and cosine 0.866.
             const float alpha = 30.0F / 360.0F * 2.0F * kPI;
             const Vector2f c = RandomPointInsideUnitCircle(rand);
             p = Vector3f(2.0F * c.x, 2.0F * c.y, 0.0F);
             // A second, separate draw for the direction. Taking it before the position, or using
             // one point for both, would give other values from the same seed.
             const Vector2f e = RandomPointInsideUnitCircle(rand);
             d = Vector3f(std::sin(alpha) * e.x, std::sin(alpha) * e.y, std::cos(alpha));
         }},
        {ShapeModule::kBox,
         [](Rand& rand, Vector3f& p, Vector3f& d)
         {
             // Half the sides 1, 2 and 3 set below, since the helper takes the distance from the
             // centre to each face.
             p = RandomPointInsideCube(rand, Vector3f(0.5F, 1.0F, 1.5F));
             d = Vector3f(0.0F, 0.0F, 1.0F);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Shape().type = c.type;
        Shape().radius = 2.0F;
        Shape().angle = 30.0F;
        Shape().boxX = 1.0F;
        Shape().boxY = 2.0F;
        Shape().boxZ = 3.0F;
        // Seeded again for each shape, so that a case does not depend on how many numbers the one
        // before it used.
        Shape().GetRandom().SetSeed(kShapeSeed);
        Start(3);
        // One generator runs through all three particles, so a surplus or missing draw for the
        // first shows up in the second.
        Rand rand(kShapeSeed);
        for (std::size_t i = 0; i < 3; ++i)
        {
            Vector3f p, d;
            c.expect(rand, p, d);
            ExpectVector3Near(Particles().position[i], p);
            ExpectVector3Near(Particles().velocity[i], NormalizeOrZero(d));
        }
    }
}

TEST_F(ShapeTest, AxisOfRotationFollowsTheDirection)
{
    Particles().EnableAxisOfRotation();
    Shape().type = ShapeModule::kBox;
    // A box without size puts the particle on the emitter's origin, which makes the offset zero as
    // well.
    Shape().boxX = Shape().boxY = Shape().boxZ = 0.0F;
    // Forward direction: its cross with forward is zero, and so is the
    // offset's: the axis falls back to (0, 1, 0).
    Start(1);
    EXPECT_EQ(Particles().axisOfRotation[0], Vector3f(0.0F, 1.0F, 0.0F));
    Shape().type = ShapeModule::kSphereShell;
    Shape().radius = 1.0F;
    Start(1);
    // The axis is perpendicular to both the reversed direction of flight and the forward axis. At
    // start speed 1 the velocity can stand in for the direction.
    const Vector3f expected = NormalizeOrZero(Cross(Particles().velocity[0] * -1.0F, Vector3f(0.0F, 0.0F, 1.0F)));
    ExpectVector3Near(Particles().axisOfRotation[0], expected);
}

TEST_F(ShapeTest, TheTriangleTableIsSortedLargestFirst)
{
    ObjectHandle<Mesh> mesh = MakeTwoTriangleMesh(true, true);
    Shape().type = ShapeModule::kMesh;
    Shape().SetMesh(mesh.get());
    const std::vector<ShapeModule::MeshTriangle>& table = Shape().GetTriangleTable();
    // Three triangles went in; the one without area is left out.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_FLOAT_EQ(table[0].area, 2.0F);
    // The big triangle is listed second in the mesh, so finding its first vertex here shows the
    // sorting.
    EXPECT_EQ(table[0].indices[0], 3);
    EXPECT_FLOAT_EQ(table[1].area, 0.5F);
    EXPECT_FLOAT_EQ(Shape().GetTotalArea(), 2.5F);

    // A strip goes through the triangle list; its degenerate joins are skipped.
    const UInt16 strip[8] = {3, 4, 5, 5, 0, 0, 1, 2};
    mesh->SetSubMeshIndices16(strip, 8, 0, true);
    Shape().BuildTriangleTable();
    ASSERT_EQ(Shape().GetTriangleTable().size(), 2u);
    EXPECT_FLOAT_EQ(Shape().GetTriangleTable()[0].area, 2.0F);
    // 0 1 2 is the sixth window, and every second triangle of a strip has its winding flipped. It
    // is stored as 1 0 2, so its first index is 1.
    EXPECT_EQ(Shape().GetTriangleTable()[1].indices[0], 1);
}

TEST_F(ShapeTest, MeshSamplingInTheThreePlacementModes)
{
    ObjectHandle<Mesh> mesh = MakeTwoTriangleMesh(true, true);
    Shape().type = ShapeModule::kMesh;
    Shape().SetMesh(mesh.get());
    const std::vector<ShapeModule::MeshTriangle> table = Shape().GetTriangleTable();

    // Vertex mode: RandomRange over the vertices.
    Shape().placementMode = ShapeModule::kVertex;
    Shape().GetRandom().SetSeed(kShapeSeed);
    Start(4);
    Rand rand(kShapeSeed);
    for (std::size_t i = 0; i < 4; ++i)
    {
        // The upper end is exclusive, so 6 covers the vertices 0 to 5. Area plays no part in this
        // mode.
        const int k = RandomRange(rand, 0, 6);
        ExpectVector3Near(Particles().position[i], MeshPosition(k));
    }

    // Edge and surface: the triangle by area, then the weights.
    for (int mode : {ShapeModule::kEdge, ShapeModule::kTriangle})
    {
        SCOPED_TRACE(mode);
        Shape().placementMode = mode;
        Shape().GetRandom().SetSeed(kShapeSeed);
        Start(6);
        Rand expected(kShapeSeed);
        for (std::size_t i = 0; i < 6; ++i)
        {
            // The threshold is walked down the sorted areas. A draw of 0.5 gives 1.25, within the
            // big triangle's 2; a draw of 0.1 gives 2.25 and passes on to the small one. The big
            // triangle is thus taken in four of five cases.
            const float threshold = 2.5F * (1.0F - expected.GetFloat());
            const ShapeModule::MeshTriangle& chosen = threshold <= 2.0F ? table[0] : table[1];
            // The weights are drawn after the triangle, and the two modes use different helpers.
            const Vector3f w =
                mode == ShapeModule::kEdge ? RandomBarycentricOnEdge(expected) : RandomBarycentric(expected);
            if (mode == ShapeModule::kEdge)
            {
                // A point on an edge has no share of the opposite corner, so one weight is exactly
                // zero.
                EXPECT_TRUE(w.x == 0.0F || w.y == 0.0F || w.z == 0.0F);
            }
            Vector3f p(0.0F, 0.0F, 0.0F);
            for (int k = 0; k < 3; ++k)
                p = p + MeshPosition(chosen.indices[k]) * w[k];
            ExpectVector3Near(Particles().position[i], p);
            // Only the small triangle starts with vertex 0, and its equal corners make colour and
            // normal independent of the weights.
            if (chosen.indices[0] == 0)
            {
                // The small triangle is red with forward normals.
                EXPECT_EQ(Particles().color[i], ColorRGBA32(255, 0, 0, 255));
                ExpectVector3Near(Particles().velocity[i], Vector3f(0.0F, 0.0F, 1.0F));
            }
        }
    }
    // The big triangle's colours blend in floats: alpha 255 x (w0 + w1).
    Shape().placementMode = ShapeModule::kTriangle;
    Shape().GetRandom().SetSeed(kShapeSeed);
    // Neither generator is seeded again inside the loop, so both walk on together over the 16
    // starts.
    Rand expected(kShapeSeed);
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        Start(1);
        const float threshold = 2.5F * (1.0F - expected.GetFloat());
        const Vector3f w = RandomBarycentric(expected);
        // The small triangle is skipped only after its weights were drawn; leaving earlier would
        // put this generator out of step with the shape's.
        if (threshold > 2.0F)
            continue;
        // The weighted sum is formed in floats and turned into bytes once at the end. Rounding
        // each corner to bytes first could end one level off.
        const ColorRGBAf blended = ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F) * w.x + ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F) * w.y +
                                   ColorRGBAf(1.0F, 1.0F, 1.0F, 0.0F) * w.z;
        EXPECT_EQ(Particles().color[0], ColorRGBA32::FromColorRGBAf(blended));
    }
}

TEST_F(ShapeTest, AMeshWithoutNormalsOrColoursGivesZeroDirectionsAndWhite)
{
    ObjectHandle<Mesh> mesh = MakeTwoTriangleMesh(false, false);
    Shape().type = ShapeModule::kMesh;
    Shape().SetMesh(mesh.get());
    for (int mode : {ShapeModule::kVertex, ShapeModule::kEdge, ShapeModule::kTriangle})
    {
        Shape().placementMode = mode;
        Start(3);
        for (std::size_t i = 0; i < 3; ++i)
        {
            // Without normals the direction is zero, and it replaces the forward velocity the
            // initial module had set.
            EXPECT_EQ(Particles().velocity[i], Vector3f(0.0F, 0.0F, 0.0F));
            EXPECT_EQ(Particles().color[i], ColorRGBA32(255, 255, 255, 255));
        }
    }
}

TEST_F(ShapeTest, MissingMeshesAndEmptyTablesKeepTheInitialValues)
{
    Shape().type = ShapeModule::kMesh;
    // A colour and, below, a position that no default would produce, so values left by the initial
    // module can be recognised.
    Initial().startColor.maxColor = ColorRGBA32(10, 20, 30, 40);
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(1.0F, 1.0F, 1.0F), Quaternionf(0.0F, 0.0F, 0.0F, 1.0F));
    auto expectInitial = [&](const char* what)
    {
        SCOPED_TRACE(what);
        Start(2, matrix);
        for (std::size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Particles().position[i], Vector3f(1.0F, 1.0F, 1.0F));
            // Still forward at speed 1. A shape with nothing to sample returns without touching
            // the velocity, unlike a mesh without normals, which sets it to zero.
            EXPECT_EQ(Particles().velocity[i], Vector3f(0.0F, 0.0F, 1.0F));
            EXPECT_EQ(Particles().color[i], ColorRGBA32(10, 20, 30, 40));
        }
    };
    expectInitial("no mesh");

    // Only degenerate triangles: the vertex mode still samples, the edge and
    // surface modes have no triangle to take.
    ObjectHandle<Mesh> degenerate = ProduceForTest<Mesh>();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    degenerate->SetVertices(positions, 3);
    // Vertex 0 twice: no area, so the table stays empty although the mesh has vertices.
    const UInt16 indices[3] = {0, 0, 1};
    degenerate->SetSubMeshIndices16(indices, 3, 0, false);
    Shape().SetMesh(degenerate.get());
    EXPECT_TRUE(Shape().GetTriangleTable().empty());
    for (int mode : {ShapeModule::kEdge, ShapeModule::kTriangle})
    {
        Shape().placementMode = mode;
        expectInitial("empty table");
    }

    // A destroyed mesh is forgotten through its message.
    ObjectHandle<Mesh> mesh = MakeTwoTriangleMesh(true, true);
    Shape().placementMode = ShapeModule::kVertex;
    Shape().SetMesh(mesh.get());
    // Destroys the mesh while the shape still refers to it. The cached pointer must become null,
    // or the next start would read freed memory.
    mesh.reset();
    EXPECT_EQ(Shape().GetCachedMesh(), nullptr);
    expectInitial("destroyed mesh");
}

TEST_F(ShapeTest, AChangedMeshRebuildsTheTable)
{
    ObjectHandle<Mesh> mesh = MakeTwoTriangleMesh(true, true);
    Shape().type = ShapeModule::kMesh;
    Shape().SetMesh(mesh.get());
    ASSERT_EQ(Shape().GetTriangleTable().size(), 2u);
    const UInt16 one[3] = {3, 4, 5};
    // Neither SetMesh nor BuildTriangleTable is called afterwards: the change of the mesh itself
    // has to reach the shape.
    mesh->SetSubMeshIndices16(one, 3, 0, false);
    ASSERT_EQ(Shape().GetTriangleTable().size(), 1u);
    // The total must shrink with the table. If it stayed at 2.5, a threshold above 2 would find no
    // triangle.
    EXPECT_FLOAT_EQ(Shape().GetTotalArea(), 2.0F);
    // The deleted mesh's table stays.
    mesh.reset();
    EXPECT_EQ(Shape().GetTriangleTable().size(), 1u);
}

TEST_F(ShapeTest, ATableOlderThanTheVerticesReadsNothingPastThem)
{
    ObjectHandle<Mesh> mesh = MakeTwoTriangleMesh(true, true);
    Shape().type = ShapeModule::kMesh;
    Shape().placementMode = ShapeModule::kTriangle;
    Shape().SetMesh(mesh.get());
    ASSERT_EQ(Shape().GetTriangleTable().size(), 2u);
    // Resizing sends no message: the table still names vertices 3 to 5.
    mesh->ResizeVertices(3, mesh->GetAvailableChannels());
    ASSERT_EQ(Shape().GetTriangleTable().size(), 2u);
    // The stale table still gives the big triangle four fifths of the area, so among 32 particles
    // many will pick vertices that are gone.
    Start(32);
    for (std::size_t i = 0; i < 32; ++i)
    {
        const Vector3f& p = Particles().position[i];
        // Either on the small triangle (z = 1) or nothing read (the origin).
        EXPECT_TRUE(std::fabs(p.z - 1.0F) < 1e-5F || p == Vector3f(0.0F, 0.0F, 0.0F)) << i;
    }
}
