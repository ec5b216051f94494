#include "view/page.h"

#include <windows.h>

namespace bench::view {
namespace {

std::string resource(const char* name) {
  HRSRC r = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL g = r ? LoadResource(nullptr, r) : nullptr;
  const char* data = g ? static_cast<const char*>(LockResource(g)) : nullptr;
  return data ? std::string(data, SizeofResource(nullptr, r)) : std::string();
}

void put(std::string& html, const std::string& marker, const std::string& text) {
  size_t at = html.find(marker);
  if (at != std::string::npos) html.replace(at, marker.size(), text);
}

}  // namespace

std::string page() {
  std::string html = resource("VIEW_PAGE_HTML");
  put(html, "<!--style-->", "<style>\n" + resource("VIEW_PAGE_CSS") + "</style>");
  put(html, "<!--script-->", "<script>\n" + resource("VIEW_PAGE_JS") + "</script>");
  return html;
}

}  // namespace bench::view
