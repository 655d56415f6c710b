#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>

class Mesh;

// One input of CombineMeshes: the chosen submesh of mesh, and the matrix its
// vertices go through when transforms are applied. A null mesh is skipped
// entirely.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    int submesh = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

// Builds output from the chosen submeshes of the inputs, in list order: the
// vertices channel by channel (the union of the inputs' channels, defaults
// where an input lacks one), the skins with their bind poses, and the
// indices as one submesh (merge) or one per non-null input. With
// applyTransforms positions go through each entry's matrix and normals and
// tangents through its column-normalised upper 3x3 (not renormalised after).
// Strips stay one strip, joined by degenerate triangles, when every chosen
// submesh is a strip; otherwise everything becomes triangle lists.
// On a bad input (the output among the inputs, a submesh index out of range,
// more vertices than 16-bit indices reach) an error is logged and output is
// left untouched.
void CombineMeshes(const CombineInstance* instances, std::size_t count, Mesh& output, bool merge, bool applyTransforms);
