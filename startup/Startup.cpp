/*
 * Brings the app up when its main scene starts and keeps the local copies of the two legal pages
 * current. Start sets the file paths, applies quality and sound, and initialises the text store,
 * then launches a routine that runs the intro video, the voice file copy and the first-run check
 * one after another. Separately, each applied language starts a fresh pair of page downloads, or
 * writes the bundled text when offline. Other parts of the app are reached through the shared
 * Hooks(), and progress is kept in preferences, where a flag counts as set only when it holds
 * completeKey.
 */
#include "startup/Startup.h"

#include "diagnostics/Debug.h"
#include "engine/core/Log.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "localisation/LocalisationManager.h"
#include "startup/config/StartupQuality.h"

namespace fs = std::filesystem;

namespace {
// Upper limit of 1,048,576 bytes for a bundled legal text; CopyStartingTerms refuses anything
// larger.
constexpr size_t kMaxRegionTextBytes = 1024 * 1024;

bool flagSet(const char* key) { return engine::Prefs::GetString(key) == Startup::completeKey; }

void missingHook(const char* what) { Debug::LogSpam(std::string("start-up: no ") + what + " in this build"); }

LanguageId currentLanguage() {
  auto* m = LocalisationManager::instance();
  return m ? m->m_currentLanguage : LanguageId::English;
}
}  // namespace

// One set of hooks for the whole program. Those for sound state and unfinished stories are read
// during Start and must be set by then; the others are looked up when their step runs.
StartupHooks& Startup::Hooks() {
  static StartupHooks h;
  return h;
}

bool Startup::s_firstUse() { return flagSet(firstUseKey); }
bool Startup::s_tutorialDone() { return flagSet(completeFlowKey); }
bool Startup::s_ageGatePassed() { return flagSet(completeAgeGateKey); }

// Passing false leaves the flag as it is; ResetCompleteFlowKey is what clears it, by storing a
// value other than completeKey.
void Startup::setTutState(bool good) {
  if (good) engine::Prefs::SetString(completeFlowKey, completeKey);
}
void Startup::setAgeGateState(bool good) {
  if (good) engine::Prefs::SetString(completeAgeGateKey, completeKey);
}
void Startup::ResetCompleteFlowKey() { engine::Prefs::SetString(completeFlowKey, ""); }
// Removes every stored preference, not just the start-up flags, so SEEN_GDPR goes too.
void Startup::ClearStatic() { engine::Prefs::DeleteAll(); }

const char* Startup::RegionFor(LanguageId lang) {
  switch (lang) {
    case LanguageId::Arabic: return "middle_east";
    case LanguageId::Danish: return "denmark";
    case LanguageId::Dutch: return "netherlands";
    case LanguageId::French: return "france";
    case LanguageId::German: return "germany";
    case LanguageId::Italian: return "italy";
    case LanguageId::Polish: return "poland";
    case LanguageId::Russian: return "russia";
    case LanguageId::Spanish: return "spain";
    case LanguageId::Swedish: return "sweden";
    case LanguageId::Turkish: return "turkey";
    default: return "uk";
  }
}

// French, for example, gives the region "france" and the file texts/france.txt under the assets
// directory.
fs::path Startup::RegionTextFile(const std::string& region) {
  return engine::Paths::AssetsDir() / "texts" / (region + ".txt");
}

// Done in Awake so that polling is in place before Start can lead to a download.
void Startup::Awake() { engine::InstallWebRequestPolling(); }

void Startup::Start() {
  // Must come first: the language listener below can start downloads that write to these paths.
  SetPaths();
  StartupQuality::DoQuality();
  StartupHooks& h = Hooks();
  if (h.getSoundState && h.setSoundState) {
    h.setSoundState(h.getSoundState());
  } else {
    missingHook("music control");
  }
  // Added before Initialise, so that a language applied during that call is not missed.
  if (!languageListener_)
    languageListener_ = LocalisationManager::e_languageApplied.Add([this] { DownloadTermsAndConditions(); });
  if (auto* store = LocalisationManager::instance()) {
    store->Initialise();
  } else {
    Debug::LogError("No localisation store in the scene");
  }
  // Start does not wait for this routine, so unfinished stories are removed while its steps are
  // still pending.
  StartRoutine(DoStartupRoutine());
  if (h.removeIncompleteStories) {
    h.removeIncompleteStories();
  } else {
    missingHook("story slots");
  }
}

void Startup::OnDestroy() {
  // The listener holds a bare this pointer and must not outlive the component.
  if (languageListener_) LocalisationManager::e_languageApplied.Remove(languageListener_);
  languageListener_ = 0;
  stopDownloads();
}

