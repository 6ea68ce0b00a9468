// What the window's painted parts say, for screen readers: the words on the label
// pictures, the link line and the lamps' captions, which no control carries as text.
#pragma once

#include <string_view>

#include "presenter/dialog_host.h"
#include "presenter/layout.h"

namespace korvane {

inline constexpr std::u16string_view kSelectLabelName = u"SELECT FIRMWARE FILE";
inline constexpr std::u16string_view kSendLabelName = u"SEND FIRMWARE DATA";
inline constexpr std::u16string_view kLinkName = u"Click to the Support Page";

// A lamp's state in words; empty for a control that is no lamp.
constexpr std::u16string_view LampStatusText(int lampId, LampPicture picture) {
  const bool lit = picture == LampPicture::Lit;
  switch (lampId) {
    case kUsbLamp:
      return lit ? u"USB Connected" : u"USB not connected";
    case kChargerLamp:
      return lit ? u"CHARGER Connected" : u"CHARGER not connected";
    default:
      return {};
  }
}

}  // namespace korvane
