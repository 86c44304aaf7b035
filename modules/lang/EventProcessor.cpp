// lang::event::EventProcessor: listener storage per event, the erased dispatch
// loop, the default processor and the "RUN" event.
#include <lang/EventProcessor.h>

#include <lang/Clock.h>
#include <lang/Exception.h>
#include <lang/Log.h>

#include <map>

namespace lang {
namespace event {

namespace {

using Storage = detail::EventStorage;

}  // namespace

struct EventProcessor::Storages {
    std::map<uint32_t, Storage> byEvent;

    Storage* find(uint32_t id) {
        auto it = byEvent.find(id);
        return it == byEvent.end() ? nullptr : &it->second;
    }
};

EventProcessor::EventProcessor(const char* name, const char* firstQueueName)
    : name_(name), storages_(new Storages) {
    if (firstQueueName) queues_.push_back(Ptr<EventQueue>(new EventQueue(firstQueueName)));
}

EventProcessor::~EventProcessor() {
    // Every link is invalidated before any callable dies: a callable may hold a
    // link of this processor, and dropping it must not call back.
    for (auto& entry : storages_->byEvent)
        for (auto& h : entry.second.handles)
            if (h->link) {
                h->link->invalidate();
                h->link = nullptr;
            }
    for (CacheSlot& slot : cache_) slot.storage = nullptr;
    storages_.reset();
    queues_.clear();
}

Ptr<Link> EventProcessor::makeLink(const EventBase& event, const Ptr<detail::HandleBase>& prototype,
                                   bool connectNow, EventListener* listener) {
    EventBase ev(event);
    Ptr<detail::HandleBase> proto(prototype);
    Ptr<Link> link(new Link([this, ev, proto](Link* l, Link::Status requested) {
        return linkOperation(l, requested, ev, *proto);
    }, this, listener));
    if (connectNow) link->connect();
    return link;
}

Link::Status EventProcessor::linkOperation(Link* link, Link::Status requested, const EventBase& event,
                                           const detail::HandleBase& prototype) {
    if (requested == Link::CONNECTED) {
        if (link->getStatus() != Link::DISCONNECTED) return link->getStatus();
        Ptr<detail::HandleBase> handle = prototype.clone();
        handle->link = link;
        storages_->byEvent[event.id()].handles.push_back(handle);
        event.incLinkCount();
        return Link::CONNECTED;
    }
    if (requested == Link::DISCONNECTED) {
        if (link->getStatus() != Link::CONNECTED) return link->getStatus();
        // A handle removed here is destroyed only on return: destroying its
        // callable may drop further links of this processor.
        Ptr<detail::HandleBase> doomed;
        auto it = storages_->byEvent.find(event.id());
        if (it != storages_->byEvent.end()) {
            Storage& s = it->second;
            for (size_t i = 0; i < s.handles.size(); ++i) {
                if (s.handles[i]->link != link) continue;
                s.handles[i]->link = nullptr;
                if (s.state == Storage::IDLE) {
                    doomed = std::move(s.handles[i]);
                    s.handles.erase(s.handles.begin() + static_cast<std::ptrdiff_t>(i));
                    if (s.handles.empty()) {
                        forgetStorage(event.id());
                        storages_->byEvent.erase(it);
                    }
                } else {
                    // The running dispatch may be inside this very callable, so
                    // it is kept until the dispatch ends.
                    s.state = Storage::DIRTY;
                }
                break;
            }
        }
        event.decLinkCount();
        return Link::DISCONNECTED;
    }
    return link->getStatus();
}

detail::EventStorage* EventProcessor::findStorage(uint32_t id) {
    Storage* s = storages_->find(id);
    if (s) cache_[id % CACHE_SLOTS] = CacheSlot{id, s};
    return s;
}

void EventProcessor::removeDeparted(uint32_t id, detail::EventStorage& s) noexcept {
    s.state = Storage::IDLE;
    // Destroyed last, once the storage is consistent again: destroying a
    // callable may drop further links of this processor.
    std::vector<Ptr<detail::HandleBase>> doomed;
    size_t kept = 0;
    for (size_t i = 0; i < s.handles.size(); ++i) {
        if (s.handles[i]->link)
            s.handles[kept++] = std::move(s.handles[i]);
        else
            doomed.push_back(std::move(s.handles[i]));
    }
    s.handles.resize(kept);
    if (kept == 0) {
        forgetStorage(id);
        storages_->byEvent.erase(id);
    }
}

void EventProcessor::enqueueFunction(unsigned long queueIndex, std::function<void()> fn, float delay) {
    queues_.at(queueIndex)->enqueue(std::move(fn), delay);
}

void EventProcessor::process(float dt) {
    EventQueue& q = *queues_.at(0);
    q.advance(dt);
    q.run(-1);
}

void EventProcessor::diagnostics(int state, const Identifier& eventName) {
    const char* text = nullptr;
    if (state == Storage::DISPATCHING)
        text = "Recursive call, event = '{0}'";
    else if (state == Storage::DIRTY)
        text = "Event storage dirty, event = '{0}'";
    else
        return;
    const std::string message = Format(text, eventName.c_str()).toString();
    log::log("EventProcessor", "lang/source/Event", "diagnostics", 412, log::ERROR, "%s", message.c_str());
    throw Exception(message.c_str());
}

EventProcessor& EventProcessor::getDefault() {
    // Never destroyed: a worker that ends after main (a service finishing its
    // disposal) may still post to it while the process's statics go away.
    static EventProcessor* processor = new EventProcessor("DefaultEventProcessor", "GlobalEvents");
    return *processor;
}

void processEvents(float dt) { EventProcessor::getDefault().process(dt); }

void processEvents() {
    // Main thread only, like every pump of the default processor.
    static bool started = false;
    static uint64_t last = 0;
    const uint64_t now = clock::nowMicros();
    float dt = 0.0f;
    if (started && now > last) {
        const uint64_t step = now - last;
        dt = step >= 100000u ? 0.1f : static_cast<float>(step) / 1e6f;
    }
    started = true;
    last = now;
    EventProcessor::getDefault().process(dt);
}

const RunEvent RUN("RUN");

namespace {

// Defined after RUN: static objects of one file are built in order.
const Ptr<Link> g_runLink = EventProcessor::getDefault().doListen(
    RUN, [](const std::function<void()>& fn) { fn(); }, true, nullptr);

}  // namespace

}  // namespace event
}  // namespace lang
