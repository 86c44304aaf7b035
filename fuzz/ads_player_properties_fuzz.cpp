// Fuzz target for the video player's mode properties: the overlay's reader and
// the player's own (threshold, end-card hiding) take any text without a throw
// and leave the overlay in a consistent state.
#include <video/AdsVideoOverlay.h>
#include <video/ZVTVideoPlayerController.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    lang::Ptr<qvs::ads::AdsVideoOverlay> overlay(new qvs::ads::AdsVideoOverlay());
    overlay->setFrame({0, 0, 480, 320});
    overlay->setProperties(text);
    overlay->onStart(12.4);
    overlay->onUpdate(3, 12.4);
    if (!overlay->isSkippable() && !overlay->skipButton().isHidden()) std::abort();

    lang::Ptr<qvs::ads::ZVTVideoPlayerController> controller(new qvs::ads::ZVTVideoPlayerController(nullptr));
    controller->setMode(2, text);
    controller->setMode(0, "");
    return 0;
}
