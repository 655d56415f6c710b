// The authoring records in the bench: the fields of new records (types,
// order, defaults) and of the records the bench's "Authoring" scene carries,
// which the data builder wrote and checked by reading them back (every field
// set to something other than its default); outline validity; copies that
// equal their source and share nothing with it; equality field by field; the
// object registry's de-duplicating additions and clean-ups.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// "Scenes/Authoring.scene" in the bench's build settings.
constexpr int kAuthoringLevel = 7;

// Defaults is read before any scene is loaded and LoadedRecords after it. Each answer is compared
// as one text holding the type, name and value of the fields in order, so a renamed, retyped,
// moved or added field fails here just as a changed value does.
TEST(AuthoringRecordTest, RecordsStartWithTheirDefaultsAndASceneReadsBackEveryFieldAsWritten)
{
    // One string per record, in the order Defaults prints them. Neighbouring literals join into
    // one string, so the space that ends a piece separates two fields and the comma after a record
    // keeps it apart from the next. The order differs from that of the loaded table, which starts
    // with the atlas settings and shows outlines only inside the mesh settings, hence seven
    // strings here and six there.
    const std::string defaults[] = {
        "Vector2[] points=none Boolean closed=true",
        "String name=\"\" Material material=none Object generated=none Material edgeMaterial=none "
        "Outline[] outlines=none Boolean doubleSided=false Vector3 scale=(1, 1, 1) Int32 curveSegments=4 "
        "Single depth=0 Single edgeWidth=0 Boolean generateCollider=false Int32 pixelsPerUnit=64 Int32 layer=0 "
        "Int32 sortingOrder=0 Int32 colliderLayer=0 Boolean flipNormals=false Boolean castShadows=false "
        "Int32 uvLeft=0 Int32 uvTop=0 Int32 uvWidth=0 Int32 uvHeight=0 Int32 edgeUvTop=0 Int32 edgeUvHeight=0 "
        "Vector2 uvOffset=(0, 0) Vector2 pivot=(0, 0) Int32 renderQueueOffset=0 Boolean receiveShadows=false "
        "Boolean locked=false Int32 version=0",
        "GameObject prefab=none Int32 offsetX=0 Int32 offsetY=0 Int32 offsetZ=0 Int32 subdivisions=4 Int32 seed=0 "
        "Vector3 scale=(1, 1, 1) Int32 count=1",
        "Int32 mode=0 Vector3 scale=(1, 1, 1) Int32 subdivisions=4 Single spacing=0 Int32 count=1",
        "Material atlasMaterial=none Texture2D atlasTexture=none Material fontMaterial=none Font font=none "
        "Material gridMaterial=none Camera previewCamera=none Single snapOffsetX=0 Single snapOffsetY=0 "
        "Int32 maxAtlasSize=1024 Int32 atlasPadding=0 Int32 atlasBorder=0 Int32 gridColumns=0 Int32 gridRows=0 "
        "Boolean forceSquareAtlas=false Boolean trimTransparent=true Int32 referenceWidth=640 Single pixelScale=1 "
        "Single snapStep=0 Single alphaCutoff=0.1 Int32 previewLayer=-1 Boolean rebuildOnLoad=true",
        "Int32 reserved0=0 Int32 reserved1=0 Int32 reserved2=0 Int32 reserved3=0 Int32 reserved4=0 "
        "Int32 reserved5=0",
        "List`1 primary=[] List`1 secondary=[] List`1 plain=[]",
    };
    // As Tests/Game/Data/GameBench/level6.json describes them; the plain
    // list's entries cannot be stored.
    const std::string loaded[] = {
        "Material atlasMaterial=Face Texture2D atlasTexture=Atlas Material fontMaterial=Edge Font font=Authoring Font "
        "Material gridMaterial=Face Camera previewCamera=Authoring Camera Single snapOffsetX=0.5 "
        "Single snapOffsetY=-0.25 Int32 maxAtlasSize=2048 Int32 atlasPadding=2 Int32 atlasBorder=1 "
        "Int32 gridColumns=16 Int32 gridRows=12 Boolean forceSquareAtlas=true Boolean trimTransparent=false "
        "Int32 referenceWidth=960 Single pixelScale=2 Single snapStep=0.5 Single alphaCutoff=0.25 "
        "Int32 previewLayer=9 Boolean rebuildOnLoad=false",
        "String name=\"Hill\" Material material=Face Object generated=none Material edgeMaterial=Edge "
        "Outline[] outlines=[{Vector2[] points=[(0, 0), (4, 0), (2, 3)] Boolean closed=true}, "
        "{Vector2[] points=[(-1, 0.5), (1, 0.5)] Boolean closed=false}] Boolean doubleSided=true "
        "Vector3 scale=(2, 0.5, 3) Int32 curveSegments=6 Single depth=0.75 Single edgeWidth=0.125 "
        "Boolean generateCollider=true Int32 pixelsPerUnit=32 Int32 layer=8 Int32 sortingOrder=-3 "
        "Int32 colliderLayer=9 Boolean flipNormals=true Boolean castShadows=true Int32 uvLeft=1 Int32 uvTop=2 "
        "Int32 uvWidth=3 Int32 uvHeight=4 Int32 edgeUvTop=5 Int32 edgeUvHeight=6 Vector2 uvOffset=(0.5, 0.25) "
        "Vector2 pivot=(-1, 2) Int32 renderQueueOffset=7 Boolean receiveShadows=true Boolean locked=true "
        "Int32 version=11",
        "GameObject prefab=Registry Entry A Int32 offsetX=1 Int32 offsetY=-2 Int32 offsetZ=3 Int32 subdivisions=8 "
        "Int32 seed=42 Vector3 scale=(0.5, 1.5, 2.5) Int32 count=3",
        "Int32 mode=2 Vector3 scale=(3, 2, 1) Int32 subdivisions=5 Single spacing=0.25 Int32 count=6",
        "Int32 reserved0=1 Int32 reserved1=2 Int32 reserved2=3 Int32 reserved3=4 Int32 reserved4=5 "
        "Int32 reserved5=6",
        "List`1 primary=[Registry Entry A, Registry Entry B] List`1 secondary=[Face, Atlas] List`1 plain=[]",
    };
    // Takes the array by reference to a deduced type, which keeps its length: the two tables have
    // seven and six entries, and an array passed by value would decay to a pointer that the range
    // loop cannot walk.
    const auto joined = [](const auto& lines)
    {
        std::string text;
        // The line break goes in front of each line except the first, told by the text still being
        // empty, so there is none at the end. This relies on the first entry not being an empty
        // string.
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "\n") + line;
        return text;
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // A registry made with "new" rather than by the engine.
            bench.Log().Expect("ObjectRegistry must be instantiated using the ScriptableObject.CreateInstance");
            EXPECT_EQ(bench.Text("RecordChecks", "Defaults"), joined(defaults));
            // A fatal assertion returns from this lambda only. It stops the comparison below from
            // reading records when the scene did not load.
            ASSERT_TRUE(bench.LoadLevel(kAuthoringLevel));
            EXPECT_EQ(bench.Text("RecordChecks", "LoadedRecords"), joined(loaded));
        });
}