void Startup::SetPaths() {
  termsAndConditionsFilepath = (engine::Paths::DataDir() / "t&c.html").string();
  privacyPolicyFilepath = (engine::Paths::DataDir() / "privacy.html").string();
  if (webpage) {
    webpage.setTermsPath(termsAndConditionsFilepath);
    webpage.setPrivacyPath(privacyPolicyFilepath);
  }
}

// Each step is awaited before the next begins. The video step only starts playback and does not
// wait for its end. On a device that needs no copy, two waits of 0.5 seconds follow, so the
// first-run check acts about one second after the video starts.
engine::Routine Startup::DoStartupRoutine() {
  engine::RoutineHandle step = StartRoutine(WaitAndPlayStartupVideo());
  co_await step;
  step = StartRoutine(DoAndroidStartup());
  co_await step;
  step = StartRoutine(DoFirstRunCheck());
  co_await step;
}

engine::Routine Startup::WaitAndPlayStartupVideo() {
  co_await engine::EndOfFrame();
  if (Hooks().playIntroVideo) {
    Hooks().playIntroVideo();
  } else {
    missingHook("intro video");
  }
}

bool Startup::copyVoiceFile(const char* name) {
  std::string source = engine::Paths::AssetsDir().string() + "/" + name;
  Debug::LogSpam((std::string(name) == "Intro_01.wav" ? "intropathinitial = " : "outroPathInitial = ") + source);
  auto request = engine::WebRequest::GetAudioClip("file://" + source);
  Debug::LogSpam("wait");
  request->WaitBlocking(10.0);
  bool ok = false;
  if (!request->hasError()) {
    fs::path target = engine::Paths::DataDir() / name;
    const std::string& bytes = request->data();
    if (Hooks().saveWav) {
      // A WAV file starts with "RIFF", a four-byte size and then "WAVE", so at least 12 bytes are
      // needed before both marks can be compared.
      ok = Hooks().saveWav(bytes, target);
    } else if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0) {
      ok = engine::Paths::WriteFileAtomic(target, bytes.data(), bytes.size());
    } else {
      Debug::Log(std::string(name) + " is not a WAV file; not copied");
    }
  }
  // Released only now because bytes refers to data owned by the request.
  request->Release();
  Debug::LogSpam("this is where we did the copy thing");
  return ok;
}

engine::Routine Startup::DoAndroidStartup() {
  AndroidVersionClass v = Hooks().androidVersion ? Hooks().androidVersion() : AndroidVersionClass::notandroid;
  if (v != AndroidVersionClass::pre_5) {
    co_await engine::WaitForSeconds(0.5);
    co_return;
  }
  Debug::LogSpam("copying");
  std::error_code ec;
  // Copies only what is absent, so later starts skip the work and a copy that left no file is
  // tried again. With the error_code overload a failed check does not throw but counts as absent.
  if (!fs::exists(engine::Paths::DataDir() / "Intro_01.wav", ec)) {
    copyVoiceFile("Intro_01.wav");
    co_await engine::WaitForSeconds(0.1);
  }
  if (fs::exists(engine::Paths::DataDir() / "Outro_01.wav", ec)) {
    co_await engine::WaitForSeconds(0.5);
    co_return;
  }
  copyVoiceFile("Outro_01.wav");
  co_await engine::WaitForSeconds(0.1);
  co_await engine::WaitForSeconds(0.5);
}

// Decides between a first and a later start. A first start shows the terms, sets up the tutorial
// flags and turns on the sound; a later one shows the terms only while GDPRKey does not hold
// completeKey, and leaves the tutorial flags alone.
engine::Routine Startup::DoFirstRunCheck() {
  co_await engine::WaitForSeconds(0.5);
  std::string stored = engine::Prefs::GetString(firstUseKey);
  if (s_firstUse()) {
    // The terms come back at every start until they are accepted: a child who quit before
    // the grown-up pressed continue must not skip them for good. The tutorials stay as they are.
    if (engine::Prefs::GetString(GDPRKey) != completeKey) {
      if (Hooks().showPopup) {
        Hooks().showPopup(termsAndConditionsPopup.get());
      } else {
        missingHook("screen handler");
      }
    } else if (auto* popup = termsAndConditionsPopup.get()) {
      popup->SetActive(false);
    }
    TurnSoundOn();
    StartMusic();
    Debug::LogSpam(stored);
    Debug::LogSpam("First Use Already Applied");
    co_return;
  }
  Debug::LogSpam(stored);
  Debug::LogSpam("First Use Applied");
  if (Hooks().showPopup) {
    Hooks().showPopup(termsAndConditionsPopup.get());
  } else {
    missingHook("screen handler");
  }
  if (Hooks().initialiseTutorialFlags) {
    Hooks().initialiseTutorialFlags();
  } else {
    missingHook("tutorial handler");
  }
  TurnSoundOn();
  StartMusic();
  // Written last, so a start that is cut short before this point is treated as a first start
  // again.
  engine::Prefs::SetString(firstUseKey, completeKey);
  co_await engine::WaitForSeconds(0.1);
}

