#pragma once

// The process-wide caches of generated fixed-function programs and of the
// shaders they link: one entry per distinct key, kept across devices and
// frames until ClearFixedFunctionPrograms. A shader name can be shared by
// several programs. A shader that did not compile and a program that did not
// link are cached all the same (the GLSL log is printed once); such a program
// holds GL program 0 and draws with it run without a program. Main thread
// only; GL objects are made with the OpenGL ES 2.0 device installed.

#include <cstddef>

struct FixedFunctionStateGLES20;
class FixedFunctionProgramGLES20;

// The program of key: on a miss the vertex and fragment shaders come from
// their caches (generated and compiled when absent) and are linked.
FixedFunctionProgramGLES20& GetFixedFunctionProgram(const FixedFunctionStateGLES20& key);
// Deletes every cached shader, destroys every cached program (deleting its
// GL program) and empties the three caches. After a context loss the names
// belonged to the lost context and may already name objects of the new one
// (reloaded shaders): then the caches are only emptied.
void ClearFixedFunctionPrograms(bool contextLost = false);

// Entries of the program, vertex-shader and fragment-shader caches.
size_t GetFixedFunctionProgramCount();
size_t GetFixedFunctionVertexShaderCount();
size_t GetFixedFunctionFragmentShaderCount();
