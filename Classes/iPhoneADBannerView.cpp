/*
 * Wraps a banner view that belongs to someone else, giving scripts visibility, size and position
 * by plain numbers. Visibility, frame and content size are read from and written to the view
 * itself, so nothing here can fall out of step with it. The size types 1 and 2 are translated
 * through a process-wide pair of identifiers, picked from what the ad framework offers at first
 * use.
 */
#include "Classes/iPhoneADBannerView.h"

#include "Classes/ADBannerViewObserver.h"
#include "PlatformDependent/iPhonePlayer/AdFramework.h"

namespace
{
struct Identifiers
{
    bool chosen = false;
    std::string portrait;
    std::string landscape;
};

Identifiers& ChosenIdentifiers()
{
    static Identifiers identifiers;
    // The flag is set before the checks, so finding neither pair is also remembered and the
    // framework isn't asked again until a reset.
    if (!identifiers.chosen)
    {
        const AdFramework& framework = GetAdFramework();
        identifiers.chosen = true;
        // Identifiers are taken only as a complete pair. A system with just one of the named ones
        // falls through to the fixed sizes, so the two naming schemes never mix.
        if (framework.HasIdentifier(kAdSizePortrait) && framework.HasIdentifier(kAdSizeLandscape))
        {
            identifiers.portrait = kAdSizePortrait;
            identifiers.landscape = kAdSizeLandscape;
        }
        else if (framework.HasIdentifier(kAdSize320x50) && framework.HasIdentifier(kAdSize480x32))
        {
            identifiers.portrait = kAdSize320x50;
            identifiers.landscape = kAdSize480x32;
        }
    }
    return identifiers;
}
} // namespace

const std::string& GetBannerContentSizeIdentifier(int type)
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kNone;
    if (type == 1)
        return ChosenIdentifiers().portrait;
    if (type == 2)
        return ChosenIdentifiers().landscape;
    return kNone;
}

void ResetBannerContentSizeIdentifiers()
{
    // Overwrites the stored pair in place, so references handed out earlier now see empty strings
    // until the next choice.
    ChosenIdentifiers() = Identifiers();
}

iPhoneADBannerView::iPhoneADBannerView(AdBannerViewRecord* view, bool followOrientation, int placement)
    : m_View(view), m_Observer(nullptr), m_FollowOrientation(followOrientation), m_Placement(placement)
{
    // The observer gets a pointer to this object and is deleted with it, so it never outlives the
    // banner it points to.
    m_Observer = new ADBannerViewObserver(this);
}

iPhoneADBannerView::~iPhoneADBannerView()
{
    delete m_Observer;
}

bool iPhoneADBannerView::IsVisible() const
{
    return !m_View->IsHidden();
}

void iPhoneADBannerView::Show()
{
    m_View->SetHidden(false);
}

void iPhoneADBannerView::Hide()
{
    m_View->SetHidden(true);
}

void iPhoneADBannerView::SetContentSizeType(int type)
{
    // Other types leave the view's current size untouched.
    if (type == 1 || type == 2)
        m_View->currentContentSizeIdentifier = GetBannerContentSizeIdentifier(type);
}

int iPhoneADBannerView::GetContentSizeType() const
{
    const std::string& current = m_View->currentContentSizeIdentifier;
    // Must come first: when neither pair was found both identifiers are empty, and an empty
    // current value would otherwise match type 1.
    if (current.empty())
        return 0;
    if (current == GetBannerContentSizeIdentifier(1))
        return 1;
    if (current == GetBannerContentSizeIdentifier(2))
        return 2;
    return 0;
}

Vector2f iPhoneADBannerView::GetBannerSize(int type)
{
    return GetAdFramework().SizeFromIdentifier(GetBannerContentSizeIdentifier(type));
}

void iPhoneADBannerView::SetOrigin(float x, float y)
{
    // Starts from the current frame so that the width and height are kept.
    Rectf frame = m_View->GetFrame();
    frame.x = x;
    frame.y = y;
    m_View->SetFrame(frame);
}
