/*
 * Checks the property sheet: its values, its texture environments and the vectors derived from
 * them, its lookups, blending, copying and lifetime. Binding a texture links the sheet's
 * environment into that texture's user list, and through this link later texture changes reach the
 * "_ST" vector and the sheet's owner. The static lookups search the sheet, the global sheet and
 * the device's built-in tables and report the source as a number: 0 for the sheet, 1 for the
 * global sheet, 2 for the device, 3 for an empty name and 4 for not found.
 */
#include "External/glimmer/Library/PropertySheet.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"

#include <atomic>
#include <thread>

using Glimmer::PropertySheet;
using Glimmer::TexEnv;

namespace
{
// Holds the creator's reference.
struct SheetRef
{
    PropertySheet* sheet;
    // The default argument is evaluated anew for each SheetRef, so each one gets a sheet of its
    // own. A sheet passed in must come with a reference to give up, since the destructor releases
    // one; copying a SheetRef would release the same reference twice.
    explicit SheetRef(PropertySheet* made = new PropertySheet()) : sheet(made) {}
    ~SheetRef() { sheet->Release(); }
    PropertySheet* operator->() const { return sheet; }
};

bool MatrixEquals(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Exact comparison without a tolerance, which suits matrices that are expected to be unchanged
    // copies.
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

class PropertySheetTest : public GlimmerTest
{
protected:
    PropertySheet& Global() { return *Glimmer::GetGlobalProperties(); }
    // Returns a reference, so writes through it change the tables that the lookups read.
    BuiltinShaderParams& Builtins() { return m_Device.GetBuiltinParamValues(); }
};

TEST_F(PropertySheetTest, CompanionsFollowTheBoundTexture)
{
    SheetRef sheet;
    const FastPropertyName mainTex("_MainTex");
    TestTexture texture(7, kTexDim2D, 64, 32);
    texture.m_UVScale = Vector2f(0.5F, 0.5F);

    // Scale and offset are set before any texture is bound and must survive the binding.
    sheet->SetTextureScale(mainTex, 2.0F, 2.0F);
    sheet->SetTextureOffset(mainTex, 0.25F, 0.5F);
    TexEnv* env = sheet->SetTexture(mainTex, &texture);
    // The scale is multiplied by the texture's UV scale, 2 * 0.5 = 1, while the offset passes
    // through unchanged.
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(1.0F, 1.0F, 0.25F, 0.5F));
    // The layout is 1/width, 1/height, width, height.
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_TexelSize")),
              Vector4f(1.0F / 64.0F, 1.0F / 32.0F, 64.0F, 32.0F));
    EXPECT_EQ(env->GetTextureID(), 7);
    EXPECT_EQ(env->GetTexDim(), kTexDim2D);
    // The environment's own list node is what the texture links, so the front entry is the very
    // same object.
    EXPECT_EQ(&texture.GetTexEnvUsers().front(), &env->GetUserNode());

    // Later transform changes keep "_ST" current through the stored pointer.
    sheet->SetTextureScaleOffsetComponent(mainTex, 1, 4.0F);
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(1.0F, 2.0F, 0.25F, 0.5F));
    // With the texture's UV scale now 1, the environment's own scale of (2, 4) shows through
    // unreduced.
    texture.GetTexEnvUsers().front()->SetUVScaleFromTexture(1.0F, 1.0F);
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(2.0F, 4.0F, 0.25F, 0.5F));

    // Unbinding resets the companions to neutral values, whatever scale and offset were set
    // before. The environment itself stays in the sheet, so the old pointer is still usable and
    // reports ID 0.
    sheet->SetTexture(mainTex, nullptr);
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(1.0F, 1.0F, 0.0F, 0.0F));
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_MainTex_TexelSize")), Vector4f(1.0F, 1.0F, 1.0F, 1.0F));
    EXPECT_EQ(env->GetTextureID(), 0);
    EXPECT_EQ(env->GetTexDim(), kTexDimNone);
}

