/*
 * Checks that a default Rectf is zero and that Clip shrinks a rectangle in place to its overlap
 * with another.
 */
#include "Runtime/Math/Rect.h"

#include <gtest/gtest.h>

TEST(Rect, DefaultIsAllZeros)
{
    EXPECT_EQ(Rectf(), Rectf(0, 0, 0, 0));
}

TEST(Rect, Clip)
{
    struct Case
    {
        const char* name;
        Rectf rect;
        Rectf clip;
        Rectf expected;
    };
    // Clip takes the larger start and the smaller end on each axis. For "overlap", x runs from 5
    // to min(10, 15) = 10, so the width is 5. For "disjoint" it would run from 20 to 10; the width
    // becomes 0, not -10, and the origin stays at the clip's corner.
    const Case cases[] = {
        {"overlap", Rectf(0, 0, 10, 10), Rectf(5, 2, 10, 4), Rectf(5, 2, 5, 4)},
        {"inside the clip", Rectf(2, 3, 4, 5), Rectf(0, 0, 100, 100), Rectf(2, 3, 4, 5)},
        {"clip inside", Rectf(0, 0, 100, 100), Rectf(2, 3, 4, 5), Rectf(2, 3, 4, 5)},
        {"touching edge", Rectf(0, 0, 10, 10), Rectf(10, 0, 5, 5), Rectf(10, 0, 0, 5)},
        {"disjoint", Rectf(0, 0, 10, 10), Rectf(20, 30, 5, 5), Rectf(20, 30, 0, 0)},
        {"negative origin", Rectf(-10, -10, 15, 15), Rectf(-5, -20, 100, 20), Rectf(-5, -10, 10, 10)},
    };
    for (const Case& c : cases)
    {
        Rectf rect = c.rect;
        rect.Clip(c.clip);
        EXPECT_EQ(rect, c.expected) << c.name << ": " << rect.x << " " << rect.y << " " << rect.width << " "
                                    << rect.height;
    }
}
