#include "app/MainScene.h"

#include "app/AgreementWiring.h"
#include "app/TutorialScene.h"
#include "app/WindowTitle.h"

#include "device/AndroidUtils.h"
#include "device/LinkOpener.h"
#include "device/Sharing.h"
#include "diagnostics/Debug.h"
#include "diagnostics/panel/DebugPanel.h"
#include "diagnostics/panel/DebugPanelBuild.h"
#include "editor_ui/EditorScreen.h"
#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GSTopBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "input/Pointer.h"
#include "localisation/AlignText.h"
#include "localisation/LanguagePackage.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/InterfaceSounds.h"
#include "menu_ui/KeyboardNavigation.h"
#include "menu_ui/MenuEditorLink.h"
#include "menu_ui/MenuScreens.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/UI_TermsPopup.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "menu_ui/language/UI_LanguagePopup.h"
#include "menu_ui/settings/SettingsPanels.h"
#include "menu_ui/settings/UI_AgeGate.h"
#include "menu_ui/settings/UI_Settings.h"
#include "recording/RecordFullStory.h"
#include "scene/ImageSequencePlayer.h"
#include "startup/Agreements.h"
#include "startup/Startup.h"
#include "startup/TermsLanguageList.h"
#include "startup/config/DownloadXML.h"
#include "tutorials/TutorialUIHandler.h"

