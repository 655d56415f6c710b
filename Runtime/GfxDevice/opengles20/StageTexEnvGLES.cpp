/*
 * Resolves one combiner stage to a texture environment and passes its prepared data on for the
 * given unit.
 */
#include "Runtime/GfxDevice/opengles20/StageTexEnvGLES.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

void ApplyStageTexEnvGLES(int unit, const Glimmer::TextureBinding& stage, const Glimmer::PropertySheet* sheet)
{
    const GfxDeviceSeams& seams = GetGfxDeviceSeams();
    Glimmer::TexEnv* env = seams.getSheetTexEnv != nullptr
                               ? seams.getSheetTexEnv(sheet, stage.texEnvName, TextureDimension(kTexDimAny))
                               : nullptr;
    if (env == nullptr || seams.applyTexEnvData == nullptr)
        return;
    // Set before PrepareData so that the data is prepared with this name in place; -1 leaves the
    // environment's own matrix name untouched.
    if (stage.matrixName != -1)
        env->SetMatrixName(stage.matrixName);
    Glimmer::TexEnvData data;
    env->PrepareData(stage.texEnvName, sheet, data);
    seams.applyTexEnvData(unit, data);
}
