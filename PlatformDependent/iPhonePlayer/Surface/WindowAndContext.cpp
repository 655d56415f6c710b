/*
 * Builds the window, view, controller, launch image, GL context and surface as one set of
 * file-level objects, and keeps the view turned to the current orientation. CreateWindowAndContext
 * comes first and raises gSurfaceReady once the surface exists; DestroyWindowAndContext clears the
 * set again. In between, UpdateOrientation picks the orientation to show and
 * ApplyInterfaceOrientation carries it out, rebuilding the surface only when portrait and
 * landscape swap. The rest of the player is reached through the SurfaceHost callbacks.
 */
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

#include "PlatformDependent/iPhonePlayer/BundleOrientationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceState.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"

#include <algorithm>
#include <cstdio>
#include <memory>

const char* const kOrvexViewWillRotate = "kOrvexViewWillRotate";
const char* const kOrvexViewDidRotate = "kOrvexViewDidRotate";

namespace
{
constexpr float kPi = 3.1415927F;
constexpr float kHalfPi = 1.5707964F;
// Flexible width and height.
constexpr int kAutoresizeFlexibleSize = 18;

// These own the objects, while the hierarchy links them by raw pointer: window to view, view to
// launch image, launch image to indicator. The last two are null again after RemoveLaunchImage.
std::unique_ptr<WindowRecord> gWindow;
std::unique_ptr<GlesView> gView;
std::unique_ptr<OrvexViewController> gController;
std::unique_ptr<ViewRecord> gLaunchImageView;
std::unique_ptr<ViewRecord> gActivityIndicator;
std::unique_ptr<GlesContext> gContext;
std::string gLaunchImageFile;
int gCurrentOrientation = 0;
int gPendingOrientation = 0;
bool gSurfaceReady = false;
GlesContextFactory gContextFactory = nullptr;

// The caller takes ownership of the returned context. On null for API 2, CreateWindowAndContext
// asks again for API 1.
GlesContext* MakeContext(int api)
{
    if (gContextFactory != nullptr)
        return gContextFactory(api);
    return EglSurfacelessContext::Create(api);
}

int ClampToInterface(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? orientation : 1;
}

// Left gives 4 and right gives 3, matching UIKit's interface orientation values. An unknown or
// empty name gives 0, which makes CreateWindowAndContext ask the controller instead.
int OrientationFromName(const std::string& name)
{
    if (name == "UIInterfaceOrientationPortrait")
        return 1;
    if (name == "UIInterfaceOrientationPortraitUpsideDown")
        return 2;
    if (name == "UIInterfaceOrientationLandscapeLeft")
        return 4;
    if (name == "UIInterfaceOrientationLandscapeRight")
        return 3;
    return 0;
}

// Needs gLaunchImageView, the indicator's parent. Without the callback the style counts as -1, and
// a negative style leaves gActivityIndicator null, which CentreActivityIndicatorIn accepts.
void CreateActivityIndicator()
{
    const SurfaceHost& host = GetSurfaceHost();
    const int style = host.getActivityIndicatorStyle != nullptr ? host.getActivityIndicatorStyle() : -1;
    if (style < 0)
        return;
    gActivityIndicator = std::make_unique<ViewRecord>(Rectf(0.0F, 0.0F, 37.0F, 37.0F));
    gLaunchImageView->AddSubview(gActivityIndicator.get());
}

void CentreActivityIndicatorIn(const ViewRecord& view)
{
    if (gActivityIndicator == nullptr)
        return;
    const Rectf& bounds = view.GetBounds();
    gActivityIndicator->SetCenter(Vector2f(bounds.x + bounds.width * 0.5F, bounds.y + bounds.height * 0.5F));
}

void TellScreenManager(int orientation)
{
    const SurfaceHost& host = GetSurfaceHost();
    if (host.setScreenManagerOrientation != nullptr)
        host.setScreenManagerOrientation(orientation);
}

void FinishRendering()
{
    const SurfaceHost& host = GetSurfaceHost();
    if (host.finishRendering != nullptr)
        host.finishRendering();
}
} // namespace

void SetGlesContextFactory(GlesContextFactory factory)
{
    gContextFactory = factory;
}

OrvexViewController* GetMainViewController()
{
    return gController.get();
}

GlesView* GetMainView()
{
    return gView.get();
}

WindowRecord* GetMainWindow()
{
    return gWindow.get();
}

ViewRecord* GetLaunchImageView()
{
    return gLaunchImageView.get();
}

const std::string& GetLaunchImageFile()
{
    return gLaunchImageFile;
}

ViewRecord* GetActivityIndicator()
{
    return gActivityIndicator.get();
}

