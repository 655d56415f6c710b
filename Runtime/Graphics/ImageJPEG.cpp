// JPEG decoding over libjpeg(-turbo). Library errors come back through the
// error manager's jump buffer: the function that calls setjmp owns no object
// with a destructor, and no C++ exception crosses a libjpeg call.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace
{
// The library's standard error manager whose exit handler jumps back, and
// whose message hook turns the warnings of damaged data into errors.
struct JPEGErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
    void (*standardEmitMessage)(j_common_ptr, int);
};

// Source manager over the caller's bytes, followed by the two bytes of the
// end-of-image marker supplied when the data runs out.
struct JPEGMemorySource
{
    jpeg_source_mgr base;
    JOCTET endOfImage[2];
};

// Everything the library writes into during one decode; it lives in the frame
// of DecodeJPEGImage, outside the function that calls setjmp.
struct JPEGDecodeState
{
    jpeg_decompress_struct decompressor;
    JPEGErrorManager error;
};

void ExitWithJump(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// Warnings after which the library would go on decoding data that is not
// there (as grey, for as many rows as the header declares) or that it could
// not read. Compared by name: builds of the library number their messages
// differently.
bool IsDamagedDataWarning(int code)
{
    switch (code)
    {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
        return true;
    default:
        return false;
    }
}

// Level -1 is a warning. A damaged-data warning ends the decode as an error
// (message printed, jump back); every other message goes to the library's own
// hook.
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0 && IsDamagedDataWarning(info->err->msg_code))
        (*info->err->error_exit)(info);
    reinterpret_cast<JPEGErrorManager*>(info->err)->standardEmitMessage(info, level);
}

void InitSource(j_decompress_ptr)
{
}
void TermSource(j_decompress_ptr)
{
}

// The data is used up: warn (premature end, which EmitMessage turns into an
// error) and end the stream with a fake end-of-image marker, again on every
// further call.
boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JPEGMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->base.next_input_byte = source->endOfImage;
    source->base.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void InstallMemorySource(j_decompress_ptr info, const void* data, size_t size)
{
    auto* source = static_cast<JPEGMemorySource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGMemorySource)));
    source->base.init_source = InitSource;
    source->base.fill_input_buffer = FillInputBuffer;
    source->base.skip_input_data = SkipInputData;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = TermSource;
    source->base.next_input_byte = static_cast<const JOCTET*>(data);
    source->base.bytes_in_buffer = size;
    info->src = &source->base;
}

bool IsExactRGBLevel(const ImageReference& level, int width, int height)
{
    return level.IsValid() && level.GetWidth() == width && level.GetHeight() == height &&
           level.GetFormat() == kTexFormatRGB24 && int64_t(level.GetRowBytes()) >= int64_t(width) * 3;
}

// Runs under the jump buffer set by DecodeWithRecovery.
bool ReadJPEG(j_decompress_ptr info, const void* data, size_t size, ImageDecodeDestination& destination)
{
    InstallMemorySource(info, data, size);
    jpeg_read_header(info, TRUE);
    // Refused with the library's own error before anything is allocated for
    // the picture.
    const JDIMENSION limit = JDIMENSION(GetImageDecodeSizeLimit());
    if (info->image_width > limit || info->image_height > limit)
        ERREXIT1(info, JERR_IMAGE_TOO_BIG, limit);
    // The output size and components are known before decompression starts:
    // the destination is asked now, so a refused size never makes the library
    // allocate buffers for the whole picture (progressive files).
    jpeg_calc_output_dimensions(info);
    const uint64_t rowLength = uint64_t(info->output_width) * uint64_t(info->output_components);
    if (rowLength > UINT32_MAX || info->output_width > INT32_MAX || info->output_height > INT32_MAX)
        return false;
    const int components = info->output_components;
    if (components != 1 && components != 3)
        return false;
    const int width = int(info->output_width);
    const int height = int(info->output_height);
    ImageReference level;
    if (!destination.PrepareLevel(width, height, kTexFormatRGB24, level) || !IsExactRGBLevel(level, width, height))
        return false;

    jpeg_start_decompress(info);
    if (int(info->output_width) != width || int(info->output_height) != height || info->output_components != components)
        return false;
    JSAMPARRAY scanline =
        (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, JDIMENSION(rowLength), 1);
    while (info->output_scanline < info->output_height)
    {
        const int row = height - 1 - int(info->output_scanline);
        if (jpeg_read_scanlines(info, scanline, 1) != 1)
            return false;
        uint8_t* out = level.GetRowPtr(row);
        const JSAMPLE* in = scanline[0];
        if (components == 3)
            std::memcpy(out, in, size_t(width) * 3);
        else
            for (int x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
    }
    jpeg_finish_decompress(info);
    return true;
}

bool DecodeWithRecovery(JPEGDecodeState* state, const void* data, size_t size, ImageDecodeDestination& destination)
{
    j_decompress_ptr info = &state->decompressor;
    info->err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = ExitWithJump;
    state->error.standardEmitMessage = state->error.base.emit_message;
    state->error.base.emit_message = EmitMessage;
    if (setjmp(state->error.jump))
    {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    const bool decoded = ReadJPEG(info, data, size, destination);
    jpeg_destroy_decompress(info);
    return decoded;
}
} // namespace

bool DecodeJPEGImage(const void* data, size_t size, ImageDecodeDestination& destination)
{
    if (data == nullptr)
        return false;
    JPEGDecodeState state;
    // Zeroed so that destroying after an error raised during creation finds no
    // memory manager to release.
    std::memset(&state, 0, sizeof(state));
    return DecodeWithRecovery(&state, data, size, destination);
}
