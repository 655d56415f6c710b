/*
 * Simulates a movie player and tells the outside world about it only through notifications. Each
 * player enters a shared live list when constructed and leaves it when destroyed; its preload
 * result waits in the run loop until the next turn. Stop and EndPlayback share one path to the
 * finish notification. View controller records own their player, if they have one.
 */
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"

#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include <algorithm>

const char* const kMoviePreloadDidFinishNotification = "MPMoviePlayerContentPreloadDidFinishNotification";
const char* const kMoviePlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMovieDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";

namespace
{
std::vector<MoviePlayer*>& LivePlayers()
{
    static std::vector<MoviePlayer*> players;
    return players;
}

struct PendingError
{
    // Kept apart from the text, so that an injected error with an empty text still counts.
    bool set = false;
    std::string text;
};

PendingError& NextPreloadError()
{
    static PendingError error;
    return error;
}
} // namespace

MoviePlayer::MoviePlayer(const std::string& url) : m_URL(url)
{
    static int s_NextId = 1;
    // Ids are not reused, so the queued event below looks its player up by id: one destroyed
    // meanwhile is not found, and a new one at the same address does not match.
    const int id = s_NextId++;
    m_Id = id;
    LivePlayers().push_back(this);
    m_Preload.player = this;
    if (NextPreloadError().set)
    {
        m_Preload.hasError = true;
        m_Preload.errorText = NextPreloadError().text;
        NextPreloadError() = PendingError();
    }
    // Preloading finishes on the next turn of the run loop, while the player
    // still lives.
    GetMainRunLoop().InjectEvent(
        [id]
        {
            for (MoviePlayer* player : LivePlayers())
            {
                if (player->m_Id == id)
                {
                    // Observers get a pointer into the player, valid only while it lives. They may
                    // create or destroy players and so change the list, hence the return right
                    // after.
                    NotificationCenter::Default().Post(kMoviePreloadDidFinishNotification, &player->m_Preload);
                    return;
                }
            }
        });
}

MoviePlayer::~MoviePlayer()
{
    auto& live = LivePlayers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void MoviePlayer::Stop()
{
    m_Stopped = true;
    m_Playing = false;
    if (m_Finished)
        return;
    // Set before posting, so that an observer calling Stop again causes no second notification.
    // Nothing resets it, not even Play.
    m_Finished = true;
    NotificationCenter::Default().Post(kMoviePlaybackDidFinishNotification, this);
}

void MoviePlayer::EndPlayback()
{
    Stop();
}

void MoviePlayer::ExitFullscreen()
{
    NotificationCenter::Default().Post(kMovieDidExitFullscreenNotification, this);
}

void MoviePlayer::InjectPreloadError(const std::string& text)
{
    NextPreloadError() = PendingError{true, text};
}

const std::vector<MoviePlayer*>& MoviePlayer::GetLivePlayers()
{
    return LivePlayers();
}

MovieViewControllerRecord::MovieViewControllerRecord(const std::string& className, const std::string& url,
                                                     bool withPlayer)
    : m_ClassName(className)
{
    if (withPlayer)
        m_Player = new MoviePlayer(url);
}

MovieViewControllerRecord::~MovieViewControllerRecord()
{
    delete m_Player;
}

MovieControllerClasses& GetMovieControllerClasses()
{
    static MovieControllerClasses classes;
    return classes;
}

// The caller owns the record, and deleting it deletes the player.
MovieViewControllerRecord* CreateMovieViewController(const std::string& className, const std::string& url)
{
    const MovieControllerClasses& classes = GetMovieControllerClasses();
    if (std::find(classes.existing.begin(), classes.existing.end(), className) == classes.existing.end())
        return nullptr;
    return new MovieViewControllerRecord(className, url, classes.controllersHavePlayers);
}
