#pragma once

// The movie player stand-in and the movie view controllers it comes in.
// Preloading finishes on the next run-loop turn, or with the error a test
// injected; playback ends when a test says (EndPlayback) or when the player is
// stopped. Each end posts the finish notification with the player as object.
// Main thread only.

#include <string>
#include <vector>

extern const char* const kMoviePreloadDidFinishNotification;  // "MPMoviePlayerContentPreloadDidFinishNotification"
extern const char* const kMoviePlaybackDidFinishNotification; // "MPMoviePlayerPlaybackDidFinishNotification"
extern const char* const kMovieDidExitFullscreenNotification; // "MPMoviePlayerDidExitFullscreenNotification"

class MoviePlayer;

// The preload notification's object.
struct MoviePreloadResult
{
    MoviePlayer* player = nullptr;
    bool hasError = false;
    std::string errorText; // the error's description
};

class MoviePlayer
{
public:
    explicit MoviePlayer(const std::string& url);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const std::string& GetURL() const { return m_URL; }
    float backgroundColor[4] = {0.0F, 0.0F, 0.0F, 1.0F};
    int movieControlMode = 0;
    // Every control style set, in order.
    std::vector<int> controlStyles;
    int scalingMode = 0;

    bool IsPlaying() const { return m_Playing; }
    bool WasStopped() const { return m_Stopped; }
    bool WasPaused() const { return m_Paused; }

    void Play() { m_Playing = true; }
    void Pause() { m_Paused = true; }
    // Ends playback; posts the finish notification once.
    void Stop();
    // Tests: playback reached its end (posts the finish notification).
    void EndPlayback();
    // Tests: the user left full screen.
    void ExitFullscreen();

    // The next player made fails its preload with this text.
    static void InjectPreloadError(const std::string& text);
    // Live players, newest last.
    static const std::vector<MoviePlayer*>& GetLivePlayers();

private:
    std::string m_URL;
    int m_Id = 0;
    bool m_Playing = false;
    bool m_Stopped = false;
    bool m_Paused = false;
    bool m_Finished = false;
    MoviePreloadResult m_Preload;
};

// A movie view controller of one of the named classes: it owns its player.
class MovieViewControllerRecord
{
public:
    MovieViewControllerRecord(const std::string& className, const std::string& url, bool withPlayer);
    ~MovieViewControllerRecord();
    MovieViewControllerRecord(const MovieViewControllerRecord&) = delete;
    MovieViewControllerRecord& operator=(const MovieViewControllerRecord&) = delete;

    const std::string& GetClassName() const { return m_ClassName; }
    MoviePlayer* GetMoviePlayer() const { return m_Player; }

private:
    std::string m_ClassName;
    MoviePlayer* m_Player = nullptr;
};

// The movie controller classes that exist, and whether their instances get a
// player; tests change both. By default all three shell classes exist.
struct MovieControllerClasses
{
    std::vector<std::string> existing = {"OrvexVideoViewController", "OrvexVideoViewController_preIOS6",
                                         "OrvexVideoViewController_IOS6"};
    bool controllersHavePlayers = true;
};

MovieControllerClasses& GetMovieControllerClasses();
// Null when the class does not exist.
MovieViewControllerRecord* CreateMovieViewController(const std::string& className, const std::string& url);
