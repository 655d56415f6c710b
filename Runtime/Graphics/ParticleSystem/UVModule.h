#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

struct ParticleSystemParticles;

// Animates the texture-sheet frame of each particle over its life: over the
// whole sheet (animationType 0) or over one row (1), "cycles" times.
class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}

    // animationType to 0 ... 1, tiles at least 1, cycles truncated to a
    // whole number of at least 1, rowIndex to 0 ... tilesY - 1, the
    // frameOverTime scalar to 0 ... 1 (curves rebuilt).
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // frames[i]: the position in the sheet, 0 ... 1, for every particle:
    // d = Repeat(cycles x frameOverTime(age, r), 1); the sheet position d, or
    // within a row (the random row floor(tilesY x r), at most the last, or
    // rowIndex) a / tilesY x (row + d).
    void Update(const ParticleSystemParticles& particles, float* frames);

    MinMaxCurve frameOverTime;
    int tilesX = 1;
    int tilesY = 1;
    int animationType = 0;
    int rowIndex = 0;
    float cycles = 1.0F;
    bool randomRow = true;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    static const char* GetTypeString() { return "UVModule"; }
};
