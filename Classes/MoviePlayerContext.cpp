/*
 * Plays one movie per context while the engine is paused. InitAndPlay pauses the engine and starts
 * the movie at once or through a run loop timer; the player is then created, and playback begins
 * when its preload notification arrives. The end of playback, a preload error or a stop during the
 * delay leads to Finish, which tears everything down once and resumes the engine. The playing flag
 * and the last end time are shared by all contexts, and that end time spaces one movie from the
 * next.
 */
#include "Classes/MoviePlayerContext.h"

#include "Classes/CancelMovieView.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Utilities/LogAssert.h"

const char* const kMovieLogSource = "PlatformDependent/iPhonePlayer/iPhoneVideo";

namespace
{
bool gMoviePlaying = false;
double gLastMovieEndTime = 0.0;

double Now()
{
    return GetPlatformClock().GetTimeSinceStartup();
}
} // namespace

MoviePlayerContext::~MoviePlayerContext()
{
    // Virtual dispatch no longer reaches a derived class here, so the call names this class's
    // version, which deletes the player.
    if (m_MoviePlayer != nullptr)
        MoviePlayerContext::Finish();
    // The timer's callback captures this, so it must not outlive the context.
    if (m_DelayedStartPending)
        GetMainRunLoop().RemoveTimer(m_DelayedStart);
    RemoveObservers();
    // Finish merely detaches the cancel view; the object itself is freed here.
    delete m_CancelView;
}

bool MoviePlayerContext::IsPlaying()
{
    return gMoviePlaying;
}

double MoviePlayerContext::GetLastMovieEndTime()
{
    return gLastMovieEndTime;
}

void MoviePlayerContext::ResetForTesting()
{
    gMoviePlaying = false;
    gLastMovieEndTime = 0.0;
}

void MoviePlayerContext::Begin(const ColorRGBAf& backgroundColor, int movieControlMode, int scalingMode,
                               bool cancelOnTouch)
{
    gMoviePlaying = true;
    ShellSetPlayerPause(kPlayerPaused);
    m_MoviePlayer = nullptr;
    m_BackgroundColor = backgroundColor;
    m_MovieControlMode = movieControlMode;
    m_ScalingMode = scalingMode;
    m_CancelOnTouch = cancelOnTouch;
}

void MoviePlayerContext::End()
{
    ShellSetPlayerPause(kPlayerRunning);
    gLastMovieEndTime = Now();
    gMoviePlaying = false;
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                                     int scalingMode, bool cancelOnTouch)
{
    Begin(backgroundColor, movieControlMode, scalingMode, cancelOnTouch);
    // Keeps at least 0.75 seconds between movies, plus a 0.1 margin when waiting. If the last one
    // ended 0.25 seconds ago, the delay is 0.75 - 0.25 + 0.1 = 0.6. The end time starts at 0, so a
    // movie requested within 0.75 seconds of startup waits too. The engine is already paused
    // during the wait.
    const double sinceLastEnd = Now() - gLastMovieEndTime;
    if (sinceLastEnd < 0.75)
    {
        m_DelayedStartPending = true;
        m_DelayedStart = GetMainRunLoop().PerformAfterDelay(0.75 - sinceLastEnd + 0.1,
                                                            [this, url]
                                                            {
                                                                // Cleared first, so that Stop and the destructor do
                                                                // not try to remove a timer that has already fired.
                                                                m_DelayedStartPending = false;
                                                                ActuallyStartTheMovie(url);
                                                            });
        return;
    }
    ActuallyStartTheMovie(url);
}

void MoviePlayerContext::Observe(const char* name, bool fromPlayerOnly,
                                 void (MoviePlayerContext::*handler)(const void*))
{
    // Matches the two slots of m_Observers; a further request is dropped silently, so a third
    // notification needs a larger array.
    if (m_ObserverCount >= 2)
        return;
    m_Observers[m_ObserverCount++] = NotificationCenter::Default().AddObserver(
        name,
        [this, fromPlayerOnly, handler](const std::string&, const void* object)
        {
            // Other players post the same notifications, so the sender must be this context's
            // current player. The preload notification carries a result object instead of the
            // player, so its handler makes this check itself.
            if (fromPlayerOnly && (m_MoviePlayer == nullptr || object != m_MoviePlayer))
                return;
            (this->*handler)(object);
        });
}

