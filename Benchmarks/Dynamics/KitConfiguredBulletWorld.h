#pragma once

// Bullet as a direct user builds it, configured as the physics kit
// (BulletPhysicsSDK) configures its scenes and bodies: the same collision
// pools, broadphase, solver and iteration count, restitution threshold,
// bounds updated for moving objects only, the kit's deactivation time
// (gDeactivationTime, which the kit sets for the process) and sleeping
// thresholds, and a combined friction equal to the kit's (each raw body has
// the square root of the kit's material friction; Bullet's product makes it
// whole, bit for bit). The raw baselines of the physics benchmarks step this
// world beside the kit's.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <memory>
#include <vector>

struct KitConfiguration
{
    // The kit's material friction (its default material in the engine).
    float friction = 0.6F;
    // The bodies' solver iteration count (the physics manager's default).
    int solverIterations = 6;
    // Sleeping thresholds (linear, angular); 0 keeps every body awake.
    float sleepLinear = 0.8F;
    float sleepAngular = 1.0F;
    // The solver's restitution velocity threshold: minus the kit's bounce
    // threshold parameter (-0.2 unless set).
    float restitutionThreshold = 0.2F;

    // Sleeping held off: no speed is below thresholds of 0.
    static KitConfiguration KeptAwake()
    {
        KitConfiguration configuration;
        configuration.sleepLinear = 0.0F;
        configuration.sleepAngular = 0.0F;
        return configuration;
    }
};

class KitConfiguredBulletWorld
{
public:
    explicit KitConfiguredBulletWorld(const KitConfiguration& configuration)
        : m_Configuration(configuration), m_CollisionConfiguration(PoolSizes()),
          m_Dispatcher(&m_CollisionConfiguration),
          m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_CollisionConfiguration)
    {
        m_World.setGravity(btVector3(0, -9.81F, 0));
        m_World.getSolverInfo().m_numIterations = configuration.solverIterations;
        m_World.getSolverInfo().m_restitutionVelocityThreshold = configuration.restitutionThreshold;
        m_World.setForceUpdateAllAabbs(false);
    }
    ~KitConfiguredBulletWorld()
    {
        for (const std::unique_ptr<btRigidBody>& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }
    KitConfiguredBulletWorld(const KitConfiguredBulletWorld&) = delete;
    KitConfiguredBulletWorld& operator=(const KitConfiguredBulletWorld&) = delete;

    // A static box of the given half extents at a position.
    void AddStaticBox(const btVector3& halfExtents, const btVector3& position) { AddBody(0, halfExtents, position); }
    // A box of mass 1 with the kit's defaults, awake.
    btRigidBody& AddBox(const btVector3& halfExtents, const btVector3& position)
    {
        return AddBody(1, halfExtents, position);
    }

    void Step(float seconds, int steps)
    {
        for (int index = 0; index < steps; ++index)
            m_World.stepSimulation(seconds, 0);
    }
    int ContactPoints()
    {
        int count = 0;
        for (int index = 0; index < m_Dispatcher.getNumManifolds(); ++index)
            count += m_Dispatcher.getManifoldByIndexInternal(index)->getNumContacts();
        return count;
    }
    int AwakeBodies() const
    {
        int count = 0;
        for (const std::unique_ptr<btRigidBody>& body : m_Bodies)
            count += body->getInvMass() > 0 && body->isActive() ? 1 : 0;
        return count;
    }
    btDiscreteDynamicsWorld& World() { return m_World; }
    btCollisionDispatcher& Dispatcher() { return m_Dispatcher; }
    const std::vector<std::unique_ptr<btRigidBody>>& Bodies() const { return m_Bodies; }

private:
    static btDefaultCollisionConstructionInfo PoolSizes()
    {
        btDefaultCollisionConstructionInfo sizes;
        sizes.m_defaultMaxPersistentManifoldPoolSize = 256;
        sizes.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return sizes;
    }

    btRigidBody& AddBody(btScalar mass, const btVector3& halfExtents, const btVector3& position)
    {
        m_Shapes.push_back(std::make_unique<btBoxShape>(halfExtents));
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            m_Shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, m_Shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(position);
        info.m_friction = std::sqrt(m_Configuration.friction);
        info.m_linearSleepingThreshold = m_Configuration.sleepLinear;
        info.m_angularSleepingThreshold = m_Configuration.sleepAngular;
        m_Bodies.push_back(std::make_unique<btRigidBody>(info));
        m_World.addRigidBody(m_Bodies.back().get());
        return *m_Bodies.back();
    }

    KitConfiguration m_Configuration;
    btDefaultCollisionConfiguration m_CollisionConfiguration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    std::vector<std::unique_ptr<btBoxShape>> m_Shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};
