#pragma once

// Full-screen movie playback with the engine paused for its duration. The
// direct context drives a movie player itself; MoviePlayerContext_OS_3_2
// presents a movie view controller and uses its player. Each context plays
// one movie and finishes once: after its finish, stop and destruction do
// nothing. Nothing in the engine starts a movie. Main thread only.

#include "Runtime/Math/Color.h"

#include <string>

class CancelMovieView;
class MoviePlayer;

// The source and line a preload error is logged with.
extern const char* const kMovieLogSource; // "PlatformDependent/iPhonePlayer/iPhoneVideo"
const int kMovieLogLine = 196;

class MoviePlayerContext
{
public:
    MoviePlayerContext() = default;
    virtual ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    virtual void InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                             int scalingMode, bool cancelOnTouch);
    // Ends playback early.
    virtual void Stop();

    // Whether a movie plays, and the clock time the last one ended.
    static bool IsPlaying();
    static double GetLastMovieEndTime();
    // Back to no movie ever played (between tests).
    static void ResetForTesting();

    MoviePlayer* GetMoviePlayer() const { return m_MoviePlayer; }
    bool IsFinished() const { return m_Finished; }

protected:
    virtual void ActuallyStartTheMovie(const std::string& url);
    void MoviePreloadDidFinish(const void* result);
    virtual void Finish();
    // The playing flag set, the engine paused and the options stored.
    void Begin(const ColorRGBAf& backgroundColor, int movieControlMode, int scalingMode, bool cancelOnTouch);
    // The engine resumed, the end time recorded and the flag cleared.
    void End();
    void Observe(const char* name, bool fromPlayerOnly, void (MoviePlayerContext::*handler)(const void*));
    void RemoveObservers();
    void MoviePlayBackDidFinish(const void*);

    MoviePlayer* m_MoviePlayer = nullptr;
    int m_MovieControlMode = 0;
    ColorRGBAf m_BackgroundColor;
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    bool m_Finished = false;
    CancelMovieView* m_CancelView = nullptr;

private:
    int m_Observers[2] = {};
    int m_ObserverCount = 0;
    int m_DelayedStart = 0;
    bool m_DelayedStartPending = false;
};
