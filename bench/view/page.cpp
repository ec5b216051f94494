// The page from its three files built into the bench.
#include "view/page.h"

#include <string_view>

namespace bench {
std::string_view embedded_page_html();
std::string_view embedded_page_js();
std::string_view embedded_page_css();
}  // namespace bench

namespace bench::view {
namespace {

void put(std::string& html, const std::string& marker, const std::string& text) {
  size_t at = html.find(marker);
  if (at != std::string::npos) html.replace(at, marker.size(), text);
}

}  // namespace

std::string page() {
  std::string html(embedded_page_html());
  put(html, "<!--style-->", "<style>\n" + std::string(embedded_page_css()) + "</style>");
  put(html, "<!--script-->", "<script>\n" + std::string(embedded_page_js()) + "</script>");
  return html;
}

}  // namespace bench::view
