// Unit boxes in columns ten high fall onto a static floor box, stepped
// through the physics kit's seam (BulletPhysicsSDK::simulate, its reports
// included) and, alternately in the same benchmark, in Bullet as a direct
// user builds it, configured as the kit configures its scenes and bodies
// (KitConfiguredBulletWorld.h), at 100, 1000 and 5000 boxes:
//
// - falling: the first 100 steps of 0.02 s of fresh worlds (falling and
//   piling), sleeping held off (sleeping thresholds 0 on both sides);
// - at rest: 100 steps once every box of both piles sleeps (the kit's
//   sleeping thresholds 0.8 and 1.0, Bullet's as well).
//
// Both worlds get the same boxes in the same order, so the kit's step is
// Bullet's step plus the kit's own work: each benchmark first checks that
// the two worlds hold the same contact points after the fall, and the
// at-rest one that both piles came to rest. Counters: kit_ns and bullet_ns
// per box and step (medians), ratio_to_baseline (the median of the
// per-iteration ratios), and the contact points.

#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Benchmarks/Dynamics/KitConfiguredBulletWorld.h"
#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

namespace
{
const int kLayers = 10;
const float kSpacing = 1.5F;
const float kStep = 0.02F;
const int kWindowSteps = 100;
// Steps a pile may take to come to rest, checked every kSettleCheck.
const int kMaxSettleSteps = 3000;
const int kSettleCheck = 50;

// Columns of ten boxes on a near-square footprint: 100 boxes in 5 x 2
// columns, 1000 in 10 x 10, 5000 in 25 x 20.
struct Pile
{
    explicit Pile(int boxes) : count(boxes)
    {
        const int columns = boxes / kLayers;
        columnsX = 1;
        while ((columnsX + 1) * (columnsX + 1) <= columns)
            ++columnsX;
        while (columns % columnsX != 0)
            --columnsX;
        columnsZ = columns / columnsX;
    }
    // Rows a little apart sideways so that the columns do not stack exactly.
    Vector3f Position(int index) const
    {
        const int x = index % columnsX;
        const int z = (index / columnsX) % columnsZ;
        const int y = index / (columnsX * columnsZ);
        return Vector3f((float(x) - 0.5F * float(columnsX - 1)) * kSpacing + 0.05F * float(y % 2),
                        1.0F + float(y) * kSpacing, (float(z) - 0.5F * float(columnsZ - 1)) * kSpacing);
    }
    int count = 0;
    int columnsX = 1;
    int columnsZ = 1;
};

// The kit's start values of the sleeping thresholds (0.8 and 1.0), or none.
KitConfiguration Configuration(bool sleeping)
{
    return sleeping ? KitConfiguration() : KitConfiguration::KeptAwake();
}

// The pile through the kit's seam.
class KitPile
{
public:
    KitPile(const Pile& pile, bool sleeping)
    {
        static std::once_flag once;
        std::call_once(once, [] { InitializeObjectModelForBenchmarks(); });
        const KitConfiguration configuration = Configuration(sleeping);
        m_Kit = BulletPhysicsSDK::Create(0x02080300, NxPhysicsSDKDesc());
        m_Kit->setParameter(kNxParamSleepVelocitySquared, configuration.sleepLinear * configuration.sleepLinear);
        m_Kit->setParameter(kNxParamSleepAngularVelocitySquared,
                            configuration.sleepAngular * configuration.sleepAngular);
        NxSceneDesc sceneDesc;
        sceneDesc.flags = 0;
        m_Scene = m_Kit->createScene(sceneDesc);
        m_Kit->setGravity(m_Scene, Vector3f(0, -9.81F, 0));
        m_Kit->setTiming(m_Scene, 1.0F, 8, kNxTimingVariable);
        NxMaterialDesc material;
        material.dynamicFriction = configuration.friction;
        material.staticFriction = configuration.friction;
        m_Kit->setMaterialDesc(m_Scene, 0, material);

        NxBoxShapeDesc floor;
        floor.dimensions = Vector3f(50, 0.5F, 50);
        NxActorDesc ground;
        ground.shapes.push_back(&floor);
        ground.globalPosition = Vector3f(0, -0.5F, 0);
        m_Kit->createActor(m_Scene, ground);

        NxBoxShapeDesc box;
        box.dimensions = Vector3f(0.5F, 0.5F, 0.5F);
        NxBodyDesc body;
        body.solverIterationCount = UInt32(configuration.solverIterations);
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        for (int index = 0; index < pile.count; ++index)
        {
            actor.globalPosition = pile.Position(index);
            m_Actors.push_back(m_Kit->createActor(m_Scene, actor));
        }
    }
    ~KitPile() { m_Kit->release(); }
    KitPile(const KitPile&) = delete;
    KitPile& operator=(const KitPile&) = delete;

