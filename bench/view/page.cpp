// The page from its files built into the bench.
#include "view/page.h"

namespace bench {
std::string_view embedded_page_html();
std::string_view embedded_page_css();
}  // namespace bench

namespace bench::view {

std::string page() {
  std::string html(embedded_page_html());
  const std::string marker = "<!--style-->";
  size_t at = html.find(marker);
  if (at != std::string::npos) html.replace(at, marker.size(), "<style>\n" + std::string(embedded_page_css()) + "</style>");
  return html;
}

}  // namespace bench::view
