#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

#include <mutex>
#include <string>
#include <vector>

// A running kit with a physics manager in slot 10, the physics classes'
// message handlers as the player's class initialisation installs them, and
// game objects made through Make, destroyed (before the kit stops) at the
// end of the test.
class PhysicsComponentTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        static std::once_flag once;
        std::call_once(once,
                       []
                       {
                           Collider::InitializeClass();
                           MeshCollider::InitializeClass();
                           Rigidbody::InitializeClass();
                           CreateBehaviourManagers();
                           BuildMessageHandlerTables();
                       });
        m_Manager = MakeManager();
    }

    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectImmediate(object, true);
        m_Made.clear();
        PhysicsTest::TearDown();
    }

    // An active game object with a Transform under parent at a local
    // position and scale; the components are added after it is placed.
    Orvex::GameObject& Make(const char* name, std::initializer_list<const char*> components,
                            Orvex::GameObject* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0),
                            const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Orvex::GameObject& gameObject = CreateGameObject(name, {"Transform"});
        m_Made.push_back(gameObject.GetInstanceID());
        Transform& transform = *gameObject.QueryTransform();
        if (parent != nullptr)
            transform.SetParent(parent->QueryTransform(), kNoSetParentOption);
        transform.SetLocalPosition(position);
        transform.SetLocalScale(scale);
        AddComponentsByName(gameObject, components);
        return gameObject;
    }

    template <class T> static T& Get(Orvex::GameObject& gameObject)
    {
        return *static_cast<T*>(gameObject.FindComponent(T::GetClassIDStatic()));
    }

    // The actor a collider's shape hangs on, or null.
    NxActor* ActorOf(Collider& collider)
    {
        return collider.GetShape() ? Kit().getShapeActor(collider.GetShape()) : nullptr;
    }
    bool IsStatic(Collider& collider) { return ActorOf(collider) != nullptr && !Kit().isDynamic(ActorOf(collider)); }

    PhysicsManager* m_Manager = nullptr;
    std::vector<InstanceID> m_Made;
};
