/*
 * Holds the process-wide slot table, which every caller shares by reference.
 */
#include "Runtime/Misc/EngineSeams.h"

namespace
{
EngineSeams gEngineSeams;
} // namespace

EngineSeams& GetEngineSeams()
{
    return gEngineSeams;
}
