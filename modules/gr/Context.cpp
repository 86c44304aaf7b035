// Construction of the context base, its non-virtual helpers and the defaults of
// the state operations.
#include <gr/Context.h>

#include <gr/RenderBatcher.h>
#include <gr/dev/Device.h>
#include <io/InputStream.h>
#include <io/VirtualFileSystem.h>

namespace gr {

Context::Context() {
    renderBatcher_ = new RenderBatcher(this);
}

Context::~Context() {
    device_ = nullptr;
    // Whoever still holds the batcher finds it detached rather than pointing here.
    if (renderBatcher_) renderBatcher_->contextDestroyed();
    renderBatcher_ = nullptr;
}

void Context::releaseResources() {}

void Context::restoreResources() {}

void Context::saveState(const std::string&) {}

void Context::restoreState(const std::string&) {}

void Context::resetState() {}

bool Context::reservedQuery() { return false; }

Image* Context::createImage(const std::string& path) {
    const lang::Ptr<io::InputStream> file =
        io::VirtualFileSystem::openInputStream(path, io::VirtualFileSystem::SCHEME_BUNDLE);
    // The back end may take references to the stream it reads: give it a counted
    // wrapper that keeps the file open.
    const lang::Ptr<io::InputStream> stream = new io::InputStream(file);
    return createImage(*stream, path);
}

math::float2 Context::DrawState::transform(const math::float2& origin, const math::float2& p) const {
    const math::float2 q = p - pivot;
    const math::float2 m(matrix[0] * q.x + matrix[2] * q.y, matrix[1] * q.x + matrix[3] * q.y);
    return origin + translation + pivot + m;
}

math::float2 Context::DrawState::toDevice(const math::float2& s, const Rect& v) const {
    return math::float2(-1.f + s.x * 2.f * scale.x / static_cast<float>(v.getRight() - v.getLeft()),
                        1.f - s.y * 2.f * scale.y / static_cast<float>(v.getBottom() - v.getTop()));
}

Context::SceneScope::SceneScope(Context* context) : context_(context) { context_->beginScene(); }

Context::SceneScope::~SceneScope() { context_->endScene(); }

}  // namespace gr
