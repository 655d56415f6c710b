/*
 * Leaves the set-up to the member initialisers: empty text and zero program names.
 */
#include "Runtime/GfxDevice/GpuProgramGL.h"

GpuProgramGL::GpuProgramGL() = default;

GpuProgramGL::~GpuProgramGL() = default;
