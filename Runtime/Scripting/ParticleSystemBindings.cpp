// Bindings of OrvexEngine.ParticleSystem: play, stop and clear one system,
// and its start colour. The managed side walks the children.
//
// Each binding resolves the system on every call; a null or destroyed system
// raises NullReferenceException with an empty message.
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

namespace
{
ParticleSystem* AsSystem(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<ParticleSystem>(self);
}

// Prewarm allowed: a looping prewarmed system starts as if it had run.
void SystemPlay(MonoObject* self)
{
    if (ParticleSystem* system = AsSystem(self))
        system->Play(true);
}

void SystemStop(MonoObject* self)
{
    if (ParticleSystem* system = AsSystem(self))
        system->Stop();
}

void SystemClear(MonoObject* self)
{
    if (ParticleSystem* system = AsSystem(self))
        system->Clear();
}

// The stored colour is bytes: what is read back is quantised to 1/255.
void SystemGetStartColor(MonoObject* self, ColorRGBAf* result)
{
    if (ParticleSystem* system = AsSystem(self))
        *result = system->GetStartColor();
}

void SystemSetStartColor(MonoObject* self, const ColorRGBAf* color)
{
    if (ParticleSystem* system = AsSystem(self))
        system->SetStartColor(*color);
}
} // namespace

void RegisterParticleSystemBindings()
{
    AddInternalCall("OrvexEngine.ParticleSystem::Internal_Play", &SystemPlay);
    AddInternalCall("OrvexEngine.ParticleSystem::Internal_Stop", &SystemStop);
    AddInternalCall("OrvexEngine.ParticleSystem::Internal_Clear", &SystemClear);
    AddInternalCall("OrvexEngine.ParticleSystem::INTERNAL_get_startColor", &SystemGetStartColor);
    AddInternalCall("OrvexEngine.ParticleSystem::INTERNAL_set_startColor", &SystemSetStartColor);
}
