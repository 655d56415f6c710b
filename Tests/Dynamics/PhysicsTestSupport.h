#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Tests/Dynamics/Support/RecordingPhysicsSDK.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <malloc.h>

// The process's heap in use: the engine's allocators' blocks and memory
// taken from the C library directly alike.
inline std::int64_t HeapBytesInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return std::int64_t(heap.uordblks + heap.hblkhd);
}

// A kit triangle mesh cooked from points and 16-bit index triples; null
// when it cannot be made. Released with PhysicsMeshCooking::ReleaseTriangleMesh.
inline PhysicsMesh* MakeTriangleMesh(const std::vector<Vector3f>& points, const std::vector<UInt16>& triangles)
{
    TriangleMeshDesc desc;
    desc.pointCount = UInt32(points.size());
    desc.triangleCount = UInt32(triangles.size() / 3);
    desc.points = points.data();
    desc.triangles = triangles.data();
    desc.flags = PhysicsMeshCooking::kMesh16BitIndices;
    MemoryStream stream(nullptr, 0);
    if (!PhysicsMeshCooking::CookTriangleMesh(desc, stream))
        return nullptr;
    return PhysicsMeshCooking::CreateTriangleMesh(stream);
}

// A running kit for one test: the class registry, InitializePhysics through
// the recording wrapper (calls in m_Log), and at the end every manager made
// through MakeManager destroyed before CleanupPhysics, as the player does.
class PhysicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        RecordingPhysicsSDK::Options options;
        options.log = &m_Log;
        options.failSDK = m_FailSDK;
        options.failCooking = m_FailCooking;
        RecordingPhysicsSDK::SetOptions(options);
        SetPhysicsSDKFactory(m_Unrecorded ? nullptr : &RecordingPhysicsSDK::Create);
        InitializePhysics();
    }

    void TearDown() override
    {
        SetGameManager(ManagerContext::kPhysicsManager, nullptr);
        for (PhysicsManager* manager : m_Managers)
            DestroySingleObject(manager);
        m_Managers.clear();
        CleanupPhysics();
        SetPhysicsSDKFactory(nullptr);
        RecordingPhysicsSDK::SetOptions(RecordingPhysicsSDK::Options());
    }

    // A manager as the player makes one (reset, woken), in slot 10 when asked.
    PhysicsManager* MakeManager(bool installInSlot = true)
    {
        PhysicsManager* manager = static_cast<PhysicsManager*>(
            Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Managers.push_back(manager);
        manager->Reset();
        if (installInSlot)
            SetGameManager(ManagerContext::kPhysicsManager, manager);
        manager->AfterLoad(kAfterLoadDefault);
        return manager;
    }

    PhysicsSDK& Kit() { return *GetPhysicsSDK(); }
    NxScene* Scene() { return GetPhysicsScene(); }

    // A static box of the given half extents on a layer.
    NxActor* StaticBox(const Vector3f& position, const Vector3f& halfExtents, UInt16 layer)
    {
        NxBoxShapeDesc box;
        box.dimensions = halfExtents;
        box.group = layer;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.globalPosition = position;
        return Kit().createActor(Scene(), actor);
    }

    // A dynamic body of mass 1 made of boxes (half extents, local position,
    // layer), in the order given.
    struct Child
    {
        Vector3f halfExtents;
        Vector3f localPosition;
        UInt16 layer;
    };
    NxActor* DynamicBody(const Vector3f& position, const std::vector<Child>& children, UInt32 bodyFlags = 0)
    {
        std::vector<NxBoxShapeDesc> boxes(children.size());
        NxActorDesc actor;
        for (std::size_t index = 0; index < children.size(); ++index)
        {
            boxes[index].dimensions = children[index].halfExtents;
            boxes[index].localPosition = children[index].localPosition;
            boxes[index].group = children[index].layer;
            actor.shapes.push_back(&boxes[index]);
        }
        NxBodyDesc body;
        body.flags = bodyFlags;
        actor.body = &body;
        actor.globalPosition = position;
        return Kit().createActor(Scene(), actor);
    }
    NxActor* DynamicBox(const Vector3f& position, UInt16 layer, UInt32 bodyFlags = 0)
    {
        return DynamicBody(position, {{Vector3f(0.5F, 0.5F, 0.5F), Vector3f(0, 0, 0), layer}}, bodyFlags);
    }

    void Step(int steps, float seconds = 0.02F)
    {
        for (int index = 0; index < steps; ++index)
            Kit().simulate(Scene(), seconds);
    }

    // The log lines starting with prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> calls;
        for (const std::string& line : m_Log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                calls.push_back(line);
        return calls;
    }

    std::vector<std::string> m_Log;
    std::vector<PhysicsManager*> m_Managers;
    bool m_FailSDK = false;
    // The Bullet kit itself, without the recording wrapper (whose log lines
    // allocate on every call).
    bool m_Unrecorded = false;
    bool m_FailCooking = false;
};
