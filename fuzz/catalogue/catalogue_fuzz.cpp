// Catalogue readers under hostile input. The first byte picks the reader: the asset catalogue
// (SceneAssetLibrary), backgrounds, image sequences, sound libraries (ContentData) or the
// catalogue's build data (ContentTemplates, registration only); the rest is the file. The assets directory is a private
// temporary one holding one tiny picture and one tiny sound, so entries can name real files without the fuzzer touching
// shipped art.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "scene/ContentData.h"
#include "scene/ContentTemplates.h"
#include "scene/SceneAssetLibrary.h"

namespace fs = std::filesystem;

namespace {
// Feeds one input to one of five content readers and aborts if the result breaks a size limit,
// holds a null where none is allowed or has a number out of range. Start-up must come first: it
// creates the temporary directory, points the asset paths at it and writes the sample files that
// entries may name. Two of the readers take the text directly, while the other three take a path,
// so their input goes through content.json. Each run ends by clearing the texture cache, which is
// shared between runs.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                              0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                              0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                              0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// 16-bit mono PCM, two samples.
const unsigned char kWav[] = {'R', 'I', 'F', 'F', 40,  0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
                              16,  0,   0,   0,   1,   0,   1,   0,   0x44, 0xac, 0,   0,   0x88, 0x58, 1,   0,
                              2,   0,   16,  0,   'd', 'a', 't', 'a', 4,    0,    0,   0,   0,    0x40, 0,   0xc0};

// Empty until start-up has created the directory; RemoveDir relies on that to know whether there
// is anything to delete.
fs::path g_dir;

// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// reader can open it straight away.
void Write(const fs::path& p, const void* data, size_t size) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs as an exit handler, where an escaping exception would terminate the process, so removal
// errors go into ec and are dropped.
void RemoveDir() {
  std::error_code ec;
  if (!g_dir.empty()) fs::remove_all(g_dir, ec);
}

// Emote lists keep a null for a refused path (the index picks the emote); layers skip them.
void CheckSprite(const engine::SpritePtr& s) {
  if (!s) Fail("background layer is null");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  std::string tmpl = (fs::temp_directory_path() / "ss_fuzz_catalogue_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so tmpl holds the real path only after this call.
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_dir = tmpl;
  // Exit handlers do not run after abort, so a broken invariant leaves the directory on disk.
  std::atexit(RemoveDir);
  engine::Paths::SetAssetsDir(g_dir / "assets");
  Write(g_dir / "assets" / "a.png", kPng, sizeof kPng);
  Write(g_dir / "assets" / "art" / "b.png", kPng, sizeof kPng);
  Write(g_dir / "assets" / "a.wav", kWav, sizeof kWav);
  Write(g_dir / "assets" / "sounds" / "b.wav", kWav, sizeof kWav);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The remainder picks the reader, so a first byte of 7 gives 2, the image sequences. A one-byte
  // input is still a run, with an empty text.
  const int which = data[0] % 5;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (which == 0) {
    auto lib = SceneAssetLibrary::LoadFromJson(text, "fuzz");
    if (lib) {
      if (lib->m_objects.size() > SceneAssetLibrary::kMaxEntries) Fail("too many catalogue entries");
      for (size_t i = 0; i < lib->m_objects.size(); ++i) {
        const auto& o = lib->m_objects[i];
        if (!o) Fail("null catalogue entry");
        // Ids must match list positions, so a refused entry cannot leave a gap that shifts the
        // ones after it.
        if (o->m_id != static_cast<int32_t>(i)) Fail("entry id is not its position");
        if (o->m_interactAudio.size() > SceneAssetLibrary::kMaxListItems ||
            o->m_emotes.size() > SceneAssetLibrary::kMaxListItems ||
            o->m_emoteOutlines.size() > SceneAssetLibrary::kMaxListItems)
          Fail("list over kMaxListItems");
      }
    }
  } else if (which == 4) {
    const auto names = scene::content_templates::RegisterFromJson(text, "fuzz");
    if (names.size() > SceneAssetLibrary::kMaxEntries) Fail("too many templates");
    for (const auto& n : names)
      if (n.empty()) Fail("template without a name");
  } else {
    const fs::path file = g_dir / "content.json";
    // Opening the file truncates it, so a short input never keeps the tail of a longer one from an
    // earlier run.
    Write(file, text.data(), text.size());
    if (which == 1) {
      scene::content_data::Backgrounds b = scene::content_data::LoadBackgrounds(file, true);
      if (b.list.size() > scene::content_data::kMaxEntries) Fail("too many backgrounds");
      auto check = [](const scene::content_data::Background& bg) {
        if (bg.layers.size() > 8) Fail("too many layers");
        for (const auto& s : bg.layers) CheckSprite(s);
        // Written as a negated range so that NaN, which fails both comparisons, is caught too.
        if (!(bg.pixelsPerUnit >= 1 && bg.pixelsPerUnit <= 1000)) Fail("pixelsPerUnit outside 1..1000");
      };
      for (const auto& bg : b.list) check(bg);
      if (b.menu) check(*b.menu);
    } else if (which == 2) {
      scene::content_data::ImageSequence intro, outro;
      scene::content_data::LoadSequences(file, intro, outro);
      // Both sequences are checked whatever the file contained, so one that the reader leaves
      // untouched must also have an fps within range.
      for (const auto* s : {&intro, &outro}) {
        if (s->frames.size() > scene::content_data::kMaxFrames) Fail("too many frames");
        if (!(s->fps >= 1 && s->fps <= 120)) Fail("fps outside 1..120");
      }
    } else {
      auto libs = scene::content_data::LoadAudioLibs(file);
      if (libs.size() > scene::content_data::kMaxEntries) Fail("too many sound libraries");
      for (const auto& [name, clips] : libs) {
        if (clips.size() > 64) Fail("too many clips in a library");
        for (const auto& c : clips)
          if (!c) Fail("null clip kept");
      }
    }
  }
  // The texture cache keys on names from the input; without this it grows per run.
  engine::Textures::Clear();
  return 0;
}
