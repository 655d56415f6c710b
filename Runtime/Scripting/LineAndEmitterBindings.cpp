// Bindings of OrvexEngine.LineRenderer and OrvexEngine.ParticleEmitter: the
// line's widths, colours and points, and the legacy emitter's switch,
// emission rates and bursts.
//
// Each binding resolves its component on every call; a null or destroyed
// component raises NullReferenceException with an empty message. Colours and
// points arrive by address and are read in place.
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <cstdint>
#include <type_traits>

static_assert(std::is_standard_layout_v<ColorRGBAf> && sizeof(ColorRGBAf) == 16);
static_assert(std::is_standard_layout_v<Vector3f> && sizeof(Vector3f) == 12);

namespace
{
ParticleEmitter* AsEmitter(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<ParticleEmitter>(self);
}

LineRenderer* AsLine(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<LineRenderer>(self);
}

// Switching on resets the emitter position.
void EmitterSetEmit(MonoObject* self, std::uint8_t emit)
{
    if (ParticleEmitter* emitter = AsEmitter(self))
        emitter->SetEmit(ScriptingBoolToBool(emit));
}

float EmitterGetMinEmission(MonoObject* self)
{
    ParticleEmitter* emitter = AsEmitter(self);
    return emitter != nullptr ? emitter->GetMinEmission() : 0.0F;
}

// Negative rates are stored as 0.
void EmitterSetMinEmission(MonoObject* self, float value)
{
    if (ParticleEmitter* emitter = AsEmitter(self))
        emitter->SetMinEmission(value);
}

float EmitterGetMaxEmission(MonoObject* self)
{
    ParticleEmitter* emitter = AsEmitter(self);
    return emitter != nullptr ? emitter->GetMaxEmission() : 0.0F;
}

void EmitterSetMaxEmission(MonoObject* self, float value)
{
    if (ParticleEmitter* emitter = AsEmitter(self))
        emitter->SetMaxEmission(value);
}

// A burst from where the emitter stands now: the position is reset first, so
// the emitter's movement since the last frame adds no velocity. The emitter
// keeps to its particle cap; a count of 0 or below adds nothing.
void EmitterEmit2(MonoObject* self, int count)
{
    if (ParticleEmitter* emitter = AsEmitter(self))
    {
        emitter->ResetEmitterPos();
        emitter->Emit(count, 0.0F);
    }
}

void LineSetWidth(MonoObject* self, float start, float end)
{
    if (LineRenderer* line = AsLine(self))
        line->SetWidth(start, end);
}

// Each channel clamped to 0..1 and stored as a byte.
void LineSetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    if (LineRenderer* line = AsLine(self))
        line->SetColors(*start, *end);
}

// A negative count is refused with the line's own error.
void LineSetVertexCount(MonoObject* self, int count)
{
    if (LineRenderer* line = AsLine(self))
        line->SetVertexCount(count);
}

// An index outside the points logs an error and raises nothing.
void LineSetPosition(MonoObject* self, int index, const Vector3f* position)
{
    if (LineRenderer* line = AsLine(self))
        line->SetPosition(index, *position);
}
} // namespace

void RegisterLineRendererBindings()
{
    AddInternalCall("OrvexEngine.LineRenderer::INTERNAL_CALL_SetWidth", &LineSetWidth);
    AddInternalCall("OrvexEngine.LineRenderer::INTERNAL_CALL_SetColors", &LineSetColors);
    AddInternalCall("OrvexEngine.LineRenderer::INTERNAL_CALL_SetVertexCount", &LineSetVertexCount);
    AddInternalCall("OrvexEngine.LineRenderer::INTERNAL_CALL_SetPosition", &LineSetPosition);
}

void RegisterParticleEmitterBindings()
{
    AddInternalCall("OrvexEngine.ParticleEmitter::set_emit", &EmitterSetEmit);
    AddInternalCall("OrvexEngine.ParticleEmitter::get_minEmission", &EmitterGetMinEmission);
    AddInternalCall("OrvexEngine.ParticleEmitter::set_minEmission", &EmitterSetMinEmission);
    AddInternalCall("OrvexEngine.ParticleEmitter::get_maxEmission", &EmitterGetMaxEmission);
    AddInternalCall("OrvexEngine.ParticleEmitter::set_maxEmission", &EmitterSetMaxEmission);
    AddInternalCall("OrvexEngine.ParticleEmitter::Emit2", &EmitterEmit2);
}