TEST_F(PropertySheetTest, BuiltinCompanionsPointIntoTheDevice)
{
    // "orvex_Lightmap_TexelSize" is built-in vector 72; "orvex_Lightmap_ST"
    // is an ordinary name.
    SheetRef sheet;
    TestTexture texture(3, kTexDim2D, 16, 8);
    sheet->SetTexture(FastPropertyName("orvex_Lightmap"), &texture);
    // The texel size goes straight into the device table, which is why the sheet has no property
    // of that name below, while the ordinary "_ST" name does become one.
    EXPECT_EQ(Builtins().vectors[72], Vector4f(1.0F / 16.0F, 1.0F / 8.0F, 16.0F, 8.0F));
    EXPECT_TRUE(sheet->HasProperty(FastPropertyName("orvex_Lightmap_ST")));
    EXPECT_FALSE(sheet->HasProperty(FastPropertyName("orvex_Lightmap_TexelSize")));
}

TEST_F(PropertySheetTest, DimensionMismatchIsLoggedTwiceAndStillBound)
{
    SheetRef sheet;
    const FastPropertyName mainTex("_MainTex");
    // The declared dimension sits on the environment, so the entry has to exist before the texture
    // is bound.
    sheet->GetOrCreateTexEnvEntry(mainTex).texEnv->SetDeclaredDimension(kTexDim2D);
    TestTexture cube(9, kTexDimCUBE);
    {
        LogLines log;
        TexEnv* env = sheet->SetTexture(mainTex, &cube);
        EXPECT_EQ(env->GetTextureID(), 9);
        EXPECT_EQ(env->GetTexDim(), kTexDimCUBE);
        // The order matters: the environment reports the mismatch first, without knowing the
        // property name, and then the sheet repeats it with the name.
        EXPECT_EQ(log.Get(), (std::vector<std::string>{
                                 "External/glimmer/Library/texenv:221: Error assigning cubemap texture to 2D texture "
                                 "property: Dimensions must match",
                                 "External/glimmer/Library/properties:107: Error assigning cubemap texture to 2D "
                                 "texture property '_MainTex': Dimensions must match"}));
    }
    {
        LogLines log;
        sheet->SetTexEnv(mainTex, &cube, 1.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);
        ASSERT_EQ(log.Get().size(), 2u);
        // Finding the prefix at position 0 is a "starts with" test. The second message must come
        // from SetTexEnv's own place in the sheet code, not from the one that SetTexture reports.
        EXPECT_EQ(log.Get()[1].rfind("External/glimmer/Library/properties:157: ", 0), 0u) << log.Get()[1];
    }
    {
        // A property declared Any takes every dimension silently.
        LogLines log;
        sheet->SetTexture(FastPropertyName("_AnyTex"), &cube);
        EXPECT_TRUE(log.Get().empty());
    }
}

TEST_F(PropertySheetTest, SetTexEnvAppliesTheTransform)
{
    SheetRef sheet;
    TestTexture texture(4, kTexDim2D);
    TexEnv* env = sheet->SetTexEnv(FastPropertyName("_Detail"), &texture, 2.0F, 3.0F, 0.5F, 0.25F, 0.0F, 0.0F, 0.0F);
    // Elements 0 and 5 hold the x and y scale, 12 and 13 the x and y offset, as in a column-major
    // 4x4 matrix.
    EXPECT_EQ(env->GetOwnMatrix()[0], 2.0F);
    EXPECT_EQ(env->GetOwnMatrix()[5], 3.0F);
    EXPECT_EQ(env->GetOwnMatrix()[12], 0.5F);
    EXPECT_EQ(env->GetOwnMatrix()[13], 0.25F);
    EXPECT_FALSE(env->IsIdentity());
    EXPECT_EQ(sheet->GetVectorValue(FastPropertyName("_Detail_ST")), Vector4f(2.0F, 3.0F, 0.5F, 0.25F));
}

