#pragma once

// One ad banner: the banner view, its rotation observer, whether its content
// size follows the screen's orientation, and where it is placed (0 not moved,
// 1 top, 2 bottom). Offered for scripts; nothing in the engine makes one.
// Main thread only.

#include "Runtime/Math/Vector2.h"

#include <string>

class AdBannerViewRecord;
class ADBannerViewObserver;

// The content-size identifiers for type 1 (portrait) and 2 (landscape),
// chosen once: the named ones when the system has both, else the fixed-size
// ones, else none (empty).
const std::string& GetBannerContentSizeIdentifier(int type);
// Chooses again on next use (tests).
void ResetBannerContentSizeIdentifiers();

class iPhoneADBannerView
{
public:
    iPhoneADBannerView(AdBannerViewRecord* view, bool followOrientation, int placement);
    ~iPhoneADBannerView();
    iPhoneADBannerView(const iPhoneADBannerView&) = delete;
    iPhoneADBannerView& operator=(const iPhoneADBannerView&) = delete;

    AdBannerViewRecord* GetView() const { return m_View; }
    ADBannerViewObserver* GetObserver() const { return m_Observer; }
    bool GetFollowOrientation() const { return m_FollowOrientation; }
    int GetPlacement() const { return m_Placement; }

    bool IsVisible() const;
    void Show();
    void Hide();
    void SetContentSizeType(int type);
    // 1 portrait, 2 landscape, 0 neither.
    int GetContentSizeType() const;
    static Vector2f GetBannerSize(int type);
    void SetOrigin(float x, float y);

private:
    AdBannerViewRecord* m_View; // not owned
    ADBannerViewObserver* m_Observer;
    bool m_FollowOrientation;
    int m_Placement;
};
