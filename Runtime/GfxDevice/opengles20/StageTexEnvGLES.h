#pragma once

namespace Glimmer
{
class PropertySheet;
struct TextureBinding;
} // namespace Glimmer

// A combiner stage's texture environment, for both OpenGL ES devices: found
// in the sheet through the device seams' sheet lookup and handed, prepared,
// to the texture-environment seam for unit (which binds the texture and sets
// its transform and bias). A stage naming a matrix property takes the
// environment's matrix from that property. Nothing when either seam is empty
// or the sheet has no such environment.
void ApplyStageTexEnvGLES(int unit, const Glimmer::TextureBinding& stage, const Glimmer::PropertySheet* sheet);
