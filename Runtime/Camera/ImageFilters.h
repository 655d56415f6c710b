#pragma once

class RenderTexture;

// A camera's chain of image effects (script behaviours with OnRenderImage).
// The chain starts empty and nothing adds to it yet: every phase does
// nothing and there is never a first target.
class ImageFilters
{
public:
    bool HasImageFilters() const { return false; }
    // Whether some effect runs after the opaque geometry.
    bool HasAfterOpaqueFilters() const { return false; }
    // Sets up the intermediate textures of the next render.
    void Prepare(bool afterOpaqueTexture, bool hdr);
    // The texture the camera renders into first, or null for its own target.
    RenderTexture* GetFirstTarget() const { return nullptr; }
};
