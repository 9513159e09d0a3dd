#pragma once
// Connects the Arabic shaper to the UI toolkit: the toolkit's text shaping hook gets
// RTL::Convert, and the shaper's word wrap measures lines with the toolkit's text layout.
// The app, its tools, and tests or benchmarks that draw Arabic call this once at start.
void InstallArabicText();
