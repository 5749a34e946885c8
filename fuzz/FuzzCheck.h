#pragma once

#include <cstdio>

// A broken promise stops the run at once, naming the line that saw it.
#define Check(holds)                                                      \
    do {                                                                  \
        if (!(holds)) {                                                   \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n",        \
                         __FILE__, __LINE__, #holds);                     \
            __builtin_trap();                                             \
        }                                                                 \
    } while (false)
