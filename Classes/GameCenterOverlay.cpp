/*
 * Draws the game service's view and sign-in banner over a finished frame and decides which touches
 * belong to that view. Drawing and hit testing both derive their rectangles from
 * LayoutGameCenterView with the main view's current size, so what is seen and what reacts agree. A
 * painter made for each drawn frame saves the device and GUI state, draws in points and puts the
 * state back when it goes out of scope. Between calls the overlay keeps the banner with its end
 * time and the touches it has claimed.
 */
#include "Classes/GameCenterOverlay.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/UTF8ToUTF16.h"

#include <algorithm>
#include <cmath>

namespace
{
// The layout, in points.
constexpr float kBarHeight = 22.0F;
constexpr float kRowHeight = 14.0F;
constexpr float kMargin = 6.0F;
constexpr float kDoneWidth = 44.0F;
constexpr float kDoneHeight = 16.0F;
constexpr float kLeadWidth = 28.0F;
// The detail column takes this part of the width.
constexpr float kDetailShare = 0.3F;
constexpr float kBannerHeight = 20.0F;
constexpr float kBannerWidth = 200.0F;
constexpr float kBannerTop = 6.0F;

// GUIStyle alignments: the vertical middle, left, centre and right.
constexpr int kMiddleLeft = 3;
constexpr int kMiddleCenter = 4;
constexpr int kMiddleRight = 5;

const ColorRGBAf kBarColor(0.16F, 0.19F, 0.27F, 1.0F);
const ColorRGBAf kListColor(0.08F, 0.09F, 0.13F, 1.0F);
const ColorRGBAf kStripeColor(0.11F, 0.12F, 0.17F, 1.0F);
const ColorRGBAf kMarkedColor(0.20F, 0.32F, 0.55F, 1.0F);
const ColorRGBAf kDoneColor(0.30F, 0.45F, 0.75F, 1.0F);
const ColorRGBAf kDoneHeldColor(0.20F, 0.30F, 0.50F, 1.0F);
// The banner is light, to stand out over the game.
const ColorRGBAf kBannerColor(0.94F, 0.95F, 0.97F, 0.95F);
const ColorRGBAf kBannerTextColor(0.10F, 0.11F, 0.16F, 1.0F);
const ColorRGBAf kTextColor(0.92F, 0.94F, 1.0F, 1.0F);
const ColorRGBAf kDimTextColor(0.60F, 0.64F, 0.74F, 1.0F);
const ColorRGBAf kMarkedTextColor(1.0F, 0.86F, 0.35F, 1.0F);

// The left and top edges count as inside, the right and bottom ones do not, so rectangles that
// share an edge never both contain a point.
bool Contains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.GetXMax() && point.y >= rect.y && point.y < rect.GetYMax();
}

// Both phases end the overlay's hold on a touch, but TakeTouch lets only kTouchEnded finish the
// view.
bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

// Draws flat rectangles and one-line texts in points onto the back buffer,
// leaving the device's matrices, viewport and scissor, the GUI clip rectangle
// and the GUI colours as it found them. Usable only when Begin answered true.
class OverlayPainter
{
public:
    ~OverlayPainter() { End(); }

    // Points of a view of the size over the whole back buffer. False when
    // something to draw with is missing (a run without the built-in
    // resources, or before the device made its built-in textures): then
    // nothing is drawn.
    bool Begin(float width, float height)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        m_Device = GetGfxDevicePtr();
        // Static because a painter lives for a single frame, while this font handle is kept from
        // one painter to the next.
        static PPtr<Font> builtinFont;
        m_Font = GetBuiltinFont(builtinFont);
        m_White = GetWhiteTexture();
        m_Material = GetGUIBlendMaterial();
        // All checks come before the first state change, so after a false return End has nothing
        // to restore.
        if (screen == nullptr || m_Device == nullptr || !m_Device->IsValidState() || m_Font == nullptr ||
            m_White == nullptr || m_Material == nullptr || GetGUIClipTextMaterial() == nullptr)
            return false;
        // From here the current state is recorded, and only then changed. Call Begin once per
        // painter: a second call would record the overlay's own state as the one to restore.
        m_Matrices = std::make_unique<DeviceMatricesScope>(*m_Device);
        m_Device->GetViewport(m_Viewport);
        m_Scissor = m_Device->IsScissorEnabled();
        if (m_Scissor)
            m_Device->GetScissorRect(m_ScissorRect);
        m_ClipRect = GetGUIClipRect();
        m_Color = GetGUIColor();
        m_BackgroundColor = GetGUIBackgroundColor();
        m_ContentColor = GetGUIContentColor();
        m_Enabled = GetGUIEnabled();