    void Step(int steps)
    {
        for (int index = 0; index < steps; ++index)
        {
            m_Kit->simulate(m_Scene, kStep);
            m_Kit->flushStream(m_Scene);
            m_Kit->fetchResults(m_Scene, true);
        }
    }
    int ContactPoints() const { return BulletPhysicsSDK::CountContactPoints(m_Scene); }
    int AwakeBodies() const
    {
        int count = 0;
        for (NxActor* actor : m_Actors)
            count += m_Kit->isSleeping(actor) ? 0 : 1;
        return count;
    }

private:
    PhysicsSDK* m_Kit = nullptr;
    NxScene* m_Scene = nullptr;
    std::vector<NxActor*> m_Actors;
};

// The same pile in Bullet.
class RawPile
{
public:
    RawPile(const Pile& pile, bool sleeping) : m_World(Configuration(sleeping))
    {
        m_World.AddStaticBox(btVector3(50, 0.5F, 50), btVector3(0, -0.5F, 0));
        for (int index = 0; index < pile.count; ++index)
        {
            const Vector3f position = pile.Position(index);
            m_World.AddBox(btVector3(0.5F, 0.5F, 0.5F), btVector3(position.x, position.y, position.z));
        }
    }
    void Step(int steps) { m_World.Step(kStep, steps); }
    int ContactPoints() { return m_World.ContactPoints(); }
    int AwakeBodies() const { return m_World.AwakeBodies(); }

private:
    KitConfiguredBulletWorld m_World;
};

// Steps both piles until every box of each sleeps; false when one does not
// within kMaxSettleSteps.
template <class World> bool Settle(World& world, int& steps)
{
    for (steps = 0; steps < kMaxSettleSteps; steps += kSettleCheck)
    {
        if (world.AwakeBodies() == 0)
            return true;
        world.Step(kSettleCheck);
    }
    return world.AwakeBodies() == 0;
}

void BM_KitBesideBulletFalling(benchmark::State& state)
{
    NovodexAllocator::Install();
    const Pile pile(int(state.range(0)));
    AlternatingBaseline timing;
    int kitContacts = 0;
    int rawContacts = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<KitPile>(pile, false);
        auto raw = std::make_unique<RawPile>(pile, false);
        state.ResumeTiming();
        timing.Run([&] { kit->Step(kWindowSteps); }, [&] { raw->Step(kWindowSteps); });
        state.PauseTiming();
        kitContacts = kit->ContactPoints();
        rawContacts = raw->ContactPoints();
        kit.reset();
        raw.reset();
        state.ResumeTiming();
        if (kitContacts != rawContacts)
        {
            state.SkipWithError(("the kit's pile holds " + std::to_string(kitContacts) +
                                 " contact points after the fall, Bullet's " + std::to_string(rawContacts))
                                    .c_str());
            return;
        }
    }
    timing.Report(state, pile.count * kWindowSteps, "kit_ns", "bullet_ns");
    state.counters["contacts"] = double(kitContacts);
    state.SetItemsProcessed(state.iterations() * kWindowSteps);
}
BENCHMARK(BM_KitBesideBulletFalling)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KitBesideBulletAtRest(benchmark::State& state)
{
    NovodexAllocator::Install();
    const Pile pile(int(state.range(0)));
    KitPile kit(pile, true);
    RawPile raw(pile, true);
    int kitSteps = 0;
    int rawSteps = 0;
    const bool kitRests = Settle(kit, kitSteps);
    const bool rawRests = Settle(raw, rawSteps);
    state.counters["kit_settle_steps"] = kitSteps;
    state.counters["bullet_settle_steps"] = rawSteps;
    if (!kitRests || !rawRests)
    {
        state.SkipWithError(("after " + std::to_string(kMaxSettleSteps) + " steps " +
                             std::to_string(kit.AwakeBodies()) + " of the kit's boxes and " +
                             std::to_string(raw.AwakeBodies()) + " of Bullet's are awake")
                                .c_str());
        return;
    }
    AlternatingBaseline timing;
    for (auto _ : state)
        timing.Run([&] { kit.Step(kWindowSteps); }, [&] { raw.Step(kWindowSteps); });
    timing.Report(state, pile.count * kWindowSteps, "kit_ns", "bullet_ns");
    state.counters["contacts"] = double(kit.ContactPoints());
    state.SetItemsProcessed(state.iterations() * kWindowSteps);
}
BENCHMARK(BM_KitBesideBulletAtRest)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
