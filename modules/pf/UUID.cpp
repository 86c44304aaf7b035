// Version-4 UUID texts.
#include <pf/UUID.h>

#include <util/RandomUuid.h>

namespace pf {

UUID::UUID() = default;
UUID::~UUID() = default;

std::string UUID::generate() { return util::randomUuid(); }

}  // namespace pf