int InterfaceToScreenOrientation(int interfaceOrientation, int* maskBit)
{
    int orientation = 1;
    int bit = 1;
    switch (interfaceOrientation)
    {
    case 2:
        orientation = 2;
        bit = 2;
        break;
    case 3:
        orientation = 3;
        bit = 4;
        break;
    case 4:
        orientation = 4;
        bit = 8;
        break;
    default:
        break;
    }
    if (maskBit != nullptr)
        *maskBit = bit;
    return orientation;
}

float GetOrientationTransform(int orientation)
{
    // Indexed by orientation minus one: 3 is a quarter turn of +pi/2 and 4 the opposite one,
    // -pi/2.
    static const float kTransforms[4] = {0.0F, kPi, kHalfPi, -kHalfPi};
    return kTransforms[ClampToInterface(orientation) - 1];
}

Rectf GetOrientationBounds(int orientation)
{
    const MainScreen& screen = GetMainScreen();
    if (IsLandscape(orientation))
        return Rectf(0.0F, 0.0F, screen.height, screen.width);
    return Rectf(0.0F, 0.0F, screen.width, screen.height);
}

std::string GetLaunchImageName(int orientation)
{
    const MainScreen& screen = GetMainScreen();
    const char* scaleSuffix = screen.answersScale && screen.scale > 1.0F ? "@2x" : "";
    const char* variant = "";
    if (screen.IsPad())
    {
        const std::vector<std::string>& supported = GetBundleOrientationInfo().supportedOrientations;
        auto has = [&supported](const char* name)
        { return std::find(supported.begin(), supported.end(), name) != supported.end(); };
        const bool portraitPossible =
            has("UIInterfaceOrientationPortrait") || has("UIInterfaceOrientationPortraitUpsideDown");
        const bool landscapeImpossible =
            !has("UIInterfaceOrientationLandscapeLeft") && !has("UIInterfaceOrientationLandscapeRight");
        // A pad takes the portrait picture only if the bundle supports portrait; a landscape
        // orientation still gets it when no landscape name is listed. Orientation 3 with only
        // portrait supported gives "-Portrait"; with nothing listed the result is "-Landscape".
        const bool portrait = portraitPossible && (!IsLandscape(orientation) || landscapeImpossible);
        variant = portrait ? "-Portrait" : "-Landscape";
    }
    else if (screen.height == 568.0F)
    {
        variant = "-568h";
    }
    char name[64];
    std::snprintf(name, sizeof(name), "Default%s%s", variant, scaleSuffix);
    return name;
}

void LayoutLaunchImageForOrientation(int orientation)
{
    if (gLaunchImageView == nullptr)
        return;
    const MainScreen& screen = GetMainScreen();
    // Swapping 3 and 4 undoes the view's turn: for 3 the view turns by +pi/2 and the image by
    // -pi/2, which cancel. For 2 both turn by pi, together a full circle.
    int turn = ClampToInterface(orientation);
    if (turn == 3)
        turn = 4;
    else if (turn == 4)
        turn = 3;
    gLaunchImageView->SetTransformAngle(GetOrientationTransform(turn));
    // The centre is in the turned view's axes, but the bounds stay portrait because the image
    // itself is turned. A 320 by 568 screen in landscape gives the centre (284, 160) and bounds of
    // 320 by 568.
    if (IsLandscape(orientation))
        gLaunchImageView->SetCenter(Vector2f(screen.height * 0.5F, screen.width * 0.5F));
    else
        gLaunchImageView->SetCenter(Vector2f(screen.width * 0.5F, screen.height * 0.5F));
    gLaunchImageView->SetBounds(Rectf(0.0F, 0.0F, screen.width, screen.height));
}

