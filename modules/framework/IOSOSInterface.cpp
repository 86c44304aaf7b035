/*
 * Forwards the game's requests to the delegate and keeps the orientation and the pause flag
 * itself. The rendering context and the application object are looked up at every use and may be
 * null, in which case that step is skipped.
 */
#include <framework/IOSOSInterface.h>

#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/Host.h>

namespace framework {

IOSOSInterface::IOSOSInterface(AppController* controller, gr::Context::OrientationType orientation,
                               const std::string& basePath, bool paused)
    : controller_(controller), orientation_(orientation), basePath_(basePath), paused_(paused) {}

void IOSOSInterface::setResolution(int width, int height) {
    if (gr::Context* context = controller_->context()) context->resize(width, height);
    if (App* app = App::getInstance()) app->resolutionChanged();
}

void IOSOSInterface::setOrientation(gr::Context::OrientationType orientation) {
    // Stored first, so getOrientation answers with it even when there is no context or the context
    // already has it. A real change reaches the application as resolutionChanged, then
    // orientationChanged.
    orientation_ = orientation;
    gr::Context* context = controller_->context();
    if (context && context->getOrientation() == orientation) return;
    if (context) {
        context->setOrientation(orientation);
        const platform::Rect screen = controller_->getScreenBoundsInPortraitOrientation();
        setResolution(static_cast<int>(screen.width), static_cast<int>(screen.height));
    }
    if (App* app = App::getInstance()) app->orientationChanged();
}

void IOSOSInterface::setScreenSaverEnabled(bool enabled) { controller_->host().setIdleTimerDisabled(!enabled); }

void IOSOSInterface::startUpdate() {
    // Cleared even when updating is not allowed yet.
    paused_ = false;
    if (controller_->isUpdateAllowed()) controller_->startUpdate();
}

void IOSOSInterface::stopUpdate() {
    paused_ = true;
    controller_->stopUpdate();
}

}  // namespace framework
