// gaugebench art: a PNG made into the 8-bit indexed BMP a gauge carries.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "modfile/file_io.h"
#include "pictures/bmp.h"
#include "pictures/indexed_art.h"
#include "pictures/png.h"
#include "session/exit_codes.h"

namespace bench {
namespace {

// Turns one PNG into an indexed BMP in a straight line: read the arguments, decode to RGBA, reduce
// to a palette with indices, write the file, print a summary. Each stage runs only if the one
// before it succeeded, so a refused picture never reaches the output path. Errors go to stderr and
// the summary to stdout, and the exit code tells a wrong command line from a refused picture and
// from a file that could not be read or written.
const char* ART_HELP =
    "usage: gaugebench art IN.png -o ID.bmp\n"
    "\n"
    "Makes IN.png into the artwork a gauge carries: an 8-bit bitmap with a\n"
    "palette, uncompressed, that the host reads (name it in the .rc as\n"
    "ID BITMAP \"res/ID.bmp\").\n"
    "\n"
    "- Pure black (0,0,0) is see-through, and so is every fully transparent\n"
    "  pixel (alpha 0). A picture with partly transparent pixels is refused:\n"
    "  the host draws a pixel or leaves it, so flatten it onto black first.\n"
    "- An opaque colour under 8 in every channel, but not black, would turn\n"
    "  see-through where the host draws with 5 bits a channel; it is moved to\n"
    "  (8,8,8), and the summary says how many pixels moved.\n"
    "- A picture of at most 256 colours keeps every colour exactly; one with\n"
    "  more is reduced to 256 by median cut, always to the same bytes.\n"
    "- Any PNG is read; it may be at most 4096 x 4096 pixels.\n"
    "\n"
    "Prints one line: the size, the colours used and the pixels moved.\n";

}  // namespace

int art_command(int argc, char** argv) {
  std::string input, output;
  const Options options = {text_option("-o", "ID.bmp", output)};
  auto help = [] { std::fputs(ART_HELP, stdout); };
  // Called for an argument that is no option. GO_ON lets the parsing continue; the 2 for a second
  // picture becomes the command's exit code.
  auto given = [&](const std::string& a) {
    if (input.empty()) return input = a, GO_ON;
    say(stderr, "gaugebench art: one IN.png only, and '%s' is a second; see gaugebench art --help\n", a.c_str());
    return 2;
  };
  // Any code but GO_ON ends the command here, before a file is touched.
  if (int code = parse_options("art", options, argc, argv, given, help); code != GO_ON) return code;
  // Checked only after all arguments are parsed, since the picture and -o may come in either
  // order.
  if (input.empty() || output.empty()) {
    say(stderr, "gaugebench art: needs an IN.png and -o ID.bmp; see gaugebench art --help\n");
    return 2;
  }

  RgbaPicture picture;
  std::string error;
  // The flag parts two failures that share one message path: a file that could not be read exits
  // with EXIT_BENCH_FAILED, a picture that was read but refused with EXIT_FAILED.
  if (bool unreadable = false; !read_png_rgba(input, picture, error, &unreadable)) {
    say(stderr, "gaugebench art: %s\n", error.c_str());
    return unreadable ? EXIT_BENCH_FAILED : EXIT_FAILED;
  }
  // stb refuses a 0-pixel PNG already; this keeps the rule in one sight.
  if (picture.width <= 0 || picture.height <= 0) {
    say(stderr, "gaugebench art: '%s' has no pixels; the host needs a bitmap of at least 1 x 1\n",
                 input.c_str());
    return 1;
  }
  IndexedArt art;
  if (!index_artwork(picture, art, error)) {
    say(stderr, "gaugebench art: '%s': %s\n", input.c_str(), error.c_str());
    return 1;
  }
  // The only write of the command. Failing here is blamed on the output path, not on the picture,
  // hence the other exit code.
  if (!modfile::write_file(output, bmp8_file(art.width, art.height, art.palette, art.indices), error)) {
    say(stderr, "gaugebench art: %s; choose a path in a folder you can write\n", error.c_str());
    return EXIT_BENCH_FAILED;
  }
  // The count is the palette's size, after any reduction. A picture of 1000 colours cut to 256
  // reads "256 colours (median cut from 1000)".
  std::string colours = std::to_string(art.palette.size()) + " colours";
  if (art.quantised) colours += " (median cut from " + std::to_string(art.picture_colours) + ")";
  std::string moved = art.moved_dark
                          ? "moved " + std::to_string(art.moved_dark) + " near-black pixel" +
                                (art.moved_dark == 1 ? "" : "s") + " to (8,8,8) so they show"
                          : "moved no pixels";
  say(stdout, "%s: %d x %d, %s, %s; %zu see-through (pure black)\n", output.c_str(), art.width, art.height,
              colours.c_str(), moved.c_str(), art.see_through);
  return 0;
}

}  // namespace bench
