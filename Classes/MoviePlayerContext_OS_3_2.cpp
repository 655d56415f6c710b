/*
 * Plays a movie through a presented view controller and borrows that controller's player.
 * InitAndPlay pauses the engine and starts immediately, without the base class's spacing delay or
 * preload wait. Both ways the movie can end by notification, and Stop as well, go to this class's
 * Finish, which dismisses and deletes the controller before the engine resumes. The base class
 * must not be left holding the player, because its own teardown would delete it.
 */
#include "Classes/MoviePlayerContext_OS_3_2.h"

#include "Classes/AppController.h"
#include "Classes/CancelMovieView.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"

MoviePlayerContext_OS_3_2::~MoviePlayerContext_OS_3_2()
{
    // Has to run before the base destructor, whose Finish would delete a player that this class
    // merely borrows. Finish clears m_MoviePlayer, so the base then skips that step.
    if (m_MovieController != nullptr)
        MoviePlayerContext_OS_3_2::Finish();
}

const char* MoviePlayerContext_OS_3_2::ChooseControllerClass(bool version60)
{
    return version60 ? "OrvexVideoViewController_IOS6" : "OrvexVideoViewController_preIOS6";
}

void MoviePlayerContext_OS_3_2::InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor,
                                            int movieControlMode, int scalingMode, bool cancelOnTouch)
{
    Begin(backgroundColor, movieControlMode, scalingMode, cancelOnTouch);
    m_MovieController = nullptr;
    ActuallyStartTheMovie(url);
}

void MoviePlayerContext_OS_3_2::ActuallyStartTheMovie(const std::string& url)
{
    m_MovieController = CreateMovieViewController(ChooseControllerClass(ShellIsVersion60()), url);
    // Falls back to the common class name when the version-specific controller cannot be created.
    if (m_MovieController == nullptr)
        m_MovieController = CreateMovieViewController("OrvexVideoViewController", url);
    MoviePlayer* player = m_MovieController != nullptr ? m_MovieController->GetMoviePlayer() : nullptr;
    if (player == nullptr)
    {
        // Nothing can be shown: end now rather than leave the engine paused
        // behind a movie that never plays.
        Finish();
        return;
    }
    // Borrowed from the controller and valid only as long as the controller exists.
    m_MoviePlayer = player;
    player->backgroundColor[0] = m_BackgroundColor.r;
    player->backgroundColor[1] = m_BackgroundColor.g;
    player->backgroundColor[2] = m_BackgroundColor.b;
    player->backgroundColor[3] = m_BackgroundColor.a;
    player->controlStyles.push_back(1);
    player->controlStyles.push_back(m_MovieControlMode);
    player->scalingMode = m_ScalingMode;
    // Playback ending and leaving full screen can both occur for one movie; whichever comes first
    // finishes the context and removes both observers. Together they fill the two observer slots.
    Observe(kMoviePlaybackDidFinishNotification, true, &MoviePlayerContext_OS_3_2::MoviePlayBackDidFinish);
    Observe(kMovieDidExitFullscreenNotification, true, &MoviePlayerContext_OS_3_2::MoviePlayBackDidFinish);
    // The controller is presented before Play, so the picture has somewhere to appear.
    if (GetShellSeams().presentModalController != nullptr)
        GetShellSeams().presentModalController(m_MovieController);
    player->Play();
    if (m_CancelOnTouch && GetShellSeams().getMainWindow != nullptr)
    {
        if (WindowRecord* window = GetShellSeams().getMainWindow())
        {
            delete m_CancelView;
            m_CancelView = new CancelMovieView(window->GetFrame(), this, GetPlatformClock().GetTimeSinceStartup());
            window->AddSubview(m_CancelView);
        }
    }
}

void MoviePlayerContext_OS_3_2::Stop()
{
    // Tears down directly instead of stopping the player and waiting for its notification, as the
    // base class does.
    Finish();
}

void MoviePlayerContext_OS_3_2::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    if (m_CancelView != nullptr)
    {
        m_CancelView->RemoveFromSuperview();
        delete m_CancelView;
        m_CancelView = nullptr;
    }
    if (m_MoviePlayer != nullptr)
    {
        m_MoviePlayer->Pause();
        // Removed between Pause and Stop, so a notification caused by Stop does not come back into
        // this context.
        RemoveObservers();
        m_MoviePlayer->Stop();
    }
    // Does nothing if the branch above already ran, because the observer count is then 0.
    RemoveObservers();
    if (m_MovieController != nullptr)
    {
        if (GetShellSeams().dismissModalController != nullptr)
            GetShellSeams().dismissModalController();
        // Deleted after the dismissal, which may still need the controller.
        delete m_MovieController;
        m_MovieController = nullptr;
    }
    // Cleared without a delete, so GetMoviePlayer cannot hand out a player whose controller is
    // gone.
    m_MoviePlayer = nullptr;
    End();
}
