/*
 * Translates key codes to names by indexing a constant table, so a lookup neither searches nor
 * allocates. The position of a name is its code, which ties the table's order to the enum.
 */
#include <framework/KeyType.h>

namespace framework {

namespace {

// "NONE" is entry 0 and "Z" entry 26, so "PAGEDOWN" lands on 27. A code inserted in the enum needs
// its name at the same place; a name too few would leave a null pointer at the end.
const char* const KEY_NAMES[KEY_COUNT] = {
    "NONE", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN",
    "SHIFT", "CONTROL", "TAB", "SPACE", "BACKSPACE", "PAUSE", "ESCAPE", "F1", "F2", "F3", "F4", "F5", "F6",
    "F7", "F8", "F9", "F10", "F11", "F12", "LEFT", "RIGHT", "UP", "DOWN", "LBUTTON", "MBUTTON", "RBUTTON",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "MULTIPLY", "ADD", "SUBTRACT", "DIVIDE", "LEFTSOFT",
    "RIGHTSOFT", "MIDDLE", "ASTERISK", "HASH", "CLEAR", "EDIT", "SEND", "VOLUME_UP", "VOLUME_DOWN",
    "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK", "KEY_MENU", "KEY_ALT", "DASH", "KEY_ZOOM", "FASTFORWARD",
    "REWIND", "REPLAY", "GAMEPAD_1", "GAMEPAD_2", "GAMEPAD_3", "GAMEPAD_4", "GAMEPAD_5", "GAMEPAD_6",
    "GAMEPAD_7", "GAMEPAD_8", "GAMEPAD_9", "GAMEPAD_10", "GAMEPAD_11", "GAMEPAD_12", "GAMEPAD_13",
    "GAMEPAD_14", "GAMEPAD_15", "GAMEPAD_16", "GAMEPAD_A", "GAMEPAD_B", "GAMEPAD_C", "GAMEPAD_L1",
    "GAMEPAD_L2", "GAMEPAD_MODE", "GAMEPAD_R1", "GAMEPAD_R2", "GAMEPAD_SELECT", "GAMEPAD_START",
    "GAMEPAD_BACK", "GAMEPAD_THUMBL", "GAMEPAD_THUMBR", "GAMEPAD_X", "GAMEPAD_Y", "GAMEPAD_Z",
    "GAMEPAD_DPAD_DOWN", "GAMEPAD_DPAD_LEFT", "GAMEPAD_DPAD_RIGHT", "GAMEPAD_DPAD_UP",
    "GAMEPAD_DPAD_CENTER"};

}  // namespace

const char* getKeyName(KeyType key) {
    // As unsigned, a negative code becomes huge (-1 turns into 4294967295 with 32 bits), so one
    // comparison rejects both ends.
    const unsigned k = static_cast<unsigned>(key);
    return k < KEY_COUNT ? KEY_NAMES[k] : "";
}

}  // namespace framework
