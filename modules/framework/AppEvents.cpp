// The framework's event objects. They are defined in this one file so that they
// are made in the order listed (each takes the next process-wide event id).
#include <framework/App.h>

#include <typeinfo>

namespace framework {

namespace {
// Builds one event from the next id, its printable name and the runtime type name of E. Events
// with the same signature share that type name, as EVENT_ACTIVATE and EVENT_ACTIVATE_AUDIO do, so
// only the id and the name tell them apart.
template <class E>
E makeEvent(const char* name) {
    return E(lang::event::detail::nextEventId(), name, typeid(E).name());
}
}  // namespace

using lang::event::Event;

// Ids are handed out while static objects are initialised, top to bottom, so inserting or moving a
// definition shifts the ids of those after it. Static initialisers in other source files cannot
// count on these events being ready.
const Event<void(bool)> App::EVENT_ACTIVATE = makeEvent<Event<void(bool)>>("App::EVENT_ACTIVATE");
// Dispatched after EVENT_ACTIVATE, once the application's own activateAudio call has returned,
// both when starting and when stopping.
const Event<void(bool)> App::EVENT_ACTIVATE_AUDIO = makeEvent<Event<void(bool)>>("App::EVENT_ACTIVATE_AUDIO");
const Event<void()> App::EVENT_RESOLUTION_CHANGED = makeEvent<Event<void()>>("App::EVENT_RESOLUTION_CHANGED");
// Raised at the end of a frame, after the application's update, with the step in seconds limited
// to 0 to 0.1. A frame whose context cannot render does not raise it.
const Event<void(float, gr::Context*)> App::EVENT_UPDATE =
    makeEvent<Event<void(float, gr::Context*)>>("App::EVENT_UPDATE");
const Event<void(const DropFiles&)> App::EVENT_DROPFILES =
    makeEvent<Event<void(const DropFiles&)>>("App::EVENT_DROPFILES");
// Carries the URL first and the source application second; both are strings, so the compiler will
// not catch a swap.
const Event<void(const std::string&, const std::string&)> App::EVENT_LOAD_FROM_URL =
    makeEvent<Event<void(const std::string&, const std::string&)>>("App::EVENT_LOAD_FROM_URL");
const Event<void(int, int)> App::EVENT_MOUSE_MOVE = makeEvent<Event<void(int, int)>>("App::EVENT_MOUSE_MOVE");
const Event<void(int)> App::EVENT_MOUSE_WHEEL = makeEvent<Event<void(int)>>("App::EVENT_MOUSE_WHEEL");
const Event<void(const TouchEvent&)> App::EVENT_TOUCH_BEGAN =
    makeEvent<Event<void(const TouchEvent&)>>("App::EVENT_TOUCH_BEGAN");
const Event<void(const TouchEvent&)> App::EVENT_TOUCH_MOVED =
    makeEvent<Event<void(const TouchEvent&)>>("App::EVENT_TOUCH_MOVED");
const Event<void(const TouchEvent&)> App::EVENT_TOUCH_ENDED =
    makeEvent<Event<void(const TouchEvent&)>>("App::EVENT_TOUCH_ENDED");
const Event<void(KeyType)> App::EVENT_KEY_DOWN = makeEvent<Event<void(KeyType)>>("App::EVENT_KEY_DOWN");
const Event<void(KeyType)> App::EVENT_KEY_UP = makeEvent<Event<void(KeyType)>>("App::EVENT_KEY_UP");
const Event<void(KeyType, int)> App::EVENT_CONTROLLER_KEY_DOWN =
    makeEvent<Event<void(KeyType, int)>>("App::EVENT_CONTROLLER_KEY_DOWN");
const Event<void(KeyType, int)> App::EVENT_CONTROLLER_KEY_UP =
    makeEvent<Event<void(KeyType, int)>>("App::EVENT_CONTROLLER_KEY_UP");
const Event<void(App::ControllerAxis, float, int)> App::EVENT_CONTROLLER_AXIS_UPDATE =
    makeEvent<Event<void(App::ControllerAxis, float, int)>>("App::EVENT_CONTROLLER_AXIS_UPDATE");
const Event<void(float, float, float, int)> App::EVENT_CONTROLLER_ACCELEROMETER_UPDATE =
    makeEvent<Event<void(float, float, float, int)>>("App::EVENT_CONTROLLER_ACCELEROMETER_UPDATE");
const Event<void(int, int)> App::EVENT_HOVER_BEGAN = makeEvent<Event<void(int, int)>>("App::EVENT_HOVER_BEGAN");
const Event<void(int, int)> App::EVENT_HOVER_MOVED = makeEvent<Event<void(int, int)>>("App::EVENT_HOVER_MOVED");
const Event<void(int, int)> App::EVENT_HOVER_ENDED = makeEvent<Event<void(int, int)>>("App::EVENT_HOVER_ENDED");

}  // namespace framework
