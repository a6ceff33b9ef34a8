// The two draws the GPU stage repeats for every frame: the colour pass and
// the wide blur, each drawing a texture over the whole frame into whatever
// colour target the caller attached.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>
#include <memory>

#include "gl/GL_base.h"

// Draws texture through the render data's colour program with blending
// (one, one minus source alpha); leaves blending disabled.
void DrawInputPass(const std::shared_ptr<FXGL::FXGL_EffectRenderData>& renderData,
                   std::int32_t width, std::int32_t height, gl::GLuint texture, double sliderValue,
                   float multiplier);

// Draws texture through the render data's blur program with the blend state
// as it finds it, then flushes.
void DrawBlurPass(const std::shared_ptr<FXGL::FXGL_EffectRenderData>& renderData,
                  std::int32_t width, std::int32_t height, gl::GLuint texture, float multiplier);

// Feeds the quad to attributes 0 (position) and 1 (texture coordinates) and
// draws it as a triangle strip; the caller binds the vertex array.
void DrawTexturedQuad(gl::GLuint quadBuffer);
