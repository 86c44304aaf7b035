/*
 * Turns the text of an input script into a list of events for later delivery. readInputScript
 * gathers the bytes of a file or pipe and passes them to parseInputScript, which splits each line
 * into words, and parseLine checks one line and adds at most one event. The current frame number
 * is carried from line to line: a frame line adds no event but stamps those after it. The first
 * bad line empties the list and ends the parse.
 */
#include "InputScript.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

bool toLong(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow in errno but never clears it, so a stale value would refuse a good
    // number. The range check can't replace this: a too large frame number comes back as LONG_MAX,
    // which that line allows.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || v < min || v > max) return false;
    out = v;
    return true;
}

bool toCoordinate(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Needs no errno: 1e999 comes back as infinity and is refused below.
    const double v = std::strtod(text.c_str(), &end);
    // Points inside any screen the program opens; no NaN or infinity.
    if (*end || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
    out = v;
    return true;
}

bool keyNamed(const std::string& name, framework::KeyType& key) {
    for (int k = 0; k < framework::KEY_COUNT; ++k) {
        const char* n = framework::getKeyName(static_cast<framework::KeyType>(k));
        if (n && name == n) {
            key = static_cast<framework::KeyType>(k);
            return true;
        }
    }
    return false;
}

// The event of one line's words; an empty string, or what is wrong.
std::string parseLine(const std::vector<std::string>& w, long& frame, std::vector<InputEvent>& events) {
    const std::string& verb = w[0];
    InputEvent e;
    e.frame = frame;
    if (verb == "frame") {
        long n = 0;
        if (w.size() != 2 || !toLong(w[1], 1, LONG_MAX, n)) return "frame needs one frame number from 1";
        // The same number may come again, a smaller one may not. ScriptedHost stops at the first
        // event not yet due, so one out of order would be held back by those before it.
        if (n < frame) return "frame " + w[1] + " goes back from frame " + std::to_string(frame);
        frame = n;
        return "";
    }
    if (verb == "touch") {
        static const char* const PHASES[] = {"began", "moved", "ended", "cancelled"};
        // Verb and phase are two words and each finger three: 5 or 8 words pass, 7 leaves a
        // remainder of 2, and 2 words, with no finger, fail the first test.
        if (w.size() < 5 || (w.size() - 2) % 3 != 0) return "touch needs a phase and fingers of F X Y";
        size_t phase = 0;
        while (phase < 4 && w[1] != PHASES[phase]) ++phase;
        if (phase == 4) return "unknown touch phase " + w[1];
        e.kind = InputEvent::TOUCH;
        // The index is cast to the enum, so PHASES must keep the order of TouchPhase.
        e.phase = static_cast<framework::HeadlessHost::TouchPhase>(phase);
        for (size_t i = 2; i < w.size(); i += 3) {
            long finger = 0;
            framework::HeadlessHost::FingerState f{};
            if (!toLong(w[i], 0, INT_MAX, finger) || !toCoordinate(w[i + 1], f.x) || !toCoordinate(w[i + 2], f.y))
                return "bad finger " + w[i] + " " + w[i + 1] + " " + w[i + 2];
            f.finger = static_cast<int>(finger);
            e.fingers.push_back(f);
        }
    } else if (verb == "key") {
        if (w.size() != 3 || (w[1] != "down" && w[1] != "up")) return "key needs down or up and a key name";
        e.kind = InputEvent::KEY;
        e.down = w[1] == "down";
        if (!keyNamed(w[2], e.key)) return "unknown key " + w[2];
    } else if (verb == "wheel") {
        long delta = 0;
        if (w.size() != 2 || !toLong(w[1], -1000, 1000, delta) || delta == 0)
            return "wheel needs a step count from -1000 to 1000, not 0";
        e.kind = InputEvent::WHEEL;
        e.delta = static_cast<int>(delta);
    } else if (verb == "activate") {
        if (w.size() != 2 || (w[1] != "0" && w[1] != "1")) return "activate needs 1 or 0";
        e.kind = InputEvent::ACTIVATE;
        e.down = w[1] == "1";
    } else if (verb == "end") {
        long settle = 0;
        // At least four words, so the text is never empty; an empty one would be found in every
        // log record.
        if (w.size() < 4 || !toLong(w[1], 0, 1000000, settle) || w[2] != "after")
            return "end needs a refresh count from 0, after and a text";
        e.kind = InputEvent::END_AFTER;
        e.settle = settle;
        for (size_t i = 3; i < w.size(); ++i) e.text += (i > 3 ? " " : "") + w[i];
    } else {
        return "unknown event " + verb;
    }
    events.push_back(std::move(e));
    return "";
}

}  // namespace

bool parseInputScript(std::istream& in, std::vector<InputEvent>& events, std::string& error) {
    events.clear();
    long frame = 1;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Skipped lines still count in number, so an error names the line as an editor shows it.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string wrong = parseLine(w, frame, events);
        if (!wrong.empty()) {
            error = std::to_string(number) + ": " + wrong;
            events.clear();
            return false;
        }
    }
    return true;
}

bool readInputScript(const std::string& path, std::vector<InputEvent>& events, std::string& error) {
    events.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is made before close, which may change errno.
            error = std::string("cannot read: ") + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Checked as bytes arrive, since a pipe has no size to ask for beforehand; exactly the
        // limit still passes.
        if (text.size() + static_cast<size_t>(n) > MAX_INPUT_SCRIPT_BYTES) {
            error = "longer than " + std::to_string(MAX_INPUT_SCRIPT_BYTES) + " bytes";
            ::close(fd);
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    std::istringstream in(text);
    return parseInputScript(in, events, error);
}

}  // namespace app
