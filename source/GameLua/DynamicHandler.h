// Loads and releases the sprite sheets the game's screens ask for, counting
// the requirements that share each sheet.
#pragma once

#include <lang/Object.h>

class DynamicHandler : public lang::Object {};
