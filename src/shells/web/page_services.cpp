#include "shells/web/page_services.h"

#include <emscripten.h>

#include <utility>

namespace korvane {
namespace {

// Each typed value crosses in one place below, field by field by name: the page's
// JavaScript (web/host_services.js, web/call_queue.js) receives and gives plain objects.

EM_JS(void, PageLayoutPart, (const char* name, int x, int y, int width, int height), {
  (Module.korvaneLayout = Module.korvaneLayout || {})[UTF8ToString(name)] = { x: x, y: y, width: width, height: height };
});
EM_JS(void, PageLayoutDone, (int width, int height, const char* linkWords), {
  const layout = Object.assign(Module.korvaneLayout || {}, { width: width, height: height, linkWords: UTF8ToString(linkWords) });
  Module.korvaneLayout = null;
  Module.korvanePage.layout(layout);
});

// Once for every change of the window: one call, no allocation.
EM_JS(void, PageShowView, (const char* title, const char* shows, const char* version, const char* message,
                           const char* progress, int usbLamp, int chargerLamp, const char* cursor,
                           int takesFiles, const char* usbLampWords, const char* chargerLampWords,
                           const char* actionWords, const char* announce), {
  Module.korvanePage.view({
    title: UTF8ToString(title), shows: UTF8ToString(shows), version: UTF8ToString(version),
    message: UTF8ToString(message), progress: UTF8ToString(progress), usbLamp: usbLamp !== 0,
    chargerLamp: chargerLamp !== 0, cursor: UTF8ToString(cursor), takesFiles: takesFiles !== 0,
    usbLampWords: UTF8ToString(usbLampWords), chargerLampWords: UTF8ToString(chargerLampWords),
    actionWords: UTF8ToString(actionWords), announce: UTF8ToString(announce),
  });
});

// 1 when the person cancelled.
EM_ASYNC_JS(int, PageAskBox, (const char* text, const char* caption, const char* kind, const char* buttons), {
  const answer = await Module.korvanePage.box({ text: UTF8ToString(text), caption: UTF8ToString(caption),
                                                kind: UTF8ToString(kind), buttons: UTF8ToString(buttons) });
  return answer === 'cancel' ? 1 : 0;
});

// Files the page hands over ({ name, bytes: Uint8Array or null } or { name, folder: true })
// wait in Module.korvaneHanded until copied out one by one.
EM_ASYNC_JS(int, PageChooseFile, (const char* accept), {
  const file = await Module.korvanePage.chooseFile(UTF8ToString(accept));
  Module.korvaneHanded = file === null ? [] : [file];
  return Module.korvaneHanded.length;
});
EM_JS(int, HandedNameLength, (int index), { return lengthBytesUTF8(Module.korvaneHanded[index].name); });
EM_JS(void, HandedName, (int index, char* destination, int size), {
  stringToUTF8(Module.korvaneHanded[index].name, destination, size);
});
EM_JS(int, HandedIsFolder, (int index), { return Module.korvaneHanded[index].folder === true ? 1 : 0; });
// The byte count, or -1 when the page did not copy the file.
EM_JS(int, HandedSize, (int index), {
  const bytes = Module.korvaneHanded[index].bytes;
  return bytes instanceof Uint8Array ? bytes.length : -1;
});
EM_JS(void, HandedBytes, (int index, unsigned char* destination), {
  HEAPU8.set(Module.korvaneHanded[index].bytes, destination);
});

EM_JS(void, PageStartTimer, (unsigned id, unsigned periodMs), { Module.korvanePage.startTimer(id, periodMs); });
EM_JS(void, PageStopTimer, (unsigned id), { Module.korvanePage.stopTimer(id); });
EM_JS(void, PagePaintWanted, (), { Module.korvanePage.paintWanted(); });
EM_JS(void, PageOpenAddress, (const char* address), { Module.korvanePage.openAddress(UTF8ToString(address)); });
EM_JS(void, PageKeepAwake, (int awake), { Module.korvanePage.keepAwake(awake !== 0); });

// The next input ({ kind, x, y, shift, ctrl, name, files }) is taken into Module.korvaneInput
// and its files into Module.korvaneHanded; 0 when none waits.
EM_JS(int, PageTakeInput, (), {
  const input = Module.korvanePage.nextInput();
  Module.korvaneInput = input;
  Module.korvaneHanded = input !== null && Array.isArray(input.files) ? input.files : [];
  return input === null ? 0 : 1;
});
EM_JS(int, InputTextLength, (const char* field), {
  const text = Module.korvaneInput[UTF8ToString(field)];
  return typeof text === 'string' ? lengthBytesUTF8(text) : -1;
});
EM_JS(void, InputText, (const char* field, char* destination, int size), {
  stringToUTF8(Module.korvaneInput[UTF8ToString(field)], destination, size);
});
EM_JS(int, InputNumber, (const char* field), {
  const value = Module.korvaneInput[UTF8ToString(field)];
  return typeof value === 'number' && isFinite(value) ? value | 0 : 0;
});
EM_JS(int, InputFlag, (const char* field), { return Module.korvaneInput[UTF8ToString(field)] === true ? 1 : 0; });
EM_JS(int, InputFileCount, (), { return Module.korvaneHanded.length; });

std::string HandedText(int (*length)(int), void (*copy)(int, char*, int), int index) {
  std::string text(static_cast<std::size_t>(length(index)) + 1, '\0');
  copy(index, text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

PageFile Handed(int index) {
  PageFile file;
  file.name = HandedText(HandedNameLength, HandedName, index);
  file.folder = HandedIsFolder(index) != 0;
  const int size = HandedSize(index);
  if (!file.folder && size >= 0) {
    file.bytes.emplace(static_cast<std::size_t>(size));
    HandedBytes(index, file.bytes->data());
  }
  return file;
}

// Nothing when the field is not a text.
std::optional<std::string> InputTextOf(const char* field) {
  const int length = InputTextLength(field);
  if (length < 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  InputText(field, text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

// Nothing for a kind this module does not know.
std::optional<PageInput> TakenInput() {
  static constexpr std::pair<const char*, PageInput::Kind> kKinds[] = {
      {"click", PageInput::Kind::Click},     {"move", PageInput::Kind::Move},
      {"command", PageInput::Kind::Command}, {"press", PageInput::Kind::Press},
      {"files", PageInput::Kind::Files}};
  const std::optional<std::string> kind = InputTextOf("kind");
  PageInput input;
  bool known = false;
  for (const auto& [name, value] : kKinds) {
    if (kind == name) {
      input.kind = value;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  input.x = InputNumber("x");
  input.y = InputNumber("y");
  input.shift = InputFlag("shift") != 0;
  input.ctrl = InputFlag("ctrl") != 0;
  input.name = InputTextOf("name").value_or("");
  if (input.kind == PageInput::Kind::Files) {
    const int count = InputFileCount();
    for (int i = 0; i < count; ++i) input.files.push_back(Handed(i));
  }
  return input;
}

}  // namespace

namespace page {

void ShowLayout(const PageLayout& layout) {
  for (const auto& [name, p] : {std::pair{"version", layout.version}, std::pair{"usbLamp", layout.usbLamp},
                                std::pair{"chargerLamp", layout.chargerLamp}, std::pair{"message", layout.message},
                                std::pair{"selectLabel", layout.selectLabel}, std::pair{"sendLabel", layout.sendLabel},
                                std::pair{"progress", layout.progress}, std::pair{"link", layout.link}}) {
    PageLayoutPart(name, p.x, p.y, p.width, p.height);
  }
  PageLayoutDone(layout.width, layout.height, layout.linkWords.c_str());
}

void ShowView(const PageView& v) {
  PageShowView(v.title.c_str(), v.shows.c_str(), v.version.c_str(), v.message.c_str(), v.progress.c_str(),
               v.usbLamp ? 1 : 0, v.chargerLamp ? 1 : 0, v.cursor.c_str(), v.takesFiles ? 1 : 0,
               v.usbLampWords.c_str(), v.chargerLampWords.c_str(), v.actionWords.c_str(), v.announce.c_str());
}

BoxAnswer AskBox(const PageBox& box) {
  const int cancelled = PageAskBox(box.text.c_str(), box.caption.c_str(), box.kind.c_str(), box.buttons.c_str());
  return cancelled != 0 ? BoxAnswer::Cancel : BoxAnswer::Ok;
}

std::optional<PageFile> ChooseFile(const std::string& accept) {
  if (PageChooseFile(accept.c_str()) == 0) return std::nullopt;
  return Handed(0);
}

void StartTimer(std::uint32_t id, std::uint32_t periodMs) { PageStartTimer(id, periodMs); }

void StopTimer(std::uint32_t id) { PageStopTimer(id); }

void PaintWanted() { PagePaintWanted(); }

void OpenAddress(const std::string& address) { PageOpenAddress(address.c_str()); }

void KeepAwake(bool awake) { PageKeepAwake(awake ? 1 : 0); }

std::optional<PageInput> NextInput() {
  while (PageTakeInput() != 0) {
    if (std::optional<PageInput> input = TakenInput()) return input;
  }
  return std::nullopt;
}

}  // namespace page
}  // namespace korvane