TEST_F(PropertySheetTest, ValueLookupsReportWhereTheyFoundTheirValue)
{
    SheetRef sheet;
    // A default-constructed name stands for the empty name, which is reported as kind 3 and not as
    // a failed search.
    const FastPropertyName own("_OrvexOwn"), global("_OrvexGlobal"), missing("_OrvexMissing");
    const FastPropertyName time("_Time"), lightMatrix("_LightMatrix0"), none;
    Matrix4x4f ownMatrix, globalMatrix, builtinMatrix;
    // Element 12 marks each matrix with a number of its own, so the result shows which source it
    // came from.
    ownMatrix[12] = 1.0F;
    globalMatrix[12] = 2.0F;
    builtinMatrix[12] = 3.0F;
    sheet->SetFloat(own, 1.0F);
    sheet->SetVector(own, Vector4f(1, 1, 1, 1));
    sheet->SetMatrix(own, ownMatrix);
    Global().SetFloat(global, 2.0F);
    Global().SetVector(global, Vector4f(2, 2, 2, 2));
    Global().SetMatrix(global, globalMatrix);
    // The sheet's value hides the global one.
    Global().SetFloat(own, 5.0F);
    // These are the device entries behind "_Time" and "_LightMatrix0". A float lookup of a
    // built-in vector yields its x, here 3.
    Builtins().vectors[48] = Vector4f(3, 4, 5, 6);
    Builtins().matrices[11] = builtinMatrix;

    struct Case
    {
        FastPropertyName name;
        // Matrices need a separate name, because a built-in name answers only for its own kind;
        // the other rows use the same name twice.
        FastPropertyName matrixName;
        int kind;
        float value;
        float matrixElement;
    };
    const Case cases[] = {
        {own, own, 0, 1.0F, 1.0F},   {global, global, 1, 2.0F, 2.0F},   {time, lightMatrix, 2, 3.0F, 3.0F},
        {none, none, 3, 0.0F, 0.0F}, {missing, missing, 4, 0.0F, 0.0F},
    };
    for (const Case& c : cases)
    {
        // Set to -1 before each call, so a lookup that failed to write the kind could not pass
        // with the value of the previous one.
        int kind = -1;
        EXPECT_EQ(PropertySheet::GetFloat(sheet.sheet, c.name, &kind), c.value) << c.kind;
        EXPECT_EQ(kind, c.kind);
        kind = -1;
        EXPECT_EQ(PropertySheet::GetVector(sheet.sheet, c.name, &kind).x, c.value) << c.kind;
        EXPECT_EQ(kind, c.kind);
        kind = -1;
        EXPECT_EQ(PropertySheet::GetMatrix(sheet.sheet, c.matrixName, &kind)[12], c.matrixElement) << c.kind;
        EXPECT_EQ(kind, c.kind);
    }
    // Each map answers only its own kind of value.
    EXPECT_EQ(PropertySheet::GetFloat(sheet.sheet, FastPropertyName("_OrvexVectorOnly")), 0.0F);
}

