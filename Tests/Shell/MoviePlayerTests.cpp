/*
 * Runs movies through the plain context and its OS 3.2 variant and checks when the player pauses,
 * when playback starts and how it ends. The fixture replaces the shell's views, modal presentation
 * and pause call with seams that read or write file-level globals, and a manual clock makes the
 * delays exact. A test starts a movie, turns the run loop to let the preload finish, then ends it
 * by a stop, a tap, an error or the player's own events. The playing flag and last end time are
 * static, so they are shared between contexts and reset around each test.
 */
#include "Classes/AppController.h"
#include "Classes/CancelMovieView.h"
#include "Classes/MoviePlayerContext.h"
#include "Classes/MoviePlayerContext_OS_3_2.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The seam lambdas capture nothing, so they reach the current fixture through these globals. The
// views belong to the fixture; these pointers are only borrowed.
ViewRecord* gMovieView = nullptr;
WindowRecord* gMovieWindow = nullptr;
void* gPresented = nullptr;
int gPause = 0;

struct LogEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
};
std::vector<LogEntry> gLog;

// Copies the strings out of the caller's references, so an entry stays valid after the log call
// returns.
void RecordLog(std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode, int)
{
    gLog.push_back(LogEntry{message, file, line, mode});
}

// A manual clock at 10 s, a window with the OpenGL ES view, and a main view
// controller that records the presented controller.
class MovieTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock.SetTime(10.0);
        m_Window = std::make_unique<WindowRecord>(Rectf(0, 0, 320, 480));
        m_View = std::make_unique<ViewRecord>(Rectf(0, 0, 320, 480));
        // The window gets a plain pointer; the fixture's unique_ptr keeps ownership.
        m_Window->AddSubview(m_View.get());
        gMovieView = m_View.get();
        gMovieWindow = m_Window.get();
        gPresented = nullptr;
        ShellSeams& seams = GetShellSeams();
        seams.getMainView = [] { return gMovieView; };
        seams.getMainWindow = [] { return gMovieWindow; };
        seams.presentModalController = [](void* controller) { gPresented = controller; };
        seams.dismissModalController = [] { gPresented = nullptr; };
        seams.setPlayerPause = [](int state) { gPause = state; };
        MoviePlayerContext::ResetForTesting();
        GetMovieControllerClasses() = MovieControllerClasses();
        // Set after the context reset, so each test starts from the running state whatever
        // happened before.
        gPause = kPlayerRunning;
        gLog.clear();
        SetLogPreprocessCallback(&RecordLog);
    }
    void TearDown() override
    {
        SetLogPreprocessCallback(nullptr);
        ShellSeams& seams = GetShellSeams();
        seams.getMainView = nullptr;
        seams.getMainWindow = nullptr;
        seams.presentModalController = nullptr;
        seams.dismissModalController = nullptr;
        seams.setPlayerPause = nullptr;
        gPause = kPlayerRunning;
        MoviePlayerContext::ResetForTesting();
    }

    // Runs the loop's pending events (the preload) without moving the clock.
    static void Turn() { GetMainRunLoop().RunInMode(0.0, false); }
    // Moves the clock, firing the timers on the way.
    static void RunFor(double seconds) { GetMainRunLoop().RunInMode(seconds, false); }

    ManualPlatformClock m_Clock;
    // Must stay declared after m_Clock: it is built from that clock and, as the later member, is
    // destroyed before it.
    ScopedPlatformClock m_Installed{m_Clock};
    std::unique_ptr<WindowRecord> m_Window;
    std::unique_ptr<ViewRecord> m_View;
};

TEST_F(MovieTest, DirectPlayerPausesPlaysAndResumesAtTheEnd)
{
    MoviePlayerContext context;
    context.InitAndPlay("file:///movie.mp4", ColorRGBAf(0.1F, 0.2F, 0.3F, 1.0F), 2, 3, false);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    // The pause comes with InitAndPlay itself, before the preload has finished; the player only
    // starts on the next turn of the loop.
    EXPECT_EQ(gPause, kPlayerPaused);
    MoviePlayer* player = context.GetMoviePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetURL(), "file:///movie.mp4");
    EXPECT_FLOAT_EQ(player->backgroundColor[1], 0.2F);
    EXPECT_EQ(player->movieControlMode, 2);
    EXPECT_EQ(player->scalingMode, 3);
    EXPECT_FALSE(player->IsPlaying());
    Turn();
    EXPECT_TRUE(player->IsPlaying());

    // Moved away from the starting 10 s, so the recorded end time can only come from the moment
    // playback ended.
    m_Clock.SetTime(42.0);
    player->EndPlayback();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(gPause, kPlayerRunning);
    EXPECT_EQ(MoviePlayerContext::GetLastMovieEndTime(), 42.0);
    EXPECT_EQ(context.GetMoviePlayer(), nullptr);
    EXPECT_TRUE(m_Window->IsKey() && m_Window->IsVisible());
}