// Validity needs nothing from the scene and is checked first; the copy and change cases run once
// the scene is loaded. Their results hold two answers separated by a slash, and both are expected
// to agree in every row.
TEST(AuthoringRecordTest, OutlinesAndSettingsCopyDeeplyAndCompareEveryStoredField)
{
    // The rows stand on both sides of the two limits: an open outline is valid from two points and
    // a closed one from three, so two points pass when open and fail when closed. A missing point
    // array is invalid either way.
    struct Validity
    {
        bool closed;
        // -1: no point array.
        int points;
        bool valid;
    };
    const Validity validity[] = {
        {false, -1, false}, {false, 0, false}, {false, 1, false}, {false, 2, true}, {false, 3, true},
        {true, -1, false},  {true, 1, false},  {true, 2, false},  {true, 3, true},  {true, 4, true},
    };
    // The name is sent to the bench as a string and picks the case there or the field to change,
    // so it must match what the called method accepts. It also labels a failure.
    struct Named
    {
        const char* name;
        const char* result;
    };
    // A missing part is tried on either side, in the copy and in the source, because an equality
    // test has to cope with both. The edited source must differ from its copy: if the two shared
    // their data, the edit would show in both and they would still compare equal.
    const Named copies[] = {
        {"outlines", "true/true deep=true generated=none"},
        {"no outlines", "true/true deep=true generated=none"},
        {"none in the copy", "false/false deep=true generated=none"},
        {"none in the source", "false/false deep=true generated=none"},
        {"source edited", "false/false deep=true generated=none"},
        {"self", "true/true deep=true generated=none"},
        // An outline without a point array copies as one without, equal to
        // it and unequal to one with points.
        {"no points", "true/true deep=true generated=none"},
        {"no points in the copy", "false/false deep=true generated=none"},
    };
    // The distances bracket the limit, which lies near 1e-5: 9e-6 squared is 8.1e-11, below it and
    // equal, while 1.1e-5 squared is 1.21e-10, above it and unequal. The rows that do not move a
    // point pass a distance of 0.
    struct Moved
    {
        const char* name;
        float distance;
        const char* result;
    };
    // Points are equal while the squared distance is below 9.9999994e-11.
    const Moved outlines[] = {
        {"moved", 1e-6F, "true/true"},   {"moved", 9e-6F, "true/true"},   {"moved", 1.1e-5F, "false/false"},
        {"moved", 1e-4F, "false/false"}, {"closed", 0.0F, "false/false"}, {"added", 0.0F, "false/false"},
    };
    // Every stored field of the mesh settings changed on its own breaks the
    // equality; the run-time field does not.
    const Named meshFields[] = {
        {"name", "false/false"},
        {"material", "false/false"},
        {"generated", "true/true"},
        {"edgeMaterial", "false/false"},
        {"doubleSided", "false/false"},
        {"scale", "false/false"},
        {"curveSegments", "false/false"},
        {"depth", "false/false"},
        {"edgeWidth", "false/false"},
        {"generateCollider", "false/false"},
        {"pixelsPerUnit", "false/false"},
        {"layer", "false/false"},
        {"sortingOrder", "false/false"},
        {"colliderLayer", "false/false"},
        {"flipNormals", "false/false"},
        {"castShadows", "false/false"},
        {"uvLeft", "false/false"},
        {"uvTop", "false/false"},
        {"uvWidth", "false/false"},
        {"uvHeight", "false/false"},
        {"edgeUvTop", "false/false"},
        {"edgeUvHeight", "false/false"},
        {"uvOffset", "false/false"},
        {"pivot", "false/false"},
        {"renderQueueOffset", "false/false"},
        {"receiveShadows", "false/false"},
        {"locked", "false/false"},
        {"version", "false/false"},
    };
    // These are all eight fields of the record, and each must break the equality, so the table
    // needs no result column. A new stored field needs its name added here.
    const char* const scaleFields[] = {"prefab",       "offsetX", "offsetY", "offsetZ",
                                       "subdivisions", "seed",    "scale",   "count"};
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const Validity& row : validity)
            {
                // Names the row in a failure message, for example "-1 closed" for a closed outline
                // without a point array.
                SCOPED_TRACE(std::to_string(row.points) + (row.closed ? " closed" : " open"));
                // The call takes the addresses of its arguments, so the values of the constant row
                // are copied into locals that live until it returns.
                bool closed = row.closed;
                int points = row.points;
                EXPECT_EQ(bench.Value<bool>("RecordChecks", "OutlineValid", {&closed, &points}), row.valid);
            }
            ASSERT_TRUE(bench.LoadLevel(kAuthoringLevel));
            bench.Call("RecordChecks", "MakeOtherPrefab");
            for (const Named& row : copies)
                EXPECT_EQ(bench.Text("RecordChecks", "CopyCase", {GameBench::String(row.name)}), row.result)
                    << row.name;
            // Four rows share the name "moved", so the failure message adds the distance to tell
            // them apart.
            for (const Moved& row : outlines)
            {
                float distance = row.distance;
                EXPECT_EQ(bench.Text("RecordChecks", "OutlineCase", {GameBench::String(row.name), &distance}),
                          row.result)
                    << row.name << " " << row.distance;
            }
            // Each change has to start from unchanged settings. The "generated" row would reveal a
            // leftover: it expects equality although the two rows before it, "name" and
            // "material", break it.
            for (const Named& row : meshFields)
                EXPECT_EQ(bench.Text("RecordChecks", "MeshSettingsAfterChanging", {GameBench::String(row.name)}),
                          row.result)
                    << row.name;
            for (const char* field : scaleFields)
                EXPECT_EQ(bench.Text("RecordChecks", "ObjectScaleAfterChanging", {GameBench::String(field)}),
                          "false/false")
                    << field;
        });
}

