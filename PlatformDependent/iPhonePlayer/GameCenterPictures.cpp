/*
 * Makes the textures that scripts get for player pictures and moves work to the main thread.
 * TextureFromPlayerPhoto chooses between the photo it was given, which may be a cached one, and a
 * blank placeholder; both kinds of texture come from NewUserTexture and give null when it does.
 * The two step helpers run a step at once on the main thread and post it from any other.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterPictures.h"

#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <cstring>

namespace
{
const int kEmptyUserImageSize = 76;
// The service's error domain, and its code for a player without a photo.
const char* const kGameCenterErrorDomain = "GKErrorDomain";
const int kNoProfilePhotoCode = 3;

// A new run-time texture initialised to the size, ARGB, no mip maps; null
// (and the object destroyed) when the size is refused.
Texture2D* NewUserTexture(int width, int height)
{
    Texture2D* texture = CreateTexture2DObject(kAfterLoadDefault, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, kTexFormatARGB32, 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    return texture;
}
} // namespace

MonoObject* TextureFromUIImage(const GameCenterImage& image)
{
    Texture2D* texture = NewUserTexture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (texture == nullptr)
        return nullptr;
    LoadMemoryBufferIntoTexture(*texture, image.png.data(), image.png.size(), false, false);
    return ScriptingObjectOf(texture);
}

MonoObject* CreateEmptyUserImage()
{
    Texture2D* texture = NewUserTexture(kEmptyUserImageSize, kEmptyUserImageSize);
    if (texture == nullptr)
        return nullptr;
    // New pixels are undefined; the placeholder is transparent black.
    std::memset(texture->GetRawImageData(), 0, texture->GetCompleteImageSize());
    // Comes after the clearing, so that the update works on the zeroed pixels.
    texture->UpdateImageData();
    return ScriptingObjectOf(texture);
}

MonoObject* TextureFromPlayerPhoto(const GameCenterImage* photo, const GameCenterError* error)
{
    if (error != nullptr)
    {
        PrintConsole("Failed to download image: %s\n", error->description.c_str());
        // Domain and code are compared together, as a code has meaning only within its domain; a
        // match adds a log line and changes nothing else.
        if (error->domain == kGameCenterErrorDomain && error->code == kNoProfilePhotoCode)
            PrintConsole("The user probably does not have a profile photo set up\n");
        // An error does not rule out a photo: one that came along is used below, and only an error
        // without one gives the placeholder here.
        if (photo == nullptr)
            return CreateEmptyUserImage();
        PrintConsole("Using cached image\n");
    }
    if (photo == nullptr)
        return CreateEmptyUserImage();
    return TextureFromUIImage(*photo);
}

// On the main thread the step has run when this returns; from another thread it is only posted, so
// callers cannot count on its effects yet.
void GameCenterRunOnMainThread(std::function<void()> step)
{
    if (Thread::CurrentThreadIsMainThread())
        step();
    else
        GetMainRunLoop().Post(std::move(step), false);
}

std::function<void(const GameCenterImage*, const GameCenterError*)>
GameCenterPictureStepOnMainThread(std::function<void(const GameCenterImage* image, const GameCenterError* error)> step)
{
    return [step = std::move(step)](const GameCenterImage* image, const GameCenterError* error)
    {
        // Image and error are copied because a posted step may run after the handler has returned.
        // The flags keep a null apart from an empty value. The step gets pointers to these copies,
        // which it must not keep beyond its call.
        const bool hasImage = image != nullptr;
        const bool hasError = error != nullptr;
        GameCenterImage keptImage = hasImage ? *image : GameCenterImage();
        GameCenterError keptError = hasError ? *error : GameCenterError();
        GameCenterRunOnMainThread([step, hasImage, hasError, keptImage, keptError]
                                  { step(hasImage ? &keptImage : nullptr, hasError ? &keptError : nullptr); });
    };
}
