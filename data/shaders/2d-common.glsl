// Shared by the 2D fragment shaders: colour saturation about the pixel's luminance
// (0 = grey, 1 = unchanged).
vec3 applySaturation(vec3 color, float saturation) {
    float luminance = dot(color, vec3(0.299, 0.587, 0.114));
    return mix(vec3(luminance), color, saturation);
}
