// Linked into test programs that use Mesa or SDL: their drivers keep allocations
// until exit, which LeakSanitizer would report as leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
