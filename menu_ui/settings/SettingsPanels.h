#pragma once
// The settings screens of the main scene, laid out in code on the 1920 x 1080 reference
// canvas: the settings page reached from home, the one the editor's Help button opens, the
// help pages, the age gate with its success and failure notices, the built-in legal text,
// the microphone notice and the mail address notice.
#include "engine/core/Object.h"
#include "menu_ui/MenuScreens.h"

namespace engine::ui {
class Button;
}
class UI_AgeGate;
class UI_ScrollSelector;
class UI_Settings;
class UI_SettingsHelp;
class UI_WebLink;
class SettingsPage_Eyeballs;

struct SettingsScreenSet {
  engine::SceneObject* homeSettings = nullptr;  // a full screen
  engine::SceneObject* gameSettings = nullptr;  // over the editor
  engine::SceneObject* help = nullptr;
  engine::SceneObject* ageGate = nullptr;
  engine::SceneObject* ageGatePassed = nullptr;
  engine::SceneObject* ageGateFailed = nullptr;
  engine::SceneObject* legalText = nullptr;
  engine::SceneObject* micNotice = nullptr;
  engine::SceneObject* mailAddress = nullptr;

  UI_Settings* home = nullptr;
  UI_Settings* game = nullptr;
  UI_SettingsHelp* helpPages = nullptr;
  UI_AgeGate* gate = nullptr;
  UI_ScrollSelector *day = nullptr, *month = nullptr, *year = nullptr;
  SettingsPage_Eyeballs* homeEyes = nullptr;

  engine::ui::Button* settingsButton = nullptr;  // on home
  engine::ui::Button* ageGateConfirm = nullptr;
  engine::ui::Button* ageGatePassedOk = nullptr;
  engine::ui::Button* ageGateFailedOk = nullptr;
};

// Builds the settings screens on `canvasRoot` over the built menus, puts a settings button
// on home, sends the share screen's instructions through the age gate and fills in the
// settings hooks that have no owner yet (built-in legal text, tutorial flags).
SettingsScreenSet BuildSettingsScreens(engine::SceneObject& canvasRoot, const MenuScreenSet& menus,
                                       bool animated = true);
