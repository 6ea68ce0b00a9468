#include "shells/web/page_services.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <utility>

namespace korvane {

using emscripten::val;

namespace {

// The page hands these to the module when it creates it (web/start.js); looked up once.
const val& Services() {
  static const val services = val::module_property("korvanePage");
  return services;
}

// Whether input waits, asked of the page without embind: between blocks the answer is
// nearly always no, and this is asked once a block.
EM_JS(int, PageInputWaiting, (), { return Module.korvanePage.inputWaiting() ? 1 : 0; });

// A file from the page, { name, bytes } with bytes a Uint8Array or null, or { name,
// folder: true }, copied into the module's memory at once.
PageFile FileFromPage(const val& file) {
  PageFile taken;
  taken.name = file["name"].as<std::string>();
  taken.folder = file["folder"].isTrue();
  const val bytes = file["bytes"];
  if (!taken.folder && !bytes.isNull() && !bytes.isUndefined()) {
    std::vector<std::uint8_t> copy(bytes["length"].as<std::size_t>());
    val(emscripten::typed_memory_view(copy.size(), copy.data())).call<void>("set", bytes);
    taken.bytes = std::move(copy);
  }
  return taken;
}

// Nothing for a kind this module does not know.
std::optional<PageInput> InputFromPage(const val& input) {
  static constexpr std::pair<const char*, PageInput::Kind> kKinds[] = {
      {"click", PageInput::Kind::Click},     {"move", PageInput::Kind::Move},
      {"command", PageInput::Kind::Command}, {"press", PageInput::Kind::Press},
      {"files", PageInput::Kind::Files}};
  PageInput taken;
  const val kind = input["kind"];
  bool known = false;
  for (const auto& [name, value] : kKinds) {
    if (kind.isString() && kind.as<std::string>() == name) {
      taken.kind = value;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  const auto number = [&](const char* field) {
    const val v = input[field];
    return v.isNumber() ? v.as<std::int32_t>() : 0;
  };
  taken.x = number("x");
  taken.y = number("y");
  taken.shift = input["shift"].isTrue();
  taken.ctrl = input["ctrl"].isTrue();
  if (input["name"].isString()) taken.name = input["name"].as<std::string>();
  if (taken.kind == PageInput::Kind::Files) {
    const val files = input["files"];
    const auto count = files["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) taken.files.push_back(FileFromPage(files[i]));
  }
  return taken;
}

}  // namespace

namespace page {

void ShowLayout(const PageLayout& layout) { Services().call<void>("layout", layout); }

void ShowView(const PageView& view) { Services().call<void>("view", view); }

std::string AskBox(const PageBox& box) {
  return Services().call<val>("box", box).await().as<std::string>();
}

std::optional<PageFile> ChooseFile(const std::string& accept) {
  const val chosen = Services().call<val>("chooseFile", accept).await();
  if (chosen.isNull() || chosen.isUndefined()) return std::nullopt;
  return FileFromPage(chosen);
}

void StartTimer(std::uint32_t id, std::uint32_t periodMs) {
  Services().call<void>("startTimer", id, periodMs);
}

void StopTimer(std::uint32_t id) { Services().call<void>("stopTimer", id); }

void PaintWanted() { Services().call<void>("paintWanted"); }

void OpenAddress(const std::string& address) { Services().call<void>("openAddress", address); }

void KeepAwake(bool awake) { Services().call<void>("keepAwake", awake); }

std::optional<PageInput> NextInput() {
  if (PageInputWaiting() == 0) return std::nullopt;
  for (;;) {
    const val input = Services().call<val>("nextInput");
    if (input.isNull() || input.isUndefined()) return std::nullopt;
    if (std::optional<PageInput> taken = InputFromPage(input)) return taken;
  }
}

}  // namespace page

// The typed values above as the page's JavaScript receives them: plain objects.
EMSCRIPTEN_BINDINGS(korvane_page_view) {
  emscripten::value_object<PagePlacement>("PagePlacement")
      .field("x", &PagePlacement::x)
      .field("y", &PagePlacement::y)
      .field("width", &PagePlacement::width)
      .field("height", &PagePlacement::height);
  emscripten::value_object<PageLayout>("PageLayout")
      .field("width", &PageLayout::width)
      .field("height", &PageLayout::height)
      .field("version", &PageLayout::version)
      .field("usbLamp", &PageLayout::usbLamp)
      .field("chargerLamp", &PageLayout::chargerLamp)
      .field("message", &PageLayout::message)
      .field("selectLabel", &PageLayout::selectLabel)
      .field("sendLabel", &PageLayout::sendLabel)
      .field("progress", &PageLayout::progress)
      .field("link", &PageLayout::link)
      .field("linkWords", &PageLayout::linkWords);
  emscripten::value_object<PageView>("PageView")
      .field("title", &PageView::title)
      .field("shows", &PageView::shows)
      .field("version", &PageView::version)
      .field("message", &PageView::message)
      .field("progress", &PageView::progress)
      .field("usbLamp", &PageView::usbLamp)
      .field("chargerLamp", &PageView::chargerLamp)
      .field("cursor", &PageView::cursor)
      .field("takesFiles", &PageView::takesFiles)
      .field("usbLampWords", &PageView::usbLampWords)
      .field("chargerLampWords", &PageView::chargerLampWords)
      .field("actionWords", &PageView::actionWords)
      .field("announce", &PageView::announce);
  emscripten::value_object<PageBox>("PageBox")
      .field("text", &PageBox::text)
      .field("caption", &PageBox::caption)
      .field("kind", &PageBox::kind)
      .field("buttons", &PageBox::buttons);
}

}  // namespace korvane
