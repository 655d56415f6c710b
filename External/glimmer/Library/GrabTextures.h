#pragma once

namespace Glimmer
{
// The grab step of a grab pass: copies what the current camera rendered into
// a temporary render texture and binds it in the global sheet under name (-1:
// "_GrabTexture") with an eye-linear projection. A named texture is grabbed
// once until ReleaseGrabTextures; the default one is taken anew each time.
// Nothing happens without a current camera or a texture.
void GrabIntoTexture(int name);

// Gives the default and every named grab texture back to the render buffer
// manager and empties the list (end of the frame's camera rendering).
void ReleaseGrabTextures();
// Drops them without a release (clean-up, before objects are destroyed).
void ForgetGrabTextures();
} // namespace Glimmer
