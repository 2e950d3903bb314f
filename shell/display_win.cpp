#include "display_p.h"

// A Windows program always has a desktop to open its windows on.
QString Desktop::missing()
{
    return {};
}
