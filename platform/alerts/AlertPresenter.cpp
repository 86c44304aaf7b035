// The presenter seam and the headless queue.
#include <alerts/AlertPresenter.h>
#include <alerts/HeadlessAlertQueue.h>

#include <thread>
#include <utility>

namespace platform {
namespace {

AlertPresenter* installed = nullptr;
// Holds the main thread's id because static initialisation runs there.
const std::thread::id mainThreadId = std::this_thread::get_id();

}  // namespace

AlertPresenter& alertPresenter() {
    // Looked up on each call, so a newly installed presenter gets the next alert while those
    // already queued stay in the queue.
    if (installed) return *installed;
    return HeadlessAlertQueue::instance();
}

void setAlertPresenter(AlertPresenter* presenter) { installed = presenter; }

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void HeadlessAlertQueue::present(const Alert& alert) { alerts_.push_back(alert); }

bool HeadlessAlertQueue::press(size_t alertIndex, int buttonIndex) {
    if (alertIndex >= alerts_.size()) return false;
    // Negative indices are refused before the cast, which would turn -1 into a huge value. An
    // alert without buttons can never be pressed; only clear() removes it.
    if (buttonIndex < 0 || static_cast<size_t>(buttonIndex) >= alerts_[alertIndex].buttons.size()) return false;
    // Taken out first: the answer may present the next alert.
    Alert alert = std::move(alerts_[alertIndex]);
    alerts_.erase(alerts_.begin() + static_cast<std::ptrdiff_t>(alertIndex));
    if (alert.onButton) alert.onButton(buttonIndex);
    return true;
}

HeadlessAlertQueue& HeadlessAlertQueue::instance() {
    static HeadlessAlertQueue queue;
    return queue;
}

}  // namespace platform
