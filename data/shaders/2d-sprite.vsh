// 2D sprites: positions in device coordinates (TOTALTM is the identity unless the
// caller draws raw coordinates), one texture set, vertex colours normalised to 0..1.
// UNTINTED (the "PlainUntinted" technique, for geometry without colours, which
// draws in opaque white) passes no colour on: one interpolated input less to set
// up per triangle.
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
uniform mat4 TOTALTM;
varying vec2 vTex0;
#ifndef UNTINTED
attribute vec4 DT_DIFFUSE;
varying vec4 vColor;
#endif

void main() {
    gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
    vTex0 = DT_TEX0;
#ifndef UNTINTED
    vColor = DT_DIFFUSE;
#endif
}
