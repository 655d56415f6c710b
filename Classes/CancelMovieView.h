#pragma once

#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

class MoviePlayerContext;

// A transparent view over a playing movie that turns a tap into a stop, once
// the movie has played for half a second.
class CancelMovieView : public ViewRecord
{
public:
    CancelMovieView(const Rectf& frame, MoviePlayerContext* context, double movieStartTime);

    double GetMovieStartTime() const { return m_MovieStartTime; }
    // A tap ended at the clock's current time.
    void TouchesEnded();

private:
    MoviePlayerContext* m_Context;
    double m_MovieStartTime;
};
