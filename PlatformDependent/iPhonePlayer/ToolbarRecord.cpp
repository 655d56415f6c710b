/*
 * Finds a bar button by linear search; the result points into items, so changing that vector can
 * invalidate it.
 */
#include "PlatformDependent/iPhonePlayer/ToolbarRecord.h"

const BarButtonRecord* ToolbarRecord::FindSystemItem(int systemItem) const
{
    for (const BarButtonRecord& item : items)
    {
        if (item.systemItem == systemItem)
            return &item;
    }
    return nullptr;
}
