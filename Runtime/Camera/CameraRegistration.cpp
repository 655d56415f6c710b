/*
 * Hands the object system the static callbacks of the scene, camera, render manager, render
 * settings, light, LOD group, flare layer and halo manager classes, each keyed by its class ID.
 * The function only passes addresses and calls none of those callbacks itself. It ends by
 * installing two render loops, the replacement one and the vertex-lit one, through their own
 * functions.
 */
#include "Runtime/Camera/CameraRegistration.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"

void RegisterCameraClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDScene, &Orvex::Scene::RegisterClass, &Orvex::Scene::InitializeClass,
                                     nullptr);
    Object::RegisterClassIDCallbacks(kClassIDCamera, &Camera::RegisterClass, &Camera::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDRenderManager, &RenderManager::RegisterClass,
                                     &RenderManager::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDRenderSettings, &RenderSettings::RegisterClass,
                                     &RenderSettings::InitializeClass, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDLight, &Light::RegisterClass, &Light::InitializeClass, nullptr);
    // The one class here that also supplies a cleanup callback.
    Object::RegisterClassIDCallbacks(kClassIDLODGroup, &LODGroup::RegisterClass, &LODGroup::InitializeClass,
                                     &LODGroup::CleanupClass);
    // This class and the halo manager have no class-level set-up, so null stands in for the
    // initializer.
    Object::RegisterClassIDCallbacks(kClassIDFlareLayer, &FlareLayer::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDHaloManager, &HaloManager::RegisterClass, nullptr, nullptr);
    InstallReplacementRenderLoop();
    InstallVertexLitRenderLoop();
}
