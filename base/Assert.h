// The project's one assertion, for our own bugs only: bad input from a peer, a file or the network
// is an ordinary outcome and never reaches it. The message should name the fix.
#pragma once

#include <cstdio>
#include <cstdlib>

#define LUDO_ASSERT(cond, msg)                                                              \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, \
                         #cond, msg);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)
