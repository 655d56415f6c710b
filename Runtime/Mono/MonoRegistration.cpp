/*
 * Hands the class-ID registry one registration callback for each scripting host class; the
 * behaviour class also passes a class initialiser, where the other two pass null.
 */
#include "Runtime/Mono/MonoRegistration.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

void RegisterMonoClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDMonoManager, &MonoManager::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMonoBehaviour, &MonoBehaviour::RegisterClass,
                                     &MonoBehaviour::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMonoScript, &MonoScript::RegisterClass, nullptr, nullptr);
}
