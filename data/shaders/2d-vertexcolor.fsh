// Untextured 2D shapes: the vertex colour with the alpha factor of the draw state.
precision mediump float;
uniform float ALPHA_FACTOR;
varying vec4 vColor;

void main() {
    gl_FragColor = vec4(vColor.rgb, vColor.a * ALPHA_FACTOR);
}
