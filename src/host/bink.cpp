// Movie and music decoder stand-in over FFmpeg (see bink.h for what it promises).
#include "host/bink.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/d3d8.h"
#include "host/win32.h"

namespace {

// Holds the text of the last failure. A later success does not clear it, so it means something
// only right after a call that failed.
std::string gError = "no error";
uint32_t gSoundTrack = 0;  // chosen by BinkSetSoundTrack
BINKSNDSYSOPEN gSoundOpen = nullptr;

constexpr uint32_t kMaxSide = 4096;          // larger pictures are not decoded
constexpr double kSoundLead = 0.25;          // seconds of sound decoded ahead of the clock
constexpr uint32_t kSoundOnlyRate = 30;      // frames per second of a file without video
constexpr size_t kMaxPendingVideo = 512;     // video packets held while the sound reads ahead
constexpr int kMaxSoundRate = 192000;
constexpr int kMinSoundRate = 4000;
constexpr size_t kMaxPacketsPerStep = 4096;  // a damaged file cannot keep one call reading forever

using Clock = std::chrono::steady_clock;

// The built-in logo image: recognised by its address only.
const uint8_t kLogoImage[16] = {'l', 'o', 'g', 'o', 0};
constexpr uint32_t kLogoWidth = 256, kLogoHeight = 128;

// Reads an image in memory for FFmpeg.
struct MemoryReader {
  // The reader's own copy of the image, so the caller's memory is not needed after the open.
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  // FFmpeg expects an end-of-file code rather than a count of 0 when nothing is left. A request
  // larger than the rest is shortened: 100 bytes asked with 40 left returns 40.
  static int read(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemoryReader*>(opaque);
    size_t left = m->bytes.size() - m->pos;
    size_t n = std::min(left, size_t(size < 0 ? 0 : size));
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buf, m->bytes.data() + m->pos, n);
    m->pos += n;
    return int(n);
  }
  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryReader*>(opaque);
    int64_t size = int64_t(m->bytes.size());
    // A size query only reports the length and leaves the read position alone.
    if (whence == AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = int64_t(m->pos); break;
      case SEEK_END: base = size; break;
      default: return -1;
    }
    // The offset is bounded before it is added, so the sum below cannot overflow.
    if (offset > size || offset < -size) return -1;
    int64_t to = base + offset;
    if (to < 0 || to > size) return -1;
    m->pos = size_t(to);
    return to;
  }
};

std::string av_text(int err) {
  char buf[128];
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// Without a current OpenAL context no source is created; sound is then still decoded and counted,
// but not heard, and the wall clock drives the playback.
bool al_ready() { return alcGetCurrentContext() != nullptr; }

}  // namespace

// Everything behind one handle: the demuxer, both decoders, the last picture, the OpenAL queue and
// the clock. BinkDoFrame fills it through step, BinkNextFrame moves the frame position on, and
// BinkWait compares that position with clock.
struct BINK::Impl {
  // Demuxing and decoding.
  MemoryReader* memory = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  int video_stream = -1, audio_stream = -1;
  int32_t track = -1;  // index among the sound streams
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;  // scratch
  AVFrame* picture = nullptr;  // the last decoded picture
  bool have_picture = false;
  SwsContext* sws = nullptr;
  std::vector<uint8_t> converted;  // a picture converted whole, for one that fits its destination only in part
  SwrContext* swr = nullptr;
  int swr_in_rate = 0, swr_in_format = -1;
  bool swr_mono = false;
  AVChannelLayout swr_in_layout{};
  // Video packets met while reading ahead for sound. They are clones owned by this queue, and step
  // decodes them before it reads the file again, which keeps the decoder's input in file order.
  std::deque<AVPacket*> pending_video;
  bool eof = false;
  bool video_on = true;
  bool logo = false;
  uint64_t frames_advanced = 0;  // frames moved on since the open, across loops

  // Sound.
  ALuint source = 0;
  int rate = 0;
  // Guards the buffer queue, the spare buffers and the frame counters below. It is not recursive,
  // so queue_sound and clock must not be called while it is held.
  std::mutex sound_lock;
  std::deque<std::pair<ALuint, int64_t>> queued;  // buffer, frames
  std::vector<ALuint> spare;
  // Grows even when there is no source, because step uses it to decide when enough sound has been
  // read.
  int64_t frames_queued = 0;    // since the open
  int64_t frames_finished = 0;  // buffers played to their end
  float gain = 1.0f;
  bool paused = false;

