// The text files `gaugebench new` writes, templates/610 or templates/800,
// with @NAME@ standing for the gauge's name. The artwork is made by
// placeholder_art.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct TemplateFile {
  const char* path;  // relative to the gauge's folder
  const char* text;
};

// The gauge's own files: records, routines, .def, .rc, preview.scn and
// the CMake file for a folder of a project's gauges/.
std::vector<TemplateFile> gauge_templates(int header_version);

}  // namespace bench
