#pragma once

// The texture classes, base first, and the engine steps they fill: the upload
// of textures read on the loading thread, the device's texture reload and the
// quality settings' texture values.
void RegisterGraphicsClasses();
