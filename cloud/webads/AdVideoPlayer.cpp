/*
 * Keeps one maker for the whole process in a function-local static, which is empty until one is
 * set.
 */
#include <webads/AdVideoPlayer.h>

namespace qvs {
namespace ads {
namespace {

AdVideoPlayerMaker& maker() {
    static AdVideoPlayerMaker m;
    return m;
}

}  // namespace

void setAdVideoPlayerMaker(AdVideoPlayerMaker m) { maker() = std::move(m); }

const AdVideoPlayerMaker& adVideoPlayerMaker() { return maker(); }

}  // namespace ads
}  // namespace qvs
