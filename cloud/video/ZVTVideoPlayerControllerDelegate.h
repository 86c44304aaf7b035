// What the video player controller reports to its owner. Strings are UTF-8.
#pragma once

namespace qvs {
namespace ads {

class ZVTVideoPlayerControllerDelegate {
public:
    virtual void onVideoEnded(bool failed, float percentCompleted) = 0;
    virtual void onCustomControlClicked(const char* control, float percentCompleted) = 0;
    virtual void onVideoTrackEvent(const char* event) = 0;
    virtual void onEndCardReady(bool ready) = 0;
    virtual void onEndCardClick(const char* url) = 0;
    virtual void onEndCardTrackEvent(const char* type, const char* eventId) = 0;

protected:
    ~ZVTVideoPlayerControllerDelegate() = default;
};

}  // namespace ads
}  // namespace qvs
