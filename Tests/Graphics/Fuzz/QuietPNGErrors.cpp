// Linked into the fuzz targets whose inputs reach the PNG decoder, with
// -Wl,--wrap=png_create_read_struct: every read struct made without an
// error function of its own (as the engine's decoder makes them) gets one
// that jumps back to the caller's setjmp without printing. libpng's default
// prints "libpng error: ..." for each bad input, millions of lines in a
// fuzzing run; the engine's own programs keep that line, which reports a bad
// PNG once.

#include <png.h>

extern "C" png_structp __real_png_create_read_struct(png_const_charp version, png_voidp errorPointer,
                                                     png_error_ptr errorFunction, png_error_ptr warningFunction);

namespace
{
// libpng's default without its message: png_longjmp does not return.
void JumpBackQuietly(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
} // namespace

extern "C" png_structp __wrap_png_create_read_struct(png_const_charp version, png_voidp errorPointer,
                                                     png_error_ptr errorFunction, png_error_ptr warningFunction)
{
    return __real_png_create_read_struct(version, errorPointer,
                                         errorFunction != nullptr ? errorFunction : JumpBackQuietly, warningFunction);
}
