#pragma once

#include "Classes/MoviePlayerContext.h"

class MovieViewControllerRecord;

// The movie in a presented movie view controller: no start delay, the
// controller's class chosen by the system version, and the cancel view over
// the first window.
class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
    ~MoviePlayerContext_OS_3_2() override;
    void InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode, int scalingMode,
                     bool cancelOnTouch) override;
    void Stop() override;

    MovieViewControllerRecord* GetMovieController() const { return m_MovieController; }
    CancelMovieView* GetAuxView() const { return m_CancelView; }

    // The controller class for the "6.0" flag.
    static const char* ChooseControllerClass(bool version60);

protected:
    void ActuallyStartTheMovie(const std::string& url) override;
    void Finish() override;

private:
    MovieViewControllerRecord* m_MovieController = nullptr;
};