// A built-in ID reads only the device table of its own kind: "_Time" is
// vector 48, past the 12 matrices and the 14 texture environments.
TEST_F(PropertySheetTest, BuiltinIDsOfAnotherKindAreNotFound)
{
    SheetRef sheet;
    const FastPropertyName time("_Time"), lightMatrix("_LightMatrix0"), white("white");
    int kind = -1;
    // A failed matrix lookup gives the same value as a default-constructed matrix.
    EXPECT_TRUE(MatrixEquals(PropertySheet::GetMatrix(sheet.sheet, time, &kind), Matrix4x4f()));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(PropertySheet::GetFloat(sheet.sheet, lightMatrix, &kind), 0.0F);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(PropertySheet::GetVector(sheet.sheet, white, &kind), Vector4f());
    EXPECT_EQ(kind, 4);
    for (int dimension : {int(kTexDim2D), int(kTexDimAny)})
    {
        // With nothing found, the result is the default environment for the requested dimension,
        // and this holds for Any as well.
        EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, time, dimension, &kind), Glimmer::GetDefaultTexEnv(dimension));
        EXPECT_EQ(kind, 4);
    }
    // Starting from 0 proves that the -1 values are written by the call. The second name, an
    // ordinary one found nowhere, gives the same result as the built-in of another kind.
    int dimension = 0, texGen = 0;
    PropertySheet::GetTexEnvInfo(sheet.sheet, time, dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
    PropertySheet::GetTexEnvInfo(sheet.sheet, FastPropertyName("_OrvexNoTexture"), dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
}

TEST_F(PropertySheetTest, TexEnvLookupOrder)
{
    SheetRef sheet;
    TestTexture flat(5, kTexDim2D), cube(6, kTexDimCUBE), builtinTexture(8, kTexDim2D);
    const FastPropertyName white("white"), name("_OrvexLookedUp"), fallback("_OrvexFallback");
    int kind = -1;
    // A built-in name whose device environment has no texture goes on to
    // the sheet.
    TexEnv* ownWhite = sheet->SetTexture(white, &flat);
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, white, kTexDim2D, &kind), ownWhite);
    EXPECT_EQ(kind, 0);
    // From here on the device environment has a texture and so takes precedence over the sheet's
    // own "white", which won above.
    Builtins().texEnvs[0]->SetTexture(&builtinTexture);

    // A built-in name reads the device's environment.
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, white, kTexDim2D, &kind), Builtins().texEnvs[0]);
    EXPECT_EQ(kind, 2);
    // Dimensions must match too. The device texture and the sheet's own are both 2D, so a cube
    // request ends at the default environment.
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, white, kTexDimCUBE, &kind), Glimmer::GetDefaultTexEnv(4));
    EXPECT_EQ(kind, 4);

    // The sheet's environment without a texture falls back to its default
    // texture name in the global sheet, then to the global sheet's own.
    TexEnv* own = sheet->GetOrCreateTexEnvEntry(name).texEnv;
    own->SetDefaultTextureName(fallback.index);
    TexEnv* globalFallback = Global().SetTexture(fallback, &flat);
    TexEnv* globalSame = Global().SetTexture(name, &cube);
    // The fallback texture is 2D and fits the request, so it is taken before the global entry with
    // the same name.
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, name, kTexDim2D, &kind), globalFallback);
    EXPECT_EQ(kind, 1);
    // For a cube the 2D fallback does not fit, and the search moves on to the global sheet's own
    // entry, which holds the cube texture.
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, name, kTexDimCUBE, &kind), globalSame);
    EXPECT_EQ(kind, 1);
    // A built-in default texture name reads the device's environment.
    own->SetDefaultTextureName(white.index);
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, name, kTexDim2D, &kind), Builtins().texEnvs[0]);
    EXPECT_EQ(kind, 2);

    sheet->SetTexture(name, &flat);
    // With a texture of its own the sheet's environment comes first, and Any accepts whatever
    // dimension it has.
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, name, kTexDimAny, &kind), own);
    EXPECT_EQ(kind, 0);
    // No candidate is 3D: the sheet's own texture and the built-in default are 2D and the global
    // entry is a cube.
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, name, kTexDim3D, &kind), Glimmer::GetDefaultTexEnv(3));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(PropertySheet::GetTexEnv(sheet.sheet, FastPropertyName(), kTexDim2D, &kind),
              Glimmer::GetDefaultTexEnv(2));
    EXPECT_EQ(kind, 3);

    int dimension = 0, texGen = 0;
    own->SetTexGen(Glimmer::kTexGenCubeReflect);
    PropertySheet::GetTexEnvInfo(sheet.sheet, name, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
    EXPECT_EQ(texGen, Glimmer::kTexGenCubeReflect);
    // A null sheet is accepted and skipped, so the answer comes from the global sheet's cube
    // texture.
    PropertySheet::GetTexEnvInfo(nullptr, name, dimension, texGen);
    EXPECT_EQ(dimension, kTexDimCUBE);
    PropertySheet::GetTexEnvInfo(sheet.sheet, white, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
}

TEST_F(PropertySheetTest, LerpBlendsFloatsAndVectorsOfTheStartSheet)
{
    SheetRef start, end, blended;
    const FastPropertyName a("_OrvexA"), b("_OrvexB"), onlyEnd("_OrvexOnlyEnd"), color("_OrvexColor");
    start->SetFloat(a, 0.0F);
    end->SetFloat(a, 4.0F);
    start->SetFloat(b, 8.0F);
    end->SetFloat(onlyEnd, 100.0F);
    start->SetVector(color, Vector4f(0, 4, 8, 4));
    end->SetVector(color, Vector4f(4, 0, 8, 8));
    // Missing in the end sheet reads 0 there, not the global value.
    Global().SetFloat(b, 1000.0F);

    // Each result is start + (end - start) * 0.25. For a that is 0 + 4 * 0.25 = 1, for b 8 - 8 *
    // 0.25 = 6; reading the global 1000 for b would have given 256. The names come from the start
    // sheet, so a property found only in the end sheet is left out.
    blended->Lerp(*start.sheet, *end.sheet, 0.25F);
    EXPECT_EQ(blended->GetFloatValue(a), 1.0F);
    EXPECT_EQ(blended->GetFloatValue(b), 6.0F);
    EXPECT_FALSE(blended->HasProperty(onlyEnd));
    EXPECT_EQ(blended->GetVectorValue(color), Vector4f(1, 3, 8, 5));
}

TEST_F(PropertySheetTest, SetVectorComponentMakesMissingVectors)
{
    SheetRef sheet;
    const FastPropertyName name("_OrvexComponent");
    // A missing vector starts out as all zeros, and the second call keeps the component set by the
    // first.
    sheet->SetVectorComponent(name, 2, 5.0F);
    EXPECT_EQ(sheet->GetVectorValue(name), Vector4f(0, 0, 5, 0));
    sheet->SetVectorComponent(name, 0, 1.0F);
    EXPECT_EQ(sheet->GetVectorValue(name), Vector4f(1, 0, 5, 0));
}

TEST_F(PropertySheetTest, CopyKeepsCompanionValuesAndListsTheCopies)
{
    SheetRef defaults;
    const FastPropertyName mainTex("_MainTex");
    TestTexture texture(11, kTexDim2D, 128, 64);
    defaults->SetTexture(mainTex, &texture);
    defaults->SetTextureOffset(mainTex, 0.5F, 0.75F);
    defaults->SetFloat(FastPropertyName("_Cutoff"), 0.5F);
    // Marked without setting a vector, so the check on the copy shows that the color mark itself
    // is carried over.
    defaults->MarkColorProperty(FastPropertyName("_Color"));

    // The copy starts with a reference of its own, which this SheetRef takes over.
    SheetRef copy(new PropertySheet(*defaults.sheet));
    EXPECT_EQ(copy->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(1.0F, 1.0F, 0.5F, 0.75F));
    EXPECT_EQ(copy->GetVectorValue(FastPropertyName("_MainTex_TexelSize")),
              Vector4f(1.0F / 128.0F, 1.0F / 64.0F, 128.0F, 64.0F));
    EXPECT_EQ(copy->GetFloatValue(FastPropertyName("_Cutoff")), 0.5F);
    EXPECT_TRUE(copy->IsColorProperty(FastPropertyName("_Color")));

    TexEnv* copied = copy->FindTexEnv(mainTex);
    // An ASSERT, because the checks that follow mean little if both sheets share one environment.
    ASSERT_NE(copied, defaults->FindTexEnv(mainTex));
    EXPECT_EQ(copied->GetOwnerSheet(), copy.sheet);
    EXPECT_EQ(copied->GetOffset(), Vector2f(0.5F, 0.75F));
    // The copy's companions are its own: the source is untouched.
    copy->SetTextureOffset(mainTex, 0.0F, 0.0F);
    EXPECT_EQ(defaults->GetVectorValue(FastPropertyName("_MainTex_ST")), Vector4f(1.0F, 1.0F, 0.5F, 0.75F));
    // The copy sits just before its source in the texture's user list.
    EXPECT_EQ(&texture.GetTexEnvUsers().front(), &copied->GetUserNode());
    EXPECT_EQ(texture.GetTexEnvUsers().size(), 2);
}

TEST_F(PropertySheetTest, DestroyingASheetUnlinksItsEnvironments)
{
    TestTexture texture(12, kTexDim2D);
    {
        SheetRef sheet;
        sheet->SetTexture(FastPropertyName("_MainTex"), &texture);
        sheet->SetTexture(FastPropertyName("_BumpMap"), &texture);
        // One sheet can appear several times in a texture's list, once for each property bound to
        // it.
        EXPECT_EQ(texture.GetTexEnvUsers().size(), 2);
    }
    // The sheet is gone after the inner block while the texture lives on, so nodes left in its
    // list would point to destroyed environments.
    EXPECT_TRUE(texture.GetTexEnvUsers().empty());
}

struct DirtyOwner : Glimmer::PropertySheetOwner
{
    int dirty = 0;
    void SetPropertiesDirty() override { ++dirty; }
};

TEST_F(PropertySheetTest, TextureChangesMarkTheOwner)
{
    SheetRef sheet;
    DirtyOwner owner;
    TestTexture texture(13, kTexDim2D);
    sheet->SetTexture(FastPropertyName("_MainTex"), &texture);
    // Without an owner nothing is marked.
    texture.GetTexEnvUsers().front()->SetBiasFromTexture(0.5F);
    sheet->SetOwner(&owner);
    for (ListNode<TexEnv>& user : texture.GetTexEnvUsers())
    {
        user->SetBiasFromTexture(-1.0F);
        user->SetUVScaleFromTexture(0.5F, 0.25F);
    }
    // The list holds one environment, and each of the two setters marks the owner once.
    EXPECT_EQ(owner.dirty, 2);
    EXPECT_EQ(sheet->FindTexEnv(FastPropertyName("_MainTex"))->GetMipBias(), -1.0F);
}

// Counts its destructions.
class CountedSheet : public PropertySheet
{
public:
    // Keeps a reference to the counter, which therefore has to outlive the sheet.
    explicit CountedSheet(std::atomic<int>& destroyed) : m_Destroyed(destroyed) {}

protected:
    // Protected, so outside code cannot delete the object directly and has to go through Release.
    ~CountedSheet() override { ++m_Destroyed; }

private:
    std::atomic<int>& m_Destroyed;
};

TEST(ThreadSharedObjectTest, SharedSheetIsDestroyedOnce)
{
    std::atomic<int> destroyed{0};
    PropertySheet* sheet = new CountedSheet(destroyed);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    const int kRounds = 20000;
    // Each round takes one reference and gives it back, so the count ends where it began. The
    // caller must make sure another reference exists meanwhile, or the first Release would destroy
    // the sheet.
    auto churn = [sheet]
    {
        for (int i = 0; i < kRounds; ++i)
        {
            sheet->AddRef();
            sheet->Release();
        }
    };
    // This reference belongs to the second thread and is taken before the thread starts, so it
    // exists however late the thread runs.
    sheet->AddRef();
    std::thread first(churn);
    std::thread second(
        [&]
        {
            churn();
            sheet->Release();
        });
    first.join();
    // The main reference is still held, so the sheet must be alive even if the second thread has
    // already finished.
    EXPECT_EQ(destroyed.load(), 0);
    // The second thread may still be running, so either thread can drop the last reference. The
    // count is therefore read after the join, and must be exactly 1.
    sheet->Release();
    second.join();
    EXPECT_EQ(destroyed.load(), 1);
}
} // namespace