namespace app {
namespace {
// The package (language menus, text sides) speaks the store's language; AlignText asks it
// for the reading direction.
void FollowStoreLanguageInPackage() {
  static engine::EventId listener = 0;
  AlignText::s_isRightToLeft = [] { return LanguagePackage::Get().IsRightToLeft(); };
  if (listener) LocalisationManager::e_languageApplied.Remove(listener);
  listener = LocalisationManager::e_languageApplied.Add([] {
    if (LanguagePackage::Get().SetCurrentLanguage(LanguageName(LocalisationManager::CurrentLanguage())))
      AlignText::e_packageLocalised.Raise();
  });
}
}  // namespace

void RegisterMainScene() {
  editor_ui::editor_scene::RegisterShared();
  engine::Engine::Get().RegisterScene(SkipScene::kMainScene, [](engine::Scene&) {
    auto& e = engine::Engine::Get();
    // The text store comes first: labels only follow it when their texts are there as they
    // are built. Start-up picks the language and fetches the download on the first frame.
    engine::SceneObject* localisation = e.CreateObject("Localisation");
    localisation->AddComponent<DownloadXML>();
    localisation->AddComponent<LocalisationManager>()->LoadFromDisk();
    AddWindowTitle();

    // The bars' controllers name the home screen's hooks (the asset bar fills when it opens).
    RegisterHomeStateHooks();
    RegisterTutorialHooks();
    EditorSceneOptions options;
    options.loadMusic = true;
    EditorScreen editor = editor_ui::editor_scene::Build(options);
    MenuBuildOptions menuOptions;
    menuOptions.editorScreen = editor.root;
    MenuScreenSet menus = BuildMenuScreens(*editor.canvas, menuOptions);
    LinkMenusToEditor(*editor.handler, menus);
    ConnectMenuScreens(menus);
    // Every button clicks (and locks against a double click); every panel opens with a sound.
    // The pass runs as the scene starts, over all that this builder made.
    e.CreateObject("InterfaceSounds")->AddComponent<menu_ui::sounds::InterfaceSoundPass>();

    // Screen changes wipe across in one of the overlay's colours, over everything else.
    if (UI_ScreenHandler* screens = UI_ScreenHandler::instance(); screens && !screens->m_transitionHandler)
      screens->m_transitionHandler = BuildTransitionOverlay(editor.canvas)->GetComponent<UI_TransitionHandler>();
    // On the desktop the microphone may be used when a capture device is there and opens.
    UI_GameScreenHandler::s_services.microphoneGranted = [] { return AudioPermission::HasMicrophonePermission(); };
    BuildTutorials(editor);
    // Settings from home and from the editor's Help button, help pages, the age gate.
    SettingsScreenSet settings = BuildSettingsScreens(*editor.canvas, menus);
    if (editor.top) editor.top->m_gameplaySettings = settings.gameSettings->GetComponent<UI_SwitchableScreen>();
    // The settings screen's language button opens this popup (OpenLanguagePopup).
    BuildLanguagePopup(editor.canvas);
    FollowStoreLanguageInPackage();

    // The agreement page over every screen, its entry points on the screen handler's object,
    // and the first-run terms popup over the menus.
    BuildAgreementLayer();
    LocalWebpage* webpage = nullptr;
    if (UI_ScreenHandler* screens = UI_ScreenHandler::instance())
      webpage = screens->object().AddComponent<LocalWebpage>();
    engine::SceneObject* termsPopup = menu_ui::BuildTermsPopup(editor.canvas);
    // Screens that show the page when their animation reaches a state hear the popups' trigger.
    UI_WebviewHelper::TriggerSource() = &UI_AnimTrigger::triggerEvent;

    auto* startup = e.CreateObject("Startup")->AddComponent<Startup>();
    startup->languageList = TermsLanguageList::FromDeploymentSettings();
    startup->termsAndConditionsPopup = engine::Ref<engine::SceneObject>(termsPopup);
    if (webpage) {
      engine::Ref<LocalWebpage> page(webpage);
      startup->webpage.setTermsPath = [page](const std::string& p) {
        if (page) page->termsPath = p;
      };
      startup->webpage.setPrivacyPath = [page](const std::string& p) {
        if (page) page->privacyPath = p;
      };
    }
    // Settings' Terms and Privacy open the agreement page at their sections; a link that leaves
    // the page waits behind the age gate, which the page steps aside for.
    if (webpage) {
      engine::Ref<LocalWebpage> page(webpage);
      Settings().showTerms = [page] {
        if (page) page->ShowTerms();
      };
      Settings().showPrivacy = [page] {
        if (page) page->ShowPrivacy();
      };
    }
    // Settings' Language button opens the language popup; its title is the language in use.
    Settings().showLanguages = [] { OpenLanguagePopup(); };
    Settings().hideLanguages = [] {
      if (UI_LanguagePopup* p = TheLanguagePopup()) p->Close();
    };
    Settings().languageTitle = [] {
      UI_LanguagePopup* p = TheLanguagePopup();
      return p ? p->GetLanguageTitle() : std::string();
    };
    // Reset tutorials opens every step of the first story's lessons again; menus hide them.
    Settings().resetTutorials = [] { tutorials::ResetAllTutorials(); };
    Settings().hideTutorials = [] {
      if (TutorialUIHandler* t = TutorialUIHandler::Instance.get()) t->ForceHideInteractiveTutorials();
    };
    engine::Ref<UI_AgeGate> gate(settings.gate);
    OrlixPopupAgreementManager::ExternalLinkOpener() = [gate](const std::string& url) {
      if (!device::LinkOpener::IsAllowed(url)) return;
      auto open = [url] { device::LinkOpener::Open(url); };
      if (!gate || Startup::s_ageGatePassed()) {
        open();
        return;
      }
      if (LocalWebpage* page = LocalWebpage::instance()) page->Hide();
      gate->OpenFor(open);
    };
    if (UI_ScreenHandler* screens = UI_ScreenHandler::instance()) {
      engine::Ref<UI_ScreenHandler> sh(screens);
      Startup::Hooks().showPopup = [sh](engine::SceneObject* popup) {
        if (!sh || !popup) return;
        sh->ShowPopup(popup);
        // Opened as a screen: the keyboard's focus and Escape stay inside the popup.
        if (auto* screen = popup->GetComponent<UI_SwitchableScreen>()) screen->Open();
      };
    }

    // The recorder reports to the bridge by its object name; the bridge outlives scene loads,
    // so a reload keeps the one already there.
    if (!AndroidUtils::instance()) e.CreateObject(AndroidUtils::kObjectName)->AddComponent<AndroidUtils>();
    // The editor leaves a finished story through its own close (assets cleared, colour back).
    if (auto* player = RecordFullStory::instance()) {
      engine::Ref<UI_GameScreenHandler> gs(editor.handler);
      player->screens.completeStory = [gs] {
        if (gs) gs->CompleteStory();
      };
      player->screens.goToMyStories = [gs] {
        if (gs) gs->GoToMyStories();
      };
    }

    // The debug panel (F12) exists in debug builds only; its keyboard mover drives the camera.
    if constexpr (Debug::kDebugBuild) {
      engine::Camera* camera = e.FindObjectOfType<engine::Camera>();
      diagnostics::BuildDebugPanel(camera ? &camera->object() : nullptr);
      // Skip tutorials ends the running one too: every step done, no hand, the bar unlocked.
      DebugPlayerprefs::SkipTutorialsHook() = [] {
        for (int i = 0; i < TutorialUIHandler::kStepCount; ++i)
          TutorialUIHandler::SetTut(static_cast<tutType>(i), true);
        if (TutorialUIHandler* h = TutorialUIHandler::Instance.get()) {
          h->ForceHideInteractiveTutorials();
          h->HideHelperText();
          h->intTutIsRunning = false;
          h->isReadyToContinue = true;
          h->currentIntTutCounter = h->enumCount;
          if (h->m_blocker) h->m_blocker->SetActive(false);
          if (h->m_hand.m_handDisplay) h->m_hand.m_handDisplay->SetActive(false);
        }
        if (TutorialUIHandler::s_hooks.unlockAssetBar) TutorialUIHandler::s_hooks.unlockAssetBar();
      };
    }

    // Keys the editor answers itself: Escape steps back (and ends a whole story being
    // watched), Space starts and stops the recording.
    auto* keys = e.CreateObject("KeyboardNavigation")->AddComponent<KeyboardNavigation>();
    engine::Ref<UI_GameScreenHandler> gs(editor.handler);
    engine::Ref<engine::ui::Button> recordStart(editor.recordStart);
    auto editorShown = [gs] { return gs && gs->object().activeInHierarchy(); };
    // An open face chooser is the nearest thing to close.
    keys->hooks.dismiss = [editorShown] {
      Pointer* p = Pointer::instance();
      if (!editorShown() || !p || !p->m_hasEmoteUI()) return false;
      p->CancelEmoteUI();
      return true;
    };
    keys->hooks.back = [gs, editorShown] {
      if (!editorShown()) return false;
      if (RecordFullStory* full = RecordFullStory::instance(); full && full->busy()) {
        full->StopPlaying();
        gs->GoToMyStories();
        return true;
      }
      gs->MoveToPrevious();
      return true;
    };
    keys->hooks.space = [gs, recordStart, editorShown] {
      if (!editorShown()) return false;
      if (gs->m_phase == currentPhase::recordPanel && recordStart && recordStart->object().activeInHierarchy()) {
        recordStart->Press();
        return true;
      }
      if (gs->m_phase == currentPhase::recording && gs->m_topBarHandler) {
        gs->m_topBarHandler->StopRecording();
        return true;
      }
      return false;
    };
  });
}

}  // namespace app