// A new movie may start no sooner than 0.85 s after the last one ended. Asked for at 0.3 s, it is
// still absent at 0.84 s and there at 0.86 s; asked for at 1.0 s, it starts at once.
TEST_F(MovieTest, DirectPlayerWaitsUntilPointEightFiveAfterTheLastEnd)
{
    const struct
    {
        double after;
        double startsAt; // after the last end
    } cases[] = {{0.3, 0.85}, {1.0, 1.0}};
    for (const auto& c : cases)
    {
        MoviePlayerContext first;
        first.InitAndPlay("a", ColorRGBAf(), 0, 0, false);
        Turn();
        // In the second pass the clock has not moved since the previous stop, so this movie is
        // still waiting for its start when it is stopped. In both passes the end time must be the
        // current time.
        first.Stop();
        const double end = MoviePlayerContext::GetLastMovieEndTime();
        ASSERT_EQ(end, m_Clock.GetTime());

        m_Clock.SetTime(end + c.after);
        MoviePlayerContext second;
        second.InitAndPlay("b", ColorRGBAf(), 0, 0, false);
        if (c.startsAt > c.after)
        {
            EXPECT_EQ(second.GetMoviePlayer(), nullptr);
            RunFor(c.startsAt - c.after - 0.01);
            EXPECT_EQ(second.GetMoviePlayer(), nullptr);
            RunFor(0.02);
        }
        ASSERT_NE(second.GetMoviePlayer(), nullptr) << c.after;
        // The clock has run to 0.86 s in the delayed case, 0.01 past the expected start, which the
        // tolerance just covers.
        EXPECT_NEAR(m_Clock.GetTime() - end, c.startsAt, 0.011) << c.after;
        second.Stop();
    }
}

TEST_F(MovieTest, PreloadErrorIsLoggedAndFinishes)
{
    // The error must be injected before InitAndPlay, because it is the preload on the next turn
    // that reports it.
    MoviePlayer::InjectPreloadError("The file could not be opened.");
    MoviePlayerContext context;
    context.InitAndPlay("missing", ColorRGBAf(), 0, 0, false);
    Turn();
    // Fatal on purpose: the lines below index the first entry.
    ASSERT_EQ(gLog.size(), 1U);
    EXPECT_EQ(gLog[0].message, "The file could not be opened.");
    EXPECT_EQ(gLog[0].file, "PlatformDependent/iPhonePlayer/iPhoneVideo");
    EXPECT_EQ(gLog[0].line, 196);
    EXPECT_EQ(gLog[0].mode, kLogEngineError);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(gPause, kPlayerRunning);
}

// Taps count from the moment InitAndPlay was called: one at 0.4 s leaves the movie running, one at
// 0.6 s cancels it.
TEST_F(MovieTest, TapsInTheFirstHalfSecondAreIgnored)
{
    for (bool variant : {false, true})
    {
        // The base pointer lets the same steps run on both contexts. Deleting the variant through
        // it requires a virtual destructor in the base class.
        std::unique_ptr<MoviePlayerContext> context(variant ? new MoviePlayerContext_OS_3_2 : new MoviePlayerContext);
        const double start = m_Clock.GetTime();
        context->InitAndPlay("m", ColorRGBAf(), 0, 0, true);
        Turn();
        // The plain context puts its cancel view on the main view, the variant on the window. The
        // window already holds the main view, so the cancel view is looked up as the last subview.
        const ViewRecord& parent = variant ? static_cast<ViewRecord&>(*m_Window) : *m_View;
        ASSERT_FALSE(parent.GetSubviews().empty());
        auto* cancel = dynamic_cast<CancelMovieView*>(parent.GetSubviews().back());
        ASSERT_NE(cancel, nullptr) << variant;
        m_Clock.SetTime(start + 0.4);
        cancel->TouchesEnded();
        EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << variant;
        m_Clock.SetTime(start + 0.6);
        cancel->TouchesEnded();
        EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << variant;
        EXPECT_EQ(gPause, kPlayerRunning);
        // Leaves the 0.85 s start delay behind, so the next pass gets its movie at once.
        m_Clock.Advance(2.0);
    }
}

