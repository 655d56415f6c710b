/*
 * Defines the default constructor, which leaves the in-class initialisers to apply.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"

MinMaxGradient::MinMaxGradient() = default;
