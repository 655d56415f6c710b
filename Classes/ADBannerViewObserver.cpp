/*
 * Carries a banner's visibility across an interface rotation and recomputes its size and origin in
 * between. The constructor registers two handlers that capture this, and the destructor removes
 * them by token so that neither outlives the object. The handler before the rotation saves the
 * state that the one after it restores. The view is borrowed and must outlive the observer.
 */
#include "Classes/ADBannerViewObserver.h"

#include "Classes/AppController.h"
#include "Classes/iPhoneADBannerView.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"
#include "Runtime/Misc/ScreenManager.h"

ADBannerViewObserver::ADBannerViewObserver(iPhoneADBannerView* view) : m_View(view), m_Visible(view->IsVisible())
{
    NotificationCenter& center = NotificationCenter::Default();
    m_Tokens[0] = center.AddObserver("kOrvexViewWillRotate",
                                     [this](const std::string&, const void*) { OrientationWillChange(); });
    m_Tokens[1] =
        center.AddObserver("kOrvexViewDidRotate", [this](const std::string&, const void*) { OrientationDidChange(); });
}

ADBannerViewObserver::~ADBannerViewObserver()
{
    for (int token : m_Tokens)
        NotificationCenter::Default().RemoveObserver(token);
}

void ADBannerViewObserver::OrientationWillChange()
{
    m_Visible = m_View->IsVisible();
    m_View->Hide();
}

void ADBannerViewObserver::OrientationDidChange()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const int orientation = screen != nullptr ? screen->GetScreenOrientation() : 0;
    const bool landscape = orientation == 3 || orientation == 4;
    // The size type is set before the placement below, which reads the banner's height from it.
    if (m_View->GetFollowOrientation())
        m_View->SetContentSizeType(landscape ? 2 : 1);
    if (m_View->GetPlacement() == 2)
    {
        const int height = screen != nullptr ? screen->GetHeight() : 0;
        const float bannerHeight = iPhoneADBannerView::GetBannerSize(m_View->GetContentSizeType()).y;
        // Divides by the content scale to match the banner's units: height 960 at scale 2 gives
        // 480, and a banner 50 high then starts at 430.
        const int top = static_cast<int>(static_cast<float>(height) / GetContentScale());
        m_View->SetOrigin(0.0F, static_cast<float>(top) - bannerHeight);
    }
    else if (m_View->GetPlacement() == 1)
    {
        const Rectf& bar = GetScreenFrames().statusBarFrame;
        m_View->SetOrigin(0.0F, landscape ? bar.width : bar.height);
    }
    // Shown last, once size and origin are final, and only if it was visible before the rotation.
    if (m_Visible)
        m_View->Show();
}
