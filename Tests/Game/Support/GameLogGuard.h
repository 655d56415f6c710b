#pragma once

// Fails a test on any error, assertion or managed exception entry of the log
// that the test did not announce. Errors come through the player tests'
// ErrorLog; assertions and exceptions (which the log hands to its entry
// callback without the preprocessing ErrorLog sees) through the log's entry
// callback. Log lines and warnings are kept too, for tests that read what a
// script wrote or what the engine warned about.
// One guard at a time; main-thread entries only.

#include "Tests/Player/PlayerTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class GameLogGuard
{
public:
    GameLogGuard() = default;
    GameLogGuard(const GameLogGuard&) = delete;
    GameLogGuard& operator=(const GameLogGuard&) = delete;

    // Starts listening (before the engine starts, to see start-up too).
    void Install();

    // Entries containing part are expected from now on: they do not fail the
    // test, however many come. CountFailures tells how many came.
    void Expect(const std::string& part);
    // Error, assertion and exception entries containing part since the guard
    // was installed.
    int CountFailures(const std::string& part) const;
    // Log lines ("log" entries, Debug.Write's among them) containing part,
    // and the lines themselves, since the last TakeLines.
    int CountLines(const std::string& part) const;
    std::vector<std::string> TakeLines();
    // Warning entries containing part since the guard was installed.
    int CountWarnings(const std::string& part) const;

    // Adds a test failure for every error, assertion or exception entry since
    // the last check that no Expect announced.
    void CheckNoUnexpectedEntries();

private:
    std::unique_ptr<ErrorLog> m_Errors;
    std::vector<std::string> m_Expected;
    size_t m_CheckedErrors = 0;
    size_t m_CheckedOthers = 0;
};
