// The text mesh cache in the player on its default data: the player's own
// start-up fills the cache's slots, so a level load and the engine's clean-up
// empty the cache.

#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kFrames = 40;
const std::vector<UInt16> kText = {'c', 'a', 'c', 'h', 'e', 'd'};

// While level 0 runs from frame 20 on, one text is looked up every frame, so
// that only a flush can take it; in level 1's first frame the cache is read
// for it (level 1's own GUI panel has texts of its own in the cache by then).
int CachedCopies()
{
    const UTF16String text(kText.data(), int(kText.size()));
    int copies = 0;
    for (const TextMeshGenerator2* generator : TextMeshGenerator2::GetCache())
        copies += generator->GetText().Equals(text) ? 1 : 0;
    return copies;
}

int gSizeBeforeLoad = -1;
int gSizeAfterLoad = -1;
bool gRefound = false;

void UseTheCache(int frame)
{
    const int level = GetLoadedLevel();
    if (level == 0 && frame >= 20)
    {
        TextMeshGenerator2::Lookup(UTF16String(kText.data(), int(kText.size())), nullptr, 0, 0.0F, 16.0F, 0, 0);
        gSizeBeforeLoad = CachedCopies();
    }
    else if (level == 1 && gSizeAfterLoad < 0)
    {
        gSizeAfterLoad = CachedCopies();
        // Made again for the clean-up to take.
        TextMeshGenerator2::Lookup(UTF16String(kText.data(), int(kText.size())), nullptr, 0, 0.0F, 16.0F, 0, 0);
        gRefound = CachedCopies() == 1;
    }
}
} // namespace

TEST(TextMeshCachePlayerTest, ALevelLoadAndTheEngineCleanUpEmptyTheCache)
{
    RunInFreshProcess(
        []
        {
            AppController::SetFrameHook(&UseTheCache);
            ErrorLog log;
            RunDefaultDataHeadless(kFrames);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(gSizeBeforeLoad, 1);
            EXPECT_EQ(gSizeAfterLoad, 0);
            EXPECT_TRUE(gRefound);
            EXPECT_TRUE(TextMeshGenerator2::GetCache().empty());
        });
}
