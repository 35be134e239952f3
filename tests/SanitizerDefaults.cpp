// Sanitizer settings built into every test executable, so that a test run
// directly behaves as under ctest. Leak checking stays on for Zarn's code; the
// suppressions cover the GL driver and the toolkit, which keep allocations for
// the life of the process, and assimp's readers.
//
// intercept_tls_get_addr=0: this runtime's __tls_get_addr interceptor can take
// a block of the GL driver's dynamic TLS for one with an old glibc header and
// hand the leak checker a bogus range, whose tracer then dies at exit
// ("Tracer caught signal 11") after the test itself has passed.

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1:intercept_tls_get_addr=0"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libQt5Core\n"
           "leak:libQt5Gui\n"
           "leak:libQt5XcbQpa\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           // assimp's readers drop what they built when a damaged file
           // makes them give up
           "leak:libassimp\n";
}
}
