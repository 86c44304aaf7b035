// The registry's load queue: requests are kept oldest first and performed one at a
// time, so that loading can be spread over frames.
#include <game/Resources.h>

namespace game {

void Resources::enqueue(const LoadRequest& request) {
    for (const LoadRequest& pending : loadQueue_)
        if (pending.name == request.name) return;
    loadQueue_.push_back(request);
}

void Resources::queueSpriteSheet(const std::string& name) {
    enqueue(LoadRequest{name, std::string(), LoadRequest::SPRITE_SHEET});
}

void Resources::queueCompoSpriteSet(const std::string& name) {
    enqueue(LoadRequest{name, std::string(), LoadRequest::COMPO_SPRITE_SET});
}

void Resources::loadNextQueued() {
    if (loadQueue_.empty()) return;
    const LoadRequest request = loadQueue_.front();
    loadQueue_.erase(loadQueue_.begin());
    perform(request);
}

void Resources::loadAllQueued() {
    while (!loadQueue_.empty()) loadNextQueued();
}

void Resources::perform(const LoadRequest& request) {
    switch (request.type) {
    case LoadRequest::SPRITE_SHEET: createSpriteSheet(request.name, 0); break;
    case LoadRequest::COMPO_SPRITE_SET: createCompoSpriteSet(request.name, 0); break;
    // BITMAP_FONT, TEXT_GROUP_SET and AUDIO_CLIP are performed by the registry's
    // font, text and sound operations once they exist; until then no request of
    // those kinds can be queued.
    default: break;
    }
}

}  // namespace game
