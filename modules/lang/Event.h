// A typed, named event: a small value that refers to its record in the
// process-wide event registry (id, names, number of connected links). Events are
// usually static objects; listeners attach to them through an EventProcessor.
#pragma once

#include <cstdint>
#include <typeinfo>

#include <lang/Identifier.h>

namespace lang {
namespace event {
namespace detail {

struct EventStorage;

// Processors that find an event's listeners straight from its record; those made
// while all of these are taken share the last column, which stays empty, and
// look their storages up by id.
constexpr unsigned PROCESSOR_SLOTS = 8;

struct EventRecord {
    uint32_t id = 0;
    Identifier name;      // "<na>" when created without a name
    uint64_t linkCount = 0;  // connected links of the event over all processors
    Identifier typeName;  // run-time type name of the Event<Sig> class
    // The event's listeners on the processor holding slot i, null while it has
    // none there. Each column is written and read by its processor's pumping
    // thread only; a processor clears its column before giving the slot back.
    EventStorage* storages[PROCESSOR_SLOTS + 1] = {};
};

// The next event id (0, 1, ...). Any thread, static initialisers included.
int nextEventId();

// The record of id, created on first use with both names interned (null gives
// "<na>"); an existing record keeps the names it was first given. Records live
// for the whole process.
EventRecord* registerEvent(int id, const char* name, const char* typeName);

}  // namespace detail

// The signature-independent part of every event.
class EventBase {
public:
    EventBase(int id, const char* name, const char* typeName)
        : record_(detail::registerEvent(id, name, typeName)) {}

    uint32_t id() const noexcept { return record_->id; }
    detail::EventRecord* record() const noexcept { return record_; }
    const Identifier& name() const noexcept { return record_->name; }
    const Identifier& typeName() const noexcept { return record_->typeName; }

    uint64_t linkCount() const noexcept { return record_->linkCount; }
    void incLinkCount() const noexcept { ++record_->linkCount; }
    // Decrements unless already 0; returns the new count.
    uint64_t decLinkCount() const noexcept {
        if (record_->linkCount) --record_->linkCount;
        return record_->linkCount;
    }

    bool operator==(const EventBase& o) const noexcept { return id() == o.id(); }
    bool operator!=(const EventBase& o) const noexcept { return id() != o.id(); }
    bool operator<(const EventBase& o) const noexcept { return id() < o.id(); }

private:
    detail::EventRecord* record_;
};

template <class Sig, class = void>
class Event;

// An event whose listeners take (A...). Copies refer to the same record.
template <class... A>
class Event<void(A...), void> : public EventBase {
public:
    // A new event with the next id; run-time events usually pass no name.
    explicit Event(const char* name = nullptr) : EventBase(detail::nextEventId(), name, typeid(Event).name()) {}
    Event(int id, const char* name, const char* typeName) : EventBase(id, name, typeName) {}
};

}  // namespace event
}  // namespace lang