  // The clock when the sound does not drive it.
  double clock_base = 0.0;
  Clock::time_point clock_wall = Clock::now();

  double frame_seconds(BINK* b) const { return double(b->FrameRateDiv) / double(b->FrameRate); }
  bool has_video() const { return vdec != nullptr && video_on; }

  ~Impl();
  bool open_streams(BINK* b, uint32_t flags);
  void reclaim();  // under sound_lock
  double clock();
  void queue_sound(const uint8_t* data, int frames);
  void decode_sound(AVPacket* p);
  bool decode_video(AVPacket* p);
  int read_packet();  // 1 read, 0 end of file
  void rewind(BINK* b);
  bool step(BINK* b);
};

// Also runs for half-built handles after a failed open, so every member may still be null. The
// OpenAL objects are touched only while a context exists.
BINK::Impl::~Impl() {
  if (source && al_ready()) {
    alSourceStop(source);
    // Detaches the whole queue from the source; OpenAL refuses to delete buffers that are still
    // attached.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    for (auto& q : queued) alDeleteBuffers(1, &q.first);
    for (ALuint s : spare) alDeleteBuffers(1, &s);
  }
  for (AVPacket* p : pending_video) av_packet_free(&p);
  av_packet_free(&packet);
  av_frame_free(&decoded);
  av_frame_free(&picture);
  sws_freeContext(sws);
  swr_free(&swr);
  av_channel_layout_uninit(&swr_in_layout);
  avcodec_free_context(&vdec);
  avcodec_free_context(&adec);
  avformat_close_input(&fmt);
  // A custom I/O context is not closed with the format context. Its buffer is freed through the
  // context because FFmpeg may have replaced the one first given. The memory reader goes last,
  // after everything that reads from it.
  if (io) {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  delete memory;
}

namespace {

// Returns an opened decoder owned by the caller, or null when there is no codec for the stream or
// a step fails.
AVCodecContext* open_decoder(AVStream* s) {
  const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  if (avcodec_parameters_to_context(c, s->codecpar) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  // One thread avoids the additional frames of delay that frame threading brings.
  c->thread_count = 1;
  c->pkt_timebase = s->time_base;
  // Freeing also sets the pointer to null, so a failed open returns null below.
  if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
  return c;
}

}  // namespace

// Chooses one video and one sound stream, fills in the public fields of the handle and creates the
// OpenAL source. One decodable stream is enough: a rejected picture still leaves the sound, and
// the other way round.
bool BINK::Impl::open_streams(BINK* b, uint32_t flags) {
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    gError = "cannot read the streams";
    return false;
  }
  std::vector<int> sounds;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVStream* s = fmt->streams[i];
    // Every stream starts out discarded and only the chosen ones are switched on again, so the
    // demuxer can skip the packets of the rest.
    s->discard = AVDISCARD_ALL;
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) sounds.push_back(int(i));
    // An attached picture is a still such as cover art, so it does not count as the movie's video.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video_stream < 0 &&
        !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
      video_stream = int(i);
  }
  b->NumTracks = uint32_t(sounds.size());
  if (video_stream >= 0) {
    AVStream* s = fmt->streams[video_stream];
    int w = s->codecpar->width, h = s->codecpar->height;
    if (w > 0 && h > 0 && uint32_t(w) <= kMaxSide && uint32_t(h) <= kMaxSide) vdec = open_decoder(s);
    if (vdec) {
      s->discard = AVDISCARD_DEFAULT;
      b->Width = uint32_t(w);
      b->Height = uint32_t(h);
      AVRational r = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
      // A missing rate, or one outside 0.1 to 1000 frames per second, is replaced by 30, which
      // also keeps frame_seconds from dividing by zero.
      if (r.num <= 0 || r.den <= 0 || av_q2d(r) > 1000.0 || av_q2d(r) < 0.1) r = AVRational{30, 1};
      b->FrameRate = uint32_t(r.num);
      b->FrameRateDiv = uint32_t(r.den);
    } else {
      video_stream = -1;
    }
  }
  if (!sounds.empty()) {
    uint32_t want = (flags & BINKSNDTRACK) ? gSoundTrack : 0;
    // A track number past the end takes the last one: track 5 of a file with 3 becomes index 2.
    if (want >= sounds.size()) want = uint32_t(sounds.size() - 1);
    AVStream* s = fmt->streams[sounds[want]];
    adec = open_decoder(s);
    if (adec && adec->sample_rate >= kMinSoundRate && adec->sample_rate <= kMaxSoundRate) {
      audio_stream = sounds[want];
      track = int32_t(want);
      s->discard = AVDISCARD_DEFAULT;
      rate = adec->sample_rate;
    } else {
      avcodec_free_context(&adec);
    }
  }
  if (!vdec && !adec) {
    gError = "no stream that can be decoded";
    return false;
  }
  // Sound alone still gets a frame rate, so that frame counting and waiting work as they do for a
  // movie.
  if (!vdec) {
    b->FrameRate = kSoundOnlyRate;
    b->FrameRateDiv = 1;
  }
  // The frame count: the video stream's own count, else the duration in frames.
  int64_t frames = 0;
  if (vdec && fmt->streams[video_stream]->nb_frames > 0) frames = fmt->streams[video_stream]->nb_frames;
  if (frames <= 0) {
    double seconds = -1.0;
    AVStream* s = fmt->streams[vdec ? video_stream : audio_stream];
    if (s->duration > 0 && s->duration != AV_NOPTS_VALUE) seconds = double(s->duration) * av_q2d(s->time_base);
    if (seconds <= 0.0 && fmt->duration > 0 && fmt->duration != AV_NOPTS_VALUE)
      seconds = double(fmt->duration) / AV_TIME_BASE;
    // The small subtraction absorbs rounding: 10 seconds at 30 frames per second may come out a
    // hair above 300 and must not be rounded up to 301.
    if (seconds > 0.0 && seconds < 1.0e6) frames = int64_t(std::ceil(seconds / frame_seconds(b) - 1e-6));
  }
  // Unknown: counted as the decoding finds them (the end of the file lowers it).
  b->Frames = frames > 0 && frames < 0x7FFFFFFF ? uint32_t(frames) : 0x7FFFFFFFu;
  b->FrameNum = 1;
  packet = av_packet_alloc();
  decoded = av_frame_alloc();
  picture = av_frame_alloc();
  if (!packet || !decoded || !picture) {
    gError = "out of memory";
    return false;
  }
  if (adec && al_ready()) {
    // Clears an older error, so that the one read below belongs to alGenSources.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) source = 0;
    if (source) {
      // Fixes the source at the listener without distance attenuation, so a moving listener in the
      // game does not change the movie's sound.
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
      if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
      alSourcef(source, AL_GAIN, gain);
    }
  }
  return true;
}

