/*
 * Opens a legal page in a web view held by a static reference, jumps to the requested section and
 * replaces an online page that fails or stalls with the bundled one. A request goes from
 * ShowAgreement to AgreementClicked and load, and comes back through OnLoadComplete or, when
 * nothing answers, through the timer in Update. A non-zero finishedListener_ marks a load still
 * awaited. LocalWebpage borrows the same view once it exists, and UI_WebviewHelper drives
 * LocalWebpage from a trigger event. TextLinkHandler turns clicks on rich text into link ids, and
 * GDPRFinished records the end of the legal screen.
 */
#include "startup/Agreements.h"

#include <algorithm>
#include <cctype>

#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/net/Reachability.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"
#include "localisation/LocalisationManager.h"

namespace B = engine::ui::Build;
using Anchor = OrlixPopupAgreementManager::Anchor;

OrlixPopupAgreementManager* OrlixPopupAgreementManager::_instance = nullptr;
// Static so that LocalWebpage::view() can pick it up without holding a manager; null until a view
// is attached.
engine::Ref<webview::PageView> OrlixPopupAgreementManager::_webView;

namespace {

constexpr int kIndicatorSortingOrder = 120;
engine::Ref<engine::SceneObject>& Indicator() {
  static engine::Ref<engine::SceneObject> o;
  return o;
}

bool IsWebAddress(const std::string& s) {
  std::string l = s.substr(0, 8);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l.rfind("https://", 0) == 0 || l.rfind("http://", 0) == 0;
}

}  // namespace

// ---- OrlixPopupAgreementManager -------------------------------------------------------

const char* OrlixPopupAgreementManager::AnchorName(Anchor anchor) {
  // These strings are used in two places: as link ids in rich text and as the fragment
  // AnchorNavigate jumps to. Renaming one means changing the texts and the page as well.
  switch (anchor) {
    case Anchor::textBox_priv_a: return "textBox_priv_a";
    case Anchor::textBox_tou_a: return "textBox_tou_a";
    case Anchor::textBox_analytics_a: return "textBox_analytics_a";
    case Anchor::textBox_ads_a: return "textBox_ads_a";
    case Anchor::NONE: return "NONE";
  }
  return "NONE";
}

// The match is exact and case-sensitive, and an unknown name gives nullopt, which ShowAgreement
// ignores. "NONE" is a valid name: it opens the page without a jump. A new Anchor value must be
// added to this list too, or its name is never found.
std::optional<Anchor> OrlixPopupAgreementManager::AnchorFromName(const std::string& name) {
  for (Anchor a : {Anchor::textBox_priv_a, Anchor::textBox_tou_a, Anchor::textBox_analytics_a, Anchor::textBox_ads_a,
                   Anchor::NONE})
    if (name == AnchorName(a)) return a;
  return std::nullopt;
}

// Looked up when a link is clicked, so it may be set after the page has been opened.
std::function<void(const std::string&)>& OrlixPopupAgreementManager::ExternalLinkOpener() {
  static std::function<void(const std::string&)> f;
  return f;
}

std::function<void(engine::ui::Text*)>& OrlixPopupAgreementManager::CloseLabelLocaliser() {
  static std::function<void(engine::ui::Text*)> f;
  return f;
}

void OrlixPopupAgreementManager::Awake() { _instance = this; }

void OrlixPopupAgreementManager::OnDestroy() {
  stopListening();
  if (_webView && closedListener_) _webView->OnClosed.Remove(closedListener_);
  // Cleared only if it still points here: when another manager has already run Awake, that one
  // must stay registered.
  if (_instance == this) _instance = nullptr;
}

void OrlixPopupAgreementManager::ShowAgreement(Anchor anchor) {
  if (!_instance) {
    Debug::LogError("no agreement manager in this scene");
    return;
  }
  _instance->AgreementClicked(anchor);
}

void OrlixPopupAgreementManager::ShowAgreement(const std::string& anchor) {
  if (auto a = AnchorFromName(anchor)) AgreementClicked(*a);
}

void OrlixPopupAgreementManager::OnTextLinkPressed(const std::string& linkID, const std::string&) {
  ShowAgreement(linkID);
}

// The path is lower-cased so the search for ".obb" ignores case. A data path inside an Android
// expansion file selects the OBB copy of the page, any other path the plain one.
std::string OrlixPopupAgreementManager::BuiltInAddress() {
  std::string data = engine::Paths::DataPathString();
  std::transform(data.begin(), data.end(), data.begin(), [](unsigned char c) { return std::tolower(c); });
  return webview::PageView::GetStreamingAssetURL(data.find(".obb") != std::string::npos ? kBuiltInObbPage
                                                                                        : kBuiltInPage);
}

