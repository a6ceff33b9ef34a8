// Operations on worlds: fill, copy, compare, the generated test pattern.
// They work on the raw records so the host callbacks can use them too.
#pragma once

#include "host/World.h"
#include "sdk/FX_Interface.h"

namespace fxhost {

// Whether a world record looks usable: positive size, data, row bytes at
// least the width's pixels, and known flags.
bool is_valid_world(const FX_EffectWorld* world);
// Whether a world record has known flags; nothing else is checked.
bool has_known_flags(const FX_EffectWorld* world);

// Fills the rectangle (null: the whole world, clipped to it) with the
// colour (null: all channels zero), converted to the world's depth.
// Returns FX_Err_BAD_CALLBACK_PARAM for an unusable world.
FX_Err fill_world(FX_EffectWorld* world, const FX_Pixel8* color, const FX_LRect* rect);

// Copies src into dst. Both must have the same depth; null rectangles mean
// the whole worlds, which must then be of the same size; given rectangles
// must be of equal size and lie inside their worlds. Row bytes may differ.
FX_Err copy_world(const FX_EffectWorld* src, FX_EffectWorld* dst, const FX_LRect* src_rect,
                  const FX_LRect* dst_rect);

// True when both worlds have the same size and depth and equal pixels;
// padding bytes are not compared.
bool same_pixels(const FX_EffectWorld& a, const FX_EffectWorld& b);
inline bool same_pixels(const World& a, const World& b) {
  return same_pixels(*a.effect_world(), *b.effect_world());
}

// The default input: gradients, a checkerboard and a half-transparent band,
// the same picture at every depth (made at 8 bits and converted).
World make_test_pattern(int width, int height, Depth depth, int padding_pixels = 0);

// Channel conversions between depths.
uint16_t channel8_to16(uint8_t v);
uint8_t channel16_to8(uint16_t v);
float channel8_to_float(uint8_t v);
uint8_t channel_float_to8(float v);

}  // namespace fxhost
