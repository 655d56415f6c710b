/*
 * Runs the class registration of the player as one flat sequence: the upper limit for class IDs
 * first, then one call for each area of the runtime, and last the pending classes. There is no
 * branching and no result to check, so the order of the lines is the only logic here.
 */
#include "Runtime/Misc/RegisterAllClasses.h"

#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PendingClassRegistration.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLayers/RenderLayersRegistration.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Filters/Deformation/DeformationRegistration.h"
#include "Runtime/Filters/FiltersRegistration.h"
#include "Runtime/Filters/Misc/FiltersMiscRegistration.h"
#include "Runtime/Filters/Particles/ParticlesRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GameCode/GameCodeRegistration.h"
#include "Runtime/GUI/GUIRegistration.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Misc/MiscRegistration.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/NavMesh/NavMeshRegistration.h"
#include "Runtime/Network/NetworkRegistration.h"
#include "Runtime/Shaders/ShadersRegistration.h"

// A new area needs its registration header included above and its call placed after the areas it
// depends on.
void RegisterAllClasses()
{
    // Comes before the first registration, so the limit is already set when the areas hand in
    // their classes.
    RegisterMaximumClassID(kMaximumClassID);
    // One call per area, in dependency order. Classes whose area is not built
    // yet are registered by identity only, without a factory.
    RegisterBaseClassesClasses();
    RegisterMiscClasses();
    RegisterInputClasses();
    RegisterGameCodeClasses();
    RegisterMonoClasses();
    RegisterAnimationClasses();
    RegisterShadersClasses();
    RegisterMeshClasses();
    RegisterGraphicsClasses();
    RegisterFiltersClasses();
    // Cameras follow the graphics and filter areas, and render layers follow cameras; keep these
    // relative positions when inserting a call.
    RegisterCameraClasses();
    RegisterRenderLayersClasses();
    RegisterDeformationClasses();
    RegisterFiltersMiscClasses();
    RegisterFiltersParticlesClasses();
    RegisterDynamicsClasses();
    RegisterNavMeshClasses();
    RegisterParticleSystemClasses();
    RegisterGUIClasses();
    RegisterAudioClasses();
    RegisterNetworkClasses();
    // Stays at the end, after all the area calls.
    RegisterPendingClasses();
}
