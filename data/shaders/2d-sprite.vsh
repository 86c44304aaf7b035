// 2D sprites: positions in device coordinates (TOTALTM is the identity unless the
// caller draws raw coordinates), one texture set, vertex colours normalised to 0..1.
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec4 DT_DIFFUSE;
uniform mat4 TOTALTM;
varying vec2 vTex0;
varying vec4 vColor;

void main() {
    gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
    vTex0 = DT_TEX0;
    vColor = DT_DIFFUSE;
}
