/*
 * Chooses the visible detail levels of the registered groups for a camera and computes their
 * cross-fades. Three parallel arrays, indexed by group, hold the records, the selected level masks
 * and the fades. Adding or updating a group turns screen heights into switch distances;
 * CalculateLODMasks compares these with the camera and stores masks and fades, which GetLODFade
 * then reads, so it must run first. Other systems reach the single registry through function slots
 * that are set when it is created and cleared before it is deleted.
 */
#include "Runtime/Camera/LODGroupRegistry.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// Null before creation and after destruction. The slot functions below use it without a test, so
// they may be installed only while it is set.
LODGroupRegistry* gRegistry = nullptr;

// Below this transition height no cross-fade band exists.
constexpr float kMinimumTransitionHeight = 0.00001F;
// The fade of a renderer that needs no fading.
constexpr float kNoFade = 0.999F;

LODGroupRecord EmptyRecord()
{
    return LODGroupRecord{Vector3f(0.0F, 0.0F, 0.0F), 0.0F, {}, 0, 0.0F, nullptr};
}

const UInt8* CalculateMasksOfTheRegistry(const CullingParameters& params)
{
    return gRegistry->CalculateLODMasks(params);
}

float GetFadeOfTheRegistry(int index, UInt32 lodIndexMask)
{
    return gRegistry->GetLODFade(index, lodIndexMask);
}

void GetRendererLODInfoOfTheGroup(LODGroup& group, Renderer& renderer, int& groupIndex, UInt32& levelMask)
{
    group.GetRendererLODInfo(renderer, groupIndex, levelMask);
}
} // namespace

LODGroupRegistry::LODGroupRegistry() : m_SelectedMasks(kMemRenderer), m_Fades(kMemRenderer), m_Records(kMemRenderer)
{
    // Entry 0 stands for disabled groups. Its mask stays 0 because the selection loop starts at 1,
    // and its null group matches no caller of RemoveGroup.
    m_SelectedMasks.push_back(0);
    m_Fades.push_back(0.0F);
    m_Records.push_back(EmptyRecord());
}

void LODGroupRegistry::AddGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    // The arrays grow together, so the old size is the new index in all three. The mask stays 0,
    // selecting no level, until the next CalculateLODMasks.
    const int index = int(m_Records.size());
    m_SelectedMasks.push_back(0);
    m_Fades.push_back(0.0F);
    m_Records.push_back();
    group.SetGroupIndex(index);
    UpdateGroup(index, group, worldReferencePoint, worldSize);
}

void LODGroupRegistry::RemoveGroup(LODGroup& group)
{
    const int index = group.GetGroupIndex();
    // The owner test rejects an index that now belongs to another group, whose record would
    // otherwise be removed.
    if (index <= 0 || index >= int(m_Records.size()) || m_Records[size_t(index)].group != &group)
        return;
    const size_t last = m_Records.size() - 1;
    // The last entry moves into the gap to keep the arrays dense. Removing group 1 of 3 puts group
    // 3 at index 1, and SetGroupIndex updates its nodes. Mask and fade move along, so its current
    // selection survives until the next calculation.
    if (size_t(index) != last)
    {
        m_SelectedMasks[size_t(index)] = m_SelectedMasks[last];
        m_Fades[size_t(index)] = m_Fades[last];
        m_Records[size_t(index)] = m_Records[last];
        m_Records[size_t(index)].group->SetGroupIndex(index);
    }
    m_SelectedMasks.pop_back();
    m_Fades.pop_back();
    m_Records.pop_back();
    group.SetGroupIndex(-1);
}

void LODGroupRegistry::UpdateGroup(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    LODGroupRecord& record = m_Records[size_t(index)];
    record = EmptyRecord();
    record.worldReferencePoint = worldReferencePoint;
    record.group = &group;
    // A group changed without its consistency pass may list more LODs than
    // the record holds: the levels past the eighth are never selected.
    const std::vector<LOD>& lods = group.GetLODs();
    record.lodCount = int(std::min<size_t>(lods.size(), kMaximumLODLevels));
    float largest = 0.0F;
    for (int level = 0; level < record.lodCount; ++level)
    {
        // The height is a fraction of the view, so a smaller one lasts farther: size 2 at height
        // 0.5 gives 4, at height 0.1 gives 20.
        record.distances[level] = worldSize / lods[size_t(level)].screenRelativeHeight;
        largest = std::max(largest, record.distances[level]);
    }
    // The maximum is taken over all levels because nothing here requires the heights to be in
    // descending order.
    record.maxDistanceSqr = largest * largest;
    const float transition = group.GetScreenRelativeTransitionHeight();
    if (transition > kMinimumTransitionHeight && record.lodCount > 0)
    {
        const float firstHeight = lods[0].screenRelativeHeight;
        // The band is the extra distance in which the first level's height falls by the transition
        // height. Size 1, height 0.5 and transition 0.1 give 1/0.4 - 1/0.5 = 0.5. The same width
        // then serves all levels.
        record.fadeDistance = worldSize / (firstHeight - transition) - worldSize / firstHeight;
    }
}

void LODGroupRegistry::SetWorldReferencePoint(int index, const Vector3f& worldReferencePoint)
{
    m_Records[size_t(index)].worldReferencePoint = worldReferencePoint;
}

