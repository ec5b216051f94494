// Writes every gauge bitmap: artgen <gauges dir> <dejavu font dir>
#include <cstdio>
#include <exception>

#include "art.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <gauges dir> <dejavu font dir>\n", argv[0]);
        return 2;
    }
    ArtPaths p{argv[1], argv[2]};
    try {
        make_lamps(p);
        make_switch(p);
        make_frost(p);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
