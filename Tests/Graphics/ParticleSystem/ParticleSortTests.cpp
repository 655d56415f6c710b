// Sorting the particles and the rotation-axis walk over sub-emitters.

#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

namespace
{
// The particle set's values of one array, in order.
std::vector<float> Lifetimes(const ParticleSystemParticles& particles)
{
    return std::vector<float>(particles.lifetime.begin(), particles.lifetime.end());
}
} // namespace

TEST(ParticleSortTest, EachModeOrdersTheWholeParticles)
{
    // Positions along -z (the camera looks along -z) and lifetimes; the
    // particle's z is tied to its lifetime so that every array is seen to
    // move together, the optional ones too.
    const float z[] = {-1.0F, -5.0F, -3.0F, -4.0F, -2.0F};
    const float life[] = {0.1F, 0.5F, 0.3F, 0.4F, 0.2F};
    ParticleSystemParticles particles = MakeParticles(5);
    particles.EnableAxisOfRotation();
    particles.EnableEmissionFraction();
    auto fill = [&]
    {
        for (std::size_t i = 0; i < 5; ++i)
        {
            particles.position[i] = Vector3f(0.0F, 0.0F, z[i]);
            particles.lifetime[i] = life[i];
            particles.axisOfRotation[i] = Vector3f(life[i], 0.0F, 0.0F);
            particles.emissionFraction[i] = life[i];
            particles.randomSeed[i] = life[i];
        }
    };
    struct Case
    {
        int mode;
        std::vector<float> lifetimes;
    };
    const Case cases[] = {
        {1, {0.5F, 0.4F, 0.3F, 0.2F, 0.1F}},
        {2, {0.5F, 0.4F, 0.3F, 0.2F, 0.1F}},
        {3, {0.1F, 0.2F, 0.3F, 0.4F, 0.5F}},
    };
    for (const Case& c : cases)
    {
        fill();
        ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, particles, c.mode);
        EXPECT_EQ(Lifetimes(particles), c.lifetimes) << "mode " << c.mode;
        for (std::size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(particles.axisOfRotation[i].x, particles.lifetime[i]);
            EXPECT_EQ(particles.emissionFraction[i], particles.lifetime[i]);
            EXPECT_EQ(particles.randomSeed[i], particles.lifetime[i]);
            EXPECT_EQ(particles.position[i].z, -10.0F * particles.lifetime[i]);
        }
    }
}

TEST(ParticleSortTest, KeysBeyondTheIntRangeSaturate)
{
    // Depths of +-60000 units are beyond 53687 x 40000; NaN counts as 0.
    ParticleSystemParticles particles = MakeParticles(4);
    particles.position[0] = Vector3f(0.0F, 0.0F, 60000.0F);
    particles.position[1] = Vector3f(0.0F, 0.0F, NAN);
    particles.position[2] = Vector3f(0.0F, 0.0F, -60000.0F);
    particles.position[3] = Vector3f(0.0F, 0.0F, -1.0F);
    for (std::size_t i = 0; i < 4; ++i)
        particles.lifetime[i] = float(i);
    ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, particles, 1);
    EXPECT_EQ(Lifetimes(particles), (std::vector<float>{2.0F, 3.0F, 1.0F, 0.0F}));
}

TEST_F(ParticleSystemTest, RotationAxesReachSubEmittersWithoutTheirOwnRenderer)
{
    // root -> drawn (no renderer) -> deep; root -> own (renderer) -> hidden;
    // deep names root again (a cycle).
    ParticleSystem& root = MakeSystem("Root");
    Orvex::GameObject& drawnObject = MakeObject("Drawn");
    ParticleSystem& drawn = AddSystem(drawnObject);
    ParticleSystem& deep = AddSystem(MakeObject("Deep"));
    ParticleSystem& own = MakeSystem("Own");
    ParticleSystem& hidden = AddSystem(MakeObject("Hidden"));
    for (ParticleSystem* system : {&drawn, &deep, &hidden})
        DestroyObjectImmediate(system->GetGameObject().FindComponent(kClassIDParticleSystemRenderer), true);
    root.GetSubModule().subEmitters[SubModule::kBirth] = &drawn;
    root.GetSubModule().subEmitters[SubModule::kDeath] = &own;
    drawn.GetSubModule().subEmitters[SubModule::kCollision] = &deep;
    own.GetSubModule().subEmitters[SubModule::kBirth] = &hidden;
    deep.GetSubModule().subEmitters[SubModule::kBirth] = &root;
    deep.GetSubModule().subEmitters[SubModule::kDeath] = &root;
    for (ParticleSystem* system : {&root, &drawn, &deep, &own, &hidden})
        system->GetParticles() = MakeParticles(2);

    ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(root, true);
    EXPECT_TRUE(root.GetParticles().usesAxisOfRotation);
    EXPECT_TRUE(drawn.GetParticles().usesAxisOfRotation);
    EXPECT_TRUE(deep.GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(own.GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(hidden.GetParticles().usesAxisOfRotation);
    ExpectVector3Near(drawn.GetParticles().axisOfRotation[1], Vector3f(0, 1, 0), 0.0F);

    // The walk visits each system once, in module order, even through the
    // cycle; a system with its own renderer is still a root of its own.
    std::vector<ParticleSystem*> visited;
    ParticleSystem::WalkDrawnSubEmitters(root, [&visited](ParticleSystem& s) { visited.push_back(&s); });
    EXPECT_EQ(visited, (std::vector<ParticleSystem*>{&root, &drawn, &deep}));
    ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(own, true);
    EXPECT_TRUE(own.GetParticles().usesAxisOfRotation);
    EXPECT_TRUE(hidden.GetParticles().usesAxisOfRotation);
}
