#pragma once
// The look of the app's screens in one place: colours, sizes and font sizes by the role
// they play, on the 1920 x 1080 reference canvas the screens are laid out on.
//
// The menus and the editor share the button blue and the card shape. The editor draws
// over the stage, so its cards are a little see-through and its greens, reds and
// ambers are a shade brighter than the menus'; those keep names of their own.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {
class Button;
}

namespace theme {
using engine::Color;
using engine::Vec2;

// ---- shared ------------------------------------------------------------------------
inline constexpr Color kAction{0.25f, 0.55f, 0.95f, 1};  // the everyday button
inline constexpr Color kButtonLabel = Color::white();
inline constexpr Color kOnDark = Color::white();  // titles over dim or dark panels
// Covers the canvas at any aspect ratio (dimmers, blackouts).
inline constexpr Vec2 kFullCover{4000, 3000};
// Smallest edge of a touch target (9 mm at 160 dpi on the smallest screen laid out for).
inline constexpr float kMinTouchTarget = 150;
// The keyboard's focus ring: a bright outline just outside the focused button.
inline constexpr Color kFocusRing{1, 0.85f, 0.1f, 1};
inline constexpr float kFocusRingOutset = 16;
inline constexpr float kFocusRingWidth = 10;

// ---- menus -------------------------------------------------------------------------
inline constexpr Color kInk{0.12f, 0.14f, 0.22f, 1};
inline constexpr Color kPanel{0.98f, 0.95f, 0.88f, 1};  // popup cards
inline constexpr Color kGo{0.22f, 0.68f, 0.38f, 1};     // go on, confirm
inline constexpr Color kStop{0.86f, 0.3f, 0.28f, 1};    // delete, refuse
inline constexpr Color kAccent{0.98f, 0.6f, 0.2f, 1};   // the side way: save, share, how-to
inline constexpr Color kDim{0, 0, 0, 0.55f};            // behind a popup
// Screen backgrounds.
inline constexpr Color kHomeBackground{0.55f, 0.8f, 0.97f, 1};
inline constexpr Color kMyStoriesBackground{0.99f, 0.87f, 0.62f, 1};
inline constexpr Color kNameBackground{0.8f, 0.9f, 0.75f, 1};
inline constexpr Color kShareBackground{0.75f, 0.85f, 0.99f, 1};
// Light glass over a screen background: the tips window, its arrows, the empty story slot.
inline constexpr Color kGlass{1, 1, 1, 0.35f};
inline constexpr Color kGlassButton{1, 1, 1, 0.8f};
inline constexpr Color kEmptySlot{1, 1, 1, 0.55f};
inline constexpr Color kStoryCard = Color::white();

inline constexpr Vec2 kPopupSize{1000, 560};
inline constexpr float kPopupMessageInset = 80;     // card width less the message width
inline constexpr float kPopupMessageFromTop = 150;  // card top to the message's centre
inline constexpr float kPopupMessageHeight = 220;
inline constexpr Vec2 kPopupButtonSize{320, 130};   // a popup's OK, share
inline constexpr Vec2 kChoiceButtonSize{360, 140};  // yes / no pairs
inline constexpr float kPopupButtonsY = -170;
inline constexpr float kChoiceButtonsX = 220;        // a pair sits at plus and minus this
inline constexpr Vec2 kDestroyButtonSize{280, 110};  // a destructive answer, smaller than its pair
inline constexpr float kDestroyButtonsX = 260;       // left of the middle, further out than the pair
inline constexpr Vec2 kMainButtonSize{560, 170};     // home's new story, my stories
inline constexpr Vec2 kCloseButtonSize{90, 90};
inline constexpr Vec2 kStoryCardSize{400, 290};

inline constexpr int kBrandFont = 120;
inline constexpr int kScreenTitleFont = 90;
inline constexpr int kPopupMessageFont = 54;
inline constexpr int kTipFont = 50;
inline constexpr int kNoticeFont = 44;
inline constexpr int kSlotLabelFont = 36;
inline constexpr int kStoryTitleFont = 34;
inline constexpr int kStoryTitleMinFont = 16;

// ---- editor ------------------------------------------------------------------------
inline constexpr Color kEditorInk{0.16f, 0.12f, 0.3f, 1};
inline constexpr Color kEditorPanel{1, 0.98f, 0.93f, 1};  // opaque: the stage never shows through a card
inline constexpr Color kEditorBar{0.27f, 0.2f, 0.45f, 0.92f};
inline constexpr Color kEditorGo{0.2f, 0.7f, 0.35f, 1};
inline constexpr Color kEditorStop{0.9f, 0.25f, 0.25f, 1};   // record, stop, delete, the bin
inline constexpr Color kEditorAccent{0.98f, 0.7f, 0.2f, 1};  // back, filter, the chosen scene
inline constexpr Color kEditorDim{0, 0, 0, 0.55f};           // behind a popup
inline constexpr Color kCountdownDisc{0.16f, 0.12f, 0.3f, 0.85f};
inline constexpr Color kPickerDim{0, 0, 0, 0.2f};  // behind the background picker
inline constexpr Color kLineTrack{1, 1, 1, 0.5f};  // the recording line's empty part
inline constexpr Color kAssetButton{1, 1, 1, 0.95f};
inline constexpr Color kVideoBackdrop{0, 0, 0, 1};
inline constexpr Color kStageSky{0.55f, 0.78f, 0.95f, 1};  // the camera's clear colour

inline constexpr float kTopBarHeight = 220;
inline constexpr float kBottomBarHeight = 230;
inline constexpr float kBarButtonInset = 110;     // a bar edge to its end button's centre
inline constexpr Vec2 kBarButtonSize{170, 170};   // the top bar's buttons
inline constexpr Vec2 kToolButtonSize{180, 180};  // bottom bar, stop, playback controls
inline constexpr float kCornerButtonInset = 120;  // a screen corner to a stop button's centre
inline constexpr Vec2 kEditorPopupSize{1000, 500};
inline constexpr Vec2 kEditorPopupButtonSize{320, 170};
inline constexpr float kEditorChoiceButtonsX = 220;  // a yes / no pair sits at plus and minus this
inline constexpr float kEditorChoiceButtonsY = -120;
inline constexpr Vec2 kEditorDestroyButtonSize{260, 140};  // a destructive yes
inline constexpr float kEditorDestroyButtonsX = 270;
inline constexpr Vec2 kEditorLabelInset{16, 8};  // a button's size less its label's box

inline constexpr int kButtonFont = 44;
inline constexpr int kSmallButtonFont = 40;
inline constexpr int kTinyButtonFont = 36;
inline constexpr int kPopupButtonFont = 52;
inline constexpr int kPopupTitleFont = 56;
inline constexpr int kLargePopupTitleFont = 64;
inline constexpr int kHintFont = 40;

// ---- button pictures ---------------------------------------------------------------
// Every labelled button shows a picture of what it does (a child of five cannot read);
// the word sits beside or under it. The pictures are the art in assets/art/ui/icons.
enum class Icon {
  kHome,
  kBack,
  kNext,
  kLeft,
  kRight,
  kPlay,
  kPause,
  kStop,
  kRecord,
  kBin,
  kDelete,
  kOk,
  kKeep,
  kTryAgain,
  kShare,
  kVideo,
  kWatch,
  kSettings,
  kHelp,
  kClose,
  kNo,
  kAssets,
  kCharacters,
  kProps,
  kEffects,
  kBackgrounds,
  kNewStory,
  kAdd,
  kMyStories,
  kEdit,
  kSave,
  kFolder,
  kCopy,
  kFinish,
  kName
};
// What pressing a button does to the child's work: destructive buttons (delete, throw away,
// the bin) look different from the ones that keep it and never stand beside them.
enum class ButtonRole { kPlain, kKeep, kDestructive };
// A button's picture and role; a plain Icon converts.
struct Face {
  constexpr Face(Icon i, ButtonRole r = ButtonRole::kPlain) : icon(i), role(r) {}  // NOLINT: converts
  Icon icon;
  ButtonRole role;
};
// The built asset of `icon`, relative to the assets folder ("art/ui/icons/home.png").
std::string IconPath(Icon icon);
// What Decorate put on a button, for the screens' checks.
class ButtonLook : public engine::Component {
 public:
  Icon icon = Icon::kOk;
  ButtonRole role = ButtonRole::kPlain;
};
// The destructive look: a light ring inside the red shape.
inline constexpr Color kDestructiveEdge{1, 1, 1, 0.9f};
inline constexpr float kDestructiveEdgeInset = 10;
// The least room between a destructive button and a keeping one.
inline constexpr float kDestructiveGap = 60;
// Puts `icon` on the labelled button `b` (its "Label" text child moves aside) and marks its
// role; a destructive button gets the destructive look. Returns the picture.
engine::ui::Image* Decorate(engine::ui::Button* b, Face face);

// A card: the rounded, nine-sliced shape every panel, popup and bar is drawn with.
engine::ui::Image* Card(engine::SceneObject* parent, const std::string& name, Color c, Vec2 pos, Vec2 size);
}  // namespace theme
