// Untextured 2D shapes: positions in device coordinates and vertex colours.
attribute vec3 DT_POSITION;
attribute vec4 DT_DIFFUSE;
uniform mat4 TOTALTM;
varying vec4 vColor;

void main() {
    gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
    vColor = DT_DIFFUSE;
}
