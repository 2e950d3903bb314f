// Preloaded into a child process by tst_save: the first ftruncate() of a
// process whose environment names a file in HOLD_FTRUNCATE_READY creates that
// file and never returns, so that the test can kill the process in the middle
// of a save in place. Any other call is passed on.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace {

[[noreturn]] void hold(const char *ready)
{
    const int fd = ::open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    for (;;)
        ::pause();
}

template<typename Call>
Call next(const char *name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int ftruncate(int fd, off_t length)
{
    if (const char *ready = std::getenv("HOLD_FTRUNCATE_READY"))
        hold(ready);
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return real(fd, length);
}

extern "C" int ftruncate64(int fd, off64_t length)
{
    if (const char *ready = std::getenv("HOLD_FTRUNCATE_READY"))
        hold(ready);
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return real(fd, length);
}
