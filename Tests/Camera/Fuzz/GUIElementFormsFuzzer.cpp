// Reads arbitrary bytes as the stored form of a GUI text or a GUI texture,
// then draws the loaded element through a GUI layer on a recording null
// device with the built-in resources of the default data folder (the built-in
// font, its material and the GUI-texture shader), and measures its screen
// rectangle. A crash, hang or out-of-bounds access is a fault, and so is a
// record that does not write back what it read again.
//
// Layout of an input: byte 0 picks the form (bit 0 clear: GUI text, set: GUI
// texture) and the feeding (bit 1 clear: the rest is the record; set: the
// rest, after two bytes giving a position, is laid over a sample record of
// the form there). Bit 2 keeps the record's own font or texture reference
// instead of the sample's live one; bit 3 draws into a camera rectangle of
// zero size.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/Support/StoredForms.h"
#include "Tests/Support/TestPaths.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<UInt8> gSamples[2];
Texture2D* gTexture = nullptr;
Font* gFont = nullptr;
SceneTestBase* gScene = nullptr;

Orvex::GameObject& MakeElementObject(SceneTestBase& fixture, int form, GUIElement*& element)
{
    Orvex::GameObject* gameObject = MakeGameObject("Element", false);
    fixture.Track(gameObject);
    gameObject->QueryTransform()->SetLocalPosition(Vector3f(0.25F, 0.5F, 0.0F));
    element = static_cast<GUIElement*>(
        AddComponentUnchecked(*gameObject, form == 0 ? kClassIDGUIText : kClassIDGUITexture, nullptr, nullptr));
    return *gameObject;
}

std::vector<UInt8> MakeSample(int form)
{
    SceneTestBase fixture;
    GUIElement* element = nullptr;
    MakeElementObject(fixture, form, element);
    if (form == 0)
    {
        GUIText& text = static_cast<GUIText&>(*element);
        text.SetText("Fuzzed\ttext\nof two lines");
        text.SetAnchor(4);
        text.SetAlignment(1);
        text.SetPixelOffset(Vector2f(3.0F, -2.0F));
        text.SetFont(PPtr<Font>(gFont));
    }
    else
    {
        GUITexture& texture = static_cast<GUITexture&>(*element);
        texture.SetTexture(gTexture);
        texture.SetPixelInset(Rectf(-20.0F, -10.0F, 40.0F, 20.0F));
        texture.SetBorders(4, 6, 2, 3);
    }
    return WriteStoredForm(*element);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    // Kept to the end of the process: destroying it among the exit-time
    // destructors would run after the tables it walks are gone. Held by a
    // global so that the leak checker sees it as still in use.
    gScene = new SceneTestBase();
    auto* resources = new PathNamePersistentManager(0, 2);
    resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
    GetBuiltinResourceManager().InitializeResources();
    gFont = static_cast<Font*>(GetBuiltinResourceManager().GetResource(kClassIDFont, "Arial.ttf"));
    gTexture = static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    gTexture->Reset();
    gTexture->InitTexture(12, 20, kTexFormatRGBA32, 1);
    gTexture->UpdateImageData();
    for (int form = 0; form < 2; ++form)
        gSamples[form] = MakeSample(form);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int form = data[0] & 1;
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, (data[0] & 2) != 0, gSamples[form], record))
        return 0;

    SceneTestBase fixture;
    Orvex::GameObject* eye = MakeGameObject("Eye");
    fixture.Track(eye);
    AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr);
    GUILayer* layer = static_cast<GUILayer*>(AddComponentUnchecked(*eye, kClassIDGUILayer, nullptr, nullptr));

    GUIElement* element = nullptr;
    Orvex::GameObject& gameObject = MakeElementObject(fixture, form, element);
    ReadStoredForm(*element, record);
    // The stored game-object reference resolves to nothing here.
    element->SetGameObjectInternal(&gameObject);
    if ((data[0] & 4) == 0)
    {
        if (form == 0)
            static_cast<GUIText*>(element)->SetFont(PPtr<Font>(gFont));
        else
            static_cast<GUITexture*>(element)->SetTexture(gTexture);
    }
    element->AfterLoad(kAfterLoadFromDisk);
    gameObject.Activate();
    if (layer != nullptr)
        GUILayer::RenderGUILayer(*layer);
    const Rectf camera = (data[0] & 8) != 0 ? Rectf(0.0F, 0.0F, 0.0F, 0.0F) : Rectf(0.0F, 0.0F, 320.0F, 480.0F);
    element->RenderGUIElement(camera);
    const Rectf rect = element->GetScreenRect(camera);
    if (rect.width == 12345.0F)
        return 0;

    const std::vector<UInt8> first = WriteStoredForm(*element);
    GUIElement* again = nullptr;
    Orvex::GameObject& otherObject = MakeElementObject(fixture, form, again);
    ReadStoredForm(*again, first);
    const bool same = WriteStoredForm(*again) == first;
    again->SetGameObjectInternal(&otherObject);
    if (!same)
        __builtin_trap();
    return 0;
}