        const ColorRGBAf white(1.0F, 1.0F, 1.0F, 1.0F);
        // Neutral colours and the enabled state keep whatever the game's GUI code last set from
        // tinting or dimming the overlay.
        SetGUIColor(white);
        SetGUIBackgroundColor(white);
        SetGUIContentColor(white);
        SetGUIEnabled(true);
        m_Device->DisableScissor();
        // The viewport is in the screen's pixels and the projection below in points. A 480 x 320
        // point view on a 960 x 640 screen therefore gets two pixels per point.
        m_Device->SetViewport(0, 0, screen->GetWidth(), screen->GetHeight());
        Matrix4x4f projection;
        // Bottom is height and top is 0, so y grows downwards as it does in touch positions and in
        // the layout.
        projection.SetOrtho(0.0F, width, height, 0.0F, -1.0F, 100.0F);
        ApplyHalfTexelOffset(*m_Device, true, projection);
        m_Device->SetProjectionMatrix(projection.GetPtr(), true);
        Matrix4x4f identity;
        m_Device->SetViewMatrix(identity.GetPtr());
        SetGUIClipRect(Rectf(0.0F, 0.0F, width, height));
        // Set last: it tells End that every saved field holds a real value.
        m_Begun = true;
        return true;
    }

    void Fill(const Rectf& rect, const ColorRGBAf& color)
    {
        DrawGUITexture(rect, m_White, ColorRGBA32::FromColorRGBAf(color), m_Material);
    }

    // One line of text in rect, cut off at its edges.
    void Text(const Rectf& rect, const std::string& text, int alignment, const ColorRGBAf& color)
    {
        // Empty text, and text that does not convert to UTF-16, draws nothing; the caller need not
        // check.
        if (text.empty() || !UTF8StringToUTF16Array(text, m_Units) || m_Units.empty())
            return;
        GUIStyle style;
        style.InitNative();
        style.m_Font = m_Font;
        style.m_Normal.textColor = color;
        style.m_Alignment = alignment;
        style.m_TextClipping = 1;
        style.Draw(rect, UTF16String(m_Units.data(), int(m_Units.size())), nullptr, false, false, false, false);
    }

private:
    void End()
    {
        // Reached from the destructor also when Begin failed or was never called; the saved fields
        // then hold only their defaults and must not be applied.
        if (!m_Begun)
            return;
        SetGUIClipRect(m_ClipRect);
        SetGUIColor(m_Color);
        SetGUIBackgroundColor(m_BackgroundColor);
        SetGUIContentColor(m_ContentColor);
        SetGUIEnabled(m_Enabled);
        m_Device->SetViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        // Begin switched the scissor off, so only one that was on before needs setting again.
        if (m_Scissor)
            m_Device->SetScissorRect(m_ScissorRect[0], m_ScissorRect[1], m_ScissorRect[2], m_ScissorRect[3]);
        // Ending the scope brings back the matrices that were current when Begin created it.
        m_Matrices.reset();
    }

    GfxDevice* m_Device = nullptr;
    Font* m_Font = nullptr;
    Texture2D* m_White = nullptr;
    Orvex::Material* m_Material = nullptr;
    // Held by pointer so that the scope can start in the middle of Begin, after the checks, and
    // end in End.
    std::unique_ptr<DeviceMatricesScope> m_Matrices;
    int m_Viewport[4] = {};
    bool m_Scissor = false;
    int m_ScissorRect[4] = {};
    Rectf m_ClipRect;
    ColorRGBAf m_Color;
    ColorRGBAf m_BackgroundColor;
    ColorRGBAf m_ContentColor;
    bool m_Enabled = true;
    bool m_Begun = false;
    std::vector<UInt16> m_Units;
};

