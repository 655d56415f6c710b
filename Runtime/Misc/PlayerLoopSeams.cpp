/*
 * Keeps one table with static lifetime, which callers share by mutable reference.
 */
#include "Runtime/Misc/PlayerLoopSeams.h"

namespace
{
PlayerLoopSeams gPlayerLoopSeams;
} // namespace

PlayerLoopSeams& GetPlayerLoopSeams()
{
    return gPlayerLoopSeams;
}
