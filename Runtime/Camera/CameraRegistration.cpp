#include "Runtime/Camera/CameraRegistration.h"

#include "Runtime/Camera/OrvexScene.h"

void RegisterCameraClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDScene, &Orvex::Scene::RegisterClass, &Orvex::Scene::InitializeClass,
                                     nullptr);
}
