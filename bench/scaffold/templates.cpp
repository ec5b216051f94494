// The gauge's own files of `gaugebench new`, read from templates/610 or
// templates/800 as built in.
#include "scaffold/templates.h"

#include <string_view>

#include "scaffold/template_files.h"

namespace bench {

std::vector<TemplateFile> gauge_templates(int header_version) {
  std::string_view set = header_version == 800 ? "800" : "610";
  std::vector<TemplateFile> files;
  // bytes() is followed by a NUL, so its data is the text as a C string.
  for (const TemplateSource& t : template_sources())
    if (t.set == set) files.push_back({t.path, t.bytes().data()});
  return files;
}

}  // namespace bench
