/*
 * Hands the class registry a register function for each of the object-model classes listed below,
 * so that their class IDs are known before objects are produced. Each call pairs one class ID with
 * that class's static RegisterClass and passes null for the other two callbacks. The order
 * matters: EditorExtension comes before GameObject and Component, which derive from it, so a new
 * class belongs below its base.
 */
#include "Runtime/BaseClasses/BaseClassesRegistration.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"

void RegisterBaseClassesClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDEditorExtension, &EditorExtension::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDGameObject, &Orvex::GameObject::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDComponent, &Orvex::Component::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDTransform, &Transform::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDNamedObject, &NamedObject::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDGameManager, &GameManager::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDLevelGameManager, &LevelGameManager::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDTagManager, &TagManager::RegisterClass, nullptr, nullptr);
}
