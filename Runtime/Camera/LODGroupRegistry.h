#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CullingParameters;
class LODGroup;

// The compact, precomputed form of one registered group that selection
// reads: distances are in world units scaled by the screen-relative heights
// (size / height), so a camera's selection is one squared distance and at
// most eight comparisons.
struct LODGroupRecord
{
    Vector3f worldReferencePoint;
    float maxDistanceSqr;
    float distances[8];
    // Never more than 8, whatever the group lists.
    int lodCount;
    // 0 = no cross-fade.
    float fadeDistance;
    LODGroup* group;
};

// One per process: the records of every enabled, registered LOD group and,
// after each CalculateLODMasks, one selected-level mask and one fade per
// group index. Index 0 is reserved (mask 0 forever): disabled groups point
// their renderers at it, which hides them. Indices of other groups change
// when a group is removed (the last group moves into the gap).
class LODGroupRegistry : public QualityLODSettingsTarget
{
public:
    enum
    {
        kMaximumLODLevels = 8
    };

    LODGroupRegistry();

    // QualityLODSettingsTarget
    void SetLODBias(float bias) override { m_LODBias = bias; }
    void SetMaximumLODLevel(int level) override { m_MaximumLODLevel = level; }
    float GetLODBias() const { return m_LODBias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }

    // Appends a record for group and gives the group its index.
    void AddGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Moves the last group into group's index (telling it), shrinks the
    // arrays and sets group's index to -1. Nothing for a group that is not
    // in the registry.
    void RemoveGroup(LODGroup& group);
    // Recomputes the record at index from group's LODs (the first eight).
    void UpdateGroup(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Replaces only the reference point of the record at index.
    void SetWorldReferencePoint(int index, const Vector3f& worldReferencePoint);

    // Selects the shown levels of every group for one camera; the result
    // holds one mask per group index (bit i = LOD i shown) and stays valid
    // until the registry changes.
    const UInt8* CalculateLODMasks(const CullingParameters& params);
    // The fade a renderer with lodIndexMask in group index draws with, from
    // the last selection: 0.999 when it needs no fading.
    float GetLODFade(int index, UInt32 lodIndexMask) const;

    // Group indices in use, the reserved 0 included.
    int GetGroupCount() const { return int(m_Records.size()); }
    UInt8 GetSelectedMask(int index) const { return m_SelectedMasks[size_t(index)]; }
    float GetFade(int index) const { return m_Fades[size_t(index)]; }
    const LODGroupRecord& GetRecord(int index) const { return m_Records[size_t(index)]; }

private:
    dynamic_array<UInt8> m_SelectedMasks;
    dynamic_array<float> m_Fades;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0F;
    int m_MaximumLODLevel = 0;
};

// The registry between the LOD group class's initialisation and clean-up;
// null outside.
LODGroupRegistry* GetLODGroupRegistryPtr();
// Makes the registry and connects it to the scene, the culler, the
// renderers and the quality settings; DestroyLODGroupRegistry undoes all.
void CreateLODGroupRegistry();
void DestroyLODGroupRegistry();
