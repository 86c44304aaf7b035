// Fuzz target: the main program's --input reader over any text. A script it takes
// has only events with the frames, phases, keys and ranges the reader promises;
// a refused one keeps no event and names the line.
#include <framework/KeyType.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// The reader is part of the program, not of a library: built into the target.
#include "../app/InputScript.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<app::InputEvent> events;
    std::string error;
    if (!app::parseInputScript(in, events, error)) {
        if (!events.empty() || error.empty() || error[0] < '1' || error[0] > '9') std::abort();
        return 0;
    }
    long frame = 1;
    for (const app::InputEvent& e : events) {
        if (e.frame < frame) std::abort();
        frame = e.frame;
        switch (e.kind) {
        case app::InputEvent::TOUCH:
            if (e.fingers.empty() || e.phase < 0 || e.phase > 3) std::abort();
            for (const auto& f : e.fingers)
                if (f.finger < 0 || !std::isfinite(f.x) || !std::isfinite(f.y)) std::abort();
            break;
        case app::InputEvent::KEY:
            if (e.key < 0 || e.key >= framework::KEY_COUNT) std::abort();
            break;
        case app::InputEvent::WHEEL:
            if (e.delta == 0 || e.delta < -1000 || e.delta > 1000) std::abort();
            break;
        case app::InputEvent::ACTIVATE: break;
        case app::InputEvent::END_AFTER:
            if (e.settle < 0 || e.text.empty() || e.text.front() == ' ' || e.text.back() == ' ') std::abort();
            break;
        }
    }
    return 0;
}
