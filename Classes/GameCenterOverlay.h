#pragma once

// The stand-in game service's own screens as the shell shows them over the
// engine's picture: the standard view (leaderboard or achievements) the main
// view controller presents, and the sign-in banner for a couple of seconds
// after each successful sign-in. They are drawn with the engine's GUI drawing
// (the built-in pixel font, the GUI materials over the built-in white
// texture) under a projection of their own into the frame the player loop has
// just rendered, before it is presented: no scene object, script or managed
// GUI state of the game is involved. As behind the phone's modal view the game
// keeps running behind a view, which covers the whole window and takes every
// touch that begins while it is shown; a touch that began on the game stays
// the game's until it ends. Done finishes the view (GameCenterService::
// FinishView), whose delegate dismisses it. Positions are in the main view's
// points from its top left, as touches arrive; the drawing maps the view's
// bounds onto the whole back buffer. Main thread only.

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/Math/Rect.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct PlatformTouch;

// Where a view's parts lie over a main view of the size (points).
struct GameCenterViewLayout
{
    Rectf bar;
    Rectf title;
    Rectf doneButton;
    Rectf list;
    float rowHeight = 0.0F;
    // The rows the list has room for, at least 1.
    int rowCapacity = 1;
};

GameCenterViewLayout LayoutGameCenterView(float width, float height);

// The indices of the rows a list with room for capacity rows shows: the
// first ones; when the first marked row falls outside them, the last place
// goes to it, since the list does not scroll and the player's own entry must
// show.
std::vector<size_t> ShownGameCenterViewRows(const std::vector<GameCenterViewRow>& rows, int capacity);

class GameCenterOverlay
{
public:
    // The seconds a sign-in banner shows.
    static constexpr double kBannerSeconds = 2.0;

    // After the player loop's frame: takes a new sign-in banner from the
    // service and draws the presented view and the banner while it lasts
    // (on the platform clock).
    void DrawOverFrame();
    // One touch event of the window. True when the touch is the view's (it
    // began while a view was presented), which then handles it: the engine
    // does not see it. A touch that began on Done and ends on it finishes
    // the view.
    bool TakeTouch(const PlatformTouch& touch);

    // The presented standard view; null while the main view controller
    // presents none (or another kind of controller).
    static std::shared_ptr<GameCenterViewController> GetPresentedView();
    // The banner text while it shows, else empty.
    const std::string& GetBanner() const;
    // Back to nothing shown and no touch held (between tests).
    void Reset();

private:
    // The main view's size (points), which a view covers; false without a
    // main view.
    static bool GetViewSize(float& width, float& height);

    std::string m_Banner;
    double m_BannerUntil = 0.0;
    // The touches that began on a view, until they end.
    std::vector<const PlatformTouch*> m_Touches;
    // The touch that began on Done, and whether it is on it now.
    const PlatformTouch* m_DoneTouch = nullptr;
    bool m_DoneHeld = false;
};

// The shell's overlay.
GameCenterOverlay& GetGameCenterOverlay();
