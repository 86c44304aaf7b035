// lang::event::EventProcessor: listener storage per event, the erased dispatch
// loop, the default processor and the "RUN" event.
#include <lang/EventProcessor.h>

#include <lang/Clock.h>
#include <lang/Exception.h>
#include <lang/Log.h>

#include <map>
#include <mutex>

namespace lang {
namespace event {

namespace {

using Storage = detail::EventStorage;

// Which processor slots are taken. A slot is handed out and given back under
// the lock, so a processor that takes one sees the column its previous owner
// cleared.
std::mutex g_slotLock;
bool g_slotTaken[detail::PROCESSOR_SLOTS];

unsigned takeSlot() {
    std::lock_guard<std::mutex> guard(g_slotLock);
    for (unsigned i = 0; i < detail::PROCESSOR_SLOTS; ++i)
        if (!g_slotTaken[i]) {
            g_slotTaken[i] = true;
            return i;
        }
    return detail::PROCESSOR_SLOTS;
}

void giveBackSlot(unsigned slot) {
    if (slot == detail::PROCESSOR_SLOTS) return;
    std::lock_guard<std::mutex> guard(g_slotLock);
    g_slotTaken[slot] = false;
}

}  // namespace

struct EventProcessor::Storages {
    std::map<uint32_t, Storage> byEvent;
};

EventProcessor::EventProcessor(const char* name, const char* firstQueueName)
    : slot_(takeSlot()), name_(name), storages_(new Storages) {
    if (firstQueueName) queues_.push_back(Ptr<EventQueue>(new EventQueue(firstQueueName)));
}

EventProcessor::~EventProcessor() {
    // Every link is invalidated before any callable dies: a callable may hold a
    // link of this processor, and dropping it must not call back.
    for (auto& entry : storages_->byEvent) {
        if (slot_ != detail::PROCESSOR_SLOTS) entry.second.record->storages[slot_] = nullptr;
        for (auto& l : entry.second.listeners)
            if (l.handle->link) {
                l.handle->link->invalidate();
                l.handle->link = nullptr;
            }
    }
    storages_.reset();
    queues_.clear();
    giveBackSlot(slot_);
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
        Storage& s = storages_->byEvent[event.id()];
        s.listeners.push_back(detail::ListenerEntry{{handle->call, handle->context}, handle});
        refresh(s);
        if (!s.record) {
            s.id = event.id();
            s.record = event.record();
            if (slot_ != detail::PROCESSOR_SLOTS) s.record->storages[slot_] = &s;
        }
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
            for (size_t i = 0; i < s.listeners.size(); ++i) {
                detail::ListenerEntry& l = s.listeners[i];
                if (l.handle->link != link) continue;
                l.handle->link = nullptr;
                if (s.state == Storage::IDLE) {
                    doomed = std::move(l.handle);
                    s.listeners.erase(s.listeners.begin() + static_cast<std::ptrdiff_t>(i));
                    refresh(s);
                    if (s.listeners.empty()) eraseStorage(s);
                } else {
                    // The running dispatch may be inside this very callable, so
                    // it is kept until the dispatch ends; later turns skip it.
                    l.call = l.handle->idle;
                    refresh(s);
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

detail::EventStorage* EventProcessor::findStorage(const EventBase& event) {
    if (slot_ != detail::PROCESSOR_SLOTS || event.linkCount() == 0) return nullptr;
    auto it = storages_->byEvent.find(event.id());
    return it == storages_->byEvent.end() ? nullptr : &it->second;
}

bool EventProcessor::busy(const EventBase& event, int state) {
    if (event.linkCount() == 0) return true;
    diagnostics(state, event.name());
    return false;
}

void EventProcessor::refresh(detail::EventStorage& s) noexcept {
    s.count = static_cast<uint32_t>(s.listeners.size());
    s.first = s.count ? static_cast<const detail::ListenerCall&>(s.listeners[0]) : detail::ListenerCall{};
}

void EventProcessor::eraseStorage(detail::EventStorage& s) noexcept {
    if (slot_ != detail::PROCESSOR_SLOTS) s.record->storages[slot_] = nullptr;
    storages_->byEvent.erase(s.id);
}

void EventProcessor::removeDeparted(detail::EventStorage& s) noexcept {
    s.state = Storage::IDLE;
    // Destroyed last, once the storage is consistent again: destroying a
    // callable may drop further links of this processor.
    std::vector<Ptr<detail::HandleBase>> doomed;
    size_t kept = 0;
    for (size_t i = 0; i < s.listeners.size(); ++i) {
        if (s.listeners[i].handle->link)
            s.listeners[kept++] = std::move(s.listeners[i]);
        else
            doomed.push_back(std::move(s.listeners[i].handle));
    }
    s.listeners.erase(s.listeners.begin() + static_cast<std::ptrdiff_t>(kept), s.listeners.end());
    refresh(s);
    if (kept == 0) eraseStorage(s);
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
