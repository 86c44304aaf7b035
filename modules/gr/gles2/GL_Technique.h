// A named list of passes of a material. Copying clones every pass (the programs
// are shared).
#pragma once

#include <string>
#include <vector>

#include <gr/gles2/GL_Pass.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_Technique : public lang::Object {
public:
    explicit GL_Technique(const std::string& name) : name_(name) {}
    GL_Technique(const GL_Technique& other);
    GL_Technique& operator=(const GL_Technique&) = delete;
    // Releases the passes from the last to the first.
    ~GL_Technique() override;

    const std::string& getName() const { return name_; }
    // The parser appends to the list directly.
    std::vector<lang::Ptr<GL_Pass>>& getPasses() { return passes_; }
    const std::vector<lang::Ptr<GL_Pass>>& getPasses() const { return passes_; }
    size_t getPassCount() const { return passes_.size(); }
    GL_Pass* getPass(size_t index) const { return passes_[index].ptr(); }

private:
    std::string name_;
    std::vector<lang::Ptr<GL_Pass>> passes_;
};

}  // namespace gles2
}  // namespace gr
