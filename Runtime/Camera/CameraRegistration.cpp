#include "Runtime/Camera/CameraRegistration.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/RenderManager.h"

void RegisterCameraClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDScene, &Orvex::Scene::RegisterClass, &Orvex::Scene::InitializeClass,
                                     nullptr);
    Object::RegisterClassIDCallbacks(kClassIDCamera, &Camera::RegisterClass, &Camera::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDRenderManager, &RenderManager::RegisterClass,
                                     &RenderManager::InitializeClass, nullptr);
}
