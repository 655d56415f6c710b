// Bindings of OrvexEngine.Random over the scripts' own generator.
#include "Runtime/Scripting/RandomBindings.h"

#include "Runtime/Math/RandomSampling.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

#include <type_traits>

// The unit sphere's point leaves the binding by value.
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector3f> && sizeof(Vector3f) == 12);

Rand& GetScriptRand()
{
    static Rand generator;
    return generator;
}

void SeedScriptRand(std::time_t (*calendarClock)(std::time_t*))
{
    GetScriptRand().SetSeed(UInt32(calendarClock(nullptr)));
}

namespace
{
// Seeded while the process starts, before any script runs.
[[maybe_unused]] const bool gScriptRandSeeded = (SeedScriptRand(&std::time), true);

// The unit fraction: one draw in [0, 1], both ends reachable.
float GetValue()
{
    return GetScriptRand().GetFloat();
}

// max at r = 0, min at r = 1; min above max is allowed.
float Range(float min, float max)
{
    return RangedRandom(GetScriptRand(), min, max);
}

// [min, max) upward, (max, min] downward, min without a draw when equal.
int RandomRangeInt(int min, int max)
{
    return RandomRange(GetScriptRand(), min, max);
}

// Two draws.
Vector3f GetOnUnitSphere()
{
    return RandomUnitVector(GetScriptRand());
}
} // namespace

void RegisterRandomBindings()
{
    AddInternalCall("OrvexEngine.Random::Range", &Range);
    AddInternalCall("OrvexEngine.Random::RandomRangeInt", &RandomRangeInt);
    AddInternalCall("OrvexEngine.Random::get_value", &GetValue);
    AddInternalCall("OrvexEngine.Random::get_onUnitSphere", &GetOnUnitSphere);
}
