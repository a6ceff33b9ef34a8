#include "gl/ShaderSources.h"

namespace FXGL {

// Positions in pixels, mapped to clip space by the pass's projection.
const std::string kVertexShaderSource = R"glsl(#version 330
in vec4 Position;
in vec2 UVs;
uniform mat4 ModelviewProjection;
out vec4 out_pos;
out vec2 out_uvs;

void main()
{
    out_pos = ModelviewProjection * Position;
    gl_Position = out_pos;
    out_uvs = UVs;
}
)glsl";

// Texels hold the host's alpha, red, green, blue in r, g, b, a. The pass
// scales 16-bit input to 0..1, reorders to red, green, blue, alpha,
// premultiplies by alpha and then replaces green by the slider value.
const std::string kInputFragmentShaderSource = R"glsl(#version 330
uniform sampler2D videoTexture;
uniform float sliderVal;
uniform float multiplier16bit;
in vec4 out_pos;
in vec2 out_uvs;
out vec4 colourOut;

void main()
{
    vec4 c = texture(videoTexture, out_uvs.xy);
    c = c * multiplier16bit;
    c = vec4(c.g, c.b, c.a, c.r);
    c = vec4(c.a * c.r, c.a * c.g, c.a * c.b, c.a);
    c.g = sliderVal;
    colourOut = c;
}
)glsl";

// A wide horizontal box blur: 250 samples to the right and 250 to the left
// (offset 0 counted twice), divided by 501. The average goes back to
// straight alpha, red, green, blue in the input texture's scale.
const std::string kBlurFragmentShaderSource = R"glsl(#version 330
uniform sampler2D videoTexture;
uniform float multiplier16bit;
in vec4 out_pos;
in vec2 out_uvs;
out vec4 colourOut;

void main()
{
    int radius = 250;
    int width = 1920;
    float increment = 1.0 / float(width);
    vec4 sum = vec4(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < radius; i++) {
        sum += texture(videoTexture, out_uvs.xy + vec2(increment * float(i), 0.0));
    }
    for (int i = 0; i < radius; i++) {
        sum += texture(videoTexture, out_uvs.xy - vec2(increment * float(i), 0.0));
    }
    sum /= (float(radius) * 2.0 + 1.0);
    vec4 c = sum;
    if (c.a == 0.0) {
        c = vec4(0.0, 0.0, 0.0, 0.0);
    } else {
        c = vec4(c.a, c.r / c.a, c.g / c.a, c.b / c.a);
    }
    colourOut = c / multiplier16bit;
}
)glsl";

}  // namespace FXGL
