// The UI tests read fonts from the built assets (SS_ASSETS_DIR, set by the test runner).
