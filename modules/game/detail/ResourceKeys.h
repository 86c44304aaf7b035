// Keys of the resource registry derived from file names, and the loader a file's
// extension selects.
#pragma once

#include <string>

#include <game/SheetLoader.h>
#include <io/PathName.h>
#include <lang/Ptr.h>

namespace game {
namespace detail {

// The base name of the base name: up to two extensions dropped (menu.png.dat -> menu).
inline std::string sheetKey(const io::PathName& name) { return io::PathName(name.basename).basename; }

// ".dat" or ".json", compared exactly; any other throws lang::Exception naming path.
lang::Ptr<SheetLoader> loaderFor(const io::PathName& name, const std::string& path);

}  // namespace detail
}  // namespace game
