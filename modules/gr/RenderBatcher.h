// Sprite batching of a rendering context. This is the shell the context base owns;
// the batching itself (quads, flushes, draw-state tracking) is added on top of it.
#pragma once

#include <lang/Object.h>

namespace gr {

class Context;

class RenderBatcher : public lang::Object {
public:
    // context: the owner, not referenced (the context outlives its batcher).
    explicit RenderBatcher(Context* context) : context_(context) {}
    ~RenderBatcher() override = default;

    Context* getContext() const { return context_; }

private:
    Context* context_;
};

}  // namespace gr
