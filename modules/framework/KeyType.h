// Key and button codes of the application interface (0 to 130) and their names.
#pragma once

namespace framework {

enum KeyType {
    KEY_NONE = 0,
    KEY_A = 1,   // "A" .. "Z" are 1 .. 26
    KEY_Z = 26,
    KEY_PAGEDOWN = 27,
    KEY_PAGEUP,
    KEY_HOME,
    KEY_END,
    KEY_INSERT,
    KEY_DELETE,
    KEY_RETURN,
    KEY_SHIFT,
    KEY_CONTROL,
    KEY_TAB,
    KEY_SPACE,
    KEY_BACKSPACE,
    KEY_PAUSE,
    KEY_ESCAPE = 40,
    KEY_F1 = 41,  // "F1" .. "F12" are 41 .. 52
    KEY_F12 = 52,
    KEY_LEFT = 53,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_LBUTTON = 57,  // the emulated mouse button of the first finger
    KEY_MBUTTON,
    KEY_RBUTTON,
    KEY_0 = 60,  // "0" .. "9" are 60 .. 69
    KEY_9 = 69,
    KEY_MULTIPLY = 70,
    KEY_ADD,
    KEY_SUBTRACT,
    KEY_DIVIDE,
    KEY_LEFTSOFT,
    KEY_RIGHTSOFT,
    KEY_MIDDLE,
    KEY_ASTERISK,
    KEY_HASH,
    KEY_CLEAR,
    KEY_EDIT,
    KEY_SEND,
    KEY_VOLUME_UP,
    KEY_VOLUME_DOWN,
    KEY_GAMING_A,
    KEY_GAMING_B,
    KEY_BACK,
    KEY_MENU,
    KEY_ALT,
    KEY_DASH,
    KEY_ZOOM,
    KEY_FASTFORWARD,
    KEY_REWIND,
    KEY_REPLAY = 93,
    KEY_GAMEPAD_1 = 94,  // "GAMEPAD_1" .. "GAMEPAD_16" are 94 .. 109
    KEY_GAMEPAD_16 = 109,
    KEY_GAMEPAD_A = 110,
    KEY_GAMEPAD_B,
    KEY_GAMEPAD_C,
    KEY_GAMEPAD_L1,
    KEY_GAMEPAD_L2,
    KEY_GAMEPAD_MODE,
    KEY_GAMEPAD_R1,
    KEY_GAMEPAD_R2,
    KEY_GAMEPAD_SELECT,
    KEY_GAMEPAD_START,
    KEY_GAMEPAD_BACK,
    KEY_GAMEPAD_THUMBL,
    KEY_GAMEPAD_THUMBR,
    KEY_GAMEPAD_X,
    KEY_GAMEPAD_Y,
    KEY_GAMEPAD_Z,
    KEY_GAMEPAD_DPAD_DOWN,
    KEY_GAMEPAD_DPAD_LEFT,
    KEY_GAMEPAD_DPAD_RIGHT,
    KEY_GAMEPAD_DPAD_UP,
    KEY_GAMEPAD_DPAD_CENTER = 130,
    KEY_COUNT = 131
};

// The name of a code 0 to 130 ("NONE", "A", ..., "GAMEPAD_DPAD_CENTER"). Other
// values are outside the table: callers pass KeyType values only; this returns
// "" for them rather than reading past it.
const char* getKeyName(KeyType key);

}  // namespace framework
