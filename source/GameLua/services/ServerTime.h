// The server-time object ("ServerTime"): each synchronize() posts one outcome
// event to the default event processor, delivered on the main thread.
#pragma once

#include <lang/Event.h>
#include <lang/Object.h>

class ServerTime : public lang::Object {
public:
    // A fixed underlying type: a service may report kinds beyond these three.
    enum EServerTimeError : int {
        ERROR_INVALID_ARGUMENT = 0,
        ERROR_COULD_NOT_RESOLVE_HOST = 1,
        ERROR_SSL_CONNECT_ERROR = 2,
    };

    virtual void synchronize() = 0;

    static const lang::event::Event<void(EServerTimeError)> EVENT_ERROR;
    static const lang::event::Event<void()> EVENT_SYNCHRONIZED;
};
