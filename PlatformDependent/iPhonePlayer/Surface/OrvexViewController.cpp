/*
 * Decides from the host's requested orientation and allowed bits whether the interface may turn,
 * then does the work around a turn. The will-rotate callback records the new orientation, and the
 * did-rotate callback reads it back to place overlays, tell the screen manager and rebuild the
 * surface, so the two must run in that order with the view's new bounds set in between. Host hooks
 * may be null, and each has a fallback.
 */
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"

#include "PlatformDependent/iPhonePlayer/DeviceState.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

namespace
{
int RequestedOrientation()
{
    const SurfaceHost& host = GetSurfaceHost();
    // Without the hook the result is 0, not 5, so free rotation stays off.
    return host.getRequestedOrientation != nullptr ? host.getRequestedOrientation() : 0;
}

bool IsAllowed(int maskBit)
{
    const SurfaceHost& host = GetSurfaceHost();
    return host.isOrientationAllowed != nullptr && host.isOrientationAllowed(maskBit);
}

bool AnimationsOffDuringRotation()
{
    const SurfaceHost& host = GetSurfaceHost();
    const bool osAutorotation = host.getUseOSAutorotation != nullptr && host.getUseOSAutorotation();
    // A missing hook counts as no system autorotation, so animations are then off too.
    return GetLaunchImageView() != nullptr || !osAutorotation;
}
} // namespace

OrvexViewController::~OrvexViewController() = default;

bool AutorotationAllows(int interfaceOrientation)
{
    const int requested = RequestedOrientation();
    int maskBit = 0;
    // The conversion also fills in the mask bit, which only the check for 5 uses.
    const int orientation = InterfaceToScreenOrientation(interfaceOrientation, &maskBit);
    if (requested == 5)
        return IsAllowed(maskBit);
    return orientation == requested;
}

bool AutorotationEnabled()
{
    return RequestedOrientation() == 5;
}

int AutorotationSupportedMask()
{
    // Each allowed bit moves up one place, because the result is tested with 1 << interface
    // orientation and those start at 1. Allowed bits 1 and 8 give 2 | 16 = 18, which accepts
    // orientation 4 (1 << 4 = 16).
    int mask = 0;
    if (IsAllowed(1))
        mask |= 2;
    if (IsAllowed(2))
        mask |= 4;
    if (IsAllowed(4))
        mask |= 8;
    if (IsAllowed(8))
        mask |= 16;
    return mask;
}

bool OrvexViewController::ShouldAutorotateToInterfaceOrientation(int interfaceOrientation) const
{
    return AutorotationAllows(interfaceOrientation);
}

bool OrvexViewController::ShouldAutorotate() const
{
    return AutorotationEnabled();
}

int OrvexViewController::SupportedInterfaceOrientations() const
{
    return AutorotationSupportedMask();
}

void OrvexViewController::WillRotateToInterfaceOrientation(int interfaceOrientation, double)
{
    // Stored before the notification goes out, so that observers already read the new orientation.
    SetCurrentOrientation(InterfaceToScreenOrientation(interfaceOrientation, nullptr));
    NotificationCenter::Default().Post(kOrvexViewWillRotate, this);
    if (AnimationsOffDuringRotation())
        GetDeviceState().animationsEnabled = false;
    // The launch image file is what the view shows: a pad shows the one of the
    // target orientation.
    if (GetLaunchImageView() != nullptr && GetMainScreen().IsPad())
        SetLaunchImageFile(GetLaunchImageName(GetCurrentOrientation()));
}

void OrvexViewController::DidRotateFromInterfaceOrientation(int previousInterfaceOrientation)
{
    const int current = GetCurrentOrientation();
    // A pad changed its image file before the turn; other devices lay the image out again here.
    if (GetLaunchImageView() != nullptr && !GetMainScreen().IsPad())
        LayoutLaunchImageForOrientation(current);
    if (ViewRecord* indicator = GetActivityIndicator(); indicator != nullptr && m_View != nullptr)
    {
        // The origin counts as well as the size: bounds of 480 x 320 at 0, 0 give the centre 240,
        // 160.
        const Rectf& bounds = m_View->GetBounds();
        indicator->SetCenter(Vector2f(bounds.x + bounds.width * 0.5F, bounds.y + bounds.height * 0.5F));
    }
    const SurfaceHost& host = GetSurfaceHost();
    if (host.setScreenManagerOrientation != nullptr)
        host.setScreenManagerOrientation(current);

    const int previous = InterfaceToScreenOrientation(previousInterfaceOrientation, nullptr);
    // Only a change between portrait and landscape rebuilds the surface; a half turn keeps its
    // shape and so its buffers.
    if (IsLandscape(previous) != IsLandscape(current) && IsSurfaceReady())
    {
        GlesSurface& surface = GetMainSurface();
        DestroySurface(surface);
        if (GlesView* view = GetMainView())
        {
            const Rectf& bounds = view->GetBounds();
            // CreateSurface takes its size from the layer, so the layer must get the turned bounds
            // first.
            view->GetLayer().boundsWidth = bounds.width;
            view->GetLayer().boundsHeight = bounds.height;
            CreateSurface(*view, surface);
        }
        if (host.isRunLoopReady != nullptr && host.isRunLoopReady())
            RenderRelayoutFrames();
    }
    if (AnimationsOffDuringRotation())
        GetDeviceState().animationsEnabled = true;
    NotificationCenter::Default().Post(kOrvexViewDidRotate, this);
}

bool InjectDeviceRotation(OrvexViewController& controller, int interfaceOrientation)
{
    // The iOS 6 variant needs both the general yes and the orientation's bit in the mask; a
    // refusal leaves everything unchanged.
    const bool agrees = controller.IsIOS6()
                            ? controller.ShouldAutorotate() &&
                                  (controller.SupportedInterfaceOrientations() & (1 << interfaceOrientation)) != 0
                            : controller.ShouldAutorotateToInterfaceOrientation(interfaceOrientation);
    if (!agrees)
        return false;
    // Read before the setter below overwrites it, since the did-rotate callback compares old with
    // new.
    const int previous = controller.GetInterfaceOrientation();
    controller.WillRotateToInterfaceOrientation(interfaceOrientation, 0.3);
    controller.SetInterfaceOrientation(interfaceOrientation);
    GetDeviceState().statusBarOrientation = interfaceOrientation;
    // The system lays the controller's view out for the new orientation.
    if (ViewRecord* view = controller.GetView())
        view->SetBounds(GetOrientationBounds(InterfaceToScreenOrientation(interfaceOrientation, nullptr)));
    controller.DidRotateFromInterfaceOrientation(previous);
    return true;
}

bool OrvexViewController::PresentModalController(void* controller)
{
    // Null is refused as well; dismissing clears the pointer and makes room for the next
    // controller.
    if (controller == nullptr || m_PresentedController != nullptr)
        return false;
    m_PresentedController = controller;
    return true;
}
