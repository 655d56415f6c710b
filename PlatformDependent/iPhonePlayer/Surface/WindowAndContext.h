#pragma once

// The window, the OpenGL ES view and its controller, the launch image, the
// context and the view's orientation. Main thread only.

#include "Runtime/Math/Rect.h"

#include <string>

class GlesContext;
class GlesView;
class OrvexViewController;
class ViewRecord;
class WindowRecord;

// Window, view, controller, launch image, context and surface, in order.
// False when neither OpenGL ES 2.0 nor 1.1 gives a current context. Outputs
// the window, the surface's size in pixels and the API (2 or 1).
bool CreateWindowAndContext(WindowRecord** window, int* width, int* height, int* api);
// Releases the window, view, controller, launch image and context (the
// delegate's end; also between tests).
void DestroyWindowAndContext();

// The context maker; tests and the windowed player install theirs. Default:
// the surfaceless platform.
typedef GlesContext* (*GlesContextFactory)(int api);
void SetGlesContextFactory(GlesContextFactory factory);

OrvexViewController* GetMainViewController();
GlesView* GetMainView();
WindowRecord* GetMainWindow();
ViewRecord* GetLaunchImageView();
const std::string& GetLaunchImageFile();
void SetLaunchImageFile(const std::string& file);
ViewRecord* GetActivityIndicator();

// 3 and 4 map to themselves (bits 4 and 8), 2 to 2 (bit 2), all else to 1
// (bit 1).
int InterfaceToScreenOrientation(int interfaceOrientation, int* maskBit);
// The view's turn (radians) and bounds for orientation 1-4; other values are
// taken as 1.
float GetOrientationTransform(int orientation);
Rectf GetOrientationBounds(int orientation);
std::string GetLaunchImageName(int orientation);

// Turns the view to orientation; a change between portrait and landscape
// rebuilds the surface and presents one frame at once.
void ApplyInterfaceOrientation(int orientation);
// The per-frame step after the player loop.
void UpdateOrientation();
// The orientation the view is turned to (0 until start-up decides it).
int GetCurrentOrientation();
void SetCurrentOrientation(int orientation);
// An orientation a movie controller rotated to; 0 none.
int GetPendingOrientation();
void SetPendingOrientation(int orientation);

// Whether the surface exists and the window creation finished.
bool IsSurfaceReady();

// Lays the launch image out so its portrait artwork stays upright (phones).
void LayoutLaunchImageForOrientation(int orientation);
// Runs two frames under the re-layout flag, lets the device finish and
// presents the rebuilt surface.
void RenderRelayoutFrames();

// The system re-checks how the device is held: the root controller turns to
// it when its answers allow.
void AttemptRotationToDeviceOrientation();

// The shell's prepareRunLoop removes the launch image.
void RemoveLaunchImage();

// "kOrvexViewWillRotate", "kOrvexViewDidRotate".
extern const char* const kOrvexViewWillRotate;
extern const char* const kOrvexViewDidRotate;
