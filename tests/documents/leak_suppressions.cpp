// The font configuration library that the offscreen GUI platform loads keeps its caches until
// the process ends, and the offscreen platform keeps its screen; the leak checker of the
// sanitizer build ignores them. A thread pool that is destroyed while one of its threads is
// retiring under heavy load now and then loses that thread's object inside Qt (the stack ends in
// QThread's constructor, called by the pool).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:QThread::QThread\nleak:libqoffscreen\nleak:QScreen::QScreen\n";
}
