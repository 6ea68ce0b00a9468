// What the window's host asks of the page's JavaScript (web/host_services.js), as typed
// values: the view to draw, a box to answer, a file to choose, the monitor's timer. The
// awaited ones suspend the module (Asyncify) until the page has an answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shells/web/page_input.h"
#include "shells/web/page_view.h"

namespace korvane::page {

void ShowLayout(const PageLayout& layout);
void ShowView(const PageView& view);
// The person's answer, once given.
BoxAnswer AskBox(const PageBox& box);
// The file chosen in the page's file dialog; nothing when it was cancelled or could not
// be opened. `accept` is the dialog's filter as a file input takes it (".tp").
std::optional<PageFile> ChooseFile(const std::string& accept);
void StartTimer(std::uint32_t id, std::uint32_t periodMs);
void StopTimer(std::uint32_t id);
// The window asks to be painted; the page runs the paint once the window object is free.
void PaintWanted();
void OpenAddress(const std::string& address);
void KeepAwake(bool awake);
// The oldest input the page has kept for the window object; nothing when none waits.
std::optional<PageInput> NextInput();

}  // namespace korvane::page
