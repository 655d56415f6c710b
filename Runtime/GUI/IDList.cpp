/*
 * Gives controls the same IDs pass after pass by matching hints forward from a moving index, and
 * draws new IDs from a counter in the shared GUI state.
 */
#include "Runtime/GUI/IDList.h"

#include "Runtime/GUI/GUIState.h"

int IDList::CalculateNextFromHintList(int hint)
{
    for (size_t position = size_t(index); position < entries.size(); ++position)
    {
        if (entries[position].hint != hint)
            continue;
        index = int(position) + 1;
        if (entries[position].id != 0)
            return entries[position].id;
        break;
    }
    GUIState& state = GetGUIState();
    const int id = state.m_NextControlID++;
    entries.push_back(Entry{hint, id});
    index = int(entries.size());
    return id;
}

void IDList::Internal_SkipToControlID(int id)
{
    for (size_t position = size_t(index); position < entries.size(); ++position)
    {
        if (entries[position].id == id)
        {
            // Stops on the entry, not past it, so the next lookup can still answer it.
            index = int(position);
            return;
        }
    }
}