// Takes played buffers off the front of the queue, oldest first as OpenAL requires, and keeps them
// for reuse. Their length moves into frames_finished, so the clock does not jump back when they
// leave the queue.
void BINK::Impl::reclaim() {
  if (!source) return;
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !queued.empty()) {
    ALuint buf = queued.front().first;
    alSourceUnqueueBuffers(source, 1, &buf);
    frames_finished += queued.front().second;
    queued.pop_front();
    spare.push_back(buf);
  }
}

// Returns the playback time in seconds. While the source plays, the sound is the master: 44100
// frames finished plus an offset of 22050 at 44100 Hz gives 1.5. Otherwise the wall clock
// continues from the last known time.
double BINK::Impl::clock() {
  auto now = Clock::now();
  if (paused) return clock_base;
  if (source && rate > 0) {
    std::lock_guard<std::mutex> hold(sound_lock);
    // The sample offset counts from the first buffer still queued, so the finished ones are moved
    // into frames_finished before it is read.
    reclaim();
    ALint state = 0, offset = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
      alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
      clock_base = double(frames_finished + offset) / rate;
      clock_wall = now;
      return clock_base;
    }
  }
  // Reached without a source or when the sound has run out; the time goes on from the last
  // position heard instead of stopping the picture.
  return clock_base + std::chrono::duration<double>(now - clock_wall).count();
}

