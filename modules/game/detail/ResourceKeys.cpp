/*
 * Picks the sheet loader by an exact, case-sensitive match of the extension, dot included, so
 * ".DAT" is refused; each successful call makes a new loader.
 */
#include <game/detail/ResourceKeys.h>

#include <cstring>

#include <game/SheetLoaderDAT.h>
#include <game/SheetLoaderJSON.h>
#include <lang/Exception.h>

namespace game {
namespace detail {

lang::Ptr<SheetLoader> loaderFor(const io::PathName& name, const std::string& path) {
    if (std::strcmp(name.extension, ".dat") == 0) return new SheetLoaderDAT;
    if (std::strcmp(name.extension, ".json") == 0) return new SheetLoaderJSON;
    throw lang::Exception(lang::Format("No sheet loader for the file type of {0}", path));
}

}  // namespace detail
}  // namespace game
