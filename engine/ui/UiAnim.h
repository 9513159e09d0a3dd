#pragma once
// Animatable UI properties for clips: RectTransform.anchoredPosition, RectTransform.sizeDelta,
// CanvasGroup.alpha, Image.color and Text.color. Call once at start-up, before clips play.
namespace engine::ui {
void RegisterUiAnimProperties();
}
