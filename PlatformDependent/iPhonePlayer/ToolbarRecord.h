#pragma once

#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

#include <functional>
#include <vector>

// A bar button of a toolbar: a system item (0 Done) with its action, or an
// item that carries a custom view. Tests press it.
struct BarButtonRecord
{
    int systemItem = -1;
    ViewRecord* customView = nullptr; // not owned
    std::function<void()> action;

    void Press() const
    {
        if (action)
            action();
    }
};

// A toolbar: a view with its bar items in order.
class ToolbarRecord : public ViewRecord
{
public:
    explicit ToolbarRecord(const Rectf& frame) : ViewRecord(frame) {}

    std::vector<BarButtonRecord> items;

    // The first item of the system item (0 Done), or null.
    const BarButtonRecord* FindSystemItem(int systemItem) const;
};