void MoviePlayerContext::RemoveObservers()
{
    for (int i = 0; i < m_ObserverCount; ++i)
        NotificationCenter::Default().RemoveObserver(m_Observers[i]);
    // Resetting the count makes a second call harmless, as happens when the destructor runs after
    // Finish.
    m_ObserverCount = 0;
}

void MoviePlayerContext::ActuallyStartTheMovie(const std::string& url)
{
    Observe(kMoviePreloadDidFinishNotification, false, &MoviePlayerContext::MoviePreloadDidFinish);
    m_MoviePlayer = new MoviePlayer(url);
    m_MoviePlayer->backgroundColor[0] = m_BackgroundColor.r;
    m_MoviePlayer->backgroundColor[1] = m_BackgroundColor.g;
    m_MoviePlayer->backgroundColor[2] = m_BackgroundColor.b;
    m_MoviePlayer->backgroundColor[3] = m_BackgroundColor.a;
    m_MoviePlayer->movieControlMode = m_MovieControlMode;
    m_MoviePlayer->scalingMode = m_ScalingMode;
    // This can wait until the player is configured, because playback starts later, in
    // MoviePreloadDidFinish.
    Observe(kMoviePlaybackDidFinishNotification, true, &MoviePlayerContext::MoviePlayBackDidFinish);
}

void MoviePlayerContext::MoviePreloadDidFinish(const void* object)
{
    const auto* result = static_cast<const MoviePreloadResult*>(object);
    // Observed from any sender: only this context's player concerns it.
    if (result == nullptr || m_MoviePlayer == nullptr || result->player != m_MoviePlayer)
        return;
    if (result->hasError)
    {
        // A movie that fails to load still goes through Finish, otherwise the engine would stay
        // paused.
        LogMessageString(result->errorText, 0, kMovieLogSource, kMovieLogLine, kLogEngineError, 0, 0);
        Finish();
        return;
    }
    m_MoviePlayer->Play();
    if (m_CancelOnTouch)
    {
        ViewRecord* view = GetShellSeams().getMainView != nullptr ? GetShellSeams().getMainView() : nullptr;
        if (view != nullptr)
        {
            delete m_CancelView;
            m_CancelView = new CancelMovieView(view->GetFrame(), this, Now());
            view->AddSubview(m_CancelView);
        }
    }
}

void MoviePlayerContext::MoviePlayBackDidFinish(const void*)
{
    // Finish is virtual, so a derived context runs its own teardown from this shared handler.
    Finish();
}

void MoviePlayerContext::Stop()
{
    if (m_Finished)
        return;
    if (m_DelayedStartPending)
    {
        // Stopped before the delayed start: the movie must never start.
        GetMainRunLoop().RemoveTimer(m_DelayedStart);
        m_DelayedStartPending = false;
        Finish();
        return;
    }
    // Finish is not called on this path; teardown follows when the playback notification arrives.
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->Stop();
}

void MoviePlayerContext::Finish()
{
    if (m_Finished)
        return;
    // Set before any teardown, so a nested call made while the player is stopping returns at once.
    // The observers are removed before the player's Stop for the same reason.
    m_Finished = true;
    RemoveObservers();
    if (m_MoviePlayer != nullptr)
    {
        m_MoviePlayer->Stop();
        delete m_MoviePlayer;
        m_MoviePlayer = nullptr;
    }
    if (m_CancelView != nullptr)
        m_CancelView->RemoveFromSuperview();
    if (GetShellSeams().getMainWindow != nullptr)
    {
        if (WindowRecord* window = GetShellSeams().getMainWindow())
            window->MakeKeyAndVisible();
    }
    // Comes last, so the engine resumes after the player is gone and the recorded end time marks
    // the end of the teardown.
    End();
}