// Takes interleaved 16-bit stereo at the handle's rate. The frames are counted before anything can
// fail, so the reading ahead still makes progress when a buffer cannot be queued.
void BINK::Impl::queue_sound(const uint8_t* data, int frames) {
  if (frames <= 0) return;
  std::lock_guard<std::mutex> hold(sound_lock);
  frames_queued += frames;
  if (!source) return;
  // Removing played buffers first matters for a source that ran dry: the restart below then begins
  // with the new sound instead of repeating the old.
  reclaim();
  ALuint buf = 0;
  if (!spare.empty()) {
    buf = spare.back();
    spare.pop_back();
  } else {
    alGetError();
    alGenBuffers(1, &buf);
    if (alGetError() != AL_NO_ERROR) return;
  }
  alBufferData(buf, AL_FORMAT_STEREO16, data, frames * 4, rate);
  alSourceQueueBuffers(source, 1, &buf);
  queued.emplace_back(buf, frames);
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  // Starts the first buffer and restarts a source that stopped for lack of data; while paused, the
  // buffer just waits for BinkPause.
  if (state != AL_PLAYING && !paused) alSourcePlay(source);
}

// Sends one packet and queues every frame that comes out. A null packet drains the decoder at the
// end of the file, which is why a failed send returns early only for a real packet.
void BINK::Impl::decode_sound(AVPacket* p) {
  if (avcodec_send_packet(adec, p) < 0 && p) return;
  std::vector<uint8_t> out;
  while (avcodec_receive_frame(adec, decoded) == 0) {
    AVFrame* f = decoded;
    if (f->nb_samples <= 0 || f->ch_layout.nb_channels <= 0 || f->sample_rate < kMinSoundRate ||
        f->sample_rate > kMaxSoundRate) {
      av_frame_unref(f);
      continue;
    }
    // The converter is rebuilt whenever the input format changes within the stream. Its output
    // rate stays at the handle's rate, since the queue and the clock count frames at that rate.
    if (!swr || swr_in_rate != f->sample_rate || swr_in_format != f->format ||
        av_channel_layout_compare(&swr_in_layout, &f->ch_layout) != 0) {
      swr_free(&swr);
      // Mono stays mono here and is copied to both sides below, at its own level.
      AVChannelLayout target{};
      av_channel_layout_default(&target, f->ch_layout.nb_channels == 1 ? 1 : 2);
      if (swr_alloc_set_opts2(&swr, &target, AV_SAMPLE_FMT_S16, rate, &f->ch_layout, AVSampleFormat(f->format),
                              f->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        av_frame_unref(f);
        continue;
      }
      swr_mono = f->ch_layout.nb_channels == 1;
      swr_in_rate = f->sample_rate;
      swr_in_format = f->format;
      av_channel_layout_uninit(&swr_in_layout);
      av_channel_layout_copy(&swr_in_layout, &f->ch_layout);
    }
    // An upper bound that includes samples still held in the converter. Four bytes per frame are
    // reserved for mono as well, which leaves room to double it in place.
    int room = int(swr_get_out_samples(swr, f->nb_samples));
    if (room > 0) {
      out.resize(size_t(room) * 4);
      uint8_t* planes[1] = {out.data()};
      int n = swr_convert(swr, planes, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
      if (n > 0 && swr_mono) {
        auto* s = reinterpret_cast<int16_t*>(out.data());
        // Runs backwards so that no sample is overwritten before it is read: with n = 3, sample 2
        // goes to 4 and 5, sample 1 to 2 and 3, sample 0 to 0 and 1.
        for (int i = n - 1; i >= 0; --i) s[2 * i] = s[2 * i + 1] = s[i];
      }
      if (n > 0) queue_sound(out.data(), n);
    }
    av_frame_unref(f);
  }
}

// Returns whether a new picture arrived. If one packet yields several, the last one stays; if it
// yields none, the earlier picture remains available. A null packet drains the decoder.
bool BINK::Impl::decode_video(AVPacket* p) {
  if (avcodec_send_packet(vdec, p) < 0 && p) return false;
  bool got = false;
  while (avcodec_receive_frame(vdec, decoded) == 0) {
    if (decoded->width > 0 && decoded->height > 0 && uint32_t(decoded->width) <= kMaxSide &&
        uint32_t(decoded->height) <= kMaxSide) {
      // The old picture is released first, because moving a reference does not free what the
      // target holds.
      av_frame_unref(picture);
      av_frame_move_ref(picture, decoded);
      have_picture = true;
      got = true;
    } else {
      av_frame_unref(decoded);
    }
  }
  return got;
}

// A read error is treated like the end of the file. The state holds until rewind, so the sound
// decoder is drained once per pass through the file.
int BINK::Impl::read_packet() {
  if (eof) return 0;
  int r = av_read_frame(fmt, packet);
  if (r < 0) {
    eof = true;
    if (adec) decode_sound(nullptr);  // drain the sound decoder
    return 0;
  }
  return 1;
}

// Returns to the first frame for a loop. The sound already queued, its counters and
// frames_advanced are left alone, so the clock and the due times run on without a break.
void BINK::Impl::rewind(BINK* b) {
  for (AVPacket* p : pending_video) av_packet_free(&p);
  pending_video.clear();
  // Seeks by time to the start or before it; if the format refuses, the position is set to byte 0
  // instead.
  if (avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
  // Flushing drops pictures and sound from before the seek and lets a drained decoder accept
  // packets again.
  if (vdec) avcodec_flush_buffers(vdec);
  if (adec) avcodec_flush_buffers(adec);
  eof = false;
  b->FrameNum = 1;
}

// Decodes one picture, then reads on until enough sound is queued. Packets of the other kind are
// used or kept along the way: sound is decoded at once, video is held for later steps.
bool BINK::Impl::step(BINK* b) {
  // The sound decoded ahead up to the end of this frame plus the lead.
  double sound_until = double(frames_advanced + 1) * frame_seconds(b) + kSoundLead;
  bool want_picture = has_video();
  bool got_picture = false;
  size_t guard = 0;
  if (want_picture) {
    // Held packets first, then the file.
    while (!got_picture && !pending_video.empty()) {
      AVPacket* p = pending_video.front();
      pending_video.pop_front();
      got_picture = decode_video(p);
      av_packet_free(&p);
    }
    while (!got_picture && guard++ < kMaxPacketsPerStep) {
      if (!read_packet()) {
        // At the end of the file the decoder may still hold delayed pictures, so it is drained
        // before the step gives up.
        got_picture = decode_video(nullptr);
        break;
      }
      if (packet->stream_index == video_stream)
        got_picture = decode_video(packet);
      else if (packet->stream_index == audio_stream)
        decode_sound(packet);
      av_packet_unref(packet);
    }
  }
  if (adec) {
    // The guard goes on from the picture loop above, so the limit covers both loops of one call.
    while (guard++ < kMaxPacketsPerStep) {
      {
        // The lock covers only the test. It must be released before decode_sound, which takes it
        // again in queue_sound.
        std::lock_guard<std::mutex> hold(sound_lock);
        if (rate <= 0 || double(frames_queued) / rate >= sound_until) break;
      }
      if (!read_packet()) break;
      if (packet->stream_index == audio_stream) {
        decode_sound(packet);
      } else if (packet->stream_index == video_stream && want_picture &&
                 pending_video.size() < kMaxPendingVideo) {
        // The shared packet is released and reused for the next read, so a held one needs its own
        // reference.
        AVPacket* keep = av_packet_clone(packet);
        if (keep) pending_video.push_back(keep);
      }
      av_packet_unref(packet);
    }
  }
  // A file that ends before its stated count ends at the frame reached.
  if (eof && pending_video.empty() && (!want_picture || !got_picture)) {
    // The count is only ever lowered. With FrameNum at the last frame, the next BinkNextFrame
    // rewinds.
    if (b->FrameNum < b->Frames) b->Frames = b->FrameNum;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

void* BinkOpenDirectSound(uintptr_t param) { return reinterpret_cast<void*>(param ? param : 1); }

int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param) {
  gSoundOpen = open;
  if (open) open(param);
  return 1;
}

namespace {

// Builds a one-frame handle without demuxer or decoder. The picture is drawn straight into a
// frame, so BinkCopyToBuffer treats it like a decoded one.
HBINK open_logo() {
  auto* b = new BINK;
  b->impl = new BINK::Impl;
  BINK::Impl* im = b->impl;
  im->logo = true;
  b->Width = kLogoWidth;
  b->Height = kLogoHeight;
  b->Frames = 1;
  b->FrameNum = 1;
  b->FrameRate = 1;
  b->FrameRateDiv = 1;
  im->picture = av_frame_alloc();
  im->picture->format = AV_PIX_FMT_BGR0;
  im->picture->width = int(kLogoWidth);
  im->picture->height = int(kLogoHeight);
  if (av_frame_get_buffer(im->picture, 0) < 0) {
    delete im;
    delete b;
    gError = "out of memory";
    return nullptr;
  }
  // A dark card with a light frame and a bar across its middle.
  for (uint32_t y = 0; y < kLogoHeight; ++y) {
    // Rows are stepped by linesize, which may be wider than the picture because of alignment.
    uint8_t* row = im->picture->data[0] + size_t(y) * size_t(im->picture->linesize[0]);
    for (uint32_t x = 0; x < kLogoWidth; ++x) {
      bool frame = x < 4 || y < 4 || x >= kLogoWidth - 4 || y >= kLogoHeight - 4;
      // The bar covers rows 58 to 69 and columns 32 to 223.
      bool bar = y >= kLogoHeight / 2 - 6 && y < kLogoHeight / 2 + 6 && x >= 32 && x < kLogoWidth - 32;
      uint8_t v = frame || bar ? 0xE0 : 0x30;
      row[4 * x] = v;
      row[4 * x + 1] = v;
      // The bytes are in the order blue, green, red, unused; the lower red value gives the bar a
      // slight blue-green tint.
      row[4 * x + 2] = frame ? 0xE0 : (bar ? 0xC0 : 0x30);
      row[4 * x + 3] = 0xFF;
    }
  }
  im->have_picture = true;
  return b;
}

// Takes ownership of im: on failure BinkClose deletes it together with the handle, so callers must
// not free it after this call.
HBINK open_with(BINK::Impl* im, const char* url, uint32_t flags) {
  auto* b = new BINK;
  b->impl = im;
  if (!im->fmt) im->fmt = avformat_alloc_context();
  if (!im->fmt) {
    gError = "out of memory";
    BinkClose(b);
    return nullptr;
  }
  // Custom input has to be attached before the open, since FFmpeg reads from it at once; the flag
  // tells FFmpeg to leave closing it to the destructor.
  if (im->io) {
    im->fmt->pb = im->io;
    im->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  int r = avformat_open_input(&im->fmt, url, nullptr, nullptr);
  if (r < 0) {
    // A failed open frees the context.
    im->fmt = nullptr;
    gError = std::string("cannot open ") + (url && *url ? url : "the image") + ": " + av_text(r);
    BinkClose(b);
    return nullptr;
  }
  if (!im->open_streams(b, flags)) {
    BinkClose(b);
    return nullptr;
  }
  return b;
}

}  // namespace

namespace {
// FFmpeg reports damaged input on its own log; the open's failure text says what matters.
bool gLogLevelSet = false;
// Lowers FFmpeg's log level at the first open only; a level chosen earlier through set_quiet is
// kept.
void quiet_once() {
  if (!gLogLevelSet) av_log_set_level(AV_LOG_FATAL);
  gLogLevelSet = true;
}
}  // namespace

HBINK BinkOpen(const char* name, uint32_t flags) {
  quiet_once();
  if (!name) {
    gError = "no file name";
    return nullptr;
  }
  // With this flag the name is an address, not a path. Only the built-in logo is accepted here,
  // because an address alone carries no length; other images go through bink_host::open_memory.
  if (flags & BINKFROMMEMORY) {
    if (name == reinterpret_cast<const char*>(kLogoImage)) return open_logo();
    gError = "a memory image without its size cannot be opened";
    return nullptr;
  }
  std::string path = host_map_path(name);
  return open_with(new BINK::Impl, path.c_str(), flags);
}

const char* BinkGetError() { return gError.c_str(); }

void BinkClose(HBINK bink) {
  if (!bink) return;
  delete bink->impl;
  delete bink;
}

// Returns 0 when the frame was processed and 1 for a null handle. The logo has its picture from
// the open, so nothing is decoded.
int32_t BinkDoFrame(HBINK bink) {
  if (!bink || !bink->impl) return 1;
  if (bink->impl->logo) return 0;
  return bink->impl->step(bink) ? 0 : 1;
}

// FrameNum starts at 1 and wraps after the last frame: with 3 frames it runs 1, 2, 3, 1.
// frames_advanced keeps growing across the wrap, because the clock does too.
void BinkNextFrame(HBINK bink) {
  if (!bink || !bink->impl) return;
  BINK::Impl* im = bink->impl;
  ++im->frames_advanced;
  if (im->logo) return;
  if (bink->FrameNum >= bink->Frames)
    im->rewind(bink);
  else
    ++bink->FrameNum;
}

int32_t BinkWait(HBINK bink) {
  if (!bink || !bink->impl) return 0;
  BINK::Impl* im = bink->impl;
  if (im->logo) return 0;
  // After 3 advances at 30 frames per second the frame is due at 0.1 seconds; a clock of 0.08
  // returns 1, meaning wait.
  double due = double(im->frames_advanced) * im->frame_seconds(bink);
  return due > im->clock() ? 1 : 0;
}

int32_t BinkPause(HBINK bink, int32_t pause) {
  if (!bink || !bink->impl) return 0;
  BINK::Impl* im = bink->impl;
  bool p = pause != 0;
  // A repeated call changes nothing; a second resume would otherwise restart clock_wall and lose
  // the time since the first.
  if (p == im->paused) return p;
  if (p) {
    // The time is taken before the flag is set, since clock returns the stored base once the
    // handle is paused.
    im->clock_base = im->clock();
    im->paused = true;
    if (im->source) alSourcePause(im->source);
  } else {
    im->paused = false;
    // Restarting the wall time here keeps the length of the pause out of the clock.
    im->clock_wall = Clock::now();
    if (im->source) {
      std::lock_guard<std::mutex> hold(im->sound_lock);
      // With an empty queue there is nothing to play yet; queue_sound starts the source with the
      // next buffer.
      if (!im->queued.empty()) alSourcePlay(im->source);
    }
  }
  return p;
}

void BinkSetVolume(HBINK bink, uint32_t, int32_t volume) {
  if (!bink || !bink->impl) return;
  BINK::Impl* im = bink->impl;
  // Full volume is 32768, so 16384 gives a gain of 0.5; values outside the range are clamped to 0
  // or 1.
  float g = volume <= 0 ? 0.0f : (volume >= 32768 ? 1.0f : float(volume) / 32768.0f);
  im->gain = g;
  if (im->source) alSourcef(im->source, AL_GAIN, g);
}

// Switching the video off makes step decode sound only and lets the demuxer drop the video
// packets. The last picture stays available for copying.
void BinkSetVideoOnOff(HBINK bink, int32_t on) {
  if (!bink || !bink->impl) return;
  BINK::Impl* im = bink->impl;
  im->video_on = on != 0;
  if (im->fmt && im->video_stream >= 0)
    im->fmt->streams[im->video_stream]->discard = im->video_on ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// Only the first entry of the list is used, and it affects files opened afterwards with
// BINKSNDTRACK, not open handles. An empty or null list selects track 0.
void BinkSetSoundTrack(uint32_t total, const uint32_t* tracks) { gSoundTrack = total && tracks ? tracks[0] : 0; }

void* BinkLogoAddress() { return const_cast<uint8_t*>(kLogoImage); }

// A missing surface, a failed query or an unlisted format falls back to the plain 32-bit type.
uint32_t BinkDX8SurfaceType(IDirect3DSurface8* surface) {
  if (!surface) return BINKSURFACE32;
  D3DSURFACE_DESC d{};
  if (surface->GetDesc(&d) != 0) return BINKSURFACE32;
  switch (d.Format) {
    case D3DFMT_A8R8G8B8: return BINKSURFACE32A;
    case D3DFMT_R5G6B5: return BINKSURFACE565;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return BINKSURFACE555;
    default: return BINKSURFACE32;
  }
}

// Converts the last picture to the surface format and places it at x, y without scaling, cut at
// the right and bottom edges. Returns 0 when pixels were written and 1 when there was nothing to
// copy or the conversion failed.
int32_t BinkCopyToBuffer(HBINK bink, void* dest, int32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                         uint32_t flags) {
  if (!bink || !bink->impl || !dest || pitch <= 0) return 1;
  BINK::Impl* im = bink->impl;
  if (!im->have_picture) return 1;
  AVPixelFormat out;
  int bytes;
  switch (flags & BINKSURFACEMASK) {
    case BINKSURFACE32A: out = AV_PIX_FMT_BGRA; bytes = 4; break;
    case BINKSURFACE565: out = AV_PIX_FMT_RGB565LE; bytes = 2; break;
    case BINKSURFACE555: out = AV_PIX_FMT_RGB555LE; bytes = 2; break;
    default: out = AV_PIX_FMT_BGR0; bytes = 4; break;
  }
  const AVFrame* f = im->picture;
  // The width follows from the pitch, so it includes any padding: 2560 bytes at 4 per pixel is 640
  // pixels.
  uint32_t destWidth = uint32_t(pitch) / uint32_t(bytes);
  // Must come before the subtractions below, which are unsigned and would wrap for a position
  // outside the destination.
  if (x >= destWidth || y >= destHeight) return 1;
  // A 640 pixel wide picture placed at x = 100 in a 640 pixel wide destination keeps 540 columns.
  int w = std::min<int>(f->width, int(destWidth - x));
  int h = std::min<int>(f->height, int(destHeight - y));
  if (w <= 0 || h <= 0) return 1;
  // The converter is reused from call to call and rebuilt only when the size or a format changes.
  im->sws = sws_getCachedContext(im->sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height, out,
                                 SWS_POINT, nullptr, nullptr, nullptr);
  if (!im->sws) return 1;
  auto* d = static_cast<uint8_t*>(dest);
  // A picture that fits whole is converted straight into place, at the destination's pitch.
  if (w == f->width && h == f->height) {
    // With a pitch of 2560 and 4 bytes per pixel, x = 10, y = 2 starts at byte 2 * 2560 + 10 * 4 =
    // 5160.
    uint8_t* planes[4] = {d + size_t(y) * size_t(pitch) + size_t(x) * size_t(bytes), nullptr, nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    return sws_scale(im->sws, f->data, f->linesize, 0, f->height, planes, strides) <= 0 ? 1 : 0;
  }
  // Else the picture converted at its own size into the handle's buffer, then the part that fits
  // copied into place.
  im->converted.resize(size_t(f->width) * size_t(f->height) * size_t(bytes));
  uint8_t* planes[4] = {im->converted.data(), nullptr, nullptr, nullptr};
  int strides[4] = {f->width * bytes, 0, 0, 0};
  if (sws_scale(im->sws, f->data, f->linesize, 0, f->height, planes, strides) <= 0) return 1;
  for (int row = 0; row < h; ++row)
    std::memcpy(d + (size_t(y) + size_t(row)) * size_t(pitch) + size_t(x) * size_t(bytes),
                im->converted.data() + size_t(row) * size_t(strides[0]), size_t(w) * size_t(bytes));
  return 0;
}

namespace bink_host {

// Opens an image of known size from a private copy, read through MemoryReader; the caller may
// release its data once this returns.
HBINK open_memory(const uint8_t* data, size_t size, uint32_t flags) {
  quiet_once();
  if (!data || size == 0) {
    gError = "an empty memory image";
    return nullptr;
  }
  auto* im = new BINK::Impl;
  im->memory = new MemoryReader;
  im->memory->bytes.assign(data, data + size);
  constexpr int kChunk = 32768;
  // Comes from FFmpeg's own allocator, because FFmpeg may replace the buffer while it reads.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kChunk));
  if (buffer) im->io = avio_alloc_context(buffer, kChunk, 0, im->memory, MemoryReader::read, nullptr, MemoryReader::seek);
  if (!im->io) {
    // Without an I/O context nothing else owns the buffer, so it is freed here; deleting im
    // releases the memory reader.
    av_free(buffer);
    delete im;
    gError = "out of memory";
    return nullptr;
  }
  return open_with(im, "", flags);
}

// Seconds of sound still to be heard. Played buffers are removed first so that the offset refers
// to what remains: 44100 frames left at offset 11025 and 44100 Hz gives 0.75.
double queued_seconds(HBINK bink) {
  if (!bink || !bink->impl || !bink->impl->source || bink->impl->rate <= 0) return 0.0;
  BINK::Impl* im = bink->impl;
  std::lock_guard<std::mutex> hold(im->sound_lock);
  im->reclaim();
  ALint offset = 0;
  alGetSourcei(im->source, AL_SAMPLE_OFFSET, &offset);
  int64_t left = 0;
  for (auto& q : im->queued) left += q.second;
  return double(left - offset) / im->rate;
}

// The index among the sound streams, or -1 when no sound is decoded.
int32_t sound_track(HBINK bink) { return bink && bink->impl && bink->impl->adec ? bink->impl->track : -1; }

// Returns -1 when there is no OpenAL source, which sets that case apart from a volume of 0.
float gain(HBINK bink) { return bink && bink->impl && bink->impl->source ? bink->impl->gain : -1.0f; }

// Marks the level as chosen, so that quiet_once does not replace it at the next open.
void set_quiet(bool quiet) {
  av_log_set_level(quiet ? AV_LOG_QUIET : AV_LOG_ERROR);
  gLogLevelSet = true;
}

}  // namespace bink_host
