#include "mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "synth.h"

namespace assetgen {

namespace {

struct LameDeleter {
  void operator()(lame_global_flags* l) const { lame_close(l); }
};

}  // namespace

std::vector<std::uint8_t> EncodeMp3(const std::vector<std::int16_t>& pcm, int kbps) {
  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) throw std::runtime_error("lame_init failed");
  lame_global_flags* l = lame.get();
  lame_set_in_samplerate(l, kSampleRate);
  lame_set_out_samplerate(l, kSampleRate);
  lame_set_num_channels(l, 1);
  lame_set_mode(l, MONO);
  lame_set_VBR(l, vbr_off);
  lame_set_brate(l, kbps);
  lame_set_quality(l, 2);
  // The Info tag carries encoder delay and padding: without it the game's decoder would play
  // extra silence and the music loop would drift off its seam.
  lame_set_bWriteVbrTag(l, 1);
  // No ID3 tag: nothing the game reads, and it keeps the output free of metadata.
  lame_set_write_id3tag_automatic(l, 0);
  if (lame_init_params(l) < 0) throw std::runtime_error("lame_init_params failed");

  // Worst case from lame.h: 1.25 * samples + 7200.
  std::vector<std::uint8_t> out(pcm.size() * 5 / 4 + 7200);
  std::vector<short> samples(pcm.begin(), pcm.end());
  int written =
      lame_encode_buffer(l, samples.data(), samples.data(), static_cast<int>(samples.size()),
                         out.data(), static_cast<int>(out.size()));
  if (written < 0) throw std::runtime_error("lame_encode_buffer failed");
  const int flushed =
      lame_encode_flush(l, out.data() + written, static_cast<int>(out.size()) - written);
  if (flushed < 0) throw std::runtime_error("lame_encode_flush failed");
  out.resize(static_cast<std::size_t>(written + flushed));

  // LAME reserved the first frame for the tag; fill it in now that the totals are known.
  std::vector<std::uint8_t> tag(4096);
  const std::size_t tagSize = lame_get_lametag_frame(l, tag.data(), tag.size());
  if (tagSize == 0 || tagSize > tag.size() || tagSize > out.size()) {
    throw std::runtime_error("no LAME tag frame");
  }
  std::copy_n(tag.begin(), tagSize, out.begin());
  return out;
}

}  // namespace assetgen