std::string OrlixPopupAgreementManager::AgreementAddress() const {
  if (engine::Reachability::IsReachable()) {
    LocalisationManager* lm = LocalisationManager::instance();
    LocalisedAsset* term = lm ? lm->GetAsset(AgreementTerm) : nullptr;
    // The current language is tried first and English second. The "/" is added only to a value
    // that starts as a web address; offline, or with no store, term or usable value, the result is
    // the bundled page.
    std::optional<std::string> address = term ? term->m_data.getString() : std::nullopt;
    if (!address && term) address = term->m_data.getString(LanguageId::English);
    if (address && IsWebAddress(*address)) return *address + "/";
    Debug::Log("agreement page: no online address for this language; the built-in page is shown");
  }
  return BuiltInAddress();
}

void OrlixPopupAgreementManager::AgreementClicked(Anchor anchor) {
  std::string address = AgreementAddress();
  Debug::Log("agreement page: " + address);
  _webView = engine::Ref<webview::PageView>(webview::PageView::AddTo(&object()));
  if (!_webView) return;
  // closedListener_ also guards the one-time setup: the label and the link handler are set on this
  // manager's first open only, and repeated clicks do not add further close listeners.
  if (!closedListener_) {
    if (auto& localise = CloseLabelLocaliser()) localise(_webView->closeLabel());
    _webView->onExternalLink = [](const std::string& url) {
      if (auto& open = ExternalLinkOpener()) {
        open(url);
      } else {
        Debug::Log("agreement page: links that leave the app stay closed here");
      }
    };
    // Closing the view must also clear the indicator, because the user may close it while a page
    // is still loading.
    closedListener_ = _webView->OnClosed.Add([] { SetLoadingDisplay(false); });
  }
  targetAnchor = anchor;
  fitFrame();
  _webView->SetShowToolbar(true, false, true);
  _webView->SetShowSpinnerWhileLoading(true);
  SetLoadingDisplay(true);
  // Offline, AgreementAddress already returns the built-in address. Comparing the two marks the
  // load as built-in, so a failure ends the attempt instead of loading the same page again.
  load(address, address == BuiltInAddress());
}

// Used for both the first attempt and the fallback. Each call restarts the timer, so the built-in
// page gets its own full waiting time, while the listener from the first attempt is kept rather
// than added twice.
void OrlixPopupAgreementManager::load(const std::string& address, bool builtIn) {
  showingBuiltIn_ = builtIn;
  waited_ = 0;
  if (!finishedListener_) {
    engine::Ref<OrlixPopupAgreementManager> self(this);
    finishedListener_ = _webView->OnPageFinished.Add([self](int status, std::string url) {
      if (self) self->OnLoadComplete(_webView.get(), status, url);
    });
  }
  _webView->Load(address);
}

void OrlixPopupAgreementManager::stopListening() {
  if (_webView && finishedListener_) _webView->OnPageFinished.Remove(finishedListener_);
  finishedListener_ = 0;
}

// Ends a load in one of three ways. An online 404, for example, goes to the fallback branch, which
// returns early so that the indicator, the listener and targetAnchor survive for the built-in
// page; a 200 from that page then shows it at the same section. A failure of the built-in page
// ends the attempt, as there is nothing further to fall back on.
void OrlixPopupAgreementManager::OnLoadComplete(webview::PageView* webView, int statusCode, const std::string& url) {
  if (!webView) return;
  if (statusCode >= 200 && statusCode <= 299) {
    webView->Show(false, webview::Edge::None, 0.4f);
    // The routine receives the anchor by value, so resetting targetAnchor on the next line does
    // not affect the jump.
    StartRoutine(AnchorNavigate(targetAnchor));
    targetAnchor = Anchor::NONE;
  } else if (!showingBuiltIn_) {
    // The page stays hidden; the built-in copy takes its place, at the same section.
    Debug::Log("agreement page: " + url + " answered " + std::to_string(statusCode) + "; showing the built-in page");
    load(BuiltInAddress(), true);
    return;
  } else {
    targetAnchor = Anchor::NONE;
  }
  SetLoadingDisplay(false);
  stopListening();
}

engine::Routine OrlixPopupAgreementManager::AnchorNavigate(Anchor anchor) {
  if (anchor == Anchor::NONE) co_return;
  // Gives the page that has just been shown three frames before the script runs.
  for (int i = 0; i < 3; ++i) co_await engine::EndOfFrame();
  // location.replace changes the fragment without adding a history entry, so going back does not
  // step through the jump. The anchor names hold only letters and underscores and need no escaping
  // inside the quotes.
  if (_webView) _webView->EvaluateJavaScript(std::string("location.replace('#") + AnchorName(anchor) + "');");
}

