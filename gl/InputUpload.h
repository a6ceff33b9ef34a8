// Copies the input frame into a new float RGBA texture the colour pass
// samples. 8- and 16-bit worlds are read in place (the world's row pitch as
// the unpack row length); float worlds go through a packed staging buffer
// filled by the host's float iterate suite.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>

#include "sdk/FX_Interface.h"
#include "sdk/SuiteHandler.h"

// The refcon of the float iterate: the staging buffer, and the source world
// whose width is the buffer's row length.
struct FloatCopyTarget {
  FX_PixelFloat* buffer;
  FX_EffectWorld* world;
};

// Returns the new texture (GL_RGBA32F, world width x height, linear filters,
// clamped to edge), left unbound, with the unpack row length back at 0.
// Stores the format's bytes per pixel, GL pixel type and channel multiplier
// (65535/32768 for 16-bit worlds, else 1). A world of no width or no height
// has nothing to read: its texture is made empty, without asking the host
// for pixels. Throws a host error code: 516 for a pixel format other than
// argb, fx16, fx32 or a refused float iterate suite; 6 for a world whose
// rows cannot be read as they are laid out (negative size, or row bytes
// negative or shorter than a row of pixels), with a message in the
// out-data and its error flag, before any pixel is read; the iterate's own
// error (6 when it hands the copy a pixel outside the world); a
// pixel-address callback's error, or 4 when it gives no address.
// A texture made before a failure is deleted.
gl::GLuint UploadInputTexture(HostSuiteHandler& suites, FX_PixelFormat pixelFormat,
                              FX_EffectWorld* world, FX_EffectWorld* outputWorld,
                              FX_InData* in_data, FX_OutData* out_data,
                              std::uint64_t& bytesPerPixel, gl::GLenum& glType, float& multiplier);

// Float iterate pixel function: copies inPixel into the staging buffer at
// (x, y) of the FloatCopyTarget in refcon; never writes outPixel. Refuses
// (x, y) outside the target's world with 6, writing nothing: the iterate
// then stops and fails the frame with it.
FX_Err CopyFloatPixelToBuffer(void* refcon, std::int32_t x, std::int32_t y, FX_PixelFloat* inPixel,
                              FX_PixelFloat* outPixel);

// The reverse copy: staging buffer element (x, y) into outPixel; 6 for
// (x, y) outside the world, leaving outPixel as it is.
FX_Err CopyBufferToFloatPixel(void* refcon, std::int32_t x, std::int32_t y, FX_PixelFloat* inPixel,
                              FX_PixelFloat* outPixel);