// Once a context has finished, neither its Stop nor its destruction may touch the static playing
// state, which by then belongs to another movie.
TEST_F(MovieTest, StopAfterTheFinishDoesNothing)
{
    for (bool variant : {false, true})
    {
        std::unique_ptr<MoviePlayerContext> first(variant ? new MoviePlayerContext_OS_3_2 : new MoviePlayerContext);
        first->InitAndPlay("a", ColorRGBAf(), 0, 0, false);
        Turn();
        first->GetMoviePlayer()->EndPlayback();
        const double end = MoviePlayerContext::GetLastMovieEndTime();
        m_Clock.Advance(2.0);

        // A second movie plays; the first context's stop and release leave it.
        MoviePlayerContext_OS_3_2 second;
        second.InitAndPlay("b", ColorRGBAf(), 0, 0, false);
        first->Stop();
        first.reset();
        EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << variant;
        EXPECT_EQ(gPause, kPlayerPaused);
        // The clock is 2 s past the first end, so a second finish of the first context would show
        // up here as a later time.
        EXPECT_EQ(MoviePlayerContext::GetLastMovieEndTime(), end);
        second.Stop();
        m_Clock.Advance(2.0);
    }
}

// The second movie is requested at the very time the first one stopped, so it is still in its
// start delay when it is stopped too.
TEST_F(MovieTest, StopDuringTheStartDelayNeverStartsTheMovie)
{
    MoviePlayerContext first;
    first.InitAndPlay("a", ColorRGBAf(), 0, 0, false);
    first.Stop();
    MoviePlayerContext second;
    second.InitAndPlay("b", ColorRGBAf(), 0, 0, false);
    second.Stop();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(gPause, kPlayerRunning);
    // Runs well past the 0.85 s at which a start timer left behind would have created the player.
    RunFor(2.0);
    EXPECT_EQ(second.GetMoviePlayer(), nullptr);
    EXPECT_TRUE(MoviePlayer::GetLivePlayers().empty());
    EXPECT_EQ(gPause, kPlayerRunning);
}

TEST_F(MovieTest, VariantChoosesItsControllerPresentsAndFinishesOnExit)
{
    EXPECT_STREQ(MoviePlayerContext_OS_3_2::ChooseControllerClass(true), "OrvexVideoViewController_IOS6");
    EXPECT_STREQ(MoviePlayerContext_OS_3_2::ChooseControllerClass(false), "OrvexVideoViewController_preIOS6");
    // The shell's own flag (no launch here: false) picks the pre-6 class.
    GetMovieControllerClasses() = MovieControllerClasses();
    MoviePlayerContext_OS_3_2 context;
    context.InitAndPlay("m", ColorRGBAf(), 2, 1, false);
    ASSERT_NE(context.GetMovieController(), nullptr);
    EXPECT_EQ(context.GetMovieController()->GetClassName(),
              MoviePlayerContext_OS_3_2::ChooseControllerClass(ShellIsVersion60()));
    EXPECT_EQ(gPresented, context.GetMovieController());
    MoviePlayer* player = context.GetMoviePlayer();
    ASSERT_NE(player, nullptr);
    // The styles are compared in order: control mode 2 must leave 1 followed by 2 on the variant's
    // player.
    EXPECT_EQ(player->controlStyles, (std::vector<int>{1, 2}));
    EXPECT_EQ(player->scalingMode, 1);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());

    // Leaving full screen is an ending of its own: without a call to Stop, the context must resume
    // the player, dismiss the modal controller and drop its pointer to it.
    player->ExitFullscreen();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(gPause, kPlayerRunning);
    EXPECT_EQ(gPresented, nullptr);
    EXPECT_EQ(context.GetMovieController(), nullptr);
}

TEST_F(MovieTest, VariantFallsBackToTheBaseClassName)
{
    // Neither of the version-specific class names exists now, so the context has to settle for the
    // plain name.
    GetMovieControllerClasses().existing = {"OrvexVideoViewController"};
    MoviePlayerContext_OS_3_2 context;
    context.InitAndPlay("m", ColorRGBAf(), 0, 0, false);
    ASSERT_NE(context.GetMovieController(), nullptr);
    EXPECT_EQ(context.GetMovieController()->GetClassName(), "OrvexVideoViewController");
    context.Stop();
}

// Covers two ways to fail: no controller class exists at all, or the controller comes without a
// player. Both must end inside InitAndPlay, or the game would stay paused with no movie to end the
// pause.
TEST_F(MovieTest, VariantWithoutControllerOrPlayerFinishesAtOnce)
{
    for (bool noClasses : {true, false})
    {
        // Starts from the defaults again, so the second pass has its classes back and fails only
        // for want of a player.
        GetMovieControllerClasses() = MovieControllerClasses();
        if (noClasses)
            GetMovieControllerClasses().existing.clear();
        else
            GetMovieControllerClasses().controllersHavePlayers = false;
        // Gives each pass its own time, so the end time checked below cannot be left over from the
        // pass before.
        m_Clock.Advance(1.0);
        MoviePlayerContext_OS_3_2 context;
        context.InitAndPlay("m", ColorRGBAf(), 0, 0, false);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(gPause, kPlayerRunning);
        EXPECT_EQ(MoviePlayerContext::GetLastMovieEndTime(), m_Clock.GetTime());
        EXPECT_EQ(gPresented, nullptr);
    }
}
} // namespace