// The controller must exist before step 3 can rotate it, and the surface comes late because it
// needs the turned view and a current context. Each output pointer may be null and is written only
// on success.
bool CreateWindowAndContext(WindowRecord** window, int* width, int* height, int* api)
{
    const MainScreen& screen = GetMainScreen();
    const SurfaceHost& host = GetSurfaceHost();
    const Rectf screenBounds(0.0F, 0.0F, screen.width, screen.height);

    // 1. Window, view, controller, launch image.
    gWindow = std::make_unique<WindowRecord>(screenBounds);
    gView = std::make_unique<GlesView>(screenBounds);
    if (HostFlag(host.isVersion60))
        gController = std::make_unique<OrvexViewController_IOS6>();
    else
        gController = std::make_unique<OrvexViewController_preIOS6>();
    gLaunchImageView = std::make_unique<ViewRecord>(screenBounds);
    if (screen.answersScale)
        gLaunchImageView->SetContentScaleFactor(screen.scale);
    if (screen.IsPad())
    {
        gLaunchImageView->SetAutoresizingMask(kAutoresizeFlexibleSize);
        gLaunchImageView->SetAutoresizesSubviews(true);
    }

    // 2. Hierarchy.
    if (HostFlag(host.isVersion30))
        gController->SetWantsFullScreenLayout(true);
    gController->SetView(gView.get());
    gView->AddSubview(gLaunchImageView.get());
    CreateActivityIndicator();
    gWindow->AddSubview(gView.get());
    gWindow->SetRootViewController(gController.get());

    // 3. The system re-checks the device orientation.
    NotificationCenter::Default().Post("UIDeviceOrientationDidChangeNotification", nullptr);
    if (HostFlag(host.isVersion50))
        AttemptRotationToDeviceOrientation();

    // 4. Start orientation.
    if (gCurrentOrientation == 0)
    {
        gCurrentOrientation = OrientationFromName(GetBundleOrientationInfo().interfaceOrientation);
        if (gCurrentOrientation == 0)
            gCurrentOrientation = InterfaceToScreenOrientation(gController->GetInterfaceOrientation(), nullptr);
    }

    // 5. Launch image and the screen manager.
    gLaunchImageFile = GetLaunchImageName(ClampToInterface(gCurrentOrientation));
    // ApplyInterfaceOrientation also tells the screen manager, but step 6 skips it for 1, so this
    // call covers a portrait start.
    TellScreenManager(gCurrentOrientation);

    // 6. Turn the view.
    if (gCurrentOrientation != 1)
    {
        // The new and the current orientation are equal here, so this turns the view without
        // rebuilding a surface; step 9 makes the surface afterwards.
        ApplyInterfaceOrientation(gCurrentOrientation);
        if (!screen.IsPad())
            LayoutLaunchImageForOrientation(gCurrentOrientation);
    }

    // 7. Indicator.
    CentreActivityIndicatorIn(*gLaunchImageView);

    // 8. Context: OpenGL ES 2.0, else 1.1.
    if (gContext == nullptr)
    {
        gContext.reset(MakeContext(2));
        if (gContext == nullptr)
            gContext.reset(MakeContext(1));
        if (gContext == nullptr)
            return false;
    }
    // The GL entry points are loaded only once the context is current. On failure the context is
    // dropped, so a later call makes a new one.
    if (!gContext->MakeCurrent() || !LoadGlesApi(gContext->GetAPI()))
    {
        gContext.reset();
        return false;
    }
    SetMainGlesContext(gContext.get());

    // 9. The surface.
    GlesSurface& surface = GetMainSurface();
    const bool use32bit = host.getUse32BitDisplayBuffer != nullptr ? host.getUse32BitDisplayBuffer() : true;
    // Starts from defaults so that nothing of an earlier surface carries over. CreateSurface then
    // sets the width and height that the viewport and the outputs read.
    surface = GlesSurface();
    surface.format = use32bit ? GlesEnum::kRGBA8 : GlesEnum::kRGB565;
    surface.depthFormat = GlesEnum::kDepthComponent16;
    // The probe has not run yet: the count starts at 0.
    surface.msaaSamples = 0;
    if (IsMultisampleSupported())
        surface.msaaSamples = host.getMSAASampleCount != nullptr ? host.getMSAASampleCount(0) : 0;
    surface.use32bitColor = use32bit;
    // A raw pointer into gView, so DestroyWindowAndContext has to reset the surface along with the
    // view.
    surface.layer = &gView->GetLayer();
    CreateSurface(*gView, surface);
    GLES_CHK(GetGlesApi().Viewport(0, 0, int(surface.width), int(surface.height)));

    // 10. Show the window.
    gWindow->MakeKeyAndVisible();
    if (window != nullptr)
        *window = gWindow.get();
    if (width != nullptr)
        *width = int(surface.width);
    if (height != nullptr)
        *height = int(surface.height);
    if (api != nullptr)
        *api = gContext->GetAPI();
    gSurfaceReady = true;
    return true;
}

void DestroyWindowAndContext()
{
    // GL objects can only be deleted with their context current, so this comes before the context
    // goes; if it cannot be made current, the deletion is skipped.
    if (gContext != nullptr && gContext->MakeCurrent())
        DestroyGlesSurface(GetMainSurface());
    SetMainGlesContext(nullptr);
    gContext.reset();
    gActivityIndicator.reset();
    gLaunchImageView.reset();
    gController.reset();
    gView.reset();
    gWindow.reset();
    gLaunchImageFile.clear();
    gCurrentOrientation = 0;
    gPendingOrientation = 0;
    gSurfaceReady = false;
    GetMainSurface() = GlesSurface();
    gDefaultFBO = -1;
}

