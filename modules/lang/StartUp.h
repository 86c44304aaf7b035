// Called once by the program's entry point after it has named the main thread
// "MainThread" and opened an autorelease pool.
#pragma once

namespace lang {

void startUp();

}  // namespace lang
