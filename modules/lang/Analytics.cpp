// Analytics dispatch through one process-wide listener set.
#include <lang/Analytics.h>

#include <lang/Log.h>

#include <lang/detail/ListenerSet.h>

namespace lang {
namespace analytics {
namespace {

// Made on first use and never freed: a detached thread may report at any time.
lang::detail::ListenerSet<Listener>& listeners() {
    static lang::detail::ListenerSet<Listener>* set = new lang::detail::ListenerSet<Listener>;
    return *set;
}

}  // namespace

Listener::~Listener() = default;

void analyticsEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    if (listeners().isEmpty()) return;
    Record record;
    record.timestamp = log::timestampMillis();
    record.name = name;
    record.params = params;
    listeners().callEach([&record](Listener* l) { l->onAnalyticsEvent(record); });
}

void addAnalyticsListener(Listener* listener) { listeners().add(listener); }

void removeAnalyticsListener(Listener* listener) { listeners().remove(listener); }

}  // namespace analytics
}  // namespace lang