// The indicator goes first because it is a subview of the image. Later calls to
// LayoutLaunchImageForOrientation return at once.
void RemoveLaunchImage()
{
    gActivityIndicator.reset();
    gLaunchImageView.reset();
}

void RenderRelayoutFrames()
{
    const SurfaceHost& host = GetSurfaceHost();
    if (host.setRelayout != nullptr)
        host.setRelayout(true);
    if (host.playerLoopStep != nullptr)
    {
        host.playerLoopStep();
        host.playerLoopStep();
    }
    // The device finishes while the re-layout flag is still up; the result is presented after it
    // is lowered.
    FinishRendering();
    if (host.setRelayout != nullptr)
        host.setRelayout(false);
    PresentSurface(GetMainSurface());
}

// Turning from 1 to 3 swaps width and height, so the surface is rebuilt; from 3 to 4 the bounds
// stay equal and only the transform changes.
void ApplyInterfaceOrientation(int orientation)
{
    const SurfaceHost& host = GetSurfaceHost();
    if (HostFlag(host.isRunLoopReady))
        FinishRendering();

    if (host.hideKeyboardViewsBeforeRotation != nullptr)
        host.hideKeyboardViewsBeforeRotation();
    // An orientation outside 1-4 (a "defaultScreenOrientation" the settings
    // do not know) turns the view as portrait.
    if (gView != nullptr)
    {
        gView->SetTransformAngle(GetOrientationTransform(orientation));
        gView->SetBounds(GetOrientationBounds(orientation));
    }
    GetDeviceState().statusBarOrientation = ClampToInterface(orientation);
    TellScreenManager(orientation);

    if (gSurfaceReady && gView != nullptr && IsLandscape(orientation) != IsLandscape(gCurrentOrientation))
    {
        GlesSurface& surface = GetMainSurface();
        DestroySurface(surface);
        // The layer takes the view's new bounds before CreateSurface, so the new surface is made
        // with the layer already at its turned size.
        gView->GetLayer().boundsWidth = gView->GetBounds().width;
        gView->GetLayer().boundsHeight = gView->GetBounds().height;
        CreateSurface(*gView, surface);
        RenderRelayoutFrames();
    }
    if (host.showKeyboardViewsAfterRotation != nullptr)
        host.showKeyboardViewsAfterRotation();
    // Set last because the landscape test above needs the old value. GetCurrentOrientation
    // therefore still returns the old orientation while the re-layout frames run.
    gCurrentOrientation = orientation;
}

void UpdateOrientation()
{
    const SurfaceHost& host = GetSurfaceHost();
    const int requested = host.getRequestedOrientation != nullptr ? host.getRequestedOrientation() : 0;
    // The order of the tests matters: the refresh request is consulted only when 5 is requested
    // and isVersion50 holds, so it is not used up otherwise.
    if (requested == 5 && HostFlag(host.isVersion50) && HostFlag(host.consumeOrientationRefreshRequest))
        AttemptRotationToDeviceOrientation();

    // A pending orientation goes ahead of the requested one and ends this step. With current 1,
    // requested 1 and pending 3, the view turns to 3 now and back to 1 on the next call.
    if (gPendingOrientation != 0)
    {
        if (gPendingOrientation != gCurrentOrientation)
            ApplyInterfaceOrientation(gPendingOrientation);
        gPendingOrientation = 0;
        return;
    }
    if (requested != 5 && requested != gCurrentOrientation)
        ApplyInterfaceOrientation(requested);
}

int GetCurrentOrientation()
{
    return gCurrentOrientation;
}

// Only records the value; the view does not turn. ApplyInterfaceOrientation measures its change
// against it, so recording 3 and then applying 3 rebuilds no surface.
void SetCurrentOrientation(int orientation)
{
    gCurrentOrientation = orientation;
}

int GetPendingOrientation()
{
    return gPendingOrientation;
}

void SetPendingOrientation(int orientation)
{
    gPendingOrientation = orientation;
}

bool IsSurfaceReady()
{
    return gSurfaceReady;
}

void SetLaunchImageFile(const std::string& file)
{
    gLaunchImageFile = file;
}

// Does nothing without a controller or when the controller already has the device's orientation;
// otherwise the rotation goes through InjectDeviceRotation, not straight to the view.
void AttemptRotationToDeviceOrientation()
{
    OrvexViewController* controller = gController.get();
    const int device = GetDeviceState().deviceOrientation;
    if (controller != nullptr && device != controller->GetInterfaceOrientation())
        InjectDeviceRotation(*controller, device);
}
