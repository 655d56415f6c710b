/*
 * Holds the one seams table, with null members until filled.
 */
#include "Runtime/Audio/AudioCustomFilterSeams.h"

AudioCustomFilterSeams& GetAudioCustomFilterSeams()
{
    static AudioCustomFilterSeams seams;
    return seams;
}
