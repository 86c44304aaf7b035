// Payload of App::EVENT_DROPFILES; nothing on this platform raises that event.
#pragma once

#include <string>
#include <vector>

namespace framework {

struct DropFiles {
    std::vector<std::string> files;
};

}  // namespace framework
