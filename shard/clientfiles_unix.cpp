#include "clientfiles.h"

// Only Windows has a registry to find the client in: elsewhere the server
// needs MulFiles=, and so does this.

namespace ClientFiles {

QString installFolder()
{
    return {};
}

QString installFolderSource()
{
    return {};
}

} // namespace ClientFiles
