#include "Runtime/Allocator/ThreadBlockCache.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

constinit thread_local ThreadBlockCache::Lists ThreadBlockCache::t_Lists = {};

namespace
{
pthread_key_t gExitKey;
// 1 when the key exists, -1 when it could not be made.
int gExitKeyState = 0;
pthread_once_t gExitKeyOnce = PTHREAD_ONCE_INIT;
pthread_once_t gProcessExitOnce = PTHREAD_ONCE_INIT;
} // namespace

bool ThreadBlockCache::Arm()
{
    Lists& lists = t_Lists;
    if (lists.state == kClosed)
        return false;
    // The key's destructor runs when the thread ends (not for the main thread,
    // whose cache lives to process exit).
    pthread_once(&gExitKeyOnce,
                 [] { gExitKeyState = pthread_key_create(&gExitKey, &ThreadBlockCache::OnThreadExit) == 0 ? 1 : -1; });
    if (gExitKeyState != 1 || pthread_setspecific(gExitKey, &lists) != 0)
        return false;
    // Registered at the first block kept, so the handler runs after those of
    // everything set up later, whose releases it then takes along. Without
    // it the process still ends; only its last blocks stay cached.
    pthread_once(&gProcessExitOnce, [] { atexit(&ThreadBlockCache::Close); });
    lists.state = kOpen;
    return true;
}

void ThreadBlockCache::OnThreadExit(void*)
{
    Close();
}

void ThreadBlockCache::Close()
{
    Flush();
    t_Lists.state = kClosed;
}

void ThreadBlockCache::Flush()
{
    Lists& lists = t_Lists;
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        void* block = lists.heads[sizeClass];
        while (block != nullptr)
        {
            UnpoisonPoolBytes(block, HeapBlockBytes(block));
            void* next = *static_cast<void**>(block);
            free(block);
            block = next;
        }
        lists.heads[sizeClass] = nullptr;
        lists.counts[sizeClass] = 0;
    }
    lists.bytes = 0;
}

void ThreadBlockCache::ReportBlockTooSmall(size_t heldBytes, int sizeClass)
{
    // No allocation here: the heap's state is in doubt.
    std::fprintf(stderr, "%s:%d: the block cache kept a block of %zu bytes among its blocks of %zu bytes\n", __FILE__,
                 __LINE__, heldBytes, ClassBytes(sizeClass));
    std::abort();
}

int ThreadBlockCache::GetCachedBlockCount()
{
    int count = 0;
    for (uint16_t classCount : t_Lists.counts)
        count += classCount;
    return count;
}

size_t ThreadBlockCache::GetCachedBytes()
{
    return t_Lists.bytes;
}
