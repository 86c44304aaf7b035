// The display-driven frame loop of the delegate: starting and stopping the
// display link with the activation calls and events, one frame per link call,
// and presenting through the GL view.
#include <framework/AppController.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <framework/ExitHook.h>
#include <framework/Host.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <net/ApplicationActivity.h>

namespace framework {

namespace {

void announceActivation(App* app, bool active) {
    lang::event::EventProcessor& events = lang::event::EventProcessor::getDefault();
    app->activate(active);
    events.dispatch(App::EVENT_ACTIVATE, active);
    app->activateAudio(active);
    events.dispatch(App::EVENT_ACTIVATE_AUDIO, active);
}

}  // namespace

void AppController::applicationDidBecomeActive() {
    host_.setBadgeNumber(0);
    m_allowUpdate = true;
    m_oldtime = static_cast<int64_t>(lang::currentTimeMicros());
    if (!(m_os && m_os->isPaused())) startUpdate();
    if (m_viewController) m_viewController->appDidBecomeActive();
}

void AppController::applicationWillResignActive() {
    // The platform's resign notice, seen by every HTTP queue: idle connections close.
    net::notifyApplicationWillResignActive();
    m_allowUpdate = false;
    if (!(m_os && m_os->isPaused())) stopUpdate();
}

void AppController::startUpdate() {
    if (m_viewController) m_viewController->resetTouches();
    if (App::hasInstance()) announceActivation(m_app ? m_app : App::getInstance(), true);
    if (!m_displayLink) {
        m_displayLink.reset(new DisplayLink([this] { updateCallback(); }));
        // Whole display refreshes per frame; above 60 frames per second the
        // division gives 0, which runs every refresh like a rate below 1.
        const int rate = m_config.framerate;
        m_displayLink->setFrameInterval(rate >= 1 ? 60 / rate : 1);
        m_displayLink->addToRunLoop();
    }
}

void AppController::stopUpdate() {
    if (m_viewController) m_viewController->resetTouches();
    if (m_displayLink) m_displayLink->invalidate();
    m_displayLink.reset();
    if (App::hasInstance()) announceActivation(m_app ? m_app : App::getInstance(), false);
}

void AppController::update() {
    if (m_insideUpdate || !m_displayLink) return;
    m_insideUpdate = true;
    try {
        runFrame();
    } catch (const std::exception& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "Unhandled exception, terminating. Exception message: %s", e.what());
        terminateAfterFailure();
    } catch (...) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::ERROR, "Unhandled exception, terminating");
        terminateAfterFailure();
    }
    m_insideUpdate = false;
}

void AppController::terminateAfterFailure() {
    std::fflush(stdout);
    m_insideUpdate = false;
    // The application goes as at a normal end: its sound output is closed and its
    // worker threads are joined before the process exits, so that no thread (the
    // audio mixer above all) still runs while the exit destroys static state.
    try {
        applicationWillTerminate();
    } catch (const std::exception& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::ERROR, "Tearing down after the failure: %s",
                       e.what());
    } catch (...) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::ERROR, "Tearing down after the failure failed");
    }
    host_.requestQuit();
    std::fflush(stdout);
    exitProcess(EXIT_FAILURE);
}

void AppController::runFrame() {
    const int64_t now = static_cast<int64_t>(lang::currentTimeMicros());
    float dt = static_cast<float>(now - m_oldtime) * 0.000001f;
    m_oldtime = now;
    if (!m_context || !m_context->canRender()) return;
    if (!(dt >= 0.f)) dt = 0.f;
    if (dt > 0.1f) dt = 0.1f;
    m_context->setTime(m_context->getTime() + dt);
    lang::event::processEvents(dt);
    if (m_app) {
        m_app->update(m_context.ptr(), 3, dt);
        ++framesRun_;
    }
    lang::event::EventProcessor::getDefault().dispatch(App::EVENT_UPDATE, dt, m_context.ptr());
}

void AppController::present() {
    if (m_contentView) m_contentView->present();
}

bool AppController::isRenderActive() { return m_contentView && m_contentView->isRenderActive(); }

void presentCallback() {
    if (AppController* delegate = AppController::sharedDelegate()) delegate->present();
}

}  // namespace framework
