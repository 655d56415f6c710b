/*
 * Turns age, or a constant, into a position d within the animation, then uses d for the whole
 * sheet or squeezes it into one row's share. CheckConsistency brings the settings into range.
 */
#include "Runtime/Graphics/ParticleSystem/UVModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <cmath>

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    cycles = FloatMax(std::trunc(cycles), 1.0F);
    // Needs tilesY already raised to 1 or more; otherwise the upper bound could fall below 0.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.SetScalar(Clamp01(frameOverTime.GetScalar()));
    frameOverTime.BuildCurves();
}

void UVModule::Update(const ParticleSystemParticles& particles, float* frames)
{
    // Repeats the lower limit so the division below never meets 0.
    const int rows = std::max(tilesY, 1);
    const float rowShare = 1.0F / float(rows);
    const std::size_t count = particles.Count();
    // A constant frameOverTime gives every particle the same position in its
    // row: computed once, and no age.
    const bool constant = frameOverTime.IsConstant();
    const float constantPosition = Repeat(cycles * frameOverTime.GetScalar(), 1.0F);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float r = particles.randomSeed[i];
        const float d =
            constant ? constantPosition : Repeat(cycles * frameOverTime.Evaluate(NormalizedAge(particles, i), r), 1.0F);
        if (animationType == 0)
        {
            frames[i] = d;
            continue;
        }
        // r reaches exactly 1: that row would lie below the sheet.
        const int row = randomRow ? std::min(SaturatingFloatToInt(std::floor(float(rows) * r)), rows - 1)
                                  : std::clamp(rowIndex, 0, rows - 1);
        // With 4 rows, row 2 and d = 0.5 this gives 0.25 x 2 + 0.25 x 0.5 = 0.625.
        frames[i] = rowShare * float(row) + rowShare * d;
    }
}
