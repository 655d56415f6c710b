#pragma once

#include "Runtime/Camera/Culler.h"
#include "Runtime/Math/Matrix4x4.h"

#include <string>
#include <vector>

class Camera;
class Shader;
namespace Orvex
{
class Material;
}

// Drawing a camera's visible list with a replacement shader: each (renderer,
// material) pair is matched to a subshader of the replacement shader by the
// value of one tag in the material's own shader, the pairs are sorted by that
// subshader and then nearer first, and every usable pass of the chosen
// subshader draws with the material's properties. No queues, transparency
// order, lights, lightmaps, batching or queue renderables. Main thread only.

// One accepted (renderer, material) pair.
struct ReplacementEntry
{
    // The view-space z of the renderer's bounds centre: negative in front of
    // the camera, larger is nearer.
    float viewDepth;
    // The replacement shader's subshader that draws the pair.
    int subShaderIndex;
    // The internal blank material for an empty or unresolvable slot.
    Orvex::Material* material;
    VisibleNode* visibleNode;
    Shader* replacementShader;
    // The material's position in the renderer's list.
    int materialIndex;
};
typedef std::vector<ReplacementEntry> ReplacementEntries;

// Builds, sorts and draws the entries of nodes for the render manager's
// current camera, from its world-to-camera matrix. An empty tag draws every
// pair with the replacement shader's first subshader. Nothing is drawn
// without a current camera or a shader.
void RenderWithReplacementShader(VisibleNodes& nodes, Shader* replacementShader, const std::string& tag);

// The matching step: appends the pair unless its material's shader lacks the
// tag in its first subshader, or no subshader of the replacement shader has
// that tag with the same value (then the pair is skipped without a word).
// tagID is the interned tag name, unused when tagEmpty.
void AddReplacementEntry(ReplacementEntries& entries, Orvex::Material* material, Shader* replacementShader,
                         bool tagEmpty, int tagID, VisibleNode* node, float viewDepth, int materialIndex);

// Sorts entries (lower subshader first, then nearer first; ties in any
// order), loads worldToCamera as the device's view matrix and draws each
// entry's usable passes with inverse scale 1.
void RenderReplacementEntries(Camera& camera, const Matrix4x4f& worldToCamera, ReplacementEntries& entries);

// Fills the render-loop driver's replacement slot (start-up).
void InstallReplacementRenderLoop();
