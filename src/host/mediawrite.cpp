// Test media writer over FFmpeg's encoders and the Matroska muxer.
#include "host/mediawrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace media_writer {

namespace {

// One encoded stream of the output. The format context owns stream, while enc is freed by write()
// at its end. Copying an Out copies only the pointers, so just the copy in outs may be used to
// free enc.
struct Out {
  AVStream* stream = nullptr;
  AVCodecContext* enc = nullptr;
  int64_t next = 0;  // next picture index or sample position
  Tone tone;
  bool done = false;
};

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Moves every packet the encoder has ready into the muxer. EAGAIN (it wants more input) and EOF
// (it is fully flushed) are both the normal way out.
bool drain(AVFormatContext* oc, Out& o, AVPacket* pkt) {
  while (true) {
    int r = avcodec_receive_packet(o.enc, pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // The muxer may replace the stream's time base when the header is written, and Matroska counts
    // in milliseconds. Sample 48000 in a 1/48000 base thus becomes 1000. The interleaved write
    // takes over the packet's data, so pkt can be reused at once.
    av_packet_rescale_ts(pkt, o.enc->time_base, o.stream->time_base);
    pkt->stream_index = o.stream->index;
    if (av_interleaved_write_frame(oc, pkt) < 0) return false;
  }
}

}  // namespace

// Sets up the streams, opens the file, then feeds the encoders in time order. After the format
// context exists, a failure only sets ok and usually why, so control still reaches the shared
// cleanup at the end.
bool write(const std::string& path, const Spec& spec, std::string* error) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str()) < 0 || !oc)
    return fail(error, "no Matroska muxer");
  oc->flags |= AVFMT_FLAG_BITEXACT;  // no random identifiers or dates: the same request, the same bytes
  std::vector<Out> outs;
  bool ok = true;
  std::string why;
  auto add = [&](const AVCodec* codec) -> Out* {
    if (!codec) return nullptr;
    Out o;
    o.stream = avformat_new_stream(oc, nullptr);
    o.enc = avcodec_alloc_context3(codec);
    if (!o.stream || !o.enc) return nullptr;
    o.enc->flags |= AV_CODEC_FLAG_BITEXACT;
    outs.push_back(o);
    return &outs.back();
  };
  // Room for one picture stream and one per tone, so outs never reallocates and the pointers
  // returned by add stay valid.
  outs.reserve(1 + spec.tones.size());
  if (spec.frames > 0) {
    Out* o = add(avcodec_find_encoder(AV_CODEC_ID_FFV1));
    if (!o) {
      ok = false;
      why = "no FFV1 encoder";
    } else {
      o->enc->width = int(spec.width);
      o->enc->height = int(spec.height);
      o->enc->pix_fmt = AV_PIX_FMT_BGR0;
      // One tick per picture, so a picture's index serves directly as its timestamp.
      o->enc->time_base = AVRational{1, int(spec.fps)};
      o->enc->framerate = AVRational{int(spec.fps), 1};
      o->enc->thread_count = 1;
      // This flag must be set before the encoder is opened, because opening produces the codec
      // header that is then copied into the stream's parameters.
      if (oc->oformat->flags & AVFMT_GLOBALHEADER) o->enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      o->stream->time_base = o->enc->time_base;
      o->stream->avg_frame_rate = o->enc->framerate;
      if (avcodec_open2(o->enc, o->enc->codec, nullptr) < 0 ||
          avcodec_parameters_from_context(o->stream->codecpar, o->enc) < 0) {
        ok = false;
        why = "cannot open the FFV1 encoder";
      }
    }
  }
  for (const Tone& t : spec.tones) {
    if (!ok) break;
    Out* o = add(avcodec_find_encoder(spec.pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_FLAC));
    if (!o) {
      ok = false;
      why = "no sound encoder";
      break;
    }
    o->tone = t;
    // Both PCM_S16LE and FLAC accept interleaved 16-bit samples, so one fill loop serves either
    // choice.
    o->enc->sample_fmt = AV_SAMPLE_FMT_S16;
    o->enc->sample_rate = spec.rate;
    av_channel_layout_default(&o->enc->ch_layout, spec.channels);
    o->enc->time_base = AVRational{1, spec.rate};
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) o->enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    o->stream->time_base = o->enc->time_base;
    if (avcodec_open2(o->enc, o->enc->codec, nullptr) < 0 ||
        avcodec_parameters_from_context(o->stream->codecpar, o->enc) < 0) {
      ok = false;
      why = "cannot open the sound encoder";
    }
  }
  // The file is created only once every encoder has opened, so a rejected format leaves an
  // existing file at path untouched.
  if (ok && !(oc->oformat->flags & AVFMT_NOFILE) && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    ok = false;
    why = "cannot create " + path;
  }
  if (ok && avformat_write_header(oc, nullptr) < 0) {
    ok = false;
    why = "cannot write the header";
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  // Adding 0.5 rounds to the nearest whole sample.
  const int64_t total_samples = int64_t(spec.seconds * spec.rate + 0.5);
  while (ok) {
    // The stream whose next piece starts earliest goes next, so the file is interleaved.
    Out* pick = nullptr;
    double best = 1e30;
    // At 25 pictures/s and 48000 Hz with 1024-sample blocks, the order is picture 0, sound at 0,
    // sound at 0.0213 s, picture 1 at 0.04 s, sound at 0.0427 s. On a tie the earlier stream wins,
    // which puts the picture first.
    for (Out& o : outs) {
      if (o.done) continue;
      double t = o.enc->codec_type == AVMEDIA_TYPE_VIDEO ? double(o.next) / spec.fps : double(o.next) / spec.rate;
      if (t < best) best = t, pick = &o;
    }
    if (!pick) break;
    Out& o = *pick;
    // Drops the previous buffer; a fresh one is allocated below, so data an encoder may still hold
    // isn't overwritten.
    av_frame_unref(frame);
    bool last = false;
    if (o.enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (o.next >= int64_t(spec.frames)) {
        last = true;
      } else {
        frame->format = o.enc->pix_fmt;
        frame->width = o.enc->width;
        frame->height = o.enc->height;
        if (av_frame_get_buffer(frame, 0) < 0) {
          ok = false;
          break;
        }
        const uint8_t blue = picture_blue(uint32_t(o.next));
        for (int y = 0; y < frame->height; ++y) {
          // Rows are located by linesize, since alignment can make a row longer than width * 4
          // bytes.
          uint8_t* row = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
          for (int x = 0; x < frame->width; ++x) {
            // Green and red carry the position modulo 256, so x = 300 gives green 44. The optional
            // callback can then overwrite any of the three.
            uint8_t bgr[3] = {blue, uint8_t(x), uint8_t(y)};
            if (spec.picture) spec.picture(uint32_t(o.next), uint32_t(x), uint32_t(y), bgr);
            row[4 * x] = bgr[0];
            row[4 * x + 1] = bgr[1];
            row[4 * x + 2] = bgr[2];
            row[4 * x + 3] = 0;
          }
        }
        frame->pts = o.next++;
      }
    } else {
      int64_t left = total_samples - o.next;
      if (left <= 0) {
        last = true;
      } else {
        // PCM reports a frame size of 0, meaning any length will do, so 1024 is used. A total of
        // 2500 samples is then sent as 1024, 1024 and 452.
        int n = o.enc->frame_size > 0 ? o.enc->frame_size : 1024;
        if (n > left) n = int(left);
        if (o.enc->frame_size > 0 && !(o.enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
            n < o.enc->frame_size)
          n = int(left);  // FLAC takes a short last frame
        frame->format = o.enc->sample_fmt;
        frame->nb_samples = n;
        frame->sample_rate = o.enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &o.enc->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
          ok = false;
          break;
        }
        auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
        const int ch = o.enc->ch_layout.nb_channels;
        for (int i = 0; i < n; ++i) {
          // Time comes from the absolute sample position, so the sine runs on without a jump
          // between blocks. Levels from 0 to 1 stay within 16 bits.
          double t = double(o.next + i) / spec.rate;
          auto v = int16_t(std::lround(32767.0 * o.tone.level * std::sin(2.0 * M_PI * o.tone.frequency * t)));
          for (int c = 0; c < ch; ++c) s[i * ch + c] = v;
        }
        frame->pts = o.next;
        o.next += n;
      }
    }
    // A null frame tells the encoder to flush. Draining after each send makes room for the next
    // one and, on the last, collects the delayed packets.
    if (avcodec_send_frame(o.enc, last ? nullptr : frame) < 0 || !drain(oc, o, pkt)) {
      ok = false;
      why = "cannot encode";
      break;
    }
    if (last) o.done = true;
  }
  if (ok && av_write_trailer(oc) < 0) {
    ok = false;
    why = "cannot finish the file";
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  // The cleanup also runs after a failure. The output must be closed before the format context is
  // freed, as freeing the context doesn't close it.
  for (Out& o : outs) avcodec_free_context(&o.enc);
  if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
  avformat_free_context(oc);
  if (!ok) return fail(error, why.empty() ? "cannot write the file" : why);
  return true;
}

// Returns an empty vector when writing fails. The temporary name is fixed, so calls sharing dir
// must not overlap. The reader is closed by its scope before the file is removed.
std::vector<uint8_t> bytes(const Spec& spec, const std::string& dir) {
  std::string path = dir + "/media_writer_tmp.mkv";
  std::vector<uint8_t> out;
  if (write(path, spec)) {
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(path.c_str());
  return out;
}

}  // namespace media_writer
