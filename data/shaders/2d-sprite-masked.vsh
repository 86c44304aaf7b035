// Masked sprites: clip-space positions, texture set 0 into the base image, set 1
// into the sprite's sheet.
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;
uniform mat4 TOTALTM;
varying vec2 vTex0;
varying vec2 vTex1;

void main() {
    gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
    vTex0 = DT_TEX0;
    vTex1 = DT_TEX1;
}