// Paints back to front: backgrounds first, then texts and rows over them. doneHeld only selects
// the button's darker colour.
void DrawView(OverlayPainter& painter, const GameCenterViewController& view, const GameCenterViewLayout& layout,
              bool doneHeld)
{
    painter.Fill(layout.list, kListColor);
    painter.Fill(layout.bar, kBarColor);
    painter.Text(layout.title, view.title, kMiddleCenter, kTextColor);
    painter.Fill(layout.doneButton, doneHeld ? kDoneHeldColor : kDoneColor);
    painter.Text(layout.doneButton, "Done", kMiddleCenter, kTextColor);

    if (view.rows.empty())
    {
        painter.Text(layout.list, view.kind == GameCenterViewController::kLeaderboard ? "No scores" : "No achievements",
                     kMiddleCenter, kDimTextColor);
        return;
    }
    const float width = layout.list.width;
    // For a 480 point width the detail column is 144 wide and starts at 330. The label starts at
    // 40 and is 480 - 40 - 144 - 6 = 290 wide, so it ends exactly where the detail begins.
    const float detailWidth = std::floor(width * kDetailShare);
    const float labelX = kMargin + kLeadWidth + kMargin;
    const std::vector<size_t> shown = ShownGameCenterViewRows(view.rows, layout.rowCapacity);
    for (size_t place = 0; place < shown.size(); ++place)
    {
        // place is the position on screen and shown[place] the index in the view's rows; they
        // differ when a marked row from further down was given the last place.
        const GameCenterViewRow& row = view.rows[shown[place]];
        const float y = layout.list.y + float(place) * layout.rowHeight;
        const Rectf band(layout.list.x, y, width, layout.rowHeight);
        // The mark wins over the stripe. Stripes follow the place on screen, so they alternate
        // whichever rows are shown.
        if (row.marked)
            painter.Fill(band, kMarkedColor);
        else if (place % 2 == 1)
            painter.Fill(band, kStripeColor);
        const ColorRGBAf& color = row.marked ? kMarkedTextColor : kTextColor;
        // The column positions are counted from x = 0, which relies on the layout's list starting
        // at the left edge.
        painter.Text(Rectf(kMargin, y, kLeadWidth, layout.rowHeight), row.lead, kMiddleRight, color);
        painter.Text(Rectf(labelX, y, width - labelX - detailWidth - kMargin, layout.rowHeight), row.label, kMiddleLeft,
                     color);
        painter.Text(Rectf(width - detailWidth - kMargin, y, detailWidth, layout.rowHeight), row.detail, kMiddleRight,
                     color);
    }
}

void DrawBanner(OverlayPainter& painter, const std::string& text, float width)
{
    // On a 480 point width the banner is 200 wide at x = 140; on 180 it shrinks to 168 at x = 6,
    // keeping the margin on both sides.
    const float bannerWidth = std::min(kBannerWidth, width - 2.0F * kMargin);
    const Rectf rect(std::floor((width - bannerWidth) * 0.5F), kBannerTop, bannerWidth, kBannerHeight);
    painter.Fill(rect, kBannerColor);
    painter.Text(rect, text, kMiddleCenter, kBannerTextColor);
}
} // namespace

GameCenterViewLayout LayoutGameCenterView(float width, float height)
{
    GameCenterViewLayout layout;
    layout.bar = Rectf(0.0F, 0.0F, width, kBarHeight);
    layout.doneButton =
        Rectf(width - kMargin - kDoneWidth, std::floor((kBarHeight - kDoneHeight) * 0.5F), kDoneWidth, kDoneHeight);
    // The title stays clear of Done on both sides, so that it is centred.
    const float titleInset = kMargin + kDoneWidth + kMargin;
    // For a width of 480 the inset is 56, which leaves a title of 368; below 112 the width stops
    // at 0 instead of turning negative.
    layout.title = Rectf(titleInset, 0.0F, std::max(width - 2.0F * titleInset, 0.0F), kBarHeight);
    layout.list = Rectf(0.0F, kBarHeight, width, std::max(height - kBarHeight, 0.0F));
    layout.rowHeight = kRowHeight;
    // Only whole rows count: a height of 320 leaves a list of 298, and 298 / 14 gives 21 rows. The
    // minimum of 1 holds even when the list has no height.
    layout.rowCapacity = std::max(int(layout.list.height / kRowHeight), 1);
    return layout;
}

std::vector<size_t> ShownGameCenterViewRows(const std::vector<GameCenterViewRow>& rows, int capacity)
{
    // A capacity of 0 or less counts as 1, so that shown has a last element to replace below.
    const size_t room = size_t(std::max(capacity, 1));
    std::vector<size_t> shown;
    for (size_t index = 0; index < rows.size() && index < room; ++index)
        shown.push_back(index);
    if (rows.size() <= room)
        return shown;
    // With 30 rows, room for 21 and the first mark at index 25, the result is 0 to 19 followed by
    // 25. Without a mark the search gives the end, and the first 21 rows stay.
    const auto marked = std::find_if(rows.begin(), rows.end(), [](const GameCenterViewRow& row) { return row.marked; });
    const size_t markedIndex = size_t(marked - rows.begin());
    if (marked != rows.end() && markedIndex >= room)
        shown.back() = markedIndex;
    return shown;
}

