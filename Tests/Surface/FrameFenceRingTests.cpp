// Which fence ending a frame waits for, what happens when a fence cannot be
// made, and that every fence made is destroyed once, on fences that only log.

#include "PlatformDependent/iPhonePlayer/Surface/FrameFenceRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace
{
// What the fences were asked, in order: "c3" made fence 3, "c-" could make
// none, "w3" waited for fence 3, "d3" destroyed it, "finish".
struct FenceLog
{
    std::string text;
    std::set<intptr_t> live;
    bool createFails = false;
    intptr_t made = 0;

    void Add(const std::string& entry) { text += (text.empty() ? "" : " ") + entry; }
};

class LoggedFences : public FrameFenceRing::Fences
{
public:
    explicit LoggedFences(FenceLog& log) : m_Log(log) {}

    void* Create() override
    {
        if (m_Log.createFails)
        {
            m_Log.Add("c-");
            return nullptr;
        }
        const intptr_t fence = ++m_Log.made;
        m_Log.live.insert(fence);
        m_Log.Add("c" + std::to_string(fence));
        return reinterpret_cast<void*>(fence);
    }
    void Wait(void* fence) override
    {
        EXPECT_EQ(m_Log.live.count(Number(fence)), 1u) << "waited for a fence not alive";
        m_Log.Add("w" + std::to_string(Number(fence)));
    }
    void Destroy(void* fence) override
    {
        EXPECT_EQ(m_Log.live.erase(Number(fence)), 1u) << "destroyed a fence not alive";
        m_Log.Add("d" + std::to_string(Number(fence)));
    }
    void Finish() override { m_Log.Add("finish"); }

private:
    static intptr_t Number(void* fence) { return reinterpret_cast<intptr_t>(fence); }
    FenceLog& m_Log;
};

struct RingCase
{
    const char* name;
    // One character a frame: '+' its fence can be made, '-' it cannot.
    const char* frames;
    // The log, frames separated by "|", then what the ring's end destroys.
    const char* expected;
};

TEST(FrameFenceRingTest, EndingAFrameWaitsForTheFenceTwoFramesBack)
{
    const RingCase cases[] = {
        {"steady frames", "+++++", "c1 | c2 | c3 w1 d1 | c4 w2 d2 | c5 w3 d3 | end d4 d5"},
        {"ended after one frame", "+", "c1 | end d1"},
        // A frame without a fence finishes every frame: nothing older is
        // waited for, then or later.
        {"a fence that cannot be made", "++-+++", "c1 | c2 | c- finish d1 d2 | c3 | c4 | c5 w3 d3 | end d4 d5"},
        {"no fences at all", "---", "c- finish | c- finish | c- finish | end"},
        {"one fence between failures", "-+-", "c- finish | c1 | c- finish d1 | end"},
    };
    for (const RingCase& ringCase : cases)
    {
        FenceLog log;
        {
            FrameFenceRing ring(std::make_unique<LoggedFences>(log));
            for (const char* frame = ringCase.frames; *frame != '\0'; ++frame)
            {
                log.createFails = *frame == '-';
                ring.EndFrame();
                log.Add("|");
            }
            log.Add("end");
        }
        EXPECT_EQ(log.text, ringCase.expected) << ringCase.name;
        EXPECT_TRUE(log.live.empty()) << ringCase.name << ": " << log.live.size() << " fences never destroyed";
    }
}
} // namespace
