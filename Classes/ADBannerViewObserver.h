#pragma once

class iPhoneADBannerView;

// Hides a banner before an interface rotation and lays it out after it. It
// listens to the view controller's "kOrvexViewWillRotate" and
// "kOrvexViewDidRotate" from its construction to its destruction.
class ADBannerViewObserver
{
public:
    explicit ADBannerViewObserver(iPhoneADBannerView* view);
    ~ADBannerViewObserver();
    ADBannerViewObserver(const ADBannerViewObserver&) = delete;
    ADBannerViewObserver& operator=(const ADBannerViewObserver&) = delete;

    void OrientationWillChange();
    void OrientationDidChange();
    bool WasVisible() const { return m_Visible; }

private:
    iPhoneADBannerView* m_View;
    bool m_Visible;
    int m_Tokens[2] = {};
};
