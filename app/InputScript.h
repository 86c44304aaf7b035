// The events of an --input file: one per line, each delivered just before a
// numbered frame of a headless run's clock (its display refreshes, counted also
// while the program is inactive and runs no frame).
//   frame N                               later lines go before frame N (from 1; the start)
//   touch began|moved|ended|cancelled F X Y [F X Y...]   fingers F at points X, Y
//   key down|up NAME                      NAME as the key tables name it (VOLUME_UP, A, ...)
//   wheel DELTA                           whole wheel steps, negative away from the user
//   activate 1|0                          the program gains or loses the focus
//   end N after TEXT                      the run may end early: N refreshes after
//                                         log records holding the TEXT of every end
//                                         line were written (any thread, any frame;
//                                         TEXT is the rest of the line, its words
//                                         joined by one space); --frames still bounds it
// Blank lines and lines starting with "#" are skipped. Frames must not go back.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include <framework/KeyType.h>
#include <framework/headless/HeadlessHost.h>

namespace app {

struct InputEvent {
    enum Kind { TOUCH, KEY, WHEEL, ACTIVATE, END_AFTER } kind = TOUCH;
    long frame = 1;
    framework::HeadlessHost::TouchPhase phase = framework::HeadlessHost::TOUCH_BEGAN;
    std::vector<framework::HeadlessHost::FingerState> fingers;
    framework::KeyType key = framework::KEY_NONE;
    bool down = false;      // KEY: pressed; ACTIVATE: active
    int delta = 0;          // WHEEL
    long settle = 0;        // END_AFTER: refreshes after the last awaited record
    std::string text;       // END_AFTER: the record's text awaited
};

// The events in file order. A line that does not parse fails the whole script:
// false, with error set to "LINE: what is wrong".
bool parseInputScript(std::istream& in, std::vector<InputEvent>& events, std::string& error);

// The longest input file read (bytes); a script is a few lines a frame.
constexpr size_t MAX_INPUT_SCRIPT_BYTES = 4 << 20;

// Reads and parses the file at path (a file or a pipe, at most
// MAX_INPUT_SCRIPT_BYTES). False with error set to what is wrong: the read's
// failure ("cannot read: ..."), the size, or "LINE: what is wrong".
bool readInputScript(const std::string& path, std::vector<InputEvent>& events, std::string& error);

}  // namespace app
