#pragma once

#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// Sampling over a caller's generator. Each helper advances the generator by
// exactly the draws its comment lists, in that order, so a seeded generator
// gives the same samples everywhere. A "draw" u is generator.GetFloat(): u
// lies in [0, 1] with both ends reachable.

// For a < b: a + Get() mod (b - a), in [a, b); for b < a: a - Get() mod (a - b),
// in (b, a]; one draw of Get. a == b gives a without a draw. The difference,
// remainder and sum are unsigned 32-bit and wrap, so every argument pair is
// defined.
int RandomRange(Rand& generator, int a, int b);

// Draw u: z = 1 - 2u; draw: angle = RangedRandom(0, 2 pi); r = sqrt(1 - z^2);
// (r cos angle, r sin angle, z).
Vector3f RandomUnitVector(Rand& generator);

// RandomUnitVector, then a third draw u: the vector times the cube root of u.
Vector3f RandomPointInsideUnitSphere(Rand& generator);

// One draw: angle = RangedRandom(0, 2 pi); (cos angle, sin angle).
Vector2f RandomPointOnUnitCircle(Rand& generator);

// RandomPointOnUnitCircle times the square root of RangedRandom(0, 1).
Vector2f RandomPointInsideUnitCircle(Rand& generator);

// Draws u, v; when u + v > 1 both are mirrored (1 - u, 1 - v); (u, v, 1 - u - v).
Vector3f RandomBarycentric(Rand& generator);

// RandomBarycentric (a, b, c), then RandomRange(0, 3) picks an edge: the
// weight of the vertex opposite it is split in halves onto the other two and
// becomes exactly 0 (edge 0 moves a, edge 1 b, edge 2 c).
Vector3f RandomBarycentricOnEdge(Rand& generator);