// The steps form one running story on a single registry: each expected text includes what earlier
// steps left behind, so a step cannot be moved or removed without changing the texts after it.
TEST(AuthoringRecordTest, TheRegistryKeepsOneLiveEntryPerObjectAndCleansNoneOrNullEntries)
{
    // Builds an action to run later instead of calling at once. The pointers are captured by value
    // because the parameters are gone by then; the string literals they point to last for the
    // whole program.
    const auto call = [](const char* method, const char* list, const char* name)
    {
        return [method, list, name](GameBench& bench) {
            bench.Call("ObjectRegistryChecks", method, {GameBench::String(list), GameBench::String(name)});
        };
    };
    // Add goes through the registry's own rules, dropping dead entries and refusing duplicates.
    // Append puts the entry in as it is, even null or a destroyed object, which is how the lists
    // get something to clean.
    const auto add = [&](const char* list, const char* name) { return call("Add", list, name); };
    const auto append = [&](const char* list, const char* name) { return call("Append", list, name); };
    const auto clean = [](const char* list)
    { return [list](GameBench& bench) { bench.Call("ObjectRegistryChecks", "Clean", {GameBench::String(list)}); }; };
    // Bundles several actions into one step, so the lists are compared only after the last of
    // them. The returned action holds its own copy of the vector, since the parameter ends with
    // this call.
    const auto steps = [](std::vector<std::function<void(GameBench&)>> actions)
    {
        return [actions](GameBench& bench)
        {
            for (const auto& action : actions)
                action(bench);
        };
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // The message has to be expected before Make creates the registry, or the log guard
            // would meet it unannounced.
            bench.Log().Expect("ObjectRegistry must be instantiated using the ScriptableObject.CreateInstance");
            bench.Call("ObjectRegistryChecks", "Make");
            // Each row gives an action, the frames to step after it and the text Lists must then
            // return. Duplicates are judged per list: B stands in both primary and secondary, yet
            // a second B in either is refused. Cleaning primary turns [B,C,null,destroyed] into
            // [B,C] and leaves the other lists alone, while cleaning plain turns
            // [null,destroyed,text,null] into [destroyed,text]. The engine's own comparison counts
            // a destroyed object as null, a plain reference test does not.
            bench.ExpectTextSteps(
                {
                    {steps({add("primary", "A"), add("primary", "B"), add("primary", "A"), add("secondary", "B"),
                            add("secondary", "B")}),
                     0, "primary=[A,B] secondary=[B] plain=[]"},
                    // Destroyed at the end of the frame: the next addition
                    // drops it first, of the list it adds to only.
                    {[](GameBench& b) { b.Call("BenchScene", "Destroy", {GameBench::String("A")}); }, 1,
                     "primary=[destroyed,B] secondary=[B] plain=[]"},
                    {add("primary", "C"), 0, "primary=[B,C] secondary=[B] plain=[]"},
                    {steps({append("primary", "null"), append("primary", "A"), append("secondary", "A"),
                            append("secondary", "null"), append("plain", "null"), append("plain", "A"),
                            append("plain", "text"), append("plain", "null")}),
                     0, "primary=[B,C,null,destroyed] secondary=[B,destroyed,null] plain=[null,destroyed,text,null]"},
                    {clean("primary"), 0,
                     "primary=[B,C] secondary=[B,destroyed,null] plain=[null,destroyed,text,null]"},
                    {clean("secondary"), 0, "primary=[B,C] secondary=[B] plain=[null,destroyed,text,null]"},
                    // The plain list's test is a plain null test: the
                    // destroyed object stays.
                    {clean("plain"), 0, "primary=[B,C] secondary=[B] plain=[destroyed,text]"},
                    {add("secondary", "B"), 0, "primary=[B,C] secondary=[B] plain=[destroyed,text]"},
                },
                "ObjectRegistryChecks", "Lists");
        });
}
} // namespace
