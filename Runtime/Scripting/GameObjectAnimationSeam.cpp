/*
 * Holds one process-wide function pointer, null until it is set; a later set replaces it.
 */
#include "Runtime/Scripting/GameObjectAnimationSeam.h"

namespace
{
SampleAnimationFunction gSampleAnimation = nullptr;
}

void SetSampleAnimationFunction(SampleAnimationFunction function)
{
    gSampleAnimation = function;
}

SampleAnimationFunction GetSampleAnimationFunction()
{
    return gSampleAnimation;
}
