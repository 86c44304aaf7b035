// 2D sprites: BASEMAP tinted by the vertex colour, then saturation and the alpha
// factor of the draw state. DESATURATE (defined by the effect file) draws grey;
// PLAIN (the "Plain" technique, drawn while saturation and alpha factor are both
// 1) skips the two steps, which then change no bit of the colour; UNTINTED (with
// PLAIN, for geometry without colours) also skips the tint by opaque white.
precision mediump float;
uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
uniform float COLOR_SATURATION;
varying vec2 vTex0;
#ifndef UNTINTED
varying vec4 vColor;
#endif

#include "2d-common.glsl"

void main() {
#ifdef UNTINTED
    gl_FragColor = texture2D(BASEMAP, vTex0);
#else
    vec4 color = texture2D(BASEMAP, vTex0) * vColor;
#ifdef PLAIN
    gl_FragColor = color;
#else
#ifdef DESATURATE
    color.rgb = applySaturation(color.rgb, 0.0);
#else
    color.rgb = applySaturation(color.rgb, COLOR_SATURATION);
#endif
    gl_FragColor = vec4(color.rgb, color.a * ALPHA_FACTOR);
#endif
#endif
}
