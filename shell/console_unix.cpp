#include "console.h"

#include "cli/commandline.h"

#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// A program started with 0, 1 or 2 closed would hand them to the first files
// it opens: Qt's event dispatcher takes 1 for its eventfd, and the script
// would be written into it. Each closed one is opened on the null device
// before anything else runs.
bool Console::prepareStandardStreams()
{
    bool outputOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
        if (fd == 1)
            outputOpen = false;
    }
    return outputOpen;
}

std::optional<QString> Console::refusedArgument(int argc, char *argv[])
{
    return undecodableArgument(QList<QByteArray>(argv, argv + argc));
}