void OrlixPopupAgreementManager::Update() {
  // Counts only while an answer is awaited and the view is loading. An online page that never
  // answers is replaced after 10 seconds; if the built-in page stalls as well, another 10 seconds
  // pass before the indicator goes and listening stops, about 20 in all.
  if (finishedListener_ && _webView && _webView->loading()) {
    waited_ += engine::Time::unscaledDeltaTime();
    if (waited_ >= kNoAnswerSeconds) {
      Debug::Log("agreement page: no answer in time; showing the built-in page");
      if (showingBuiltIn_) {
        SetLoadingDisplay(false);
        stopListening();
      } else {
        load(BuiltInAddress(), true);
      }
    }
  }
  fitFrame();
}

void OrlixPopupAgreementManager::fitFrame() {
  if (!_webView) return;
  auto* rt = object().GetComponent<engine::ui::RectTransform>();
  if (!rt) return;
  engine::Rect r = rt->rect();
  // Update calls this every frame, so the last size is remembered and SetFrame runs only when the
  // width or height has changed.
  if (r.width == frameW_ && r.height == frameH_) return;
  frameW_ = r.width;
  frameH_ = r.height;
  _webView->SetFrame(0, 0, r.width, r.height);
}

void OrlixPopupAgreementManager::SetLoadingDisplay(bool state) {
  auto& ind = Indicator();
  if (!state) {
    if (ind) ind->SetActive(false);
    return;
  }
  // The canvas is built on the first request to show it and then only switched on and off. Hiding
  // it before it was ever built does nothing.
  if (!ind) {
    engine::SceneObject* canvas =
        B::Canvas("ActivityIndicator", engine::ui::RenderMode::ScreenSpaceOverlay, nullptr, kIndicatorSortingOrder);
    // Large and inverse: light dots on a dark round backing, readable over any page.
    auto* back = B::Image(canvas, "Backing", engine::ui::UiSprites::RoundedRect(), {0.1f, 0.12f, 0.2f, 0.8f}, {0, 0},
                          {220, 220}, engine::ui::Image::Type::Sliced);
    // Keeps the backing from catching touches meant for what lies beneath it.
    back->raycastTarget = false;
    auto* spin = B::Node(&back->object(), "Spinner", {0, 0}, {150, 150})->AddComponent<webview::Spinner>();
    spin->color = {1, 1, 1, 1};
    ind = engine::Ref<engine::SceneObject>(canvas);
  }
  ind->SetActive(true);
}

bool OrlixPopupAgreementManager::ActivityIndicatorShown() { return Indicator() && Indicator()->activeSelf(); }

// ---- LocalWebpage ---------------------------------------------------------------------

namespace {
LocalWebpage*& WebpageInstance() {
  static LocalWebpage* p = nullptr;
  return p;
}
}  // namespace

LocalWebpage* LocalWebpage::instance() { return WebpageInstance(); }
void LocalWebpage::Awake() { WebpageInstance() = this; }
void LocalWebpage::OnDestroy() {
  if (auto* v = view(); v && loadListener_) v->OnPageFinished.Remove(loadListener_);
  if (WebpageInstance() == this) WebpageInstance() = nullptr;
}

// Takes over the manager's view the first time one exists and keeps it from then on. Until then it
// returns null, and Show, Hide and LoadLocalWebpage do nothing.
webview::PageView* LocalWebpage::view() {
  if (!webview && OrlixPopupAgreementManager::_webView) webview = OrlixPopupAgreementManager::_webView;
  return webview.get();
}

void LocalWebpage::ShowTerms() { OrlixPopupAgreementManager::ShowAgreement(Anchor::textBox_tou_a); }
void LocalWebpage::ShowPrivacy() { OrlixPopupAgreementManager::ShowAgreement(Anchor::textBox_priv_a); }
void LocalWebpage::ShowAnalytics() { OrlixPopupAgreementManager::ShowAgreement(Anchor::textBox_analytics_a); }

void LocalWebpage::Show() {
  if (auto* v = view()) {
    v->Reload();
    v->Show(true, webview::Edge::Bottom, 0.6f);
  }
}

void LocalWebpage::Hide() {
  if (auto* v = view()) {
    v->Reload();
    v->Hide(true, webview::Edge::Bottom, 0.6f);
  }
}

