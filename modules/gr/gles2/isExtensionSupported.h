// Whole-word test against the OpenGL extension string.
#pragma once

namespace gr {
namespace gles2 {

// False for null, empty or blank-containing names; otherwise true when name occurs
// in glGetString(GL_EXTENSIONS) between the string's ends or spaces.
bool isExtensionSupported(const char* name);

}  // namespace gles2
}  // namespace gr
