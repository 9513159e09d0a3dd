/*
 * Mixes registered voices into stereo blocks. Produce calls Render, which has each playing voice
 * add itself through MixInto at its group chain's gain; the sum is then clamped, stored in the
 * history ring and handed to the taps. Voices register themselves on construction and are held as
 * plain pointers, while the mixer owns its groups, so both destructors and Reset have to cut those
 * links. There is no locking: changes and mixing must happen on one thread.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Every 20 dB is a factor of ten: 0 dB gives 1, -20 dB gives 0.1.
float DbToGain(float db) {
  if (!(db > -80.0f)) return 0.0f;  // also NaN
  return std::pow(10.0f, db / 20.0f);
}

// Multiplies the linear gains from this group up to the root, so -20 dB under a parent at -20 dB
// gives 0.01. One muted ancestor silences the whole branch.
float MixerGroup::EffectiveGain() const {
  float g = 1.0f;
  for (const MixerGroup* p = this; p; p = p->parent_) {
    if (p->mute_) return 0.0f;
    g *= DbToGain(p->volumeDb_);
  }
  return g;
}

// ---------------------------------------------------------------- voice

AudioVoice::AudioVoice(Mixer* mixer) : mixer_(mixer ? mixer : &Mixer::Get()) { mixer_->Register(this); }

AudioVoice::~AudioVoice() {
  // Null when the mixer was destroyed first.
  if (mixer_) mixer_->Unregister(this);
}

void AudioVoice::setClip(AudioClipPtr c) {
  // Setting the same clip again must not interrupt it. A different one stops the voice, because
  // the position counts frames of the old clip.
  if (c == clip_) return;
  Stop();
  clip_ = std::move(c);
}

// A null group leaves the voice on its present mixer, where it plays at the master's gain. On a
// move it leaves the old list first, or two mixers would both advance it.
void AudioVoice::setGroup(MixerGroup* g) {
  group_ = g;
  if (g && &g->mixer() != mixer_) {
    if (mixer_) mixer_->Unregister(this);
    mixer_ = &g->mixer();
    mixer_->Register(this);
  }
}

void AudioVoice::Play() {
  if (!clip_) return;  // nothing to play: stays silent and not playing
  if (playing_ && !paused_) position_ = 0.0;
  // setTime and setTimeSamples may park the position exactly at the end; playing from there starts
  // over.
  if (position_ >= double(clip_->frames())) position_ = 0.0;
  playing_ = true;
  paused_ = false;
}

void AudioVoice::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0.0;
}

void AudioVoice::Pause() {
  if (playing_) paused_ = true;
}

void AudioVoice::UnPause() {
  if (playing_) paused_ = false;
}

float AudioVoice::time() const {
  if (!clip_ || clip_->frequency() <= 0) return 0.0f;
  return static_cast<float>(position_ / clip_->frequency());
}

void AudioVoice::setTime(float seconds) {
  // Written as a negated comparison so that NaN also goes to the start.
  if (!clip_ || !(seconds >= 0)) {
    position_ = 0.0;
    return;
  }
  position_ = std::min(double(seconds) * clip_->frequency(), double(clip_->frames()));
}

void AudioVoice::setTimeSamples(int s) {
  if (!clip_ || s < 0) {
    position_ = 0.0;
    return;
  }
  position_ = std::min(double(s), double(clip_->frames()));
}

// Moves the position without mixing. A 22050 Hz clip at pitch 1 steps 0.5 clip frames per output
// frame, so 735 output frames move it by 367.5. The clip must have at least one frame, which
// MixInto checks first, as fmod by zero gives NaN.
void AudioVoice::Advance(size_t frames) {
  const double n = double(clip_->frames());
  const double step = double(clip_->frequency()) / Mixer::kSampleRate * pitch_;
  position_ += step * double(frames);
  if (position_ >= n) {
    if (loop_) {
      position_ = std::fmod(position_, n);
    } else {
      playing_ = false;
      paused_ = false;
      position_ = 0.0;
    }
  }
}

void AudioVoice::MixInto(float* out, size_t frames, float extraGain) {
  if (!playing_ || paused_ || !clip_) return;
  const size_t n = clip_->frames();
  if (n == 0) {
    Stop();
    return;
  }
  const float gain = mute_ ? 0.0f : volume_ * extraGain;
  if (!(gain > 0.0f)) {
    Advance(frames);  // silent voices keep time
    return;
  }
  const size_t ch = size_t(clip_->channels());
  const size_t right = ch > 1 ? 1 : 0;  // mono feeds both sides; more channels: the front pair
  const float* d = clip_->data();
  const double step = double(clip_->frequency()) / Mixer::kSampleRate * pitch_;
  double pos = position_;
  size_t i = 0;
  while (i < frames) {
    if (pos >= double(n)) {
      if (!loop_) {
        Stop();
        return;
      }
      // Keeps the overshoot so the loop stays in step: 100.25 in a 100-frame clip becomes 0.25.
      pos = std::fmod(pos, double(n));
    }
    // Frames that can be read without reaching the clip's last sample.
    size_t run = 0;
    const double room = double(n) - 1.0 - pos;
    // Bounds the run so that the right-hand neighbour always exists. With 100 frames, position 0
    // and step 0.5, room is 99 and run at most 198; the last read is at 98.5, between frames 98
    // and 99.
    if (room > 0) run = std::min(frames - i, static_cast<size_t>(room / step));
    if (run > 0) {
      float* o = out + 2 * i;
      // On whole positions at step 1 the blend factor would be 0, so samples are added without
      // interpolation.
      if (step == 1.0 && pos == std::floor(pos)) {
        const float* s = d + size_t(pos) * ch;
        for (size_t k = 0; k < run; ++k, s += ch, o += 2) {
          o[0] += gain * s[0];
          o[1] += gain * s[right];
        }
        pos += double(run);
      } else {
        for (size_t k = 0; k < run; ++k, o += 2) {
          const size_t idx = static_cast<size_t>(pos);
          const float f = static_cast<float>(pos - double(idx));
          const float* a = d + idx * ch;
          const float* b = a + ch;
          o[0] += gain * (a[0] + (b[0] - a[0]) * f);
          o[1] += gain * (a[right] + (b[right] - a[right]) * f);
          pos += step;
        }
      }
      i += run;
      continue;
    }
    // Near the end: the next sample is the start (looping) or the last one held.
    const size_t idx = std::min(static_cast<size_t>(pos), n - 1);
    const float f = static_cast<float>(pos - double(idx));
    const float* a = d + idx * ch;
    const float* b = idx + 1 < n ? a + ch : (loop_ ? d : a);
    out[2 * i] += gain * (a[0] + (b[0] - a[0]) * f);
    out[2 * i + 1] += gain * (a[right] + (b[right] - a[right]) * f);
    pos += step;
    ++i;
  }
  // Checked again after the block, so a clip that ends exactly on its last frame stops reporting
  // as playing now rather than one block later.
  if (pos >= double(n)) {
    if (loop_) {
      pos = std::fmod(pos, double(n));
    } else {
      Stop();
      return;
    }
  }
  position_ = pos;
}

// ---------------------------------------------------------------- mixer

Mixer::Mixer() {
  // Master is always groups_[0]; master() and Reset rely on it. Plain new is used because the
  // group's constructor is private and make_unique cannot reach it.
  groups_.push_back(std::unique_ptr<MixerGroup>(new MixerGroup(this, "Master", nullptr)));
  history_.assign(historyCap_ * kChannels, 0.0f);
}

Mixer::~Mixer() {
  // Voices may outlive the mixer; clearing both pointers keeps them from touching it or its groups
  // later.
  for (AudioVoice* v : voices_) {
    v->mixer_ = nullptr;
    v->group_ = nullptr;
  }
}

Mixer& Mixer::Get() {
  static Mixer* m = new Mixer;  // never destroyed: voices in static objects may outlive main
  return *m;
}

MixerGroup* Mixer::CreateGroup(const std::string& name, MixerGroup* parent) {
  // A parent from another mixer is replaced by this master, so a chain never crosses mixers.
  if (!parent || &parent->mixer() != this) parent = master();
  groups_.push_back(std::unique_ptr<MixerGroup>(new MixerGroup(this, name, parent)));
  return groups_.back().get();
}

MixerGroup* Mixer::FindGroup(const std::string& name) const {
  for (auto& g : groups_) {
    if (g->name() == name) return g.get();
  }
  return nullptr;
}

void Mixer::ExposeVolume(const std::string& parameter, MixerGroup* group) {
  // Null is ignored here, so SetFloat and GetFloat can use the stored pointer unchecked. Exposing
  // a name again rebinds it.
  if (group && &group->mixer() == this) exposed_[parameter] = group;
}

bool Mixer::SetFloat(const std::string& parameter, float value) {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end()) return false;
  it->second->setVolumeDb(value);
  return true;
}

bool Mixer::GetFloat(const std::string& parameter, float& value) const {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end()) return false;
  value = it->second->volumeDb();
  return true;
}

bool Mixer::ClearFloat(const std::string& parameter) { return SetFloat(parameter, 0.0f); }

int Mixer::AddTap(Tap tap) {
  // Ids start at 1 and go on counting through Reset, so an old id cannot remove a newer tap.
  taps_.emplace_back(++nextTap_, std::move(tap));
  return nextTap_;
}

void Mixer::RemoveTap(int id) {
  std::erase_if(taps_, [id](const auto& t) { return t.first == id; });
}

void Mixer::SetHistoryFrames(size_t frames) {
  historyCap_ = std::max<size_t>(frames, 1);
  history_.assign(historyCap_ * kChannels, 0.0f);
  historyWrite_ = 0;
  historyFill_ = 0;
}

size_t Mixer::ReadRecent(float* out, size_t frames) const {
  const size_t n = std::min(frames, historyFill_);
  // The capacity is added first so the unsigned subtraction cannot wrap. With capacity 88200,
  // write index 100 and n 735, start is 87565: 635 frames up to the end of the ring, then 100 from
  // its beginning.
  size_t start = (historyWrite_ + historyCap_ - n) % historyCap_;
  for (size_t k = 0; k < n; ++k) {
    out[2 * k] = history_[2 * start];
    out[2 * k + 1] = history_[2 * start + 1];
    if (++start == historyCap_) start = 0;
  }
  return n;
}

void Mixer::Render(float* out, size_t frames) {
  std::fill(out, out + frames * kChannels, 0.0f);
  const float masterGain = master()->EffectiveGain();
  // A voice may stop (and nothing else) while mixing, so the list is stable here.
  for (AudioVoice* v : voices_) {
    if (!v->isPlaying()) continue;
    const float g = v->group_ ? v->group_->EffectiveGain() : masterGain;
    v->MixInto(out, frames, g);
  }
}

const float* Mixer::Produce(size_t frames) {
  block_.resize(frames * kChannels);
  Render(block_.data(), frames);
  for (float& s : block_) s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
  for (size_t k = 0; k < frames; ++k) {
    history_[2 * historyWrite_] = block_[2 * k];
    history_[2 * historyWrite_ + 1] = block_[2 * k + 1];
    if (++historyWrite_ == historyCap_) historyWrite_ = 0;
  }
  historyFill_ = std::min(historyCap_, historyFill_ + frames);
  produced_ += frames;
  // History and frame count already include this block when the taps run.
  auto taps = taps_;  // a tap may remove itself
  for (auto& t : taps) t.second(block_.data(), frames);
  return block_.data();
}

size_t Mixer::FramesForSeconds(double seconds) {
  if (!(seconds > 0)) return 0;
  // At 1/144 s a call earns 306.25 frames, so three calls return 306 and the fourth 307. The small
  // bias guards against a sum just under a whole number, and the clamp clears the negative rest it
  // can leave.
  owed_ += seconds * kSampleRate;
  const double whole = std::floor(owed_ + 1e-7);
  owed_ -= whole;
  if (owed_ < 0) owed_ = 0;
  return static_cast<size_t>(whole);
}

void Mixer::Unregister(AudioVoice* v) { std::erase(voices_, v); }

void Mixer::Reset() {
  // Voices let go of their groups before the resize destroys them; pointers that CreateGroup
  // handed out, other than master, are invalid afterwards.
  for (AudioVoice* v : voices_) v->group_ = nullptr;
  groups_.resize(1);
  master()->setVolumeDb(0.0f);
  master()->setMute(false);
  exposed_.clear();
  taps_.clear();
  SetHistoryFrames(kSampleRate * 2);
  produced_ = 0;
  owed_ = 0.0;
}

}  // namespace engine
