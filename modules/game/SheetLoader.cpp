/*
 * Defines the defaulted constructor and destructor of the abstract loader interface.
 */
#include <game/SheetLoader.h>

namespace game {

SheetLoader::SheetLoader() = default;

SheetLoader::~SheetLoader() = default;

}  // namespace game