void Startup::TurnSoundOn() {
  if (Hooks().turnSoundOn) {
    Hooks().turnSoundOn();
  } else {
    missingHook("music control");
  }
}

void Startup::StartMusic() {
  if (Hooks().startMusic) {
    Hooks().startMusic();
  } else {
    missingHook("music control");
  }
}

// The routines are stopped before their requests are released, so WaitForData never resumes on a
// request released here.
void Startup::stopDownloads() {
  StopRoutine(termsDownload);
  StopRoutine(privacyDownload);
  termsDownload.reset();
  privacyDownload.reset();
  if (termsRequest_) termsRequest_->Release();
  if (privacyRequest_) privacyRequest_->Release();
  termsRequest_.reset();
  privacyRequest_.reset();
}

void Startup::DownloadTermsAndConditions() {
  Debug::Log("Attempting to download terms and conditions.");
  if (!engine::Reachability::IsReachable()) {
    Debug::Log("No internet connection found, bailing");
    CopyStartingTerms();
    return;
  }
  // Cancels the previous pair first. If French is followed quickly by German, a late French answer
  // could otherwise overwrite the German page.
  stopDownloads();
  if (!languageList) {
    Debug::LogError("Download unsuccessful");
    return;
  }
  TermsPrivacyLinkObject* links = languageList->GetLanguage(currentLanguage());
  if (!links) return;
  termsRequest_ = engine::WebRequest::GetText(links->termsAndConditionsUrl);
  termsDownload = StartRoutine(WaitForData(termsRequest_, termsAndConditionsFilepath));
  privacyRequest_ = engine::WebRequest::GetText(links->privacyPolicyUrl);
  privacyDownload = StartRoutine(WaitForData(privacyRequest_, privacyPolicyFilepath));
}

// Both parameters are taken by value because the coroutine outlives the call: its own shared_ptr
// keeps the request alive across the waits.
engine::Routine Startup::WaitForData(std::shared_ptr<engine::WebRequest> request, std::string filepath) {
  // A named awaiter: GCC 12 destroys non-trivial temporaries of a co_await expression twice.
  engine::Wait untilDone = engine::WaitUntil([request] { return request->isDone(); });
  co_await untilDone;
  if (request->text().empty()) co_return;  // failures carry no text: the previous page stays
  engine::Log::Info("the download happened, filepath = " + filepath);
  engine::Log::Info("termspath = " + termsAndConditionsFilepath + " and privacy path = " + privacyPolicyFilepath);
  const std::string& text = request->text();
  if (engine::Paths::WriteFileAtomic(filepath, text.data(), text.size())) Debug::Log("Download successful");
  // The file path tells which of the two pages this routine was fetching, and so which setter and
  // handle to use.
  if (filepath == termsAndConditionsFilepath && webpage) {
    webpage.setTermsPath(filepath);
    termsDownload.reset();
  } else if (filepath == privacyPolicyFilepath && webpage) {
    webpage.setPrivacyPath(privacyPolicyFilepath);
    privacyDownload.reset();
  }
  request->Release();
  co_await engine::WaitForSeconds(2.0);
}

void Startup::CopyStartingTerms() {
  std::string region = RegionFor(currentLanguage());
  fs::path file = RegionTextFile(region);
  std::error_code ec;
  std::string text;
  // On an error file_size returns the largest possible value, so an unreadable size is rejected by
  // the same comparison as an oversized file.
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxRegionTextBytes ||
      !engine::Paths::ReadFile(file, text)) {
    Debug::LogError("No built-in legal text for " + region);
    return;
  }
  Debug::Log("Moving stuff to resources.");
  // There is one bundled text per region, so it is written to both the privacy and the terms file.
  engine::Paths::WriteFileAtomic(privacyPolicyFilepath, text.data(), text.size());
  engine::Paths::WriteFileAtomic(termsAndConditionsFilepath, text.data(), text.size());
}
