// The files of templates/, built into the bench, as the scaffold reads
// them: templates/SET/PATH is one entry, its bytes followed by a NUL.
#pragma once

#include <span>
#include <string_view>

namespace bench {

struct TemplateSource {
  const char* set;              // the folder under templates/: 610, 800 or standalone
  const char* path;             // where it goes in the new folder, @NAME@ standing for the name
  std::string_view (*bytes)();  // the file as it is in the source tree
};

std::span<const TemplateSource> template_sources();

}  // namespace bench
