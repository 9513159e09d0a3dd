/*
 * Joins the shaper and the UI toolkit in both directions through two hooks, one for measuring
 * wrapped lines and one for shaping.
 */
#include "localisation/ArabicText.h"

#include <memory>

#include "engine/ui/Font.h"
#include "localisation/rtl/RTL.h"

namespace {
class UiMeasurer final : public RTLService::TextMeasurer {
 public:
  std::vector<float> CursorY(std::u32string_view text, const RTLService::TextRect& box,
                             const RTLService::TextStyle& style) const override {
    // The alignment crosses over by number, so the shaper's values must match TextAnchor's.
    return engine::ui::TextCursorY(text, box.width, box.height, style.fontName, style.fontSize,
                                   static_cast<engine::ui::TextAnchor>(static_cast<int>(style.alignment)),
                                   style.wordWrap);
  }
};
}  // namespace

void InstallArabicText() {
  RTLService::RTL::SetTextMeasurer(std::make_shared<UiMeasurer>());
  engine::ui::SetTextShaper([](const std::string& text) { return RTLService::RTL::Convert(text); });
}
