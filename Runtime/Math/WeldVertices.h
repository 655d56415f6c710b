#pragma once

#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// Merges vertices with exactly equal positions (and, when skin is given, equal
// influences) and rewrites the triangle indices to the kept vertices.
//
// skin is either empty or holds one influence per vertex. The first vertex of
// each position is kept and the kept vertices stay in the order of their first
// appearance; remap receives, for every original vertex, the index of the
// vertex it became. Returns true when at least one vertex was merged: then
// vertices (and skin) are shrunk to the kept vertices and every index is
// rewritten through remap. When nothing merges, vertices, skin and indices are
// left as they were and remap holds the identity.
//
// Positions are compared as floats after hashing their bit patterns, so 0.0
// and -0.0 only merge when they happen to hash alike. An index that names no
// vertex, or a skin of the wrong length, is refused: an error is logged and
// nothing is changed (remap is left empty).
bool WeldVertices(std::vector<Vector3f>& vertices, std::vector<BoneInfluence>& skin, std::vector<uint16_t>& indices,
                  std::vector<int>& remap);
