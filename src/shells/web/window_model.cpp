/*
 * Holds the window's state as plain data: setters record what is asked for, and readers get
 * controls, title and pointer shape back. The constructor fills the control array from the
 * placement table, and later access goes through a linear search by id. Setters that meet an
 * unknown id change no control.
 */
#include "shells/web/window_model.h"

#include <utility>

#include "presenter/texts.h"

namespace korvane {

WindowModel::WindowModel() {
  // The template's starting state: the group boxes only mark areas and never show, and
  // the message line carries the template's placeholder until the first paint.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    // Only the id is filled in here; the rest of the placement keeps its defaults until Move
    // replaces it whole.
    const int id = kControlPlacements[i].id;
    controls_[i].place.id = id;
    controls_[i].visible = id != kLinkGroup && id != kLampGroup;
  }
  Find(kMessageLine)->text = kMessageLineTemplateText;
}

const WindowModel::Control* WindowModel::Find(int id) const {
  for (const Control& c : controls_) {
    if (c.place.id == id) return &c;
  }
  return nullptr;
}

WindowModel::Control* WindowModel::Find(int id) {
  return const_cast<Control*>(std::as_const(*this).Find(id));
}

const WindowModel::Control& WindowModel::Get(ControlId id) const { return *Find(id); }

void WindowModel::Move(const ControlPlacement& placement) {
  // Counted before the lookup, so a repeated value or an unknown id raises the count too.
  ++changes_;
  if (Control* c = Find(placement.id)) c->place = placement;
}

void WindowModel::Show(int id, bool visible) {
  ++changes_;
  if (Control* c = Find(id)) c->visible = visible;
}

void WindowModel::SetText(int id, std::u16string_view text) {
  ++changes_;
  if (Control* c = Find(id)) c->text = text;
}

void WindowModel::SetLamp(int id, LampPicture picture) {
  ++changes_;
  if (Control* c = Find(id)) c->lit = picture == LampPicture::Lit;
}

void WindowModel::SetTitle(std::u16string_view title) {
  ++changes_;
  title_ = title;
}

void WindowModel::SetHandCursor(bool hand) {
  ++changes_;
  handCursor_ = hand;
}

}  // namespace korvane
