#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <string>

// An asset that holds a text: a plain text file of the game, and the base of
// script and shader assets (which keep their source in it).
class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, kClassIDTextAsset, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef BasicLabelledString<kMemTextAsset> ScriptString;

    // Empty script and path.
    TextAsset(MemLabel label, ObjectCreationMode mode);
    ~TextAsset() override;

    // Object: nothing to set up; script and shader assets call it as their
    // base.
    void AfterLoad(AfterLoadMode mode) override;

    // Stores the text. Unless keepAsIs is set, text that is not valid UTF-8
    // (and so cannot become a managed string) is stored with only its bytes
    // 0-126, in order: every byte above 126 is dropped. Always true.
    virtual bool AssignScript(const std::string& text, bool keepAsIs);
    // AssignScript(text, false); a shader also parses the text.
    virtual bool SetScript(const std::string& text);
    // The name the text declares for itself: empty for a plain text (a script
    // answers its class name, a shader its shader name).
    virtual std::string GetDeclaredName() const;

    const ScriptString& GetScript() const { return m_Script; }
    // A path stored with the asset; the player does not use it.
    void SetPathName(const std::string& pathName) { m_PathName.assign(pathName.data(), pathName.size()); }
    const ScriptString& GetPathName() const { return m_PathName; }

    static void RegisterClass();

private:
    ScriptString m_Script;
    ScriptString m_PathName;
};

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}
