// Batches sprites drawn through a mask texture into one triangle list per
// sprite sheet and texture pair, drawn with the masked sprite effect.
#pragma once

#include <lang/Object.h>

class MaskedImage : public lang::Object {};
