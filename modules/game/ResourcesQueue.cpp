// The registry's load queue: requests are kept oldest first and performed one at a
// time, so that loading can be spread over frames.
#include <game/Resources.h>

namespace game {

// The name alone identifies a request; type and clip name are not compared. A name already waiting
// keeps its place and its first type. Performed requests have left the queue, so their names can
// be queued again.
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

void Resources::queueBitmapFont(const std::string& name) {
    enqueue(LoadRequest{name, std::string(), LoadRequest::BITMAP_FONT});
}

void Resources::queueTextGroupSet(const std::string& name) {
    enqueue(LoadRequest{name, std::string(), LoadRequest::TEXT_GROUP_SET});
}

void Resources::queueAudio(const std::string& fileName, const std::string& clipName) {
    enqueue(LoadRequest{fileName, clipName, LoadRequest::AUDIO_CLIP});
}

void Resources::loadNextQueued() {
    if (loadQueue_.empty()) return;
    // The request is copied because erasing the front element would leave a reference dangling. It
    // leaves the queue before it is performed, so a load that throws is not tried again by the
    // next call.
    const LoadRequest request = loadQueue_.front();
    loadQueue_.erase(loadQueue_.begin());
    perform(request);
}

// The queue is tested again after each load, so requests added while loading are performed too.
void Resources::loadAllQueued() {
    while (!loadQueue_.empty()) loadNextQueued();
}

void Resources::perform(const LoadRequest& request) {
    switch (request.type) {
    case LoadRequest::SPRITE_SHEET: createSpriteSheet(request.name, 0); break;
    case LoadRequest::COMPO_SPRITE_SET: createCompoSpriteSet(request.name, 0); break;
    case LoadRequest::BITMAP_FONT: createBitmapFont(request.name, 0); break;
    case LoadRequest::TEXT_GROUP_SET: createTextGroupSet(request.name, 0); break;
    case LoadRequest::AUDIO_CLIP: createAudio(request.name, request.clipName, true); break;
    default: break;
    }
}

}  // namespace game