void LocalWebpage::LoadLocalWebpage(const std::string& path, bool showOnLoad) {
  webview::PageView* v = view();
  if (!v) return;
  if (m_webviewScreen.isOpen && m_webviewScreen.open && !m_webviewScreen.isOpen()) m_webviewScreen.open();
  // The file behind a path can be rewritten between two loads, so the cache is dropped before
  // loading.
  v->CleanCache();
  if (showOnLoad && !loadListener_) {
    engine::Ref<LocalWebpage> self(this);
    // A one-shot listener: it shows the view for a 2xx status, hides it otherwise, then removes
    // itself. While it is pending, another call reuses it instead of adding a second.
    loadListener_ = v->OnPageFinished.Add([self](int status, std::string) {
      if (!self) return;
      webview::PageView* pv = self->view();
      if (!pv) return;
      if (status >= 200 && status <= 299) {
        pv->Show(false, webview::Edge::None, 0.4f);
      } else {
        pv->Hide();
      }
      pv->OnPageFinished.Remove(self->loadListener_);
      self->loadListener_ = 0;
    });
  }
  v->Load(webview::FileUrl(path));
}

// ---- UI_WebviewHelper -----------------------------------------------------------------

engine::Event<>*& UI_WebviewHelper::TriggerSource() {
  static engine::Event<>* source = nullptr;
  return source;
}

void UI_WebviewHelper::OnEnable() {
  if (!webview) webview = engine::Ref<LocalWebpage>(LocalWebpage::instance());
  // The source is read only here, so it must be set before the component is enabled; otherwise
  // nothing is heard until the next enabling.
  engine::Event<>* source = TriggerSource();
  if (!source || listener_) return;
  engine::Ref<UI_WebviewHelper> self(this);
  listener_ = source->Add([self] {
    // Further triggers are ignored while a wait is held, so one trigger cannot start several
    // routines.
    if (!self || self->c_wait) return;
    self->c_wait = self->StartRoutine(self->ShowAfterTrigger());
  });
}

void UI_WebviewHelper::OnDisable() {
  if (listener_ && TriggerSource()) TriggerSource()->Remove(listener_);
  listener_ = 0;
  StopRoutine(c_wait);
}

engine::Routine UI_WebviewHelper::ShowAfterTrigger() {
  co_await engine::WaitForSeconds(1.0);
  if (listener_ && TriggerSource()) TriggerSource()->Remove(listener_);
  listener_ = 0;
  if (webview) webview->Show();
}

void UI_WebviewHelper::Hide() {
  if (webview) webview->Hide();
}

// ---- TextLinkHandler ------------------------------------------------------------------

void TextLinkHandler::Start() {
  if (!text) text = engine::Ref<engine::ui::Text>(object().GetComponent<engine::ui::Text>());
  if (!text || listener_) return;
  if (!object().GetComponent<engine::ui::TextLinkClicks>()) object().AddComponent<engine::ui::TextLinkClicks>();
  engine::Ref<TextLinkHandler> self(this);
  // Rebuilds the clicked words from the layout, where each character carries an index into links,
  // or a negative one outside any link. With links {a, b} and a click on b, the characters whose
  // index is 1 are collected and encoded as UTF-8. Runs that share an id are joined into one
  // string.
  listener_ = text->onLinkClicked.Add([self](const std::string& id) {
    if (!self || !self->text) return;
    const engine::ui::TextLayout& layout = self->text->layout();
    std::string words;
    for (const auto& c : layout.chars)
      if (c.link >= 0 && c.link < static_cast<int>(layout.links.size()) && layout.links[c.link] == id)
        words += engine::EncodeUtf8(std::u32string(1, c.c));
    self->OnLinkClicked.Raise(id, words);
  });
}

void TextLinkHandler::OnDestroy() {
  if (text && listener_) text->onLinkClicked.Remove(listener_);
}

// ---- GDPRFinished ---------------------------------------------------------------------

GDPRFinished::Permissions& GDPRFinished::Hooks() {
  static Permissions p;
  return p;
}

void GDPRFinished::OnGDPRScreenFinished() {
  // Saved before the requests, so the flag is stored even if the app ends while a permission is
  // being asked for.
  engine::Prefs::SetInt(kSeenKey, 1);
  engine::Prefs::Save();
  Permissions& p = Hooks();
  for (const char* perm : {"android.permission.RECORD_AUDIO", "android.permission.WRITE_EXTERNAL_STORAGE"}) {
    // Each permission is checked on its own, so one already granted is not requested again.
    bool granted = !p.has || p.has(perm);
    if (!granted && p.request) p.request(perm);
  }
}