const UInt8* LODGroupRegistry::CalculateLODMasks(const CullingParameters& params)
{
    float scale =
        params.isOrthographic ? 2.0F * params.orthoSize : 2.0F * std::tan(params.lodFieldOfView * kDeg2Rad * 0.5F);
    // A larger bias shrinks the scale and keeps detailed levels longer. A 90 degree field of view
    // gives 2 * tan(45) = 2; a bias of 2 makes it 1, doubling the range of a level.
    scale /= m_LODBias;
    // A level below 0 (never set by the quality settings) counts as 0, so
    // the shift below stays defined.
    const int firstLevel = std::max(m_MaximumLODLevel, 0);
    // At level 8 or above the loops below do not run, as a record holds at most eight levels, so
    // the masks stay 0.
    const UInt32 firstBit = firstLevel >= kMaximumLODLevels ? 0u : 1u << firstLevel;
    const float scaleSqr = scale * scale;

    const size_t count = m_Records.size();
    for (size_t index = 1; index < count; ++index)
    {
        const LODGroupRecord& record = m_Records[index];
        UInt32 mask = 0;
        float fade = 0.0F;
        UInt32 bit = firstBit;
        if (params.isOrthographic)
        {
            for (int level = firstLevel; level < record.lodCount; ++level, bit <<= 1)
            {
                const float distance = record.distances[level];
                // Without perspective the camera's distance has no effect: the scale alone is
                // compared, and one result holds wherever the group stands.
                if (scale < distance)
                {
                    if (record.fadeDistance > distance - scale)
                    {
                        mask = bit | (bit << 1);
                        fade = (distance - scale) / record.fadeDistance;
                    }
                    else
                    {
                        mask = bit;
                        fade = 1.0F;
                    }
                    break;
                }
            }
        }
        else
        {
            // Comparing squares avoids a square root for groups that are out of range; it is taken
            // only once a level matches.
            const float distanceSqr = SqrMagnitude(params.lodPosition - record.worldReferencePoint) * scaleSqr;
            if (distanceSqr <= record.maxDistanceSqr)
            {
                for (int level = firstLevel; level < record.lodCount; ++level, bit <<= 1)
                {
                    const float distance = record.distances[level];
                    if (distanceSqr < distance * distance)
                    {
                        const float left = distance - std::sqrt(distanceSqr);
                        if (record.fadeDistance != 0.0F && left < record.fadeDistance)
                        {
                            // Inside the band both this level and the next are selected. With
                            // distance 10, band 2 and a scaled camera distance of 9, 1 is left and
                            // the fade is 0.5. After the last level the next bit names no level,
                            // so the object fades to nothing.
                            mask = bit | (bit << 1);
                            fade = left / record.fadeDistance;
                        }
                        else
                        {
                            mask = bit;
                            fade = 1.0F;
                        }
                        break;
                    }
                }
            }
        }
        // The cast drops bit 8, which arises when level 7 is in its fade band.
        m_SelectedMasks[index] = UInt8(mask);
        m_Fades[index] = fade;
    }
    return m_SelectedMasks.data();
}

float LODGroupRegistry::GetLODFade(int index, UInt32 lodIndexMask) const
{
    const UInt32 selected = m_SelectedMasks[size_t(index)];
    // A renderer listed in all the selected levels stays visible through the change and must not
    // fade: selected 3 with node mask 3 returns here.
    if (lodIndexMask == 0 || (selected & ~lodIndexMask) == 0)
        return kNoFade;
    // Isolates the lowest set bit, which is the more detailed of the two levels: selected 6 gives
    // 2.
    const UInt32 lower = selected & (0u - selected);
    const float fade = m_Fades[size_t(index)];
    // The level being left fades out with the group's fade, the level being
    // entered fades in with the rest.
    const float result = (lodIndexMask & lower) != 0 ? fade : 1.0F - fade;
    return std::clamp(result, 0.0F, kNoFade);
}

LODGroupRegistry* GetLODGroupRegistryPtr()
{
    return gRegistry;
}

void CreateLODGroupRegistry()
{
    if (gRegistry != nullptr)
        return;
    // The registry must exist before the slots are filled, because a call through them uses it at
    // once.
    gRegistry = new LODGroupRegistry();
    Orvex::Scene::s_CalculateLODMasks = &CalculateMasksOfTheRegistry;
    Culler::s_GetLODFade = &GetFadeOfTheRegistry;
    Renderer::s_GetRendererLODInfo = &GetRendererLODInfoOfTheGroup;
    QualitySettings::SetLODSettingsTarget(gRegistry);
}

void DestroyLODGroupRegistry()
{
    if (gRegistry == nullptr)
        return;
    // The slots are emptied before the delete so that no call can reach a registry that is gone.
    // Groups that outlive it get null from GetLODGroupRegistryPtr and skip their removal.
    QualitySettings::SetLODSettingsTarget(nullptr);
    Renderer::s_GetRendererLODInfo = nullptr;
    Culler::s_GetLODFade = nullptr;
    Orvex::Scene::s_CalculateLODMasks = nullptr;
    delete gRegistry;
    gRegistry = nullptr;
}
