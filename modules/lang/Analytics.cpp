// Analytics dispatch: the listener set exists only while it is not empty.
#include <lang/Analytics.h>

#include <lang/Log.h>

#include <atomic>
#include <set>

namespace lang {
namespace analytics {
namespace {

std::atomic<std::set<Listener*>*> g_listeners{nullptr};

}  // namespace

Listener::~Listener() = default;

void analyticsEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    std::set<Listener*>* listeners = g_listeners.load(std::memory_order_acquire);
    if (!listeners) return;
    Record record;
    record.timestamp = log::timestampMillis();
    record.name = name;
    record.params = params;
    for (Listener* l : *listeners) l->onAnalyticsEvent(record);
}

void addAnalyticsListener(Listener* listener) {
    std::set<Listener*>* listeners = g_listeners.load(std::memory_order_acquire);
    if (!listeners) {
        listeners = new std::set<Listener*>;
        g_listeners.store(listeners, std::memory_order_release);
    }
    listeners->insert(listener);
}

void removeAnalyticsListener(Listener* listener) {
    std::set<Listener*>* listeners = g_listeners.load(std::memory_order_acquire);
    if (!listeners) return;
    listeners->erase(listener);
    if (listeners->empty()) {
        g_listeners.store(nullptr, std::memory_order_release);
        delete listeners;
    }
}

}  // namespace analytics
}  // namespace lang
