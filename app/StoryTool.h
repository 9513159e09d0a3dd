#pragma once
// `storystage story dump FILE` / `storystage story write IN.json OUT`: story and
// side files as JSON, for people who look after stories.
#include <string>
#include <vector>

// args are what follows "story" on the command line. Returns the exit code.
int StoryToolMain(const std::vector<std::string>& args);
