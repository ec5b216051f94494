// Turns an RGB canvas into an indexed image with a palette built from it.
#pragma once
#include "bmp8.h"
#include "canvas.h"

// Pure black always becomes index 0; other colours get 1..255 sorted by
// brightness. Throws if the canvas holds more than 255 other colours.
Image8 index_canvas(const Canvas& c);

// Indexes c and writes it to path.
void save_canvas(const Canvas& c, const std::string& path);
