// Preloaded into a child process by tst_hook: once the first rename() of a
// process whose environment names a file in HOLD_RENAME_READY has put its
// file in place, it creates that file and never returns, so that the test
// can kill the process between one file of a hook and the next. Any other
// call is passed on.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = reinterpret_cast<int (*)(const char *, const char *)>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (const char *ready = std::getenv("HOLD_RENAME_READY"); ready && result == 0) {
        const int fd = ::open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        for (;;)
            ::pause();
    }
    return result;
}
