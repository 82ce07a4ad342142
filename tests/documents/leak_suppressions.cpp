// The font configuration library that the offscreen GUI platform loads keeps its caches until
// the process ends; the leak checker of the sanitizer build ignores them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
