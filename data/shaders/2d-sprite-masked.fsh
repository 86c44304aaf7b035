// Masked sprites: the base image (BASEMAP) seen through the alpha of the sprite
// (BASEMAP1), with the alpha factor of the draw state.
precision mediump float;
uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;
varying vec2 vTex0;
varying vec2 vTex1;

void main() {
    vec4 base = texture2D(BASEMAP, vTex0);
    float mask = texture2D(BASEMAP1, vTex1).a;
    gl_FragColor = vec4(base.rgb, base.a * mask * ALPHA_FACTOR);
}
