/*
 * Labels are plain integers that the memory manager uses as indexes into its label tables, so the
 * numeric ranges decide where memory comes from. When it is built, the manager points each label
 * below the separator at the default heap, the rest of the table at the per-thread temporary
 * allocator, and then moves a few base labels to heaps of their own. Allocation and release first
 * test for a temporary label, to try the calling thread's block, and otherwise look the label up
 * in those tables. A release under a label with a different allocator still finds the owner, but
 * by asking the other allocators in turn.
 */
#pragma once

// Memory labels: every allocation names one. Base labels are 0-72, 73 separates
// them from their temporary twins (base label n has the twin n + 74, named like
// the base with "Temp" appended). Labels above 146 are custom labels; none has an
// allocator in this engine and their name prints as "Custom".

typedef int MemLabel;
// A second name for the same int type: the two mix freely, and overloads cannot tell them apart.
typedef MemLabel MemLabelIdentifier;

// Also the fallback for temporary labels: on a thread without a block of its own they resolve to
// this label's allocator.
constexpr MemLabel kMemDefault = 0;
constexpr MemLabel kMemPermanent = 1;
// The one base label whose allocator is not a DefaultAllocator, so it has no entry in the
// manager's table of heaps and its calls go through ResolveAllocator instead.
constexpr MemLabel kMemNewDelete = 2;
constexpr MemLabel kMemMallocFree = 3;
constexpr MemLabel kMemPVS = 4;
// Labels 5 to 9 and kMemTexture (11) share the ALLOC_GFX heap.
constexpr MemLabel kMemDynamicGeometry = 5;
constexpr MemLabel kMemVertexData = 6;
constexpr MemLabel kMemImmediateGeometry = 7;
constexpr MemLabel kMemGeometry = 8;
constexpr MemLabel kMemBatchedGeometry = 9;
// Not in the manager's ALLOC_GFX list although its neighbours are: it stays on the default heap.
constexpr MemLabel kMemParticles = 10;
constexpr MemLabel kMemTexture = 11;
constexpr MemLabel kMemTextureCache = 12;
constexpr MemLabel kMemAnimation = 13;
constexpr MemLabel kMemAudio = 14;
constexpr MemLabel kMemAudioData = 15;
constexpr MemLabel kMemAudioProcessing = 16;
constexpr MemLabel kMemFont = 17;
constexpr MemLabel kMemPhysics = 18;
constexpr MemLabel kMemSerialization = 19;
constexpr MemLabel kMemIO = 20;
constexpr MemLabel kMemIO2 = 21;
constexpr MemLabel kMemThreadStack = 22;
constexpr MemLabel kMemTextAsset = 23;
constexpr MemLabel kMemGarbageCollector = 24;
constexpr MemLabel kMemGLib = 25;
constexpr MemLabel kMemGLibImage = 26;
constexpr MemLabel kMemMono = 27;
constexpr MemLabel kMemMonoCode = 28;
// Has the ALLOC_GAMEOBJECT heap to itself.
constexpr MemLabel kMemBaseObject = 29;
constexpr MemLabel kMemResource = 30;
constexpr MemLabel kMemRenderer = 31;
constexpr MemLabel kMemTransform = 32;
constexpr MemLabel kMemFile = 33;
// A base label for all its name: IsTempLabel is false for 34, and the default heap serves it.
constexpr MemLabel kMemTempOverflow = 34;
constexpr MemLabel kMemNetwork = 35;
constexpr MemLabel kMemWebCam = 36;
// This label and the next two share the ALLOC_PROFILER heap.
constexpr MemLabel kMemProfiler = 37;
constexpr MemLabel kMemMemoryProfiler = 38;
constexpr MemLabel kMemMemoryProfilerString = 39;
constexpr MemLabel kMemSkinning = 40;
constexpr MemLabel kMemTerrain = 41;
constexpr MemLabel kMemShadow = 42;
constexpr MemLabel kMemSTL = 43;
constexpr MemLabel kMemDynamicArray = 44;
constexpr MemLabel kMemUTF16String = 45;
constexpr MemLabel kMemUtility = 46;
constexpr MemLabel kMemPoolAlloc = 47;
constexpr MemLabel kMemNavigation = 48;
constexpr MemLabel kMemAssetServerCache = 49;
constexpr MemLabel kMemTypeTree = 50;
constexpr MemLabel kMemScriptManager = 51;
constexpr MemLabel kMemEditorGui = 52;
constexpr MemLabel kMemEditorUtility = 53;
constexpr MemLabel kMemVersionControl = 54;
constexpr MemLabel kMemUndoBuffer = 55;
constexpr MemLabel kMemAssetDatabase = 56;
constexpr MemLabel kMemWiiDefault1 = 57;
constexpr MemLabel kMemWiiDefault2 = 58;
constexpr MemLabel kMemWiiRVLAux1 = 59;
constexpr MemLabel kMemWiiRVLAux2 = 60;
constexpr MemLabel kMemWiiRenderTexture = 61;
constexpr MemLabel kMemWiiStrapReminder = 62;
constexpr MemLabel kMemWiiHBM = 63;
constexpr MemLabel kMemWiiMovie = 64;
constexpr MemLabel kMemWiiInput = 65;
constexpr MemLabel kMemWiiNand = 66;
constexpr MemLabel kMemWiiVI = 67;
constexpr MemLabel kMemWiiSkinning = 68;
constexpr MemLabel kMemWiiPThreads = 69;
constexpr MemLabel kMemPS3VideoMemory = 70;
constexpr MemLabel kMemPS3RingBuffers = 71;
constexpr MemLabel kMemPS3RSXBuffers = 72;
// Counts as temporary, since the temporary range starts here.
constexpr MemLabel kMemMemLabelSeperator = 73;
constexpr MemLabel kMemDefaultTemp = 74;
constexpr MemLabel kMemPermanentTemp = 75;
constexpr MemLabel kMemNewDeleteTemp = 76;
constexpr MemLabel kMemMallocFreeTemp = 77;
constexpr MemLabel kMemPVSTemp = 78;
constexpr MemLabel kMemDynamicGeometryTemp = 79;
constexpr MemLabel kMemVertexDataTemp = 80;
constexpr MemLabel kMemImmediateGeometryTemp = 81;
constexpr MemLabel kMemGeometryTemp = 82;
constexpr MemLabel kMemBatchedGeometryTemp = 83;
constexpr MemLabel kMemParticlesTemp = 84;
// The twin of 11 (11 + 74 = 85). Twins do not inherit the base label's heap: without a thread
// block this one falls back to the default heap, not to ALLOC_GFX.
constexpr MemLabel kMemTextureTemp = 85;
constexpr MemLabel kMemTextureCacheTemp = 86;
constexpr MemLabel kMemAnimationTemp = 87;
constexpr MemLabel kMemAudioTemp = 88;
constexpr MemLabel kMemAudioDataTemp = 89;
constexpr MemLabel kMemAudioProcessingTemp = 90;
constexpr MemLabel kMemFontTemp = 91;
constexpr MemLabel kMemPhysicsTemp = 92;
constexpr MemLabel kMemSerializationTemp = 93;
constexpr MemLabel kMemIOTemp = 94;
constexpr MemLabel kMemIO2Temp = 95;
constexpr MemLabel kMemThreadStackTemp = 96;
constexpr MemLabel kMemTextAssetTemp = 97;
constexpr MemLabel kMemGarbageCollectorTemp = 98;
constexpr MemLabel kMemGLibTemp = 99;
constexpr MemLabel kMemGLibImageTemp = 100;
constexpr MemLabel kMemMonoTemp = 101;
constexpr MemLabel kMemMonoCodeTemp = 102;
constexpr MemLabel kMemBaseObjectTemp = 103;
constexpr MemLabel kMemResourceTemp = 104;
constexpr MemLabel kMemRendererTemp = 105;
constexpr MemLabel kMemTransformTemp = 106;
constexpr MemLabel kMemFileTemp = 107;
constexpr MemLabel kMemTempOverflowTemp = 108;
constexpr MemLabel kMemNetworkTemp = 109;
constexpr MemLabel kMemWebCamTemp = 110;
constexpr MemLabel kMemProfilerTemp = 111;
constexpr MemLabel kMemMemoryProfilerTemp = 112;
constexpr MemLabel kMemMemoryProfilerStringTemp = 113;
constexpr MemLabel kMemSkinningTemp = 114;
constexpr MemLabel kMemTerrainTemp = 115;
constexpr MemLabel kMemShadowTemp = 116;
constexpr MemLabel kMemSTLTemp = 117;
constexpr MemLabel kMemDynamicArrayTemp = 118;
constexpr MemLabel kMemUTF16StringTemp = 119;
constexpr MemLabel kMemUtilityTemp = 120;
constexpr MemLabel kMemPoolAllocTemp = 121;
constexpr MemLabel kMemNavigationTemp = 122;
constexpr MemLabel kMemAssetServerCacheTemp = 123;
constexpr MemLabel kMemTypeTreeTemp = 124;
constexpr MemLabel kMemScriptManagerTemp = 125;
constexpr MemLabel kMemEditorGuiTemp = 126;
constexpr MemLabel kMemEditorUtilityTemp = 127;
constexpr MemLabel kMemVersionControlTemp = 128;
constexpr MemLabel kMemUndoBufferTemp = 129;
constexpr MemLabel kMemAssetDatabaseTemp = 130;
constexpr MemLabel kMemWiiDefault1Temp = 131;
constexpr MemLabel kMemWiiDefault2Temp = 132;
constexpr MemLabel kMemWiiRVLAux1Temp = 133;
constexpr MemLabel kMemWiiRVLAux2Temp = 134;
constexpr MemLabel kMemWiiRenderTextureTemp = 135;
constexpr MemLabel kMemWiiStrapReminderTemp = 136;
constexpr MemLabel kMemWiiHBMTemp = 137;
constexpr MemLabel kMemWiiMovieTemp = 138;
constexpr MemLabel kMemWiiInputTemp = 139;
constexpr MemLabel kMemWiiNandTemp = 140;
constexpr MemLabel kMemWiiVITemp = 141;
constexpr MemLabel kMemWiiSkinningTemp = 142;
constexpr MemLabel kMemWiiPThreadsTemp = 143;
constexpr MemLabel kMemPS3VideoMemoryTemp = 144;
constexpr MemLabel kMemPS3RingBuffersTemp = 145;
constexpr MemLabel kMemPS3RSXBuffersTemp = 146;

// The manager's constructor splits its label table here, and IsTempLabel must use the same
// boundary, because the entry points try the thread's block without asking the manager.
constexpr MemLabel kMemFirstTempLabel = kMemMemLabelSeperator;
// One past the last twin: 73 base labels, the separator and 73 twins. The manager checks labels
// against it as unsigned numbers, so negative ones are rejected too; a label outside the table
// gets no allocator, and allocating under it returns null.
constexpr MemLabel kMemLabelCount = 147;
// Distance from a base label to its temporary twin.
constexpr MemLabel kMemTempLabelOffset = 74;

// The start-up step run before the memory manager is built. Label numbers are
// compile-time constants here, so there is nothing left for it to fill.
void InitializeMemoryLabels();
// The label's name; "Custom" for any label outside 0-146.
const char* GetMemLabelName(MemLabel label);
// True for the separator and the temporary twins (73-146).
inline bool IsTempLabel(MemLabel label)
{
    // The upper bound keeps custom labels away from the thread's block: 72 gives false, 73 and 146
    // true, 147 false.
    return label >= kMemFirstTempLabel && label < kMemLabelCount;
}
