/*
 * Writes log lines to standard error and formats dates as UTC text, taking non-finite seconds as
 * 0.
 */
#include "PlatformDependent/iPhonePlayer/PlatformLog.h"

#include <cmath>
#include <cstdio>
#include <ctime>

void PlatformLog(const std::string& text)
{
    const bool endsLine = !text.empty() && text.back() == '\n';
    std::fprintf(stderr, "%s%s", text.c_str(), endsLine ? "" : "\n");
}

std::string DescribePlatformDate(double seconds)
{
    // Floor keeps times before 1970 in their own second: -0.5 gives 23:59:59.
    const std::time_t whole = std::isfinite(seconds) ? std::time_t(std::floor(seconds)) : 0;
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}
