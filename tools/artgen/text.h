// FreeType text rendering into coverage masks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Anti-aliased ink of one line, cropped to its inked pixels.
struct Mask {
    int w = 0, h = 0;
    int left = 0;  // ink box left edge relative to the pen start
    int top = 0;   // ink box top relative to the baseline (negative = above)
    std::vector<uint8_t> a;
    uint8_t at(int x, int y) const { return a[size_t(y) * w + x]; }
};

class Font {
public:
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void set_pixel_size(int px);
    Mask render(const std::string& text) const;

private:
    FT_LibraryRec_* lib_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
};
