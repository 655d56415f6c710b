#pragma once

#include <cstddef>

class rcContext;

// The navigation library's build and log context as the engine gives it: its
// log and timer hooks do nothing and its accumulated-time query answers -1.
// The library's context type is built in place inside this object, so a
// context lives on the caller's stack like any value while the library's
// headers stay out of this one.
class OrvexContext
{
public:
    // state switches the library's logging and timers on (they still reach
    // the empty hooks only).
    explicit OrvexContext(bool state = true);
    ~OrvexContext();
    OrvexContext(const OrvexContext&) = delete;
    OrvexContext& operator=(const OrvexContext&) = delete;

    // What the library's build functions take.
    rcContext& Get();

private:
    static constexpr std::size_t kStorageSize = 32;
    alignas(std::max_align_t) unsigned char m_Storage[kStorageSize];
};
