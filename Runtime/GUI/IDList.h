#pragma once

#include <vector>

// The native part of a control-ID list: the (hint, ID) pairs handed out to
// the immediate-mode controls of one script behaviour (or of the in-game
// windows), in the order they were first asked for, and the position of the
// next expected control of the current pass. Plain data, so that the
// scripting host keeps one inside its per-behaviour GUI record without
// linking the GUI library; the operations are the GUI library's. Main thread
// only.
struct IDList
{
    struct Entry
    {
        int hint;
        int id;
    };

    // Starts a pass: the next control is expected at the first entry.
    void ResetIdx() { index = 0; }
    // The ID of the next control with this hint: the first entry at or after
    // the index with the hint answers its ID (a 0 ID ends the search); none
    // appends a fresh process-wide ID at the end and moves the index there.
    int CalculateNextFromHintList(int hint);
    // Moves the index onto the first entry at or after it whose ID is id;
    // the index stays when there is none.
    void Internal_SkipToControlID(int id);

    int index = 0;
    std::vector<Entry> entries;
};
