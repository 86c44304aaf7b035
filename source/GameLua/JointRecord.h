// The native record of one joint or destroy link between two named objects.
#pragma once

#include <string>

class b2Joint;

struct JointRecord {
    std::string name;
    std::string objectA, objectB;
    b2Joint* joint = nullptr;  // owned by the world; null for a destroy link
    // 2: the joint's Lua table keeps its own anchor coordinates (not refreshed).
    int coordType = 0;
    // Distance joints: the spring as the scripts gave it (Hz, ratio); the joint
    // itself holds the stiffness and damping derived from them.
    float frequency = 0, dampingRatio = 0;
    float destroyTimer = 0;
    bool destroyTimerActive = false;
};
