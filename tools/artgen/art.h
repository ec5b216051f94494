// Entry points of the per-gauge artwork generators.
#pragma once
#include <string>

struct ArtPaths {
    std::string gauges;    // .../gauges
    std::string font_dir;  // directory holding the DejaVu .ttf files
};

void make_lamps(const ArtPaths& p);
void make_switch(const ArtPaths& p);
void make_frost(const ArtPaths& p);