void GameCenterOverlay::DrawOverFrame()
{
    // Taken before any early return, so a banner's time starts running even if this frame cannot
    // draw it. A new banner replaces the one showing and restarts the two seconds.
    const std::string banner = GameCenterService::Get().TakeSignInBanner();
    if (!banner.empty())
    {
        m_Banner = banner;
        m_BannerUntil = GetPlatformClock().GetTimeSinceStartup() + kBannerSeconds;
    }
    const std::string& shownBanner = GetBanner();
    const std::shared_ptr<GameCenterViewController> view = GetPresentedView();
    float width = 0.0F;
    float height = 0.0F;
    if ((view == nullptr && shownBanner.empty()) || !GetViewSize(width, height))
        return;
    OverlayPainter painter;
    if (!painter.Begin(width, height))
        return;
    if (view != nullptr)
        DrawView(painter, *view, LayoutGameCenterView(width, height), m_DoneHeld);
    // Drawn after the view, so the banner stays visible on top of it.
    if (!shownBanner.empty())
        DrawBanner(painter, shownBanner, width);
}

bool GameCenterOverlay::TakeTouch(const PlatformTouch& touch)
{
    // A touch is recognised by the address of its record, so its events must arrive with the same
    // object from began to ended or cancelled.
    auto owned = std::find(m_Touches.begin(), m_Touches.end(), &touch);
    const std::shared_ptr<GameCenterViewController> view = GetPresentedView();
    if (owned == m_Touches.end())
    {
        // A touch is claimed only at its beginning and only under a view. Once claimed it stays
        // claimed, even if the view goes away before the touch ends.
        if (touch.phase != kTouchBegan || view == nullptr)
            return false;
        m_Touches.push_back(&touch);
        owned = m_Touches.end() - 1;
    }

    float width = 0.0F;
    float height = 0.0F;
    const bool onDone = view != nullptr && GetViewSize(width, height) &&
                        Contains(LayoutGameCenterView(width, height).doneButton, touch.location);
    // Only one touch at a time can hold Done; a second one that begins there is claimed but has no
    // effect on the button.
    if (touch.phase == kTouchBegan && onDone && m_DoneTouch == nullptr)
        m_DoneTouch = &touch;
    if (m_DoneTouch == &touch)
    {
        // Follows the touch, so sliding off Done releases the highlight and sliding back restores
        // it.
        m_DoneHeld = onDone;
        if (IsFinished(touch.phase))
        {
            // The held state is cleared before FinishView, so code that runs from it finds Done
            // released. The local view pointer keeps the controller alive during the call.
            m_DoneTouch = nullptr;
            m_DoneHeld = false;
            if (touch.phase == kTouchEnded && onDone)
                GameCenterService::Get().FinishView(view.get());
        }
    }
    if (IsFinished(touch.phase))
        m_Touches.erase(owned);
    return true;
}

std::shared_ptr<GameCenterViewController> GameCenterOverlay::GetPresentedView()
{
    const OrvexViewController* root = GetMainViewController();
    if (root == nullptr || root->GetPresentedController() == nullptr)
        return nullptr;
    return GameCenterService::Get().FindView(root->GetPresentedController());
}

const std::string& GameCenterOverlay::GetBanner() const
{
    static const std::string none;
    // The text is not cleared when its time is up; the clock alone hides it. Taken at 10.0, it
    // shows until just before 12.0.
    if (m_Banner.empty() || GetPlatformClock().GetTimeSinceStartup() >= m_BannerUntil)
        return none;
    return m_Banner;
}

void GameCenterOverlay::Reset()
{
    m_Banner.clear();
    m_BannerUntil = 0.0;
    // A touch still down is forgotten too: TakeTouch answers false to its later moved and ended
    // events.
    m_Touches.clear();
    m_DoneTouch = nullptr;
    m_DoneHeld = false;
}

bool GameCenterOverlay::GetViewSize(float& width, float& height)
{
    const GlesView* view = GetMainView();
    if (view == nullptr)
        return false;
    width = view->GetBounds().width;
    height = view->GetBounds().height;
    // An empty view counts as no view, which keeps a zero extent out of the projection.
    return width > 0.0F && height > 0.0F;
}

GameCenterOverlay& GetGameCenterOverlay()
{
    // Created at the first call and shared by all callers, so drawing sees the Done state that the
    // touches set.
    static GameCenterOverlay overlay;
    return overlay;
}
