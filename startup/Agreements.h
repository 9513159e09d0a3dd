#pragma once
// The legal texts (privacy notice, terms of use, analytics notice, advertising notice) live in
// one agreement page with four anchors. OrlixPopupAgreementManager opens it full screen in the
// page view and scrolls to the section asked for: from the content server when online (its
// address is the text store's translation of "Pelmo/AgreementURL", so it follows the
// language), otherwise the built-in English copy. A failed page, an error status or no answer
// within ten seconds shows the built-in copy instead, so a parent who asked for the terms
// always sees terms.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "startup/webview/PageView.h"

class OrlixPopupAgreementManager : public engine::Component {
 public:
  enum class Anchor { textBox_priv_a = 0, textBox_tou_a = 1, textBox_analytics_a = 2, textBox_ads_a = 3, NONE = 4 };

  std::string AgreementTerm = "Pelmo/AgreementURL";
  static OrlixPopupAgreementManager* _instance;
  static engine::Ref<webview::PageView> _webView;
  Anchor targetAnchor = Anchor::NONE;

  static void ShowAgreement(Anchor anchor);
  void ShowAgreement(const std::string& anchor);
  void OnTextLinkPressed(const std::string& linkID, const std::string& linkText);
  void AgreementClicked(Anchor anchor);
  void OnLoadComplete(webview::PageView* webView, int statusCode, const std::string& url);
  engine::Routine AnchorNavigate(Anchor anchor);
  static void SetLoadingDisplay(bool state);

  // Seconds without a page-finished event before the built-in page is shown.
  static constexpr float kNoAnswerSeconds = 10.0f;
  static constexpr const char* kBuiltInPage = "Agreements/English.html";
  static constexpr const char* kBuiltInObbPage = "Agreements_OBB/English_OBB.html";

  static const char* AnchorName(Anchor anchor);
  static std::optional<Anchor> AnchorFromName(const std::string& name);
  // The address by the location table (online: the translated term + "/").
  std::string AgreementAddress() const;
  static std::string BuiltInAddress();

  // Where links that leave the page go: the age gate, then the checked opener. Unset, they
  // stay closed.
  static std::function<void(const std::string& url)>& ExternalLinkOpener();
  // Gives the close bar its label in the interface language (set by the app's wiring).
  static std::function<void(engine::ui::Text*)>& CloseLabelLocaliser();

  // State for the app and tests.
  static bool ActivityIndicatorShown();
  bool waiting() const { return finishedListener_ != 0; }
  bool showingBuiltIn() const { return showingBuiltIn_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void load(const std::string& address, bool builtIn);
  void stopListening();
  void fitFrame();
  engine::EventId finishedListener_ = 0;
  engine::EventId closedListener_ = 0;
  float waited_ = 0;
  bool showingBuiltIn_ = false;
  float frameW_ = 0, frameH_ = 0;
};

// Named entry points for the three legal sections and the show/hide of the page view.
class LocalWebpage : public engine::Component {
 public:
  engine::Ref<webview::PageView> webview;
  // The screen that hosts the page view (opened by LoadLocalWebpage when it is not open).
  struct Screen {
    std::function<bool()> isOpen;
    std::function<void()> open;
  } m_webviewScreen;
  std::string m_webPath;
  std::string termsPath;
  std::string privacyPath;
  std::string analyticsPath;

  static LocalWebpage* instance();

  void ShowTerms();
  void ShowPrivacy();
  void ShowAnalytics();
  void Show();
  void Hide();
  void LoadLocalWebpage(const std::string& path, bool showOnLoad);

  void Awake() override;
  void OnDestroy() override;

 private:
  webview::PageView* view();
  engine::EventId loadListener_ = 0;
};

// Shows the page view when an animation state of its screen is entered (the screens' trigger
// event), one second later and once per enabling. Disabling the screen cancels the wait and
// stops listening, so the page never appears over another screen.
class UI_WebviewHelper : public engine::Component {
 public:
  engine::Ref<LocalWebpage> webview;
  engine::Rect panelRect;
  int leftOffset = 0, rightOffset = 0, topoffset = 0, bottomOffset = 0;
  // The trigger it listens to (the animation-state hook's event, set by the app's wiring).
  static engine::Event<>*& TriggerSource();

  void OnEnable() override;
  void OnDisable() override;
  void Hide();
  bool listening() const { return listener_ != 0; }

 private:
  engine::Routine ShowAfterTrigger();
  engine::EventId listener_ = 0;
  engine::RoutineHandle c_wait;
};

// Reports clicks on <link=id> runs of a rich text with the link's id and its text.
class TextLinkHandler : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> text;
  engine::Event<const std::string&, const std::string&> OnLinkClicked;

  void Start() override;
  void OnDestroy() override;

 private:
  engine::EventId listener_ = 0;
};

// The end of the legal scene: marks it seen and asks for the runtime permissions.
class GDPRFinished : public engine::Component {
 public:
  static constexpr const char* kSeenKey = "SEEN_GDPR";
  struct Permissions {
    std::function<bool(const std::string&)> has;  // unset: granted (the desktop asks nothing)
    std::function<void(const std::string&)> request;
  };
  static Permissions& Hooks();
  void OnGDPRScreenFinished();
};
