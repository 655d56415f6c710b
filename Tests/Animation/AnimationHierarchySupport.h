#pragma once

// Hierarchies for the animation tests, fuzz targets and benchmarks: active
// game objects with a Transform, made through the class registry (which the
// caller has initialised).

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <string>

namespace AnimationTests
{
// An active game object named name with a Transform, below parent when given.
inline Orvex::GameObject& MakeAnimatedGameObject(const std::string& name, Orvex::GameObject* parent)
{
    auto* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    if (parent != nullptr)
        gameObject->QueryTransform()->SetParent(parent->QueryTransform(), kNoSetParentOption);
    gameObject->Activate();
    return *gameObject;
}
} // namespace AnimationTests
