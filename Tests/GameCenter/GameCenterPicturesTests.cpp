/*
 * Checks how player photos become Texture2D objects for C#, at sign-in, by direct conversion of a
 * photo and an error, and when the handler runs on another thread. PictureOf leads from the
 * managed wrapper to the native texture, and two helpers built on it tell the empty 76 by 76
 * picture from the 2 by 2 test photo. The platform state and the service are reached through
 * process-wide Get() calls, so each scenario runs in a fresh process. The upload counters show
 * whether textures were made on the main thread.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPictures.h"
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/GameCenter/GameCenterTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
// The picture behind a managed wrapper, checked to arrive as a Texture2D.
Texture2D* PictureOf(MonoObject* wrapper)
{
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // pointer. The failure is therefore recorded here, null is returned, and the callers assert on
    // the result.
    EXPECT_NE(wrapper, nullptr);
    if (wrapper == nullptr)
        return nullptr;
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "Texture2D");
    // Gives null when the native object is not a Texture2D, which the callers' assertion then
    // reports.
    return dynamic_cast<Texture2D*>(ScriptingObjectToObject(wrapper));
}

void ExpectEmptyUserImage(MonoObject* wrapper)
{
    Texture2D* texture = PictureOf(wrapper);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 76);
    EXPECT_EQ(texture->GetDataHeight(), 76);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    const UInt8* pixels = texture->GetRawImageData();
    ASSERT_NE(pixels, nullptr);
    // ASSERT stops at the first wrong byte. With EXPECT, a single level of 76 * 76 * 4 = 23104
    // bytes could print as many failures.
    for (int index = 0; index < texture->GetCompleteImageSize(); ++index)
        ASSERT_EQ(pixels[index], 0) << "byte " << index;
}

void ExpectPlainPhoto(MonoObject* wrapper)
{
    Texture2D* texture = PictureOf(wrapper);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_EQ(texture->GetDataHeight(), 2);
}

TEST(GameCenterPicturesTest, UserImageIsNewBeforeAuthenticationAndTheStoredOneAfter)
{
    struct Case
    {
        const char* version;
        bool photo;
    };
    // After sign-in, "5.0" yields the player's photo and "4.3" the empty picture; the rules on
    // object identity are the same for both.
    for (const Case& entry : {Case{"5.0", true}, Case{"4.3", false}})
    {
        RunInFreshProcess(
            [entry]
            {
                StartGameCenterRuntime(entry.version);
                GameCenterPlatformState& state = GameCenterPlatformState::Get();
                MonoObject* first = state.GetUserImage();
                MonoObject* second = state.GetUserImage();
                ExpectEmptyUserImage(first);
                ExpectEmptyUserImage(second);
                // Before sign-in nothing is stored, so two calls must give two separate objects.
                EXPECT_NE(first, second);

                state.Authenticate();
                EXPECT_EQ(SettleGameCenter(), "AuthenticateCallbackWrapper(1)@main;");
                MonoObject* stored = state.GetUserImage();
                if (entry.photo)
                    ExpectPlainPhoto(stored);
                else
                    ExpectEmptyUserImage(stored);
                EXPECT_NE(stored, second);
                EXPECT_EQ(state.GetUserImage(), stored);
                // Collecting the highest generation is a full collection. The stored picture must
                // come through it as the same managed object, not as a new wrapper.
                mono_gc_collect(mono_gc_max_generation());
                EXPECT_EQ(state.GetUserImage(), stored);
                // Without this check, the next one would also pass if no texture had been uploaded
                // at all.
                EXPECT_GT(GameCenterTextureUploads(), 0);
                EXPECT_EQ(GameCenterOffMainThreadTextureUploads(), 0);
            });
    }
}

TEST(GameCenterPicturesTest, PhotoErrorsAreLoggedAndAMissingPhotoGivesTheEmptyPicture)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            const GameCenterImage plain = PlainGameCenterPicture();
            ASSERT_FALSE(plain.png.empty());

            // The three errors separate code from domain. Only code 3 in GKErrorDomain brings the
            // hint about a missing profile photo; code 2 in that domain and code 3 in another one
            // do not.
            const GameCenterError noPhoto{"No photo.", "GKErrorDomain", 3};
            const GameCenterError offline{"Offline.", "GKErrorDomain", 2};
            const GameCenterError otherDomain{"Other.", "NSURLErrorDomain", 3};
            struct Case
            {
                const GameCenterImage* photo;
                const GameCenterError* error;
                const char* console;
                bool empty;
            };
            // The photo decides the picture and the error decides the console text. In the last
            // row both are given: the error is logged, but the photo is still used. Without a
            // photo the result is the empty picture, with or without an error.
            for (const Case& entry : {
                     Case{&plain, nullptr, "", false},
                     Case{nullptr, nullptr, "", true},
                     Case{nullptr, &noPhoto,
                          "Failed to download image: No photo.\n"
                          "The user probably does not have a profile photo set up\n",
                          true},
                     Case{nullptr, &otherDomain, "Failed to download image: Other.\n", true},
                     Case{&plain, &offline, "Failed to download image: Offline.\nUsing cached image\n", false},
                 })
            {
                // Captured anew for each row, so the exact comparison sees that row's output
                // alone.
                testing::internal::CaptureStdout();
                MonoObject* picture = TextureFromPlayerPhoto(entry.photo, entry.error);
                EXPECT_EQ(testing::internal::GetCapturedStdout(), entry.console);
                if (entry.empty)
                    ExpectEmptyUserImage(picture);
                else
                    ExpectPlainPhoto(picture);
            }
        });
}

TEST(GameCenterPicturesTest, APictureForAHandlerOnAnotherThreadIsMadeOnTheMainThread)
{
    for (GameCenterDelivery delivery : {kGameCenterDeliverOnWorkerThread, kGameCenterDeliverOnNewThread})
    {
        RunInFreshProcess(
            [delivery]
            {
                StartGameCenterRuntime("5.0");
                GameCenterService::Get().SetDelivery(delivery);
                GameCenterPlatformState::Get().Authenticate();
                // A handler can start a further request, so the second wait covers work begun
                // during the first. No main loop runs in between, which keeps the main thread's
                // part pending for the checks below.
                GameCenterService::Get().WaitForThreads();
                GameCenterService::Get().WaitForThreads();
                // The picture and the reply after it wait for the main thread.
                EXPECT_EQ(GameCenterGetQueuedCallbackCount(), 0);
                EXPECT_EQ(GameCenterTextureUploads(), 0);
                // Only now can the picture be made; the reply that depends on it follows and is
                // collected by the settling.
                RunGameCenterMainLoop();
                EXPECT_EQ(SettleGameCenter(), "AuthenticateCallbackWrapper(1)@main;");
                ExpectPlainPhoto(GameCenterPlatformState::Get().GetUserImage());
                EXPECT_GT(GameCenterTextureUploads(), 0);
                EXPECT_EQ(GameCenterOffMainThreadTextureUploads(), 0);
            });
    }
}
} // namespace
