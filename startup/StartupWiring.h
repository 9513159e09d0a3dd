#pragma once
// Connects the start-up component to the parts it calls that exist: the music control, the
// story slots, the Android bridge's version class and the WAV writer. The intro video, the
// screen handler's popups and the tutorial flags are connected where those parts are built.
void InstallStartupHooks();
