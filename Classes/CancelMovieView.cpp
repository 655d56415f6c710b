/*
 * Weighs a tap's time against the movie's start, both on the platform clock, before stopping
 * playback.
 */
#include "Classes/CancelMovieView.h"

#include "Classes/MoviePlayerContext.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

CancelMovieView::CancelMovieView(const Rectf& frame, MoviePlayerContext* context, double movieStartTime)
    : ViewRecord(frame), m_Context(context), m_MovieStartTime(movieStartTime)
{
}

void CancelMovieView::TouchesEnded()
{
    // With a start at 10.0, a tap at 10.4 is dropped and one at 10.5 counts.
    if (GetPlatformClock().GetTimeSinceStartup() - m_MovieStartTime < 0.5)
        return;
    RemoveFromSuperview();
    m_Context->Stop();
}
